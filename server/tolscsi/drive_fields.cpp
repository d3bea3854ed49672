/*
 * Reads and writes big-endian 16- and 32-bit fields at byte offsets, with no bounds checks of
 * their own. It also trims a length-prefixed reply to the part its count covers.
 */
#include "server/tolscsi/drive_fields.h"

#include <algorithm>

namespace kel::tolscsi {

std::uint16_t be16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

std::uint32_t be32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    // The 32-bit value is built from two 16-bit reads, high half first.
    return std::uint32_t{be16(bytes, offset)} << 16 | be16(bytes, offset + 2);
}

void putBe16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value) {
    bytes[offset] = static_cast<std::uint8_t>(value >> 8);
    bytes[offset + 1] = static_cast<std::uint8_t>(value);
}

void putBe32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
    putBe16(bytes, offset, static_cast<std::uint16_t>(value >> 16));
    putBe16(bytes, offset + 2, static_cast<std::uint16_t>(value));
}

std::span<const std::uint8_t> declaredPart(std::span<const std::uint8_t> reply) {
    if (reply.size() < 2) {
        return {};
    }
    // A count of 10 gives 12 bytes. If the reply holds only 8, the result is 8 bytes.
    return reply.first(std::min<std::size_t>(std::size_t{be16(reply, 0)} + 2, reply.size()));
}

}  // namespace kel::tolscsi
