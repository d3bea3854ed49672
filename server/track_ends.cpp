#include "server/track_ends.h"

#include <algorithm>

#include "server/session_ends.h"
#include "server/written_ends.h"

namespace kel::server {
namespace {

// The drive's own answer, data or a refusal with sense, which it gives again
// for the same disc. A failed transport or a busy drive may do better next
// time.
bool Lasting(tolscsi::Status s) {
    return s < tolscsi::status::kTransport;
}

}  // namespace

TrackEnds KeptTrackEnds::Of(tolscsi::Library& scsi, int device, std::span<const std::uint8_t> toc,
                            std::span<const int> trackNumbers, std::int32_t leadOut) {
    // Taken before the reads: a medium change they meet makes what they
    // find stale at once.
    const std::uint32_t mediumChanges = scsi.mediumChanges(device);
    if (const auto kept = entries_.find(device);
        kept != entries_.end() && kept->second.mediumChanges == mediumChanges &&
        kept->second.leadOut == leadOut && std::ranges::equal(kept->second.toc, toc)) {
        return kept->second.ends;
    }
    TrackEnds ends;
    bool lasting =
        Lasting(ReadSessionLeadOuts(scsi, device, trackNumbers, leadOut, ends.sessionLeadOuts));
    if (!ends.sessionLeadOuts.empty()) {
        lasting = Lasting(ReadWrittenEnds(scsi, device, trackNumbers, ends.writtenEnds));
    }
    if (lasting) {
        entries_[device] = Entry{mediumChanges, {toc.begin(), toc.end()}, leadOut, ends};
    } else {
        entries_.erase(device);
    }
    return ends;
}

}  // namespace kel::server
