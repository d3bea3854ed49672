#include "server/written_ends.h"

#include <array>
#include <cstdint>

#include "server/tolscsi/drive_fields.h"

namespace kel::server {
namespace {

constexpr std::size_t kReplySize = 36;
constexpr std::size_t kStartAt = 8;
constexpr std::size_t kSizeAt = 24;
constexpr std::size_t kLastRecordedAt = 28;
constexpr std::uint8_t kLastRecordedValid = 0x02;  // byte 7: LRA_V
constexpr std::uint8_t kAddressIsTrack = 0x01;

// Addresses as signed numbers: one at 2^31 or beyond, which no disc has,
// reads as negative and fails the checks below.
std::int64_t address(std::span<const std::uint8_t> reply, std::size_t offset) {
    return static_cast<std::int32_t>(tolscsi::be32(reply, offset));
}

}  // namespace

std::optional<std::int32_t> WrittenEndOfTrack(std::span<const std::uint8_t> whole) {
    const auto reply = tolscsi::declaredPart(whole);
    if (reply.size() < kSizeAt + 4) {
        return std::nullopt;
    }
    // Without a last recorded address the track's blocks are taken as
    // written to its end: a pressed disc's are.
    if ((reply[7] & kLastRecordedValid) == 0 || reply.size() < kLastRecordedAt + 4) {
        return 0;
    }
    const std::int64_t end = address(reply, kLastRecordedAt) + 1;
    if (end <= 0 || end > INT32_MAX) {
        return std::nullopt;
    }
    // A track recorded to its end leaves nothing unreadable behind it: a
    // disc-at-once pregap in front of the next track, which track
    // information counts to neither track, is written and read as well.
    if (end >= address(reply, kStartAt) + address(reply, kSizeAt)) {
        return 0;
    }
    return static_cast<std::int32_t>(end);
}

tolscsi::Status ReadWrittenEnds(tolscsi::Library& scsi, int device,
                                std::span<const int> trackNumbers,
                                std::vector<std::int32_t>& ends) {
    ends.clear();
    for (int track : trackNumbers) {
        std::array<std::uint8_t, kReplySize> reply{};
        std::array<std::uint8_t, 10> cdb{0x52, kAddressIsTrack};
        tolscsi::putBe32(cdb, 2, static_cast<std::uint32_t>(track));
        tolscsi::putBe16(cdb, 7, kReplySize);
        const tolscsi::Status s = scsi.ExecuteScsiCDB(device, cdb, reply);
        const auto end = s == tolscsi::status::kGood ? WrittenEndOfTrack(reply) : std::nullopt;
        if (!end) {
            ends.clear();
            return s;
        }
        ends.push_back(*end);
    }
    return tolscsi::status::kGood;
}

}  // namespace kel::server
