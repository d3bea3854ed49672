/*
 * Finds, for each requested track, the LBA where its session's lead-out starts, using a full table
 * of contents. SessionLeadOutsOfTracks trims the reply to its declared length and skips the
 * header. It then lets read() walk the 11-byte descriptors twice, first as plain binary and then
 * as BCD. Each walk builds a map from session to lead-out and a map from track to session.
 * leadOutsOfTracks accepts a walk only when its highest session ends at the given lead-out, and
 * then looks up each track. ReadSessionLeadOuts sends the READ TOC command and passes the reply
 * through this path.
 */
#include "server/session_ends.h"

#include <array>
#include <map>
#include <optional>

#include "server/tolscsi/drive_fields.h"

namespace kel::server {
namespace {

constexpr std::size_t kHeaderSize = 4;
constexpr std::size_t kDescriptorSize = 11;
// Room for 99 tracks and, per session, its A0-A2, B0 and C0 pointers.
constexpr std::size_t kFullTocBytes = kHeaderSize + kDescriptorSize * (99 + 5 * 99);
constexpr std::uint8_t kAdrPosition = 1;
constexpr std::uint8_t kPointLeadOut = 0xA2;
constexpr std::int32_t kMsfOffset = 150;

std::optional<int> decoded(std::uint8_t byte, bool bcd) {
    if (!bcd) {
        return byte;
    }
    // A nibble above 9 cannot be BCD. A bad lead-out time rejects the whole reading, and a bad
    // track point only skips its descriptor.
    if ((byte >> 4) > 9 || (byte & 0x0F) > 9) {
        return std::nullopt;
    }
    return (byte >> 4) * 10 + (byte & 0x0F);
}

// Sessions' lead-outs and tracks' sessions, read in one of the two codings.
struct Reading {
    std::map<int, std::int32_t> leadOutOfSession;
    std::map<int, int> sessionOfTrack;
};

std::optional<Reading> read(std::span<const std::uint8_t> descriptors, bool bcd) {
    Reading reading;
    for (std::size_t at = 0; at + kDescriptorSize <= descriptors.size(); at += kDescriptorSize) {
        const std::uint8_t* d = &descriptors[at];
        // Only ADR 1 descriptors carry positions, so the others are ignored.
        if ((d[1] >> 4) != kAdrPosition) {
            continue;
        }
        const int session = d[0];
        // The lead-out point is compared before decoding: 0xA2 is not valid BCD, so it reads the
        // same in both codings.
        if (d[3] == kPointLeadOut) {
            const auto m = decoded(d[8], bcd);
            const auto s = decoded(d[9], bcd);
            const auto f = decoded(d[10], bcd);
            if (!m || !s || !f) {
                return std::nullopt;
            }
            // 10:30:15 gives (10 * 60 + 30) * 75 + 15 - 150 = 47115.
            reading.leadOutOfSession[session] = (*m * 60 + *s) * 75 + *f - kMsfOffset;
        } else if (const auto point = decoded(d[3], bcd); point && *point >= 1 && *point <= 99) {
            reading.sessionOfTrack[*point] = session;
        }
    }
    return reading;
}

std::vector<std::int32_t> leadOutsOfTracks(const Reading& reading,
                                           std::span<const int> trackNumbers,
                                           std::int32_t lastLeadOut) {
    // rbegin is the highest session number, so only the last session has to match the formatted
    // TOC's lead-out.
    if (reading.leadOutOfSession.empty() ||
        reading.leadOutOfSession.rbegin()->second != lastLeadOut) {
        return {};
    }
    std::vector<std::int32_t> leadOuts;
    for (int track : trackNumbers) {
        const auto session = reading.sessionOfTrack.find(track);
        if (session == reading.sessionOfTrack.end()) {
            // One track without a known session discards every result, and the caller gets an
            // empty list.
            return {};
        }
        const auto leadOut = reading.leadOutOfSession.find(session->second);
        if (leadOut == reading.leadOutOfSession.end()) {
            return {};
        }
        leadOuts.push_back(leadOut->second);
    }
    return leadOuts;
}

}  // namespace

std::vector<std::int32_t> SessionLeadOutsOfTracks(std::span<const std::uint8_t> fullToc,
                                                  std::span<const int> trackNumbers,
                                                  std::int32_t lastLeadOut) {
    const auto declared = tolscsi::declaredPart(fullToc);
    if (declared.size() < kHeaderSize) {
        return {};
    }
    const auto descriptors = declared.subspan(kHeaderSize);
    // Binary is tried first. A BCD minute such as 0x10 reads as 16 in binary, so that reading
    // fails the lead-out check and BCD is tried next.
    for (bool bcd : {false, true}) {
        if (const auto reading = read(descriptors, bcd)) {
            auto leadOuts = leadOutsOfTracks(*reading, trackNumbers, lastLeadOut);
            if (!leadOuts.empty()) {
                return leadOuts;
            }
        }
    }
    return {};
}

tolscsi::Status ReadSessionLeadOuts(tolscsi::Library& scsi, int device,
                                    std::span<const int> trackNumbers, std::int32_t lastLeadOut,
                                    std::vector<std::int32_t>& leadOuts) {
    std::vector<std::uint8_t> toc(kFullTocBytes, 0);
    std::array<std::uint8_t, 10> cdb{0x43, 0, 2};
    tolscsi::putBe16(cdb, 7, kFullTocBytes);
    const tolscsi::Status s = scsi.ExecuteScsiCDB(device, cdb, toc);
    // The output is cleared even on failure, so it never keeps a previous call's lead-outs.
    leadOuts.clear();
    if (s == tolscsi::status::kGood) {
        leadOuts = SessionLeadOutsOfTracks(toc, trackNumbers, lastLeadOut);
    }
    return s;
}

}  // namespace kel::server
