/*
 * Finds and loads the virtual allocation table (VAT) of an incrementally written track. FindVat
 * searches either backward from the track's last written blocks or forward across the track and
 * its successors in the same session. It checks each block with IsVat, which recognises the VAT
 * file entry by its file type or, for type 0, by the identifier near the end of its data, via
 * IsVatFileEntry. LoadVat then reads the entry's extents into a MapTable, moves it into the shared
 * state and remembers its block. When the tree reading retries with an earlier VAT, the next
 * search starts below that block. The track's udfStatus letter records how far the search got.
 */
#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <new>

#include "diag/fs/udf/udf_entry.h"
#include "diag/fs/udf/udf_layout.h"
#include "diag/fs/udf/udf_reader.h"
#include "diag/fs/udf/udf_state.h"
#include "diag/fs/udf/used_block_bitmap.h"
#include "diag/services/debug_log.h"
#include "diag/services/messages.h"
#include "diag/state/pane_hooks.h"

namespace kel::diag::udf {
namespace {

// The regid that ends a VAT of UDF 1.50: its identifier starts 35 bytes
// before the end of the data (32-byte regid, then the previous VAT's block).
constexpr char kVatIdentifier[] = "*UDF Virtual Alloc Tbl";
// Excludes the terminating NUL, so only the identifier's characters are compared.
constexpr std::size_t kVatIdentifierLength = sizeof kVatIdentifier - 1;
constexpr std::uint32_t kVatIdentifierBack = 35;
// The older VAT's trailing bytes left out of the entry count: the 32-byte regid plus the 4-byte
// previous VAT block.
constexpr std::uint32_t kVatTrailer = 36;

// A VAT maps at most every block the bitmap covers.
constexpr std::size_t kMaxVatBytes = std::size_t{kMaxDiscBlocks} * 4 + 2 * kBlockSizeBytes;

// The backward search covers this many blocks, counting down from its start.
constexpr std::int32_t kBackwardBlocks = 256;
constexpr std::int32_t kTrackTooShortForVat = 2564;
constexpr std::int32_t kStatusTrackGap = 200;
// Ten minutes of forward searching pass before the user is asked whether to go on.
constexpr auto kLongSearch = std::chrono::milliseconds(600000);

// A negative offset, or one that would read past the bytes, gives false instead of reading out of
// range.
bool HasIdentifierAt(std::span<const std::uint8_t> bytes, std::int64_t offset) {
    if (offset < 0 || static_cast<std::size_t>(offset) + kVatIdentifierLength > bytes.size()) {
        return false;
    }
    return std::memcmp(bytes.data() + offset, kVatIdentifier, kVatIdentifierLength) == 0;
}

// Stops at the last track before the lead-out.
TrackInfo* LastTrack(TrackInfo& track) {
    TrackInfo* last = &track;
    while (TrackInfo* next = NextTrack(*last)) {
        last = next;
    }
    return last;
}

// The track whose number the forward search shows: the disc's last, or the
// one before while a track is only the tail of its predecessor.
TrackInfo* StatusTrack(TrackInfo& track) {
    // Steps back from the last track while the shown one is not incremental and starts within
    // kStatusTrackGap blocks of its predecessor's end.
    TrackInfo* shown = LastTrack(track);
    while (shown->prev != nullptr && !IsIncremental(*shown) &&
           shown->start < shown->prev->end + kStatusTrackGap) {
        shown = shown->prev;
    }
    return shown;
}

// A short non-packet track with a successor is searched from that successor, which is marked as a
// continuation. A successor already marked so is also searched in the track's place.
TrackInfo* SearchTrack(TrackInfo& track) {
    TrackInfo* next = NextTrack(track);
    if (track.end - track.start < kTrackTooShortForVat && !IsPacket(track) && next != nullptr) {
        next->flags |= track_flags::kContinuation;
        return next;
    }
    if (next != nullptr && (next->flags & track_flags::kContinuation) != 0) {
        return next;
    }
    return &track;
}

bool IsVat(std::span<const std::uint8_t> block, std::int32_t partitionStart) {
    if (!IsValidTag(block, tag::kFileEntry)) {
        return false;
    }
    // 'f' records that a block with a valid file entry tag was met. LoadVat overwrites it with
    // 'g', 'h' or 0.
    State().track->udfStatus = 'f';
    const std::uint8_t type = Le8(block, entry_field::kFileType);
    // A type 0 entry counts only when its data ends in the VAT identifier.
    return type == entry_field::kVatType || (type == 0 && IsVatFileEntry(block, partitionStart));
}

// fatal marks the first extent, whose loss aborts the load.
void LogVatReadError(std::int32_t block, bool fatal) {
    if (!DebugOn() || Device() == nullptr) {
        return;
    }
    if (fatal) {
        DebugLog("Error %02x %02x reading VAT sector %d - fatal", Device()->senseAsc,
                 Device()->senseAscq, block);
    } else {
        DebugLog("Error reading %02x:%02x VAT sector %d", Device()->senseAsc, Device()->senseAscq,
                 block);
    }
}

// Reads the extents of the VAT into `table`; false after an unreadable
// first piece.
bool ReadVatExtents(std::span<const std::uint8_t> area, AllocationType type, std::int32_t count,
                    std::int32_t partitionStart, std::vector<std::uint8_t>& table) {
    // table must already be large enough for all extent lengths; LoadVat sizes it to at least
    // their sum. Each extent is split into whole blocks, read in one call, and a remainder block.
    // A length of two blocks plus 100 bytes gives whole 2 and rest 100.
    std::size_t offset = 0;
    bool first = true;
    AllocationDescriptor descriptor;
    for (std::int32_t i = 0;
         i < count && DescriptorAt(area, i * DescriptorSize(type), type, descriptor) &&
         !descriptor.empty();
         ++i) {
        const std::int32_t block = partitionStart + descriptor.position;
        const std::uint32_t whole = descriptor.length / kBlockSizeBytes;
        const std::size_t rest = descriptor.length % kBlockSizeBytes;
        if (whole > 0) {
            const std::span<std::uint8_t> piece(table.data() + offset,
                                                std::size_t{whole} * kBlockSizeBytes);
            if (!ReadBlocks(block, piece, whole)) {
                LogVatReadError(block, first);
                if (first) {
                    return false;
                }
                // A later unreadable piece is filled with 0xFF instead. The table keeps its
                // length, so the offsets of later extents stay right.
                std::fill(piece.begin(), piece.end(), 0xFF);
            }
            first = false;
            offset += piece.size();
        }
        if (rest > 0) {
            const std::int32_t last = block + static_cast<std::int32_t>(whole);
            std::array<std::uint8_t, 2048> bytes{};
            // The remainder is copied rounded down to whole 4-byte entries; 102 bytes copy 100.
            const std::span<std::uint8_t> piece(table.data() + offset, rest & ~std::size_t{3});
            if (ReadBlocks(last, bytes)) {
                std::copy_n(bytes.begin(), piece.size(), piece.begin());
            } else {
                LogVatReadError(last, first);
                if (first) {
                    return false;
                }
                std::fill(piece.begin(), piece.end(), 0xFF);
            }
            first = false;
            // The offset advances by the full remainder, not the rounded length, so the next
            // extent lands at its true position.
            offset += rest;
        }
    }
    return true;
}

bool LoadVat(std::span<const std::uint8_t, 2048> entry, std::int32_t block,
             std::int32_t partitionStart) {
    TrackInfo& track = *State().track;
    std::uint32_t size = Le32(entry, entry_field::kInformationLength);
    // A zero information length is taken as 40 bytes, the same default IsVatFileEntry uses.
    if (size == 0) {
        size = 40;
    }
    const AllocationType type = EntryAllocationType(entry);
    // Extended allocation descriptors are not read: status 'g' and no table.
    if (type == AllocationType::Extended) {
        track.udfStatus = 'g';
        return false;
    }
    const std::span<const std::uint8_t> area = AllocationArea(entry);
    // At most 2048 descriptors are walked, whatever the entry claims.
    const auto count = static_cast<std::int32_t>(
        std::min<std::uint32_t>(Le32(entry, entry_field::kBlocksRecorded), 2048));
    std::uint64_t sum = 0;
    AllocationDescriptor descriptor;
    if (type != AllocationType::Embedded) {
        for (std::int32_t i = 0;
             i < count && DescriptorAt(area, i * DescriptorSize(type), type, descriptor) &&
             !descriptor.empty();
             ++i) {
            sum += descriptor.length;
        }
    }
    // The table takes the larger of the information length and the extent total, so either one
    // fits. Anything above kMaxVatBytes is refused with 'h'.
    const std::uint64_t tableSize = std::max<std::uint64_t>(size, sum);
    if (tableSize > kMaxVatBytes) {
        track.udfStatus = 'h';
        return false;
    }
    MapTable table;
    table.kind = MapTable::Kind::Vat;
    try {
        table.bytes.assign(static_cast<std::size_t>(tableSize), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Embedded data is copied from the allocation area itself, cut to the table's size.
    if (type == AllocationType::Embedded) {
        std::copy_n(area.begin(), std::min<std::size_t>(area.size(), table.bytes.size()),
                    table.bytes.begin());
    } else if (!ReadVatExtents(area, type, count, partitionStart, table.bytes)) {
        track.udfStatus = 'h';
        return false;
    }
    // A VAT of UDF 2.00 and later (its own file type) opens with a header
    // whose first field is its length; the entries follow it. The older
    // form ends in a regid and the previous VAT's block instead.
    std::size_t first = 0;
    std::size_t trailer = kVatTrailer;
    if (Le8(entry, entry_field::kFileType) == entry_field::kVatType) {
        // The header length is clamped to the data size, so a damaged header cannot move the first
        // entry past the data.
        first = std::min<std::size_t>(Le16(table.bytes, 0), size);
        trailer = 0;
    }
    table.vatFirstEntry = first;
    // A newer VAT with a 152-byte header and size 552 has (552 − 152) / 4 = 100 entries. An older
    // one of 436 bytes has (436 − 36) / 4 = 100. Sizes too small to hold any entry give 0.
    table.vatEntryCount =
        size > first + trailer ? static_cast<std::int32_t>((size - first - trailer) / 4) : 0;
    Dump(entry, "VAT File Entry");
    // The dump shows at most the first 8192 bytes of the table.
    Dump(std::span<const std::uint8_t>(table.bytes)
             .first(std::min<std::size_t>(table.bytes.size(), 8192)),
         "VAT Table");
    State().map = std::move(table);
    // Remembered so that a retry with an earlier VAT can search below this block.
    State().rememberedVatBlock = block;
    track.udfStatus = 0;
    return true;
}

}  // namespace

// An extended-allocation entry is accepted without reading its data; LoadVat then rejects it with
// 'g'.
bool IsVatFileEntry(std::span<const std::uint8_t> entry, std::int32_t partitionStart) {
    const AllocationType type = EntryAllocationType(entry);
    const std::uint32_t length = Le32(entry, entry_field::kInformationLength);
    if (type == AllocationType::Extended) {
        return true;
    }
    const std::span<const std::uint8_t> area = AllocationArea(entry);
    if (type == AllocationType::Embedded) {
        // Embedded data lies in the allocation area, and the identifier starts kVatIdentifierBack
        // bytes before its end.
        const std::int64_t end = length != 0 ? length : 40;
        return HasIdentifierAt(area, end - kVatIdentifierBack);
    }
    // The block that holds the data's last byte, found by walking the
    // extents; the identifier must lie wholly inside it.
    std::uint32_t remaining = length;
    AllocationDescriptor descriptor;
    // Extents are skipped while the remaining length exceeds them. With 2048-byte blocks, a
    // remaining 3000 bytes in one extent gives the block at position + 1 and an end of 952, so the
    // identifier is sought at offset 917.
    for (std::size_t offset = 0;
         remaining > 0 && DescriptorAt(area, offset, type, descriptor) && !descriptor.empty();
         offset += DescriptorSize(type)) {
        if (remaining > descriptor.length) {
            remaining -= descriptor.length;
            continue;
        }
        const std::int32_t block = partitionStart + descriptor.position +
                                   static_cast<std::int32_t>((remaining - 1) / kBlockSizeBytes);
        std::array<std::uint8_t, 2048> bytes{};
        if (!ReadBlocks(block, bytes)) {
            return false;
        }
        const std::int64_t end = (remaining - 1) % kBlockSizeBytes + 1;
        return HasIdentifierAt(bytes, end - kVatIdentifierBack);
    }
    // False when the extents run out, or end, before the data's length is covered.
    return false;
}

// forwards chooses the scan direction. The backward scan loads the first VAT it meets, while the
// forward scan keeps the last one found. kEarlierVatRetry on the track limits both to blocks below
// the remembered VAT.
bool FindVat(std::span<std::uint8_t, 2048> buffer, TrackInfo& track, std::int32_t partitionStart,
             bool forwards) {
    ReaderState& state = State();
    TrackInfo* search = SearchTrack(track);
    TrackInfo* shown = forwards ? StatusTrack(track) : search;
    const bool retry = (track.flags & udf_track_flags::kEarlierVatRetry) != 0;
    track.udfStatus = 'e';
    // The device stays quiet for the whole search, since most blocks read are not VATs and many
    // may fail.
    QuietReads quiet;
    const auto started = std::chrono::steady_clock::now();
    bool asked = false;
    std::int32_t found = -1;
    // Walks from the search track through following tracks of the same session and the same
    // incremental state, marking each other track as a continuation.
    for (TrackInfo* at = search; at != nullptr && at->session == search->session &&
                                 IsIncremental(*at) == IsIncremental(*search);
         at = NextTrack(*at)) {
        if (at != &track) {
            at->flags |= track_flags::kContinuation;
        }
        if (!forwards) {
            // The backward start is 8 blocks below the next writable block if known, else the last
            // written block derived from the free block count, else the track's last block.
            std::int32_t first = at->nextWritable != 0 ? at->nextWritable - 8
                                 : at->freeBlocks != 0 ? at->end - at->freeBlocks
                                                       : at->end - 1;
            if (retry) {
                // On the earlier-VAT retry, the scan starts just below the remembered VAT, so that
                // VAT is not found again.
                first = state.rememberedVatBlock - 1;
            }
            if (DebugOn()) {
                DebugLog("VAT search, looking at %d for %d.", first, kBackwardBlocks);
            }
            // Stops at block 0 or after kBackwardBlocks blocks.
            for (std::int32_t block = first; block > first - kBackwardBlocks && block >= 0;
                 --block) {
                if (Cancelled()) {
                    return false;
                }
                if (ReadEntryBlock(block, buffer) && IsVat(buffer, partitionStart)) {
                    return LoadVat(buffer, block, partitionStart);
                }
            }
            // A track without a VAT in its backward window passes on to the next track.
            continue;
        }
        // The forward scan never starts before the partition; on retry it ends at the remembered
        // VAT block.
        const std::int32_t from = std::max(partitionStart, at->start);
        const std::int32_t to = retry ? std::min(at->end, state.rememberedVatBlock) : at->end;
        if (DebugOn()) {
            DebugLog("VAT search, looking at %d for %d.", from, to - from);
        }
        for (std::int32_t block = from; block < to; ++block) {
            if (Cancelled()) {
                return false;
            }
            // The status line is updated every fifth block to limit redraws.
            if ((block - from) % 5 == 0) {
                StatusText(114, shown->track, block);
            }
            // Asked at most once. A No answer ends the search without a VAT.
            if (!asked && std::chrono::steady_clock::now() - started > kLongSearch) {
                asked = true;
                if (ShowMessage(MessageArg(116, style::kYesNo)) == answer::kNo) {
                    return false;
                }
            }
            if (ReadEntryBlock(block, buffer) && IsVat(buffer, partitionStart)) {
                // The scan goes on after a hit, so the highest VAT block in the range wins.
                found = block;
                if (DebugOn()) {
                    DebugLog("Found VAT at %d", block);
                }
            }
        }
    }
    // The buffer holds the last block scanned, so the chosen block is read again before loading.
    if (found < 0 || !ReadEntryBlock(found, buffer)) {
        return false;
    }
    track.flags |= track_flags::kUdfVatBySearch;
    return LoadVat(buffer, found, partitionStart);
}

}  // namespace kel::diag::udf
