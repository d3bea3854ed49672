// READ DISC INFORMATION, READ TRACK INFORMATION and the older drives'
// vendor track information (0xE5 for one track, 0xE6 for the next writable
// address).
#include <vector>

#include "emu/drive/bytes.h"
#include "emu/drive/commands.h"
#include "emu/drive/track_report.h"

namespace kel::emu {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Bit 4 of byte 2, set only for CD-RW media.
constexpr std::uint8_t kErasable = 0x10;
// Byte 7's unrestricted-use bit. It is set for discs that are not recordable and for recordable
// ones whose ATIP allows unrestricted use.
constexpr std::uint8_t kUnrestrictedUse = 0x20;
// Written into both the lead-in and lead-out time fields once the disc is complete.
constexpr std::uint32_t kNoTime = 0xFFFFFFFF;
// As a track number (address type 1, or the vendor command's byte 5), this value selects the last
// track through reportLastTrack rather than a track numbered 255.
constexpr std::uint32_t kInvisibleTrack = 0xFF;

// Packs byte 2: disc status in bits 0-1 (blank 0, incomplete 1, otherwise 2), last-session state
// in bits 2-3 (empty 0, incomplete 1, otherwise 3) and erasable in bit 4. For example, an
// incomplete CD-RW with an incomplete session gives 1 | 1<<2 | 0x10 = 0x15.
std::uint8_t discStatusBits(const Disc& disc) {
    const std::uint8_t status = disc.status == DiscStatus::Blank        ? 0
                                : disc.status == DiscStatus::Incomplete ? 1
                                                                        : 2;
    const std::uint8_t session = disc.lastSession == SessionState::Empty        ? 0
                                 : disc.lastSession == SessionState::Incomplete ? 1
                                                                                : 3;
    return static_cast<std::uint8_t>(status | session << 2 |
                                     (disc.medium == Medium::CdRw ? kErasable : 0));
}

// 0 M S F of an absolute time.
std::uint32_t msfField(std::int32_t lba) {
    // The top byte stays zero; for example, 79:59:74 becomes 0x004F3B4A.
    const sector::Msf time = sector::lbaToMsf(lba);
    return static_cast<std::uint32_t>(time.minute << 16 | time.second << 8 | time.frame);
}

Bytes discInformation(const Disc& disc) {
    // A fixed 34-byte reply whose first two bytes hold the length that follows, 32.
    Bytes reply(34, 0);
    writeBe(reply, 0, 2, static_cast<std::uint32_t>(reply.size() - 2));
    reply[2] = discStatusBits(disc);
    reply[3] = 1;
    const int sessions = reportedSessionCount(disc);
    const auto invisible = invisibleTrack(disc);
    // An invisible track is both the first and the last track of the last session. Otherwise the
    // last described session's bounds are used, and a disc with neither reports 1 for both.
    int firstInLast = invisible ? invisible->number : 1;
    int lastInLast = invisible ? invisible->number : 1;
    if (!invisible && !disc.sessions.empty()) {
        firstInLast = disc.sessions.back().firstTrack;
        lastInLast = disc.sessions.back().lastTrack;
    }
    reply[4] = static_cast<std::uint8_t>(sessions);
    reply[5] = static_cast<std::uint8_t>(firstInLast);
    reply[6] = static_cast<std::uint8_t>(lastInLast);
    const bool unrestricted = !disc.recordable() || disc.atip.unrestrictedUse;
    reply[7] = unrestricted ? kUnrestrictedUse : 0;
    reply[8] = disc.discType;
    const bool closed = disc.status == DiscStatus::Complete;
    // Bytes 16-19 and 20-23 are MSF times; both are replaced by all ones once the disc is
    // complete.
    writeBe(reply, 16, 4, closed ? kNoTime : msfField(lastSessionLeadIn(disc)));
    writeBe(reply, 20, 4, closed ? kNoTime : msfField(disc.atip.lastLeadOutLba()));
    return reply;
}

Bytes trackInformation(const TrackReport& track) {
    // 36 bytes with a length field of 34; fields left zero stay unreported.
    Bytes reply(36, 0);
    writeBe(reply, 0, 2, static_cast<std::uint32_t>(reply.size() - 2));
    reply[2] = static_cast<std::uint8_t>(track.number);
    reply[3] = static_cast<std::uint8_t>(track.session);
    reply[5] = track.trackMode;
    reply[6] = track.dataMode;
    // Byte 7 flags which of the two optional addresses are valid. An absent address is still
    // written, as zero.
    reply[7] = static_cast<std::uint8_t>((track.nextWritable ? 0x01 : 0x00) |
                                         (track.lastRecorded ? 0x02 : 0x00));
    writeBe(reply, 8, 4, static_cast<std::uint32_t>(track.start));
    writeBe(reply, 12, 4, static_cast<std::uint32_t>(track.nextWritable.value_or(0)));
    writeBe(reply, 16, 4, static_cast<std::uint32_t>(track.freeBlocks));
    writeBe(reply, 20, 4, static_cast<std::uint32_t>(track.packetSize));
    writeBe(reply, 24, 4, static_cast<std::uint32_t>(track.size));
    writeBe(reply, 28, 4, static_cast<std::uint32_t>(track.lastRecorded.value_or(0)));
    return reply;
}

}  // namespace

Outcome readDiscInformation(DriveContext& context, const CommandData& command) {
    // Any of the low three bits of byte 1 asks for a data type other than the plain disc
    // information.
    if ((command.cdb[1] & 0x07) != 0) {
        return fail(sense::kInvalidField);  // track resources, POW resources: not a CD's
    }
    // Bytes 7-8 are the allocation length.
    return answer(command, discInformation(context.disc), readBe(command.cdb, 7, 2));
}

Outcome readTrackInformation(DriveContext& context, const CommandData& command) {
    const Disc& disc = context.disc;
    const std::uint32_t address = readBe(command.cdb, 2, 4);
    std::optional<TrackReport> track;
    // Byte 1 bits 0-1 choose how bytes 2-5 are read: 0 as an LBA, 1 as a track number. Types 2 and
    // 3 leave no track and end in INVALID FIELD.
    switch (command.cdb[1] & 0x03) {
        case 0:
            // LBAs beyond kMaxLeadOut, or on no track, are out of range rather than invalid. This
            // check also keeps the cast to a signed value in range.
            if (address > static_cast<std::uint32_t>(kMaxLeadOut)) {
                return fail(sense::kLbaOutOfRange);
            }
            track = reportTrackAt(disc, static_cast<std::int32_t>(address));
            if (!track) {
                return fail(sense::kLbaOutOfRange);
            }
            break;
        case 1:
            // Track number 0 and anything above 0xFF yield no track, and hence INVALID FIELD.
            track = address == kInvisibleTrack ? reportLastTrack(disc)
                    : address >= 1 && address < kInvisibleTrack
                        ? reportTrack(disc, static_cast<int>(address))
                        : std::nullopt;
            break;
        default:
            break;
    }
    if (!track) {
        return fail(sense::kInvalidField);
    }
    return answer(command, trackInformation(*track), readBe(command.cdb, 7, 2));
}

Outcome vendorTrackInformation(DriveContext& context, const CommandData& command) {
    // The track number is byte 5; 0xFF again means the last track.
    const std::uint8_t number = command.cdb[5];
    const auto track = number == kInvisibleTrack ? reportLastTrack(context.disc)
                                                 : reportTrack(context.disc, number);
    if (!track) {
        return fail(sense::kInvalidField);
    }
    Bytes reply(20, 0);
    // Byte 0 counts the 19 bytes after it. The allocation length is the single byte 8.
    reply[0] = static_cast<std::uint8_t>(reply.size() - 1);
    writeBe(reply, 2, 4, static_cast<std::uint32_t>(track->start));
    writeBe(reply, 6, 4, static_cast<std::uint32_t>(track->size));
    reply[10] = track->trackMode;
    reply[11] = track->dataMode;
    writeBe(reply, 12, 4, static_cast<std::uint32_t>(track->freeBlocks));
    writeBe(reply, 16, 4, static_cast<std::uint32_t>(track->packetSize));
    return answer(command, reply, command.cdb[8]);
}

Outcome vendorNextWritable(DriveContext& context, const CommandData& command) {
    // Only the last track is asked for its next writable address; a last track without one is an
    // invalid field.
    const auto track = reportLastTrack(context.disc);
    if (!track || !track->nextWritable) {
        return fail(sense::kInvalidField);
    }
    Bytes reply(4, 0);
    writeBe(reply, 0, 4, static_cast<std::uint32_t>(*track->nextWritable));
    // The allocation equals the reply size, so only a short host buffer can cut the reply.
    return answer(command, reply, reply.size());
}

}  // namespace kel::emu
