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

// Puts the written end of each of `trackNumbers` into `ends`, in order:
// nothing when the drive gives no track information for one of them. Returns
// the status of the command that failed, if one did.
tolscsi::Status ReadWrittenEnds(tolscsi::Library& scsi, int device,
                                std::span<const int> trackNumbers, std::vector<std::int32_t>& ends);

}  // namespace kel::server
