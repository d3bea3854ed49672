// The blocks between sessions and the audio tracks' blocks, from track
// records as the table of contents fills them.
#include "frontend/compare/track_spans.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace kel::compare {

bool operator==(const LbaSpan& a, const LbaSpan& b) {
    return a.from == b.from && a.to == b.to;
}

void PrintTo(const LbaSpan& span, std::ostream* out) {
    *out << "[" << span.from << ", " << span.to << ")";
}

namespace {

struct Track {
    std::int32_t start;
    std::int32_t end;
    bool data;
};

// `writtenEnds`, one per track where given.
std::vector<CompareTrack> records(const std::vector<Track>& tracks,
                                  const std::vector<std::int32_t>& writtenEnds = {}) {
    std::vector<CompareTrack> out(tracks.size());
    for (std::size_t k = 0; k < tracks.size(); ++k) {
        out[k].StartLba = tracks[k].start;
        out[k].EndLba = tracks[k].end;
        out[k].DataTrack = tracks[k].data ? 1 : 0;
        out[k].writtenEnd = k < writtenEnds.size() ? writtenEnds[k] : 0;
    }
    return out;
}

struct SpansCase {
    const char* disc;
    std::vector<Track> tracks;
    std::vector<LbaSpan> gaps;
    std::vector<LbaSpan> audio;
};

TEST(TrackSpans, GapsBetweenSessionsAndAudioWithItsPregaps) {
    const std::vector<SpansCase> cases{
        {"audio", {{0, 1350, false}, {1500, 4000, false}}, {}, {{0, 1350}, {1350, 4000}}},
        {"audio from 150: the first track's pregap from block 0 is audio",
         {{150, 1500, false}, {1500, 4000, false}},
         {},
         {{0, 1500}, {1500, 4000}}},
        {"mixed mode: the audio's pregap follows the data track's end",
         {{0, 5000, true}, {5150, 9000, false}},
         {},
         {{5000, 9000}}},
        {"mixed mode from 150: the data track's pregap stays data",
         {{150, 5000, true}, {5150, 9000, false}},
         {},
         {{5000, 9000}}},
        {"CD Extra: the data session's pregap lies in the gap",
         {{0, 1350, false}, {1500, 4500, false}, {15900, 20000, true}},
         {{4500, 15900}},
         {{0, 1350}, {1350, 4500}}},
        {"CD Extra from 150",
         {{150, 1500, false}, {1500, 4500, false}, {15900, 20000, true}},
         {{4500, 15900}},
         {{0, 1500}, {1500, 4500}}},
        {"three data sessions",
         {{0, 300, true}, {11700, 12000, true}, {18900, 19500, true}},
         {{300, 11700}, {12000, 18900}},
         {}},
        {"audio opening a later session starts at its index 1",
         {{0, 300, true}, {11700, 12000, false}},
         {{300, 11700}},
         {{11700, 12000}}},
    };
    for (const SpansCase& c : cases) {
        const auto tracks = records(c.tracks);
        EXPECT_EQ(SessionGaps(tracks), c.gaps) << c.disc;
        EXPECT_EQ(AudioSpans(tracks), c.audio) << c.disc;
    }
}

TEST(TrackSpans, UnreadableBlocksAreTheGapsAndWhatLiesBehindWrittenBlocks) {
    // Two track-at-once sessions: each track's run-out, merged with the gap
    // after it; a session of two tracks: the run-out and the link and run-in
    // blocks that open the next track's pregap, whose other blocks are read.
    const std::vector<Track> tracks{
        {0, 300, true}, {11700, 12000, true}, {18900, 19350, true}, {19500, 20000, true}};
    EXPECT_EQ(UnreadableSpans(records(tracks, {298, 11998, 19348, 19998})),
              (std::vector<LbaSpan>{{298, 11700}, {11998, 18900}, {19348, 19355}, {19998, 20000}}));
    // Written ends unknown (0) or outside the track leave the gaps alone.
    EXPECT_EQ(UnreadableSpans(records(tracks, {0, 0, 25000, 0})),
              (std::vector<LbaSpan>{{300, 11700}, {12000, 18900}}));
    // A first track at 150: written at once, its pregap opens with the link
    // and run-in, and the rest of it is read; pressed, all of it is read.
    const std::vector<Track> late{{150, 600, true}, {750, 1000, false}};
    EXPECT_EQ(UnreadableSpans(records(late, {598, 998})),
              (std::vector<LbaSpan>{{0, 5}, {598, 605}, {998, 1000}}));
    // Audio written at once: a track runs on to the next one's start in the
    // list, yet the next pregap starts behind its run-out and is read after
    // the link and run-in.
    const std::vector<Track> audio{{150, 750, false}, {750, 1000, false}};
    EXPECT_EQ(UnreadableSpans(records(audio, {448, 998})),
              (std::vector<LbaSpan>{{0, 5}, {448, 455}, {998, 1000}}));
    // A pregap shorter than that is no block of a track either.
    EXPECT_EQ(UnreadableSpans(records({{3, 300, true}}, {298})),
              (std::vector<LbaSpan>{{0, 3}, {298, 300}}));
    EXPECT_EQ(UnreadableSpans(records(late)), std::vector<LbaSpan>{});
}

}  // namespace
}  // namespace kel::compare
