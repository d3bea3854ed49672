/*
 * Collects every extent of a track's file tree through a temporary work file, reads the records
 * back in one block, sorts them by start block and keeps that block on the track as its extent
 * table. It then marks every pair of files whose extents share blocks. GatherExtents drops the
 * whole table when collection was incomplete or cancelled, so the track keeps its old table in
 * that case.
 */
#include "diag/fs/duplicates/extent_overlaps.h"

#include <algorithm>
#include <memory>

#include "diag/fs/duplicates/extent_work_file.h"
#include "diag/fs/duplicates/pass_cancelled.h"
#include "diag/fs/duplicates/tree_extents.h"
#include "diag/services/debug_log.h"
#include "diag/services/node_path.h"
#include "diag/services/tracked_alloc.h"
#include "diag/services/tracked_buffer.h"
#include "diag/state/pane_hooks.h"

namespace kel::diag {
namespace {

// Either entry having a start block of -1 suppresses the mark on both entries.
void MarkOverlap(FileNode& a, FileNode& b, const ExtentEntry& record) {
    if (a.startBlock == -1 || b.startBlock == -1) {
        return;
    }
    a.flags |= kOverlapsAnotherFile;
    b.flags |= kOverlapsAnotherFile;
    if (logSwitches().debugMode) {
        DebugLog("File %s has an extent at %d for %d that is also occupied by %s.", NodePathText(a),
                 record.start, record.count, NodePathText(b));
    }
}

// The records of the track's tree, read back from the work file; false
// when the pass is to end without a table.
bool GatherExtents(TrackInfo& track, ExtentWorkFile::Records& records) {
    // One 2048-byte block is reused for every file entry and continuation block read during the
    // walk.
    const TrackedBuffer buffer(2048, __FILE__, __LINE__);
    if (!buffer) {
        return false;
    }
    std::unique_ptr<ExtentWorkFile> workFile = ExtentWorkFile::Create();
    if (workFile == nullptr) {
        return false;
    }
    if (logSwitches().debugMode) {
        DebugLog("Beginning file overlap process with file %s", workFile->name());
    }
    const bool complete =
        CollectExtents(*track.root, buffer.bytes().first<2048>(), track.partitionStart,
                       [&workFile](const ExtentEntry& record) { return workFile->Append(record); });
    // A table that misses extents would hide overlaps; none is better.
    if (!complete || PassCancelled()) {
        return false;
    }
    return workFile->ReadAll(records);
}

}  // namespace

// Because the table is sorted by start, when entry j+1 starts at or after j's end, no later entry
// can overlap j either. Example: j at 10 for 5 ends at 15; entries starting at 12 and 14 are both
// marked against j, and one starting at 15 stops the inner loop.
void MarkExtentOverlaps(std::span<const ExtentEntry> sorted) {
    for (std::size_t j = 0; j + 1 < sorted.size(); ++j) {
        // Widened to 64 bits so that start plus count cannot overflow.
        const std::int64_t end = std::int64_t{sorted[j].start} + sorted[j].count;
        if (end <= sorted[j + 1].start) {
            continue;
        }
        MarkOverlap(*sorted[j].node, *sorted[j + 1].node, sorted[j]);
        for (std::size_t k = j + 2; k < sorted.size() && sorted[k].start < end; ++k) {
            MarkOverlap(*sorted[k].node, *sorted[j].node, sorted[k]);
        }
    }
}

void CheckExtentOverlaps(TrackInfo& track) {
    if (Tracks().first == nullptr || track.root == nullptr) {
        return;
    }
    StatusText(242, track.track);
    ExtentWorkFile::Records records;
    if (!GatherExtents(track, records)) {
        return;
    }
    // A stable sort keeps records with equal starts in the order the walk produced them.
    std::stable_sort(records.table, records.table + records.count,
                     [](const ExtentEntry& a, const ExtentEntry& b) { return a.start < b.start; });
    // A table of an earlier pass over this track names the same files.
    TrackedFree(track.extentTable, __FILE__, __LINE__);
    // The track now owns the tracked block, which may be null with a count of 0; the next pass
    // over this track frees it.
    track.extentTable = records.table;
    track.extentCount = records.count;
    MarkExtentOverlaps(std::span<const ExtentEntry>(records.table, records.count));
}

}  // namespace kel::diag
