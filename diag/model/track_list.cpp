/*
 * Holds the program's single track list as a function-local static, linked through raw prev/next
 * pointers. Records come cleared from the tracked allocator, are linked by append or insertion,
 * and are freed together with their file trees and extent tables. The remaining functions read
 * record fields to count tracks and derive lengths and ends.
 */
#include "diag/model/track_list.h"

#include <new>

#include "diag/model/disc_info.h"
#include "diag/model/file_tree.h"
#include "diag/services/tracked_alloc.h"

namespace kel::diag {

TrackList& Tracks() {
    static TrackList list;
    return list;
}

TrackInfo* NewTrackRecord() {
    void* block = TrackedAlloc(static_cast<std::int32_t>(sizeof(TrackInfo)), __FILE__, __LINE__);
    return block ? new (block) TrackInfo{} : nullptr;
}

void AppendTrack(TrackInfo* record) {
    TrackList& list = Tracks();
    record->prev = list.last;
    record->next = nullptr;
    if (list.last) {
        list.last->next = record;
    } else {
        list.first = record;
    }
    list.last = record;
}

void InsertTrackBefore(TrackInfo* at, TrackInfo* record) {
    record->next = at;
    record->prev = at->prev;
    if (at->prev) {
        at->prev->next = record;
    } else {
        // Inserting before the head makes the record the new first. The last pointer stays as it
        // is, since `at` remains behind the record.
        Tracks().first = record;
    }
    at->prev = record;
}

void InsertTrackAfter(TrackInfo* at, TrackInfo* record) {
    record->prev = at;
    record->next = at->next;
    if (at->next) {
        at->next->prev = record;
    } else {
        Tracks().last = record;
    }
    at->next = record;
}

void FreeTrackRecords() {
    TrackList& list = Tracks();
    TrackInfo* record = list.first;
    // The list is emptied before the walk, so it never points at records being freed.
    list.first = nullptr;
    list.last = nullptr;
    while (record) {
        TrackInfo* next = record->next;
        if (record->root) {
            FreeFileTree(record->root);
        }
        TrackedFree(record->extentTable, __FILE__, __LINE__);
        TrackedFree(record, __FILE__, __LINE__);
        record = next;
    }
}

int CountTracks() {
    int count = 0;
    for (const TrackInfo* r = Tracks().first; r; r = r->next) {
        if (!IsLeadOut(*r) && (r->flags & track_flags::kHfsTwin) == 0) {
            ++count;
        }
    }
    return count;
}

std::int64_t BlocksUpTo(const TrackInfo& r, const TrackInfo& following) {
    // For example, with r at 0 ending at 20000 and following at 31400 in another session, the
    // length is 20000 blocks, not 31400.
    const std::int32_t end = following.session != r.session ? r.end : following.start;
    return std::int64_t{end} - r.start;
}

std::int32_t WrittenEnd(const TrackInfo& r) {
    // A recorded end is used only when strictly inside the track. Otherwise a known end wins, and
    // the file system end is used only when it lies beyond the start.
    if (r.writtenEnd > r.start && r.writtenEnd < r.end) {
        return r.writtenEnd;
    }
    return EndKnown(r) || r.fileSystemEnd <= r.start ? r.end : r.fileSystemEnd;
}

bool EndKnown(const TrackInfo& r) {
    return r.end != kDefaultEnd;
}

TrackInfo* LastTrackBeforeLeadOut() {
    TrackInfo* last = Tracks().last;
    return last && IsLeadOut(*last) ? last->prev : last;
}

}  // namespace kel::diag
