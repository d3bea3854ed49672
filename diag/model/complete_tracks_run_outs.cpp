// Finding a track-at-once run-out by reading, on a drive that gives no last
// recorded address: a recorder leaves two blocks behind such a track that
// no drive reads, and a scan or copy that takes them for the track's own
// finds a healthy disc damaged.
#include "diag/device/device_access.h"
#include "diag/model/disc_debug.h"
#include "diag/model/disc_info.h"
#include "diag/model/track_list.h"

namespace kel::diag {

namespace {

constexpr std::int32_t kRunOutBlocks = 2;

enum class BlockRead { kRead, kFailed, kUnknown };

// Only the drive's answer about the block itself counts as a failure: a
// drive that is not ready, a disc that may have changed or a command that
// never reached the drive tells nothing of the block.
BlockRead readBlock(CdDevice& drive, ReplyBuffer buffer, std::int32_t block) {
    constexpr std::uint8_t kMediumError = 0x03;
    constexpr std::uint8_t kIllegalRequest = 0x05;
    constexpr std::uint8_t kBlankCheck = 0x08;
    if (drive.ReadSectors(static_cast<std::uint32_t>(block), buffer, 1)) {
        return BlockRead::kRead;
    }
    const std::uint8_t key = drive.senseKeyCode();
    return key == kMediumError || key == kIllegalRequest || key == kBlankCheck
               ? BlockRead::kFailed
               : BlockRead::kUnknown;
}

// A session's last track is followed by its lead-out; any other by the next
// track's pregap, which is written.
bool mayEndInRunOut(const TrackInfo& r) {
    constexpr std::uint32_t kUnfinished = track_flags::kOpen | track_flags::kBlank;
    const bool endsSession = r.next && (IsLeadOut(*r.next) || r.next->session != r.session);
    return IsDataTrack(r) && !IsLeadOut(r) && endsSession && EndKnown(r) && r.writtenEnd == 0 &&
           (r.flags & kUnfinished) == 0 && r.start >= 0 &&
           std::int64_t{r.end} - r.start > kRunOutBlocks;
}

// Reading backwards from the track's last block until one reads: a run-out
// is the last two blocks failing behind one that reads. A last block that
// fails alone, or damage reaching further, is no run-out.
std::int32_t probedEnd(CdDevice& drive, ReplyBuffer buffer, const TrackInfo& r) {
    for (std::int32_t behind = 1; behind <= kRunOutBlocks + 1; ++behind) {
        switch (readBlock(drive, buffer, r.end - behind)) {
            case BlockRead::kRead:
                return behind > kRunOutBlocks ? r.end - kRunOutBlocks : 0;
            case BlockRead::kUnknown:
                return 0;
            case BlockRead::kFailed:
                break;
        }
    }
    return 0;
}

}  // namespace

void FindRunOuts(ReplyBuffer buffer) {
    CdDevice* drive = CurrentDevice();
    // The reply buffer holds one block of user data only.
    if (!drive || drive->rawMode || drive->cddaMode) {
        return;
    }
    // The run-out's failures are expected: no message for them.
    const std::uint8_t wasQuiet = drive->quiet;
    drive->quiet = 1;
    for (TrackInfo* r = Tracks().first; r; r = r->next) {
        if (mayEndInRunOut(*r)) {
            r->writtenEnd = probedEnd(*drive, buffer, *r);
            if (r->writtenEnd != 0) {
                DebugLine("Track %d ends in a run-out, written up to %d", r->track, r->writtenEnd);
            }
        }
    }
    drive->quiet = wasQuiet;
}

}  // namespace kel::diag
