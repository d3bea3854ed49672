// When a track's volume descriptor cannot be read, its root directory often
// still can: writers put it within the first few dozen blocks.
#include <algorithm>

#include "diag/dialogs/progress_dialog.h"
#include "diag/fs/iso/iso_scan.h"
#include "diag/services/messages.h"

namespace kel::diag {
namespace {

// The scan tries blocks 17 through 39 past the track's start, inclusive, so at most 23 reads.
constexpr std::int32_t kFirstCandidate = 17;
constexpr std::int32_t kLastCandidate = 39;

// Writes `value` least significant byte first: 0x12345678 becomes 78 56 34 12 at offset to
// offset+3. Nothing checks the bounds, so the caller must leave four bytes of room.
void putLe32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

}  // namespace

// Gives the block where the root directory was found, or -1 when none was found or the scan was
// cancelled. On success `buffer` is rewritten as a volume descriptor whose root record points at
// that block, so it can be read as an ISO 9660 volume.
std::int32_t ScanForRootDirectory(IsoScan& scan, std::span<std::uint8_t> buffer) {
    CdDevice& device = scan.device;
    // Saved here so that the device's own quiet setting comes back after the loop, whatever the
    // result.
    const std::uint8_t wasQuiet = device.quiet;
    // In debug mode the failed reads are worth seeing.
    if (!Options().debugMode) {
        device.quiet = 1;
    }
    std::int64_t found = -1;
    // The loop stops at the first block that reads and passes IsDotRecord, or as soon as the
    // device's cancelled flag is set.
    for (std::int32_t offset = kFirstCandidate; offset <= kLastCandidate && !device.cancelled;
         ++offset) {
        AdvanceProgress();
        const std::int64_t block = std::int64_t{scan.track.start} + offset;
        if (ReadBlock(device, block, buffer) && iso::IsDotRecord(buffer)) {
            found = block;
            break;
        }
    }
    device.quiet = wasQuiet;
    if (found < 0) {
        return -1;
    }
    if (Options().debugMode) {
        DumpSector(buffer, static_cast<int>(found), "Directory located by scanning");
    }
    ShowMessage(156, static_cast<int>(scan.track.track), found);
    // The length must be taken from the found record before the buffer is cleared below.
    const std::uint32_t length = iso::Le32(buffer, iso::record::kDataLength);
    // Every field of the descriptor that is not written below stays zero.
    std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
    const std::size_t root = iso::descriptor::kRootRecord;
    putLe32(buffer, root + iso::record::kExtent, static_cast<std::uint32_t>(found));
    putLe32(buffer, root + iso::record::kDataLength, length);
    buffer[root + iso::record::kIsoFlags] = iso::record::kDirectoryFlag;
    return static_cast<std::int32_t>(found);
}

}  // namespace kel::diag
