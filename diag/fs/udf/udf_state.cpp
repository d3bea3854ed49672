/*
 * Holds the one ReaderState that every UDF reading step shares, plus the helpers those steps all
 * call: block reads from the current device, the cancel test, a quiet-read guard, debug dumps and
 * walks along the track list. ResetState and FreeTreeKeepingTable both move the map table out and
 * back, so clearing the state or freeing the tree never drops a loaded table. Only FreeUdfTable
 * releases the table.
 */
#include "diag/fs/udf/udf_state.h"

#include <cstdint>
#include <utility>

#include "diag/device/device_access.h"
#include "diag/fs/disc_end.h"
#include "diag/fs/readers.h"
#include "diag/fs/udf/extended_file_entry.h"
#include "diag/services/debug_log.h"
#include "diag/state/program_flags.h"

namespace kel::diag::udf {

ReaderState& State() {
    // Built on first use and shared by every caller, so all steps see the same partition, flags
    // and table.
    static ReaderState state;
    return state;
}

void ClearTreeFindings() {
    State().foldersLeftUnread = 0;
    State().firstFolderLeftUnread.clear();
    State().damagedIdentifiers = 0;
    State().firstDamagedIdentifierFolder.clear();
    State().unreadableEntries.clear();
    State().firstUnreadableEntry.clear();
}

void ResetState(TrackInfo& track) {
    // The table survives the reset. ReadUdfVolume calls FreeUdfTable first, so at the start of a
    // reading it carries an empty table.
    MapTable map = std::move(State().map);
    State() = ReaderState{};
    State().map = std::move(map);
    State().track = &track;
    // Computed from the track once per reading; it bounds where file entries and directory data
    // may lie.
    State().discEnd = DiscEnd(track);
}

CdDevice* Device() {
    return CurrentDevice();
}

bool ReadBlocks(std::int32_t block, std::span<std::uint8_t> buffer, std::uint32_t count) {
    CdDevice* device = Device();
    // The buffer must hold count whole blocks: a count of 2 needs 2 * kBlockSizeBytes bytes. A
    // shorter span returns false instead of letting the device write past it.
    if (device == nullptr || block < 0 || count == 0 ||
        buffer.size() < std::size_t{count} * kBlockSizeBytes) {
        return false;
    }
    return device->ReadSectors(static_cast<std::uint32_t>(block), buffer, count);
}

bool ReadEntryBlock(std::int32_t block, std::span<std::uint8_t> buffer) {
    if (!ReadBlocks(block, buffer)) {
        return false;
    }
    // The entry is converted in place, and only after a successful read, so a failed read leaves
    // the buffer unconverted.
    ToPlainFileEntry(buffer);
    return true;
}

bool Cancelled() {
    const CdDevice* device = Device();
    // Either source stops a loop: the device's cancel flag or a close request.
    return (device != nullptr && device->cancelled != 0) || CloseRequested().load();
}

QuietReads::QuietReads() {
    if (CdDevice* device = Device()) {
        // The old flag is saved only when a device exists; the destructor likewise restores it
        // only when one is present.
        saved_ = device->quiet;
        device->quiet = 1;
    }
}

QuietReads::~QuietReads() {
    if (CdDevice* device = Device()) {
        device->quiet = saved_;
    }
}

bool DebugOn() {
    return logSwitches().debugMode.load();
}

void Dump(std::span<const std::uint8_t> bytes, std::string_view title) {
    if (DebugOn()) {
        DumpBlock(bytes, static_cast<int>(bytes.size()), title);
    }
}

TrackInfo* NextTrack(const TrackInfo& track) {
    TrackInfo* next = track.next;
    // The lead-out entry is treated as the end of the list.
    return next != nullptr && next->track != kLeadOutTrack ? next : nullptr;
}

TrackInfo& FirstTrack(TrackInfo& track) {
    TrackInfo* first = &track;
    // Follows prev links back to the head of the list.
    while (first->prev != nullptr) {
        first = first->prev;
    }
    return *first;
}

void FreeTreeKeepingTable(FileNode* first) {
    // The table is moved out around FreeFileTree, so a release hook such as FreeUdfTable cannot
    // drop it, even if one runs during the free.
    MapTable kept = std::move(State().map);
    FreeFileTree(first);
    State().map = std::move(kept);
}

}  // namespace kel::diag::udf
