// Where each track's written blocks end. A recorder leaves blocks behind a
// track-at-once track (its run-out) that no drive reads; the drive's track
// information says where the data stops.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "server/tolscsi/tolscsi.h"

namespace kel::server {

// From a READ TRACK INFORMATION reply: the first block after the track's
// last recorded address, or 0 when the drive gives no such address or the
// track is recorded to its end. Nothing when the reply is too short to be
// track information.
std::optional<std::int32_t> WrittenEndOfTrack(std::span<const std::uint8_t> reply);

// The written end of each of `trackNumbers`, in order; empty when the drive
// gives no track information for one of them.
std::vector<std::int32_t> ReadWrittenEnds(tolscsi::Library& scsi, int device,
                                          std::span<const int> trackNumbers);

}  // namespace kel::server
