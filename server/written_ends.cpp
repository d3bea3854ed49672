#include "server/written_ends.h"

#include <algorithm>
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
constexpr std::int32_t kRunOutBlocks = 2;

// Addresses as signed numbers: one at 2^31 or beyond, which no disc has,
// reads as negative and fails the checks below.
std::int64_t address(std::span<const std::uint8_t> reply, std::size_t offset) {
    return static_cast<std::int32_t>(tolscsi::be32(reply, offset));
}

// The written end of the track from `start` to `end`, by reading its last
// blocks backwards: a block that reads ends the search. Damage that reaches
// further than a run-out, or a last block that fails alone, is no run-out.
std::int32_t probedEnd(tolscsi::Library& scsi, int device, std::int32_t start, std::int32_t end,
                       tolscsi::Status& failure) {
    if (start < 0 || std::int64_t{end} - start <= kRunOutBlocks) {
        return 0;
    }
    const std::uint32_t mediumChanges = scsi.mediumChanges(device);
    // Room for a block of either length the drive may be set to.
    std::array<std::uint8_t, tolscsi::kRawSectorSize> block{};
    for (std::int32_t behind = 1; behind <= kRunOutBlocks + 1; ++behind) {
        const tolscsi::Status s =
            scsi.ReadBlocks(device, block, static_cast<std::uint32_t>(end - behind), 1);
        if (!tolscsi::Lasting(s)) {
            failure = s;
            return 0;
        }
        if (s == tolscsi::status::kGood) {
            // A disc that may have changed under the reads tells nothing.
            return behind > kRunOutBlocks && scsi.mediumChanges(device) == mediumChanges
                       ? end - kRunOutBlocks
                       : 0;
        }
    }
    return 0;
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

tolscsi::Status ProbeWrittenEnds(tolscsi::Library& scsi, int device,
                                 std::span<const TocTrack> tracks,
                                 std::span<const std::int32_t> sessionLeadOuts,
                                 std::vector<std::int32_t>& ends) {
    const std::size_t count = std::min(tracks.size(), sessionLeadOuts.size());
    ends.assign(count, 0);
    tolscsi::Status failure = tolscsi::status::kGood;
    for (std::size_t k = 0; k < count; ++k) {
        // The blocks behind a session's last track are its lead-out; behind
        // any other, the next track's pregap.
        const bool endsSession = k + 1 == count || sessionLeadOuts[k + 1] != sessionLeadOuts[k];
        if (tracks[k].data && endsSession) {
            ends[k] = probedEnd(scsi, device, tracks[k].start, sessionLeadOuts[k], failure);
        }
    }
    return failure;
}

}  // namespace kel::server
