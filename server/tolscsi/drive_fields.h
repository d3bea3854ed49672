// Big-endian fields of drive commands and replies, and the part of a reply
// that its own length field vouches for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kel::tolscsi {

// The field at `offset`; the caller has made sure that its bytes lie in
// `bytes`.
std::uint16_t be16(std::span<const std::uint8_t> bytes, std::size_t offset);
std::uint32_t be32(std::span<const std::uint8_t> bytes, std::size_t offset);
void putBe16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value);
void putBe32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value);

// A reply that opens with a 16-bit count of the bytes after that count (READ
// TOC, READ TRACK INFORMATION), cut to what the count covers and to `reply`
// itself: a drive that declares more than it sent, or than the buffer holds,
// is believed no further. Empty when `reply` is too short to hold the count.
std::span<const std::uint8_t> declaredPart(std::span<const std::uint8_t> reply);

}  // namespace kel::tolscsi
