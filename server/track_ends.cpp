#include "server/track_ends.h"

#include <algorithm>

#include "server/session_ends.h"

namespace kel::server {

TrackEnds KeptTrackEnds::Of(tolscsi::Library& scsi, int device, std::span<const std::uint8_t> toc,
                            std::span<const TocTrack> tracks, std::int32_t leadOut) {
    // Taken before the reads: a medium change they meet makes what they
    // find stale at once.
    const std::uint32_t mediumChanges = scsi.mediumChanges(device);
    if (const auto kept = entries_.find(device);
        kept != entries_.end() && kept->second.mediumChanges == mediumChanges &&
        kept->second.leadOut == leadOut && std::ranges::equal(kept->second.toc, toc)) {
        return kept->second.ends;
    }
    std::vector<int> trackNumbers;
    for (const TocTrack& track : tracks) {
        trackNumbers.push_back(track.number);
    }
    TrackEnds ends;
    tolscsi::Status s =
        ReadSessionLeadOuts(scsi, device, trackNumbers, leadOut, ends.sessionLeadOuts);
    if (!ends.sessionLeadOuts.empty()) {
        s = ReadWrittenEnds(scsi, device, trackNumbers, ends.writtenEnds);
        // A drive that has no track information (or none for this disc)
        // will not have it next time either.
        if (ends.writtenEnds.empty() && tolscsi::Lasting(s)) {
            s = ProbeWrittenEnds(scsi, device, tracks, ends.sessionLeadOuts, ends.writtenEnds);
        }
    }
    const bool lasting = tolscsi::Lasting(s);
    if (lasting) {
        entries_[device] = Entry{mediumChanges, {toc.begin(), toc.end()}, leadOut, ends};
    } else {
        entries_.erase(device);
    }
    return ends;
}

}  // namespace kel::server
