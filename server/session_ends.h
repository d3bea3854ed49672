// Where each track's session ends. The table of contents the front ends get
// lists the tracks of every session but only the last session's lead-out;
// the blocks between two sessions (a lead-out, the next lead-in and a
// pregap) cannot be read, so a reader must know where each session stops.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "server/tolscsi/tolscsi.h"

namespace kel::server {

// From a full table of contents (READ TOC format 2), the LBA where the
// lead-out of each listed track's session starts, in the order of
// `trackNumbers`. Some drives write the full TOC's times and track points in
// BCD: the reading whose last session ends at `lastLeadOut` (the lead-out of
// the formatted TOC) is taken. Empty when neither reading agrees with it or a
// track has no session with a lead-out.
std::vector<std::int32_t> SessionLeadOutsOfTracks(std::span<const std::uint8_t> fullToc,
                                                  std::span<const int> trackNumbers,
                                                  std::int32_t lastLeadOut);

// Asks the drive for its full TOC and puts what it tells into `leadOuts`:
// nothing when it has none to give. Returns the command's status.
tolscsi::Status ReadSessionLeadOuts(tolscsi::Library& scsi, int device,
                                    std::span<const int> trackNumbers, std::int32_t lastLeadOut,
                                    std::vector<std::int32_t>& leadOuts);

}  // namespace kel::server
