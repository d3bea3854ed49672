/*
 * Finds and loads the sparing table of a sparable partition map. ReadSparingTable tries each table
 * location the map lists. It reads the first block there and keeps the first table whose tag and
 * identifier match and whose remaining blocks all read. That table is moved into the shared reader
 * state, where TranslateUdfBlock later uses it. Unreadable or unmatched locations are logged or
 * skipped, and the next one is tried.
 */
#include <algorithm>
#include <cstring>
#include <new>

#include "diag/fs/udf/udf_layout.h"
#include "diag/fs/udf/udf_state.h"
#include "diag/services/debug_log.h"

namespace kel::diag::udf {
namespace {

// Compared without its terminating NUL, so only the identifier's characters must match.
constexpr char kSparingIdentifier[] = "*UDF Sparing Table";

// Logs only in debug mode with a device present, because the sense codes come from that device.
void LogReadError(std::int32_t block) {
    if (DebugOn() && Device() != nullptr) {
        DebugLog("Error %02x %02x reading sparing table at block %d", Device()->senseAsc,
                 Device()->senseAscq, block);
    }
}

// A block counts as a sparing table only when both its tag and its identifier match, so a block
// with a valid sparing tag but another identifier is skipped.
bool IsSparingTable(std::span<const std::uint8_t> block) {
    return IsValidTag(block, tag::kSparingTable) &&
           std::memcmp(block.data() + sparing_field::kIdentifier, kSparingIdentifier,
                       sizeof kSparingIdentifier - 1) == 0;
}

}  // namespace

bool ReadSparingTable(std::span<std::uint8_t, 2048> buffer, std::span<const std::uint8_t> map) {
    // The count byte is capped at kMaxLocations, so a damaged count cannot index past the location
    // slots the map holds.
    const std::size_t locations =
        std::min<std::size_t>(Le8(map, sparable_map::kTableCount), sparable_map::kMaxLocations);
    for (std::size_t i = 0; i < locations; ++i) {
        const std::int32_t location = Block32(map, sparable_map::kFirstLocation + 4 * i);
        if (!ReadBlocks(location, buffer)) {
            LogReadError(location);
            continue;
        }
        if (!IsSparingTable(buffer)) {
            continue;
        }
        Dump(buffer, "UDF Sparing table");
        // The table length is the header plus its entries. The whole-block count rounds it up, so
        // a size one byte past a block boundary takes one more block.
        const std::size_t size =
            sparing_field::kFirstEntry +
            Le16(buffer, sparing_field::kEntryCount) * sparing_field::kEntrySize;
        const std::size_t blocks = (size + kBlockSizeBytes - 1) / kBlockSizeBytes;
        MapTable table;
        table.kind = MapTable::Kind::Sparing;
        try {
            table.bytes.resize(blocks * kBlockSizeBytes);
        } catch (const std::bad_alloc&) {
            return false;
        }
        // The first block is already in the buffer, so it is copied rather than read again.
        std::copy(buffer.begin(), buffer.end(), table.bytes.begin());
        bool whole = true;
        // The remaining blocks lie right after the first one. The loop stops at the first
        // unreadable block and drops this location.
        for (std::size_t b = 1; b < blocks && whole; ++b) {
            const std::int32_t block = location + static_cast<std::int32_t>(b);
            const std::span<std::uint8_t> piece(table.bytes.data() + b * kBlockSizeBytes,
                                                kBlockSizeBytes);
            whole = ReadBlocks(block, piece);
            if (!whole) {
                LogReadError(block);
            }
        }
        if (whole) {
            // Trimmed to the exact table length, so Spared's bound check sees only real entries.
            table.bytes.resize(size);
            State().map = std::move(table);
            return true;
        }
    }
    // Also true when no location gives a table: the map is left as it was, and only a failed
    // allocation returns false.
    return true;
}

}  // namespace kel::diag::udf
