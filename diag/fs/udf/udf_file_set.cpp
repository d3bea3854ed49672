/*
 * Two checks made while a track's volume is located. IsIsoBridge looks for an ISO 9660 primary
 * descriptor whose next block is a supplementary descriptor with the given escape sequences.
 * FindFileSetDescriptor searches a block range for a valid file set descriptor and, from the
 * location its tag records, sets the partition's start and length in ReaderState.
 */
#include "diag/dialogs/progress_dialog.h"
#include "diag/fs/iso/iso_format.h"
#include "diag/fs/udf/udf_layout.h"
#include "diag/fs/udf/udf_state.h"
#include "diag/services/debug_log.h"

namespace kel::diag::udf {

bool IsIsoBridge(const TrackInfo& track, std::span<std::uint8_t, 2048> buffer) {
    const std::int32_t primary = track.start + iso::kDescriptorBlock;
    if (!ReadBlocks(primary, buffer) || !iso::IsDescriptor(buffer, iso::descriptor::kPrimary)) {
        return false;
    }
    // The buffer is overwritten by both reads, so it holds the second descriptor on return.
    return ReadBlocks(primary + 1, buffer) &&
           iso::IsDescriptor(buffer, iso::descriptor::kSupplementary) &&
           iso::Matches(buffer, iso::descriptor::kEscapeSequences, "%/");
}

std::int32_t FindFileSetDescriptor(std::int32_t from, std::int32_t to,
                                   std::span<std::uint8_t, 2048> buffer) {
    if (DebugOn()) {
        DebugLog("Searching for FSD from %d to %d...", from, to);
    }
    QuietReads quiet;
    // The search starts after `from` and includes `to`; a return of 0 means not found or
    // cancelled.
    for (std::int32_t block = from + 1; block <= to; ++block) {
        AdvanceProgress();
        if (Cancelled()) {
            return 0;
        }
        if (!ReadBlocks(block, buffer) || !IsValidTag(buffer, tag::kFileSet)) {
            continue;
        }
        // The tag records the descriptor's place in its partition, which
        // gives the partition's start; a place beyond the block is damage.
        const std::int32_t location = Block32(buffer, tag_field::kLocation);
        if (location < 0 || location > block) {
            continue;
        }
        ReaderState& state = State();
        // Example: a descriptor found at block 300 whose tag says 40 gives a partition start of
        // 260.
        state.partitionStart = block - location;
        state.partitionLength -= state.partitionStart;
        // Once set, partitionKnown stays true even if a later search finds a start of 0.
        state.partitionKnown = state.partitionKnown || state.partitionStart != 0;
        if (DebugOn()) {
            DebugLog("Found FSD at %d, partition start at %d", block, state.partitionStart);
        }
        return block;
    }
    return 0;
}

}  // namespace kel::diag::udf
