// Where each track's written blocks end. A recorder leaves blocks behind a
// track-at-once track (its run-out) that no drive reads; the drive's track
// information says where the data stops, and on a drive without it reads
// of the track's last blocks do.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "server/tolscsi/tolscsi.h"

namespace kel::server {

// A track of the table of contents.
struct TocTrack {
    int number = 0;
    std::int32_t start = 0;
    bool data = false;
};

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

// For a drive that gives no track information: the written end of each of
// `tracks` (whose sessions' lead-outs are `sessionLeadOuts`, in the same
// order) into `ends`. A data track that ends its session in two blocks that
// fail to read, behind one that reads, was written at once and ends in
// front of its run-out; every other track is written to its end (0). Only
// the drive's own answers count: a read that failed otherwise leaves its
// track at its end, and its status is returned.
tolscsi::Status ProbeWrittenEnds(tolscsi::Library& scsi, int device,
                                 std::span<const TocTrack> tracks,
                                 std::span<const std::int32_t> sessionLeadOuts,
                                 std::vector<std::int32_t>& ends);

}  // namespace kel::server
