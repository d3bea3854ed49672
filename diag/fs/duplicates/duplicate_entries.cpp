#include "diag/fs/duplicates/duplicate_entries.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "diag/dialogs/progress_dialog.h"
#include "diag/fs/duplicates/entry_removal.h"
#include "diag/fs/duplicates/pass_cancelled.h"
#include "diag/fs/duplicates/tree_walk.h"
#include "diag/fs/udf/udf_reader.h"
#include "diag/model/file_node.h"
#include "diag/services/tracked_alloc.h"
#include "diag/state/options.h"
#include "diag/state/pane_hooks.h"

namespace kel::diag {
namespace {

constexpr std::int32_t kNoBlock = -1;
constexpr std::int32_t kRemovedRecord = -1;
// Lower weights are kept: what the directories reach wins over what the
// scan found, and the scan's own finds over what lies below them.
constexpr std::int32_t kReachedWeight = 100;
constexpr std::int32_t kScanWeight = 200;
constexpr std::int32_t kBelowScanWeight = 50;
// The records must fit one tracked block.
constexpr std::size_t kMaxRecords = 0x7FFFFFFF / 16;

struct DuplicateRecord {
    FileNode* entry = nullptr;
    std::int32_t firstBlock = 0;
    std::int32_t weight = 0;
};

struct TrackedDeleter {
    void operator()(DuplicateRecord* records) const { TrackedFree(records, __FILE__, __LINE__); }
};

bool FoundByScan(const FileNode& entry) {
    return (entry.flags & udf_node_flags::kFoundByScan) != 0;
}

std::vector<FileNode*> Roots(TrackInfo* track) {
    std::vector<FileNode*> roots;
    if (track != nullptr) {
        if (track->root != nullptr) {
            roots.push_back(track->root);
        }
        return roots;
    }
    for (TrackInfo* t = Tracks().first; t != nullptr; t = t->next) {
        if (t->root != nullptr) {
            roots.push_back(t->root);
        }
    }
    return roots;
}

std::size_t CountTreeEntries(const std::vector<FileNode*>& roots) {
    std::size_t count = 0;
    for (FileNode* root : roots) {
        ForEachEntryBelow(*root, [&count](FileNode&) { ++count; });
    }
    return count;
}

// How surely an entry was found: through the directories from the root,
// through the identifiers of a folder the scan recovered, or as a file entry
// the scan met on its own. Only a find of a lesser reach is taken for a copy.
enum class Reach { kDirectories, kRecoveredFolder, kScan };

Reach ReachOf(const DuplicateRecord& record) {
    if (FoundByScan(*record.entry)) {
        return Reach::kScan;
    }
    return record.weight > kReachedWeight ? Reach::kRecoveredFolder : Reach::kDirectories;
}

// What lies below a scan find keeps its flags: an identifier named it, and
// only its weight says that it was found in a recovered folder.
void CollectEntryRecords(FileNode& root, std::span<DuplicateRecord> records, std::size_t& filled) {
    // Folders that are scan finds or lie below one; parents are visited
    // before their children.
    std::unordered_set<const FileNode*> recovered;
    ForEachEntryBelow(root, [&](FileNode& entry) {
        std::int32_t weight = FoundByScan(entry) ? kScanWeight : kReachedWeight;
        const bool below = entry.parent != nullptr && recovered.contains(entry.parent);
        if (below) {
            weight += kBelowScanWeight;
        }
        if (IsDirectory(entry) && (below || FoundByScan(entry))) {
            recovered.insert(&entry);
        }
        records[filled++] = {&entry, entry.startBlock, weight};
    });
}

// Groups of records that describe one file, each group's records in
// ascending weight; within a group every find of a lesser reach than the
// first is a copy, unless it is a folder.
class DuplicateWalk {
public:
    DuplicateWalk(std::span<DuplicateRecord> records, EntryRemoval& removal)
        : records_(records), removal_(removal) {}

    // `sameFile`(a, b) tells whether b belongs to a's group; `leads`(a)
    // whether a's group is one at all.
    template <typename SameFile, typename Leads>
    void Run(SameFile sameFile, Leads leads) {
        std::size_t i = 0;
        while (i < records_.size() && !PassCancelled()) {
            std::size_t end = i + 1;
            while (end < records_.size() && sameFile(records_[i], records_[end])) {
                ++end;
            }
            RemoveCopies(i, end, leads);
            i = end;
        }
    }

private:
    bool Gone(const DuplicateRecord& record) const {
        return record.weight == kRemovedRecord || removal_.IsRemoved(record.entry);
    }

    template <typename Leads>
    void RemoveCopies(std::size_t first, std::size_t end, Leads leads) {
        const DuplicateRecord* lead = nullptr;
        for (std::size_t k = first; k < end; ++k) {
            AdvanceProgress();
            if (Gone(records_[k])) {
                continue;
            }
            if (lead == nullptr) {
                if (!leads(records_[k])) {
                    return;
                }
                lead = &records_[k];
            } else if (ReachOf(records_[k]) > ReachOf(*lead) && !IsDirectory(*records_[k].entry)) {
                Remove(k);
            }
        }
    }

    void Remove(std::size_t index) {
        records_[index].weight = kRemovedRecord;
        removal_.UnlinkEntry(*records_[index].entry);
        ++removed_;
        // A copy and what it copies are two records: the files are never one here.
        StatusCountText(248, {10055}, static_cast<std::int32_t>(records_.size()),
                        Counted(removed_));
    }

    std::span<DuplicateRecord> records_;
    EntryRemoval& removal_;
    std::int32_t removed_ = 0;
};

// Removes the scan's copies of what the directories reach.
void RemoveCopies(const std::vector<FileNode*>& roots, EntryRemoval& removal) {
    const std::size_t count = CountTreeEntries(roots);
    if (count == 0 || count > kMaxRecords) {
        return;
    }
    const std::unique_ptr<DuplicateRecord, TrackedDeleter> block(
        static_cast<DuplicateRecord*>(TrackedAlloc(
            static_cast<std::int32_t>(count * sizeof(DuplicateRecord)), __FILE__, __LINE__)));
    if (block == nullptr) {
        return;
    }
    const std::span<DuplicateRecord> records(block.get(), count);
    StatusCountText(247, {10054}, Counted(count));
    std::size_t filled = 0;
    for (FileNode* root : roots) {
        CollectEntryRecords(*root, records, filled);
    }
    DuplicateWalk walk(records, removal);
    // One file's data: the same first block and size. Entries without data
    // share nothing, and empty files may share a block without sharing data.
    std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
        return std::tuple(static_cast<std::uint32_t>(a.firstBlock), a.entry->size, a.weight) <
               std::tuple(static_cast<std::uint32_t>(b.firstBlock), b.entry->size, b.weight);
    });
    walk.Run(
        [](const DuplicateRecord& a, const DuplicateRecord& b) {
            return a.firstBlock == b.firstBlock && a.entry->size == b.entry->size;
        },
        [](const DuplicateRecord& lead) {
            return lead.firstBlock != kNoBlock && lead.entry->size != 0;
        });
    // One file entry: the scan may meet a file's entry before the
    // identifier that names it, and an empty file has no data to compare.
    std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
        return std::tuple(reinterpret_cast<std::uintptr_t>(a.entry->track), a.entry->reserved1,
                          a.weight) < std::tuple(reinterpret_cast<std::uintptr_t>(b.entry->track),
                                                 b.entry->reserved1, b.weight);
    });
    walk.Run(
        [](const DuplicateRecord& a, const DuplicateRecord& b) {
            return a.entry->track == b.entry->track && a.entry->reserved1 == b.entry->reserved1;
        },
        [](const DuplicateRecord& lead) { return lead.entry->reserved1 != 0; });
}

}  // namespace

void RemoveDuplicateEntries(TrackInfo* track) {
    if (Options().keepUdfDuplicates != 0 || Tracks().first == nullptr ||
        Tracks().first->root == nullptr) {
        return;
    }
    StatusText(246);
    const std::vector<FileNode*> roots = Roots(track);
    EntryRemoval removal;
    // Before any copy goes: a folder is pruned only when it held nothing,
    // never because its entries were copies of others.
    for (FileNode* root : roots) {
        PruneEmptyScanDirectories(*root, removal);
    }
    RemoveCopies(roots, removal);
    for (FileNode* root : roots) {
        CountVisibleEntries(*root);
    }
    removal.Finish();
}

}  // namespace kel::diag
