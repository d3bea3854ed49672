/*
 * Answers each recorded command from the FakeDrive's public fields, which tests may change between
 * requests; MODE SELECT changes blockLength in turn. The one responder first reports a pending
 * disc change, then any scripted failure for the opcode, and only then builds a reply by opcode
 * and copies as much as fits into the caller's buffer. The responder holds `this`, so the
 * FakeDrive must outlive every command sent through the transport.
 */
#include "fake_drive.h"

#include <algorithm>
#include <cstring>

namespace kel::server::testing {
namespace {

void putBe32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
}

// Uses 75 frames a second and 4500 a minute after the 150-frame offset: LBA 4350 becomes 4500
// frames, 01:00:00.
void putMsf(std::uint8_t* at, std::uint32_t lba) {
    std::uint32_t frames = lba + 150;
    at[0] = 0;
    at[1] = static_cast<std::uint8_t>(frames / 4500);
    at[2] = static_cast<std::uint8_t>(frames / 75 % 60);
    at[3] = static_cast<std::uint8_t>(frames % 75);
}

scsi::Result checkCondition(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq) {
    scsi::Result result;
    result.status = scsi::status::kCheckCondition;
    result.sense = scsi::Sense::make(key, asc, ascq);
    return result;
}

}  // namespace

void FakeDrive::attach(scsi::RecordingTransport& transport) {
    transport.setResponder([this](const scsi::RecordedCommand& command,
                                  std::span<std::uint8_t> buffer) {
        std::uint8_t opcode = command.cdb[0];
        // Cleared as it is answered, so only the first non-INQUIRY command after the flag is set
        // meets the unit attention; INQUIRY neither sees nor clears it.
        if (discChanged && opcode != 0x12) {
            discChanged = false;
            return checkCondition(6, 0x28, 0);
        }
        // Checked after the disc change, so a scripted failure never hides it; INQUIRY too can be
        // made to fail.
        if (auto failure = failing.find(opcode); failure != failing.end()) {
            return checkCondition(failure->second[0], failure->second[1], failure->second[2]);
        }
        std::vector<std::uint8_t> reply;
        switch (opcode) {
            case 0x12:
                reply.assign(36, 0);
                reply[0] = type;
                reply[2] = version;
                // Vendor and product must point at no fewer than 8 and 16 bytes, since both are
                // copied whole.
                reply[4] = 31;
                std::memcpy(&reply[8], vendor, 8);
                std::memcpy(&reply[16], product, 16);
                break;
            case 0x25:
                reply.assign(8, 0);
                putBe32(&reply[0], leadOut - 1);
                putBe32(&reply[4], 2048);
                break;
            case 0x43: {
                if ((command.cdb[2] & 0x0F) == 2) {
                    if (fullToc.empty()) {
                        return checkCondition(5, 0x24, 0);
                    }
                    reply = fullToc;
                    break;
                }
                // The count covers the two track-number bytes and 8 bytes per track plus the
                // lead-out: three tracks give 2 + 32 = 34, in a 36-byte reply.
                std::size_t length = 2 + 8 * (tracks.size() + 1);
                reply.assign(length + 2, 0);
                reply[0] = static_cast<std::uint8_t>(length >> 8);
                reply[1] = static_cast<std::uint8_t>(length);
                // A blank disc: track 1 to 1 in the header, the lead-out alone.
                reply[2] = tracks.empty() ? 1 : tracks.front().number;
                reply[3] = tracks.empty() ? 1 : tracks.back().number;
                std::size_t at = 4;
                for (const FakeTrack& t : tracks) {
                    reply[at + 1] = static_cast<std::uint8_t>(0x10 | t.control);
                    reply[at + 2] = t.number;
                    putBe32(&reply[at + 4], t.start);
                    at += 8;
                }
                reply[at + 1] = 0x14;
                reply[at + 2] = 0xAA;
                putBe32(&reply[at + 4], leadOut);
                break;
            }
            case 0x52: {
                reply.assign(36, 0);
                reply[1] = 34;
                // Only the low byte of the address field picks the track; a track with no entry
                // keeps byte 7 and both addresses zero.
                if (auto lra = lastRecorded.find(command.cdb[5]); lra != lastRecorded.end()) {
                    reply[7] = 0x02;
                    putBe32(&reply[24], lra->second.end);
                    putBe32(&reply[28], lra->second.lastRecorded);
                }
                break;
            }
            case 0x42: {
                reply.assign(16, 0);
                reply[1] = audioStatus;
                reply[3] = 12;
                reply[4] = 1;
                reply[5] = 0x10;
                reply[6] = 1;
                reply[7] = 1;
                // relativeLba - 150 cancels putMsf's offset, so a relative 75 reads 00:01:00 while
                // the absolute address keeps its offset.
                if (command.cdb[1] & 0x02) {
                    putMsf(&reply[8], absoluteLba);
                    putMsf(&reply[12], relativeLba - 150);
                } else {
                    putBe32(&reply[8], absoluteLba);
                    putBe32(&reply[12], relativeLba);
                }
                break;
            }
            case 0x15:
            case 0x55: {
                // The block descriptor follows the 4- or 8-byte header.
                std::size_t descriptor = opcode == 0x15 ? 4 : 8;
                // Only the descriptor's last two block-length bytes are read; a parameter list too
                // short for a descriptor leaves blockLength as it was.
                if (command.dataOut.size() >= descriptor + 8) {
                    blockLength = static_cast<std::uint16_t>(command.dataOut[descriptor + 6] << 8 |
                                                             command.dataOut[descriptor + 7]);
                }
                break;
            }
            case 0x28:
                // Returns blockLength bytes per block of the CDB's transfer length, so after a
                // switch to 2352 one block is 2352 bytes.
                reply.resize(std::size_t{blockLength} *
                             (std::size_t{command.cdb[7]} << 8 | command.cdb[8]));
                for (std::size_t i = 0; i < reply.size(); ++i) {
                    reply[i] = static_cast<std::uint8_t>(i * 7 + 1);
                }
                break;
            case 0xBE:
            case 0x3E:
            case 0xD8:
                // Each byte of a read carries its index, so tests see the data.
                reply.resize(buffer.size());
                for (std::size_t i = 0; i < reply.size(); ++i) {
                    reply[i] = static_cast<std::uint8_t>(i * 7 + 1);
                }
                break;
            default:
                break;
        }
        std::size_t n = std::min(reply.size(), buffer.size());
        std::copy_n(reply.begin(), n, buffer.begin());
        scsi::Result result;
        // A data-in command reports what was copied; any other reports its whole buffer size as
        // moved, so MODE SELECT looks complete.
        result.transferred = command.direction == scsi::Direction::In ? n : command.bufferSize;
        return result;
    });
}

}  // namespace kel::server::testing
