/*
 * Builds the per-track reports of a recordable disc from its Disc description. A written track is
 * copied from its Track, with its mode bytes put together from flags; when it is the last track of
 * an incomplete session it also gets the next writable address and free blocks up to the ATIP's
 * last possible lead-out. An appendable disc whose next session has not begun gets an invisible
 * track, placed after the last session's lead-out, lead-in and pregap. Every public lookup answers
 * through writtenTrack or invisibleTrack, so both kinds of track are reported the same way
 * wherever they are asked for.
 */
#include "emu/drive/track_report.h"

#include <algorithm>

namespace kel::emu {

namespace {

constexpr std::uint8_t kDamage = 0x20;
constexpr std::uint8_t kCopy = 0x10;
constexpr std::uint8_t kReserved = 0x80;
constexpr std::uint8_t kBlank = 0x40;
constexpr std::uint8_t kPacket = 0x20;
constexpr std::uint8_t kFixedPacket = 0x10;
constexpr std::uint8_t kUnknownDataMode = 0x0F;

// A fixed packet takes its user blocks plus link, run-in and run-out.
std::int32_t usableBlocks(std::int32_t physical, std::int32_t packetSize) {
    // Packet size 0 counts every physical block as usable; a negative span counts as 0.
    if (packetSize == 0) {
        return std::max(0, physical);
    }
    const std::int32_t perPacket = packetSize + kLinkBlocks + kRunInBlocks + kRunOutBlocks;
    // Only whole packets count: blocks left over after the last full packet are dropped.
    return std::max(0, physical) / perPacket * packetSize;
}

std::int32_t leadOutBlocks(int session) {
    return session == 1 ? kFirstLeadOutBlocks : kLaterLeadOutBlocks;
}

TrackReport writtenTrack(const Disc& disc, const Track& track) {
    TrackReport report;
    report.number = track.number;
    report.session = track.session;
    report.start = track.start;
    report.size = track.end - track.start;
    // The low nibble keeps the track's control bits; damage and copy take the two bits above it.
    report.trackMode = static_cast<std::uint8_t>(
        (track.control & 0x0F) | (track.damaged ? kDamage : 0) | (track.copy ? kCopy : 0));
    std::uint8_t dataMode = track.format == SectorFormat::Mode1   ? 1
                            : track.format == SectorFormat::Mode2 ? 2
                                                                  : kUnknownDataMode;
    if (track.reserved) {
        dataMode |= kReserved;
    }
    if (track.writeMethod == WriteMethod::Packet) {
        dataMode |= kPacket;
        if (track.packetSize > 0) {
            dataMode |= kFixedPacket;
            report.packetSize = track.packetSize;
        }
    }
    report.dataMode = dataMode;
    if (disc.recordable()) {
        const std::int32_t runOut = track.writeMethod == WriteMethod::Tao ? kRunOutBlocks : 0;
        // The block before the track's end is the last one recorded, with a track-at-once run-out
        // excluded.
        report.lastRecorded = track.end - runOut - 1;
    }
    // Only the last track, while the last session is still incomplete, is open.
    const bool open = disc.lastSession == SessionState::Incomplete && &track == &disc.tracks.back();
    if (open && disc.nextWritable) {
        const std::int32_t lastLeadOut = disc.atip.lastLeadOutLba();
        report.nextWritable = *disc.nextWritable;
        report.freeBlocks = usableBlocks(lastLeadOut - *disc.nextWritable, track.packetSize);
        // The open track's size and last recorded block are taken from the next writable address,
        // overriding the values set above: it reaches from its start over its free blocks.
        report.size = *disc.nextWritable - track.start + report.freeBlocks;
        report.lastRecorded = *disc.nextWritable - 1;
    }
    return report;
}

}  // namespace

std::int32_t atipLeadInLba(const Atip& atip) {
    // Times from 90:00:00 on lie before LBA 0: the lead-in counts down to it.
    const auto& t = atip.leadInStart;
    return (t.minute * 60 + t.second) * 75 + t.frame - 100 * 60 * 75 - kPregapFrames;
}

int completeSessionCount(const Disc& disc) {
    return static_cast<int>(std::count_if(
        disc.sessions.begin(), disc.sessions.end(),
        [](const Session& session) { return session.state == SessionState::Complete; }));
}

std::optional<std::int32_t> nextProgramArea(const Disc& disc) {
    // A complete disc has no next session; a blank disc starts its first at 0.
    if (disc.status == DiscStatus::Complete) {
        return std::nullopt;
    }
    if (disc.sessions.empty()) {
        return 0;
    }
    const Session& last = disc.sessions.back();
    if (last.state == SessionState::Incomplete) {
        // An incomplete last session has no next session yet; its open track is reported instead.
        return std::nullopt;
    }
    // The next program area starts after the last session's lead-out, the next lead-in and a
    // pregap.
    return last.leadOut + leadOutBlocks(last.number) + kLeadInBlocks + kPregapFrames;
}

std::optional<TrackReport> invisibleTrack(const Disc& disc) {
    const auto start = nextProgramArea(disc);
    if (!start) {
        return std::nullopt;
    }
    TrackReport report;
    report.number = disc.tracks.empty() ? 1 : disc.tracks.back().number + 1;
    report.session = static_cast<int>(disc.sessions.size()) + 1;
    report.start = *start;
    report.nextWritable = *start;
    // Packet size 0: the invisible track counts every block up to the last possible lead-out as
    // free.
    report.freeBlocks = usableBlocks(disc.atip.lastLeadOutLba() - *start, 0);
    report.size = report.freeBlocks;
    report.dataMode = kBlank | kUnknownDataMode;
    return report;
}

std::optional<TrackReport> reportTrack(const Disc& disc, int number) {
    for (const Track& track : disc.tracks) {
        if (track.number == number) {
            return writtenTrack(disc, track);
        }
    }
    auto invisible = invisibleTrack(disc);
    // The invisible track matches only its own number, one past the last written track.
    if (invisible && invisible->number == number) {
        return invisible;
    }
    return std::nullopt;
}

std::optional<TrackReport> reportLastTrack(const Disc& disc) {
    if (disc.lastSession == SessionState::Incomplete && !disc.tracks.empty()) {
        return writtenTrack(disc, disc.tracks.back());
    }
    return invisibleTrack(disc);
}

std::optional<TrackReport> reportTrackAt(const Disc& disc, std::int32_t lba) {
    if (const Track* track = disc.trackAt(lba)) {
        return writtenTrack(disc, *track);
    }
    auto last = reportLastTrack(disc);
    // A block beyond every written track still belongs to the open or invisible track when it lies
    // inside that track's reported size.
    if (last && lba >= last->start && lba < last->start + last->size) {
        return last;
    }
    return std::nullopt;
}

int reportedSessionCount(const Disc& disc) {
    const int sessions = static_cast<int>(disc.sessions.size());
    // At least 1, even on a disc with no sessions.
    return invisibleTrack(disc) ? sessions + 1 : std::max(1, sessions);
}

std::int32_t lastSessionLeadIn(const Disc& disc) {
    const auto invisible = invisibleTrack(disc);
    // With no invisible track this needs at least one session; session n is taken to sit at index
    // n-1.
    const int session = invisible ? invisible->session : disc.sessions.back().number;
    if (session == 1) {
        return atipLeadInLba(disc.atip);
    }
    const Session& before = disc.sessions[static_cast<std::size_t>(session - 2)];
    return before.leadOut + leadOutBlocks(before.number);
}

}  // namespace kel::emu
