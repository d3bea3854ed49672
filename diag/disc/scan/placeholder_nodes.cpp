/*
 * Builds the one-node trees that stand for tracks without a file tree. Each function formats a
 * name from a resource text and the track's numbers, then makes the node the track's root and
 * hands it to the tree pane.
 */
#include "diag/disc/scan/placeholder_nodes.h"

#include <string>

#include "diag/fs/readers.h"
#include "diag/model/track_list.h"
#include "diag/services/counted_text.h"
#include "diag/services/messages.h"
#include "diag/state/pane_hooks.h"

namespace kel::diag {
namespace {

// At 75 blocks a second, 6000 blocks give 6000 / 4500 = 1 minute and 1500 / 75 = 20 seconds.
constexpr std::int32_t kBlocksPerMinute = 60 * 75;
constexpr std::int32_t kBlocksPerSecond = 75;
constexpr std::size_t kMaxNodeName = 255;

// The node carries nothing but its track and its name, so its start block
// stays 0 and the tree pane shows it.
void hangNode(TrackInfo& track, const std::string& name) {
    FileNode* node = NewFileNode(name, false, __FILE__, __LINE__);
    // When the node cannot be made, the track keeps no root and the pane shows nothing for it.
    if (node == nullptr) {
        return;
    }
    node->track = &track;
    track.root = node;
    InsertTreeNode(*node);
}

}  // namespace

void AddAudioNode(TrackInfo& track) {
    if (track.root != nullptr) {
        return;
    }
    const std::int64_t length = track.next != nullptr ? BlocksUpTo(track, *track.next) : 0;
    const FormatArg args[] = {length / kBlocksPerMinute,
                              (length % kBlocksPerMinute) / kBlocksPerSecond};
    hangNode(track, FormatText(LoadResString(126), args, kMaxNodeName));
}

void AddLeadOutNode(TrackInfo& track) {
    const FormatArg args[] = {track.start};
    hangNode(track, FormatText(LoadResString(127), args, kMaxNodeName));
}

void AddUnknownDataNode(TrackInfo& track) {
    // The difference is taken in 64 bits, so a large end cannot overflow it.
    const std::int64_t blocks = std::int64_t{track.end} - track.start;
    const FormatArg args[] = {blocks};
    hangNode(track, FormatText(LoadResString(CountedTextId(160, {10060}, Counted(blocks))), args,
                               kMaxNodeName));
}

}  // namespace kel::diag
