/*
 * Walks one track's directory tree and gathers the counts and flags that the volume checks report.
 * CountTree hands each node, with its index among its siblings, to a Counter, which applies the
 * chosen entry rules. ReportTreeCounts and ReportMissingFiles then turn the finished counts into
 * analysis lines.
 */
#include "diag/disc/analysis/tree_counts.h"

#include <algorithm>
#include <string_view>

#include "diag/disc/analysis/analysis_lines.h"
#include "diag/disc/analysis/track_checks.h"
#include "diag/services/node_path.h"
#include "diag/state/options.h"

namespace kel::diag {
namespace {

constexpr std::size_t kMaxName = 256;

// "." is held as a name whose first byte is zero, and ".." as the single byte 1.
bool isDotName(const FileNode& node) {
    return node.name[0] == '\0';
}
bool isDotDotName(const FileNode& node) {
    return node.name[0] == '\1' && node.name[1] == '\0';
}

class Counter {
public:
    Counter(const TrackInfo& track, EntryRules rules) : track_(track), rules_(rules) {}

    void visit(const FileNode& node, int index) {
        if (rules_ == EntryRules::Udf) {
            countDirectory(node);
            countData(node);
            return;
        }
        // Under ISO and Joliet rules the first two siblings of each directory should be "." and
        // "..". These flags record any directory where they are not.
        if (index == 0 && !isDotName(node)) {
            counts_.firstNotDot = true;
        }
        if (index == 1 && !isDotDotName(node)) {
            counts_.secondNotDotDot = true;
        }
        if (!IsDotEntry(node)) {
            countDirectory(node);
        }
        // The first two siblings are kept out of the name, data and version checks even when they
        // are not dot entries.
        if (index <= 1) {
            return;
        }
        const bool iso = rules_ == EntryRules::Iso;
        if (iso) {
            raiseClass(ClassifyIsoChars(node.name, kMaxName, true));
        }
        countData(node);
        if (!IsDirectory(node)) {
            // A file ending in ";1" clears noVersionAnywhere, and any other file sets
            // someWithoutVersion, so a mixed tree sets both.
            if (std::string_view(node.name).ends_with(";1")) {
                counts_.noVersionAnywhere = false;
            } else {
                counts_.someWithoutVersion = true;
            }
        } else if (iso && std::string_view(node.name).find('.') != std::string_view::npos) {
            // ISO 9660 directory identifiers have no extension.
            raiseClass(iso_chars::kOther);
        }
    }

    const TreeCounts& counts() const { return counts_; }

private:
    void countDirectory(const FileNode& node) {
        if (IsDirectory(node)) {
            ++counts_.directories;
        }
    }
    void countData(const FileNode& node) {
        // A start block of -1 means the entry's data is not recorded. It counts as missing whether
        // it is a file or a directory.
        if (node.startBlock == -1) {
            ++counts_.missing;
            if (Options().fileDetail != 0) {
                AddAnalysisLine(15043, NodePathText(node));
            }
        } else if (node.startBlock >= track_.start && !IsDirectory(node)) {
            ++counts_.files;
        }
    }
    // Only the highest class is kept: a d-characters name met after a kOther one leaves the class
    // at 3.
    void raiseClass(int found) { counts_.nameClass = std::max(counts_.nameClass, found); }

    const TrackInfo& track_;
    EntryRules rules_;
    TreeCounts counts_;
};

}  // namespace

TreeCounts CountTree(const TrackInfo& track, EntryRules rules) {
    Counter counter(track, rules);
    // Without a root all counts keep their defaults, so noVersionAnywhere stays true.
    if (track.root != nullptr) {
        WalkFileTree(*track.root,
                     [&counter](const FileNode& node, int index) { counter.visit(node, index); });
    }
    return counter.counts();
}

void ReportTreeCounts(const TreeCounts& counts) {
    AddCountLine(15027, {10037, 10038, 10039}, Counted(counts.files), Counted(counts.directories));
}

void ReportMissingFiles(const TreeCounts& counts) {
    if (counts.missing > 0) {
        AddCountLine(15024, {10036}, Counted(counts.missing));
        MarkQuestionable();
    }
}

}  // namespace kel::diag
