#include "frontend/compare/track_spans.h"

#include <algorithm>

namespace kel::compare {
namespace {

// Within a session a track ends where the next one's pregap starts.
constexpr std::int64_t kPregap = 150;
// A recorder's link block and run-in in front of a track written at once,
// and the run-out behind it.
constexpr std::int32_t kLinkAndRunIn = 5;
constexpr std::int32_t kRunOut = 2;

bool endsSession(const frontend::CdTrackRecord& track, const frontend::CdTrackRecord& next) {
    const std::int32_t end = track.EndLba;
    return std::int64_t{end} + kPregap < next.StartLba && end >= track.StartLba;
}

}  // namespace

std::vector<LbaSpan> SessionGaps(std::span<const CompareTrack> tracks) {
    std::vector<LbaSpan> gaps;
    for (std::size_t k = 0; k + 1 < tracks.size(); ++k) {
        if (endsSession(tracks[k], tracks[k + 1])) {
            gaps.push_back({tracks[k].EndLba, tracks[k + 1].StartLba});
        }
    }
    return gaps;
}

std::vector<LbaSpan> UnreadableSpans(std::span<const CompareTrack> tracks) {
    std::vector<LbaSpan> spans = SessionGaps(tracks);
    for (std::size_t k = 0; k < tracks.size(); ++k) {
        const std::int32_t written = tracks[k].writtenEnd;
        const std::int32_t to = k + 1 < tracks.size() ? std::int32_t{tracks[k + 1].StartLba}
                                                      : std::int32_t{tracks[k].EndLba};
        if (written > tracks[k].StartLba && written < to) {
            // Behind the written blocks come the run-out; where the session
            // goes on, the next track's pregap opens with the link and
            // run-in blocks, and the rest of that pregap is written and read.
            // A data track's listed end is where that pregap starts; an audio
            // track's runs on to the next track's start, and its pregap
            // starts behind the run-out.
            const bool sessionGoesOn =
                k + 1 < tracks.size() && !endsSession(tracks[k], tracks[k + 1]);
            const std::int32_t pregapStart = tracks[k].DataTrack
                                                 ? std::max(written, std::int32_t{tracks[k].EndLba})
                                                 : written + kRunOut;
            const std::int32_t unreadableTo =
                sessionGoesOn ? std::min(to, pregapStart + kLinkAndRunIn) : to;
            spans.push_back({written, unreadableTo});
            // A first track written at once opens its pregap, from block 0
            // on, with the link and run-in blocks as well; the rest of that
            // pregap is written and read, and may hold the start of the
            // track's file system. A pressed disc tells no written end.
            if (k == 0 && tracks[k].StartLba > 0) {
                spans.push_back({0, std::min(std::int32_t{tracks[k].StartLba}, kLinkAndRunIn)});
            }
        }
    }
    std::sort(spans.begin(), spans.end(),
              [](const LbaSpan& a, const LbaSpan& b) { return a.from < b.from; });
    std::vector<LbaSpan> merged;
    for (const LbaSpan& span : spans) {
        if (!merged.empty() && span.from <= merged.back().to) {
            merged.back().to = std::max(merged.back().to, span.to);
        } else {
            merged.push_back(span);
        }
    }
    return merged;
}

std::vector<LbaSpan> AudioSpans(std::span<const CompareTrack> tracks) {
    std::vector<LbaSpan> spans;
    for (std::size_t k = 0; k < tracks.size(); ++k) {
        if (tracks[k].DataTrack) {
            continue;
        }
        // Its pregap is audio as well, silence the recorder wrote: the first
        // track's from the disc's first block on, a later one's from the end
        // of the track before it. A track opening a later session has its
        // pregap between the sessions, where nothing is read.
        std::int32_t from = tracks[k].StartLba;
        if (k == 0) {
            from = std::min<std::int32_t>(from, 0);
        } else if (!endsSession(tracks[k - 1], tracks[k])) {
            from = std::min<std::int32_t>(from, tracks[k - 1].EndLba);
        }
        const std::int32_t to = tracks[k].EndLba;
        if (to > from) {
            spans.push_back({from, to});
        }
    }
    return spans;
}

bool InSpans(std::span<const LbaSpan> spans, std::int32_t lba) {
    return std::any_of(spans.begin(), spans.end(),
                       [lba](const LbaSpan& span) { return span.from <= lba && lba < span.to; });
}

}  // namespace kel::compare
