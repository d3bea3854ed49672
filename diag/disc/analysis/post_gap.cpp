#include <algorithm>
#include <optional>

#include "diag/disc/analysis/analysis_lines.h"
#include "diag/disc/analysis/track_checks.h"
#include "diag/disc/analysis/track_order.h"
#include "diag/model/track_list.h"
#include "diag/services/debug_log.h"

namespace kel::diag {
namespace {

constexpr std::int64_t kPostGapBlocks = 150;
// A writer that leaves fewer zero blocks than this behind a data track has
// not written a proper post-gap.
constexpr int kEnoughZeroBlocks = 120;

// The first block of the post-gap: the track's own last written blocks,
// whatever follows it (the next track's pregap belongs to that track, the
// gap to another session to no track). Nothing when no track follows, or
// when the track is still being written and has no post-gap yet.
std::optional<std::int64_t> postGapStart(const TrackInfo& track) {
    if (track.next == nullptr || (track.flags & track_flags::kOpen) != 0) {
        return std::nullopt;
    }
    if (IsTwin(NextNonTwin(track))) {
        return std::nullopt;
    }
    return std::max<std::int64_t>(track.start, std::int64_t{WrittenEnd(track)} - kPostGapBlocks);
}

int countZeroBlocks(const TrackInfo& track, std::int64_t first,
                    std::span<std::uint8_t, kSectorBytes> buffer) {
    if (logSwitches().debugMode) {
        DebugLog("Post-gap check for track %d started at %d", int{track.track}, first);
    }
    int count = 0;
    std::int64_t block = first;
    {
        const QuietDrive quiet;
        for (; count < kPostGapBlocks; ++block, ++count) {
            if (!ReadSector(block, buffer) ||
                std::any_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b != 0; })) {
                break;
            }
        }
    }
    if (logSwitches().debugMode) {
        DebugLog("Post-gap check for track %d ended at %d after %d blocks", int{track.track}, block,
                 count);
    }
    return count;
}

}  // namespace

void CheckPostGap(const TrackInfo& track, std::span<std::uint8_t, kSectorBytes>* buffer) {
    const std::optional<std::int64_t> first = postGapStart(track);
    int zeroBlocks = 0;
    if (first) {
        Sector own{};
        zeroBlocks = countZeroBlocks(track, *first, buffer != nullptr ? *buffer : own);
    }
    if (zeroBlocks >= kEnoughZeroBlocks) {
        AddAnalysisLine(15067);
    } else {
        AddAnalysisLine(15068);
        MarkQuestionable();
    }
}

}  // namespace kel::diag
