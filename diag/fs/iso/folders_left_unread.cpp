/*
 * Shows one count message naming the folders left unread at the depth limit.
 */
#include "diag/fs/readers.h"
#include "diag/services/messages.h"

namespace kel::diag {

void ReportFoldersLeftUnread(const TrackInfo& track, int count, const std::string& first) {
    ShowCountMessage(count, 10029, 272, track.track, kMaxDirectoryDepth, first);
}

}  // namespace kel::diag
