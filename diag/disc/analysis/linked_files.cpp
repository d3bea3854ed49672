/*
 * Lists files of a later-session track whose data starts in front of the track, in records of
 * earlier sessions. The tree is walked once to collect such files, each with the earlier record
 * that holds its start block. Then one report is chosen: a line per file when file detail is on,
 * one count line when all files share a source, or otherwise a count line per session.
 */
#include <vector>

#include "diag/disc/analysis/analysis_lines.h"
#include "diag/disc/analysis/track_checks.h"
#include "diag/services/node_path.h"
#include "diag/state/options.h"

namespace kel::diag {
namespace {

struct LinkedFile {
    const FileNode* node;
    const TrackInfo* source;  // null when no earlier track holds the block
};

// The first record in front of `track` that reaches beyond `block`.
const TrackInfo* sourceOf(const TrackInfo& track, std::int32_t block) {
    // Only records before `track` are searched; a block beyond the end of every earlier record has
    // no source.
    for (const TrackInfo* r = Tracks().first; r != nullptr && r != &track; r = r->next) {
        if (r->end > block) {
            return r;
        }
    }
    return nullptr;
}

}  // namespace

void ReportLinkedFiles(const TrackInfo& track) {
    if (track.root == nullptr) {
        return;
    }
    std::vector<LinkedFile> linked;
    // The one source all entries share; the examined track itself once they
    // come from more than one.
    const TrackInfo* common = nullptr;
    WalkFileTree(*track.root, [&](const FileNode& node, int) {
        // Start blocks 0 and -1 are skipped, as are blocks inside or behind the track itself.
        if (node.startBlock == 0 || node.startBlock == -1 || node.startBlock >= track.start) {
            return;
        }
        const TrackInfo* source = sourceOf(track, node.startBlock);
        if (linked.empty()) {
            common = source;
        } else if (source != common) {
            // &track marks mixed sources; sourceOf stops before it, so it can never be a real
            // source. Once set, it stays, because every later source also differs from it.
            common = &track;
        }
        linked.push_back({&node, source});
    });
    if (linked.empty()) {
        AddAnalysisLine(15036);
        return;
    }
    if (Options().fileDetail != 0) {
        for (const LinkedFile& file : linked) {
            AddAnalysisLine(15038, NodePathText(*file.node), file.source ? file.source->track : 0,
                            file.source ? file.source->session : 0);
        }
        return;
    }
    // A null common (every source unknown) also falls through to the per-session counts.
    if (common != nullptr && common != &track) {
        AddCountLine(15037, {10040}, Counted(linked.size()), int{common->session});
        return;
    }
    // There is one line per session from 1 to the track's own, zero counts included, and files
    // without a source are counted in none. For example, a track in session 3 gives three lines.
    for (int session = 1; session <= track.session; ++session) {
        int count = 0;
        for (const LinkedFile& file : linked) {
            count += file.source != nullptr && file.source->session == session ? 1 : 0;
        }
        AddCountLine(15039, {10041}, Counted(count), session);
    }
}

}  // namespace kel::diag
