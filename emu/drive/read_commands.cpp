// READ(10), READ(12), READ LONG, READ HEADER and the vendor CD-DA reads of
// the older drives. READ(10)/(12) return sectors in the current block length
// (always 2048 on an MMC drive; 2048, 2336 or 2352 on the older ones).
#include <array>

#include "emu/drive/bytes.h"
#include "emu/drive/commands.h"
#include "emu/drive/msf.h"
#include "emu/drive/sector_access.h"
#include "emu/drive/sector_layout.h"
#include "emu/drive/sub_channel.h"

namespace kel::emu {

namespace {

constexpr std::size_t kModeByte = 15;

// One sector in a block length other than 2352 (the whole sector, audio
// included): 2048 is the user data of mode 1 and form 1 sectors, 2336
// everything after the header of a data sector.
SectorShaper blockShaper(const Disc& disc, std::uint32_t blockLength) {
    // Captures the disc by reference, so the shaper must not outlive the streamSectors call that
    // it is passed to.
    return [&disc, blockLength](std::int32_t lba, RawView raw,
                                ReplyStream& out) -> std::optional<SenseCode> {
        const Track* track = disc.trackAt(lba);
        if (track == nullptr) {
            return sense::kLbaOutOfRange;
        }
        // The sector's kind comes from its track together with its own raw bytes, so one data
        // track can hold sectors of more than one kind.
        const SectorKind kind = sectorKind(*track, raw.data());
        if (kind == SectorKind::Audio) {
            return sense::kIllegalModeForTrack;
        }
        // A 2336-byte block takes bytes 16 to 2351 of any data sector. This is checked before the
        // form 2 rejection below, so form 2 sectors can be read only at this length.
        if (blockLength == 2336) {
            out.append(raw.subspan(16, 2336));
            return std::nullopt;
        }
        if (kind == SectorKind::Mode2Form2) {
            return sense::kIllegalModeForTrack;
        }
        // Any other length returns the user field of the sector's kind. Its size comes from
        // sectorFields, not from blockLength.
        const FieldRange user = sectorFields(kind).user;
        out.append(raw.subspan(user.offset, user.size));
        return std::nullopt;
    };
}

Outcome readBlocks(DriveContext& context, const CommandData& command, std::int64_t lba,
                   std::int64_t count) {
    // Both values come from unsigned CDB fields of at most 32 bits. Held as int64, their sum
    // cannot overflow in rangeOnDisc.
    if (!rangeOnDisc(context.disc, lba, count)) {
        return fail(sense::kLbaOutOfRange);
    }
    // An MMC drive ignores the stored block length.
    const std::uint32_t blockLength =
        context.drive.personality == Personality::Mmc ? 2048 : context.state.blockLength;
    // Whole sectors need no shaper, so they are read straight into the host's buffer, audio
    // included.
    if (blockLength == kRawSectorSize) {
        return streamSectors(context, command, static_cast<std::int32_t>(lba), count);
    }
    // Only at 2048 may plain mode 1 runs be copied from the image as user data without passing
    // through the shaper.
    return streamSectors(context, command, static_cast<std::int32_t>(lba), count,
                         blockShaper(context.disc, blockLength),
                         blockLength == 2048 ? Shaping::Mode1UserData : Shaping::Any);
}

// The vendor reads' sub-code byte 10: the whole sector alone, with the
// formatted Q after it, with the raw P-W after it, or the raw P-W alone.
enum VendorSubcode : std::uint8_t { kSectorOnly, kSectorAndQ, kSectorAndRaw, kRawOnly };

Outcome vendorRead(DriveContext& context, const CommandData& command, std::int64_t lba,
                   std::int64_t count) {
    // Byte 10 picks one of the four VendorSubcode layouts. Any value above kRawOnly is rejected
    // before the range is checked.
    const std::uint8_t subcode = command.cdb[10];
    if (subcode > kRawOnly) {
        return fail(sense::kInvalidField);
    }
    if (!rangeOnDisc(context.disc, lba, count)) {
        return fail(sense::kLbaOutOfRange);
    }
    // Unlike blockShaper, this shaper does not look at the sector's kind, so audio and data
    // sectors both pass.
    return streamSectors(context, command, static_cast<std::int32_t>(lba), count,
                         [&context, subcode](std::int32_t sector, RawView raw,
                                             ReplyStream& out) -> std::optional<SenseCode> {
                             if (context.disc.trackAt(sector) == nullptr) {
                                 return sense::kLbaOutOfRange;
                             }
                             if (subcode != kRawOnly) {
                                 out.append(raw);
                             }
                             if (subcode == kSectorOnly) {
                                 return std::nullopt;
                             }
                             SubChannel sub;
                             // If the sub-channel cannot be fetched, the command ends with its
                             // sense. The reported byte count stops before this sector, even
                             // though its bytes were already appended.
                             if (auto failure = rawSubChannel(context, sector, sub)) {
                                 return failure;
                             }
                             if (subcode == kSectorAndQ) {
                                 out.append(formattedQFromRaw(sub));
                             } else {
                                 out.append(sub);
                             }
                             return std::nullopt;
                         });
}

}  // namespace

Outcome read10(DriveContext& context, const CommandData& command) {
    // READ(10) takes the LBA from bytes 2 to 5 and the count from bytes 7 and 8. A count of 0
    // streams nothing.
    return readBlocks(context, command, readBe(command.cdb, 2, 4), readBe(command.cdb, 7, 2));
}

Outcome read12(DriveContext& context, const CommandData& command) {
    return readBlocks(context, command, readBe(command.cdb, 2, 4), readBe(command.cdb, 6, 4));
}

Outcome readLong(DriveContext& context, const CommandData& command) {
    const std::int64_t lba = readBe(command.cdb, 2, 4);
    const std::uint32_t length = readBe(command.cdb, 7, 2);
    // A zero length succeeds with no data, before the LBA is even checked.
    if (length == 0) {
        return {};
    }
    // Only the whole 2352-byte sector is served. For example, a length of 2048 gives an
    // invalid-field error.
    if (length != kRawSectorSize) {
        return fail(sense::kInvalidField);
    }
    if (!rangeOnDisc(context.disc, lba, 1)) {
        return fail(sense::kLbaOutOfRange);
    }
    return streamSectors(context, command, static_cast<std::int32_t>(lba), 1);
}

Outcome readHeader(DriveContext& context, const CommandData& command) {
    // Bit 1 of byte 1 asks for the address in MSF form instead of as an LBA.
    const bool msf = (command.cdb[1] & 0x02) != 0;
    const std::int64_t lba = readBe(command.cdb, 2, 4);
    if (!rangeOnDisc(context.disc, lba, 1)) {
        return fail(sense::kLbaOutOfRange);
    }
    const auto sectorLba = static_cast<std::int32_t>(lba);
    const Track* track = context.disc.trackAt(sectorLba);
    // An LBA can be on the disc and still lie in no track.
    if (track == nullptr) {
        return fail(sense::kLbaOutOfRange);
    }
    if (!track->isData()) {
        return fail(sense::kIllegalModeForTrack);
    }
    RawSector raw;
    SectorRead read = readSector(context, sectorLba, raw);
    if (read.failure) {
        return failAt(*read.failure, sectorLba, 0);
    }
    // The reply has the mode byte at 0, three zero bytes, and then the address at bytes 4 to 7.
    std::array<std::uint8_t, 8> reply{};
    reply[0] = raw[kModeByte];
    writeAddress(reply, 4, sectorLba, msf);
    // answer is given the allocation length from bytes 7 and 8.
    return answer(command, reply, readBe(command.cdb, 7, 2));
}

Outcome vendorReadCdda(DriveContext& context, const CommandData& command) {
    return vendorRead(context, command, readBe(command.cdb, 2, 4), readBe(command.cdb, 6, 4));
}

Outcome vendorReadCddaMsf(DriveContext& context, const CommandData& command) {
    // The end address is exclusive. For example, a start at LBA 100 and an end at LBA 175 read 75
    // sectors, 100 to 174. Equal addresses read none.
    const std::int32_t start = msfToLba(command.cdb, 3);
    const std::int32_t end = msfToLba(command.cdb, 7);
    if (end < start) {
        return fail(sense::kInvalidField);
    }
    return vendorRead(context, command, start, end - start);
}

}  // namespace kel::emu
