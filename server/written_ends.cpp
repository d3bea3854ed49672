#include "server/written_ends.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace kel::server {
namespace {

constexpr std::size_t kReplySize = 36;
constexpr std::size_t kStartAt = 8;
constexpr std::size_t kSizeAt = 24;
constexpr std::size_t kLastRecordedAt = 28;
constexpr std::uint8_t kLastRecordedValid = 0x02;  // byte 7: LRA_V
constexpr std::uint8_t kAddressIsTrack = 0x01;

std::int64_t be32(std::span<const std::uint8_t> at, std::size_t offset) {
    return static_cast<std::int32_t>(std::uint32_t{at[offset]} << 24 |
                                     std::uint32_t{at[offset + 1]} << 16 |
                                     std::uint32_t{at[offset + 2]} << 8 | at[offset + 3]);
}

}  // namespace

std::optional<std::int32_t> WrittenEndOfTrack(std::span<const std::uint8_t> reply) {
    if (reply.size() < kSizeAt + 4) {
        return std::nullopt;
    }
    // The length counts the bytes after the length field; trust no more than came.
    const std::size_t length =
        std::min<std::size_t>((std::size_t{reply[0]} << 8 | reply[1]) + 2, reply.size());
    if (length < kSizeAt + 4) {
        return std::nullopt;
    }
    // Without a last recorded address the track's blocks are taken as
    // written to its end: a pressed disc's are.
    if ((reply[7] & kLastRecordedValid) == 0 || length < kLastRecordedAt + 4) {
        return 0;
    }
    const std::int64_t end = be32(reply, kLastRecordedAt) + 1;
    if (end <= 0 || end > INT32_MAX) {
        return std::nullopt;
    }
    // A track recorded to its end leaves nothing unreadable behind it: a
    // disc-at-once pregap in front of the next track, which track
    // information counts to neither track, is written and read as well.
    if (end >= be32(reply, kStartAt) + be32(reply, kSizeAt)) {
        return 0;
    }
    return static_cast<std::int32_t>(end);
}

std::vector<std::int32_t> ReadWrittenEnds(tolscsi::Library& scsi, int device,
                                          std::span<const int> trackNumbers) {
    std::vector<std::int32_t> ends;
    for (int track : trackNumbers) {
        std::array<std::uint8_t, kReplySize> reply{};
        const std::array<std::uint8_t, 10> cdb{0x52,
                                               kAddressIsTrack,
                                               0,
                                               0,
                                               0,
                                               static_cast<std::uint8_t>(track),
                                               0,
                                               0,
                                               static_cast<std::uint8_t>(kReplySize),
                                               0};
        if (scsi.ExecuteScsiCDB(device, cdb, reply) != tolscsi::status::kGood) {
            return {};
        }
        const auto end = WrittenEndOfTrack(reply);
        if (!end) {
            return {};
        }
        ends.push_back(*end);
    }
    return ends;
}

}  // namespace kel::server
