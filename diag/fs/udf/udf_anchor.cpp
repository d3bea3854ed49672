/*
 * Finds a track's UDF anchor volume descriptor by probing a list of candidate blocks. The list
 * depends on whether the track is a packet track and on the track after it. FindAnchor reads the
 * candidates in order and returns the first block whose anchor tag is valid and records that same
 * block. Progress and cancellation are checked before each read. The caller's buffer holds the
 * last block read.
 */
#include <vector>

#include "diag/dialogs/progress_dialog.h"
#include "diag/fs/udf/udf_layout.h"
#include "diag/fs/udf/udf_state.h"
#include "diag/fs/udf/udf_volume.h"
#include "diag/services/debug_log.h"

namespace kel::diag::udf {
namespace {

// Where formatters put the anchor: the last block, 256 before it, and the
// places older packet-writing programs used.
std::vector<std::int32_t> Candidates(TrackInfo& track) {
    // Example: a non-packet track from block 0 to 1000 with no packet track after it yields 999,
    // 744, 594, 593, 512, 256.
    const std::int32_t s = track.start;
    const std::int32_t e = track.end;
    TrackInfo* next = NextTrack(track);
    std::vector<std::int32_t> blocks;
    // Non-packet tracks try end-1 rather than end; the next track's blocks are added only when
    // that track is a packet track.
    if (!IsPacket(track)) {
        blocks = {e - 1, e - 256, e - 406, e - 407};
        if (next != nullptr && IsPacket(*next)) {
            blocks.insert(blocks.end(),
                          {next->end - 1, next->end - 256, next->start + 256, next->start + 512});
        }
    } else if ((track.dataModeByte & 0x40) != 0 && track.track == 1) {
        // A blank first packet track: its end means nothing while a next
        // track holds the volume.
        if (next == nullptr) {
            blocks = {e, e - 1, e - 256, e - 257};
        } else {
            // In this case only the two start-based candidates remain, and the next track is
            // flagged to hold the volume.
            next->flags |= track_flags::kContinuation;
        }
    } else {
        blocks = {e, e - 1, e - 256, e - 257};
    }
    // Every list ends with the two blocks after the track's start.
    blocks.insert(blocks.end(), {s + 512, s + 256});
    return blocks;
}

}  // namespace

// `cancelled` is only ever set to true here, never cleared; `readFailed` can be true even when an
// anchor is found at a later candidate.
Anchor FindAnchor(TrackInfo& track, std::span<std::uint8_t, 2048> buffer, bool& cancelled) {
    Anchor anchor;
    // Held for the whole probe, across every candidate read.
    QuietReads quiet;
    for (std::int32_t block : Candidates(track)) {
        // Small tracks can make end-based candidates zero or negative; those are skipped without a
        // read.
        if (block <= 0) {
            continue;
        }
        AdvanceProgress();
        // On cancel the anchor is returned unfound.
        if (Cancelled()) {
            cancelled = true;
            return anchor;
        }
        if (!ReadBlocks(block, buffer)) {
            anchor.readFailed = true;
            if (DebugOn()) {
                DebugLog("Failed to read block %d, %s", block,
                         Device() != nullptr ? Device()->SenseText() : std::string());
            }
            continue;
        }
        // A valid anchor tag whose location field names another block is passed over.
        if (IsValidTag(buffer, tag::kAnchor) && Block32(buffer, tag_field::kLocation) == block) {
            Dump(buffer, "Probing for AVDP");
            anchor.found = true;
            anchor.block = block;
            // mainBytes keeps the byte length as recorded; the extents below hold whole blocks
            // only, rounded down.
            anchor.mainBytes = Le32(buffer, anchor_field::kMainLength);
            anchor.main = {
                Block32(buffer, anchor_field::kMainLocation),
                static_cast<std::int32_t>(Le32(buffer, anchor_field::kMainLength) / kBlockSize)};
            anchor.reserve = {
                Block32(buffer, anchor_field::kReserveLocation),
                static_cast<std::int32_t>(Le32(buffer, anchor_field::kReserveLength) / kBlockSize)};
            return anchor;
        }
    }
    return anchor;
}

}  // namespace kel::diag::udf
