// Stretches of blocks the compare treats apart, from the master's tracks.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "frontend/common/cd_records.h"

namespace kel::compare {

struct LbaSpan {
    std::int32_t from = 0;  // first block
    std::int32_t to = 0;    // first block after it
};

// A track of the master: its record as the table of contents filled it, and
// where its written blocks end (0 when the drive does not tell).
struct CompareTrack : frontend::CdTrackRecord {
    std::int32_t writtenEnd = 0;
};

// The blocks between the sessions of a multi-session disc: the lead-out of
// one session, the lead-in of the next and its first track's pregap. No
// drive reads them. One span wherever a track ends at its session's
// lead-out, up to the next session's first track; in order.
std::vector<LbaSpan> SessionGaps(std::span<const CompareTrack> tracks);

// The blocks no drive reads, in order: the gaps between sessions and, where
// a track's written end lies short of its end, the blocks from there to the
// next track's start (a track-at-once run-out, and the link and run-in blocks
// in the next track's pregap) and, for the first track, its own link and
// run-in blocks at block 0.
std::vector<LbaSpan> UnreadableSpans(std::span<const CompareTrack> tracks);

// The blocks of the audio tracks, each with its pregap: from block 0 for the
// first track, from the end of the track before it for a later one, none for
// a track opening a later session; in order.
std::vector<LbaSpan> AudioSpans(std::span<const CompareTrack> tracks);

// Whether `lba` lies in one of the ordered `spans`.
bool InSpans(std::span<const LbaSpan> spans, std::int32_t lba);

}  // namespace kel::compare
