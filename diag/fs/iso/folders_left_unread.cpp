#include "diag/fs/readers.h"
#include "diag/services/messages.h"

namespace kel::diag {

void ReportFoldersLeftUnread(const TrackInfo& track, int count, const std::string& first) {
    if (count == 1) {
        ShowMessage(10029, track.track, kMaxDirectoryDepth, first);
    } else if (count != 0) {
        ShowMessage(272, count, track.track, kMaxDirectoryDepth, first);
    }
}

}  // namespace kel::diag
