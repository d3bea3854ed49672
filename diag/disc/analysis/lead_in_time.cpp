#include "diag/disc/analysis/lead_in_time.h"

#include "diag/model/track_replies.h"

namespace kel::diag {
namespace {

constexpr std::uint8_t kPointLeadInStart = 0xC0;
constexpr int kLeadInMinute = 97;
constexpr int kFramesPerMinute = 4500;
constexpr int kFramesPerSecond = 75;

}  // namespace

std::optional<LeadInTime> LeadInTimeFromAtip(std::span<const std::uint8_t> reply) {
    // The two descriptor bytes whose top bit is always set tell an ATIP from
    // the zeros a drive leaves when it has none.
    if (reply.size() < 11 || reply[2] != 0 || reply[3] != 0 || (reply[4] & 0x80) == 0 ||
        (reply[6] & 0x80) == 0) {
        return std::nullopt;
    }
    return LeadInTime{reply[9], reply[10]};
}

std::optional<LeadInTime> LeadInTimeFromFullToc(std::span<const std::uint8_t> reply) {
    const int entries = FullTocEntryCount(reply);
    for (int i = 0; i < entries; ++i) {
        const FullTocEntry entry = FullTocEntryAt(reply, i);
        if (entry.point != kPointLeadInStart) {
            continue;
        }
        if (entry.pmin == kLeadInMinute) {
            return LeadInTime{entry.psec, entry.pframe};
        }
        // Some drives give the time as one frame count over the three bytes.
        const int frames = entry.pmin << 16 | entry.psec << 8 | entry.pframe;
        if (frames / kFramesPerMinute != kLeadInMinute) {
            return std::nullopt;
        }
        const int rest = frames % kFramesPerMinute;
        return LeadInTime{rest / kFramesPerSecond, rest % kFramesPerSecond};
    }
    return std::nullopt;
}

}  // namespace kel::diag
