/*
 * Reads single blocks through the current drive object, quiets the drive around groups of reads,
 * and turns fixed-width descriptor fields into text.
 */
#include "diag/disc/analysis/disc_reads.h"

#include <algorithm>
#include <limits>

#include "diag/device/device_access.h"

namespace kel::diag {

bool ReadSector(std::int64_t block, std::span<std::uint8_t, kSectorBytes> buffer) {
    CdDevice* device = CurrentDevice();
    // Block numbers above the 32-bit range are refused as well, since the drive takes a 32-bit
    // block number.
    if (device == nullptr || block < 0 || block > std::numeric_limits<std::uint32_t>::max()) {
        return false;
    }
    return device->ReadSectors(static_cast<std::uint32_t>(block), buffer, 1);
}

// The drive is kept, so the destructor clears the flag on the same object it was set on.
QuietDrive::QuietDrive() : device_(CurrentDevice()) {
    if (device_ != nullptr) {
        device_->quiet = 1;
    }
}

QuietDrive::~QuietDrive() {
    if (device_ != nullptr) {
        device_->quiet = 0;
    }
}

std::string FieldText(std::span<const std::uint8_t, kSectorBytes> block, std::size_t at,
                      std::size_t length) {
    const auto field = block.subspan(at, length);
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    std::string text(field.begin(), end);
    // An all-blank field gives npos, and npos + 1 wraps to 0, which erases everything: the result
    // is empty.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace kel::diag
