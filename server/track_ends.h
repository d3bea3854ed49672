// What the table of contents reply lists behind its entries: the lead-out of
// each entry's session and where each entry's written blocks end. Reading
// them costs the drive a full TOC and a track information per track (or, on
// a drive without track information, reads at the end of each session), and
// the front ends ask for the table again and again, so each device keeps
// them while its disc stays.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "server/tolscsi/tolscsi.h"
#include "server/written_ends.h"

namespace kel::server {

struct TrackEnds {
    std::vector<std::int32_t> sessionLeadOuts;  // empty: the drive tells none
    std::vector<std::int32_t> writtenEnds;      // likewise; asked only with the lead-outs
};

class KeptTrackEnds {
public:
    // The track ends of the disc in `device` whose table of contents came as
    // `toc` (READ TOC format 0), listing `tracks` and ending at `leadOut`.
    // The ones read before serve while the table is the same and the device
    // has reported no medium change; otherwise they are read now.
    TrackEnds Of(tolscsi::Library& scsi, int device, std::span<const std::uint8_t> toc,
                 std::span<const TocTrack> tracks, std::int32_t leadOut);

private:
    struct Entry {
        std::uint32_t mediumChanges = 0;
        std::vector<std::uint8_t> toc;
        std::int32_t leadOut = 0;
        TrackEnds ends;
    };
    std::map<int, Entry> entries_;
};

}  // namespace kel::server
