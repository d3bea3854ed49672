/*
 * Turns the counts of an ended scan into the dialog's text and verdict. Rates are in hundredths of
 * a percent and print as "d.dd%", or as a block count when there are errors but the rate rounds
 * down to 0. Only a scan that was not stopped is judged, through JudgeErrorRates against the
 * history; the message resource is picked by verdict and by the blocks read per second.
 */
#include "diag/tools/errscan/scan_result.h"

#include <algorithm>

#include "diag/services/counted_text.h"
#include "diag/services/messages.h"

namespace kel::diag {
namespace {

constexpr std::size_t kMaxResultText = 499;

std::string percentText(std::int32_t rate) {
    // E.g. 125 prints as "1.25%".
    const FormatArg args[] = {rate / 100, rate % 100};
    return FormatText("%d.%02d%%", args, kMaxResultText);
}

std::string blocksText(std::int64_t blocks) {
    if (blocks == 1) {
        return "1 block";
    }
    const FormatArg args[] = {blocks};
    return FormatText("%d blocks", args, kMaxResultText);
}

}  // namespace

std::int32_t ErrorRate(std::int64_t errors, std::int32_t total) {
    if (total <= 0) {
        return 0;
    }
    // The product is in 64 bits and truncates: 3 errors in 400 samples give 30000 / 400 = 75,
    // "0.75%"; 1 in 20000 gives 0.
    return static_cast<std::int32_t>(errors * 10000 / total);
}

std::string UnreadableText(std::int64_t unreadable, std::int32_t rate) {
    return rate == 0 && unreadable > 0 ? blocksText(unreadable) : percentText(rate);
}

std::string RecoverableText(std::int64_t recovered, std::int32_t rate) {
    if (rate == 0 && recovered > 0) {
        return blocksText(recovered);
    }
    return percentText(rate);
}

ScanResult BuildScanResult(const ScanCounts& counts, ErrorHistory& history,
                           bool thresholdsEnabled) {
    const std::int32_t recoveredRate = ErrorRate(counts.recovered, counts.samples);
    // Unreadable blocks over the samples would count a sample of eight
    // blocks with one bad block as wholly unreadable.
    const std::int32_t unreadableRate = ErrorRate(counts.unreadable, counts.sectorsRead);
    const std::string recoverable = RecoverableText(counts.recovered, recoveredRate);
    const std::string unreadable = UnreadableText(counts.unreadable, unreadableRate);
    // The max keeps a zero elapsed time from dividing by zero; 8000 sectors in 4000 ms give 2000.
    const std::int64_t perSecond =
        std::int64_t{counts.sectorsRead} * 1000 / std::max(counts.elapsedMs, 1);
    const FormatArg args[] = {perSecond, recoverable, unreadable};
    ScanResult result;
    // The ids used for a stopped scan, which keeps Verdict::Incomplete.
    int id = 166;
    int oneSector = 10058;
    // A stopped scan says nothing of the disc, least of all one stopped
    // before its first sample: it is neither judged nor remembered.
    if (!counts.stopped) {
        const bool good =
            JudgeErrorRates(recoveredRate, unreadableRate, history, thresholdsEnabled);
        result.verdict = good ? Verdict::Good : Verdict::Bad;
        id = good ? 145 : 146;
        oneSector = good ? 10056 : 10057;
    }
    // CountedTextId picks between id and its oneSector variant from perSecond; the format's
    // arguments are perSecond, the recoverable text and the unreadable text, in that order.
    result.text = FormatText(LoadResString(CountedTextId(id, {oneSector}, Counted(perSecond))),
                             args, kMaxResultText);
    return result;
}

}  // namespace kel::diag
