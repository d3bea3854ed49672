// What the dialog says at the end of a scan.
#include <gtest/gtest.h>

#include "diag/tools/errscan/scan_result.h"

namespace kel::diag {
namespace {

TEST(ScanResultText, RatesInHundredthsOfAPercent) {
    // Rates are in hundredths of a percent: 1 of 400 is 0.25%, so 25.
    EXPECT_EQ(ErrorRate(1, 400), 25);
    // A total of zero gives a rate of 0, with no division by zero.
    EXPECT_EQ(ErrorRate(3, 0), 0);
    // With a nonzero rate the text is the rate itself: 2 of 400 gives 50, printed as 0.50%.
    EXPECT_EQ(UnreadableText(2, ErrorRate(2, 400)), "0.50%");
    EXPECT_EQ(RecoverableText(0, 0), "0.00%");
    // The second argument is the rate already worked out, here 1234 hundredths, printed as 12.34%.
    EXPECT_EQ(RecoverableText(123, 1234), "12.34%");
}

TEST(ScanResultText, TooFewErrorsForARateAreCountedInBlocks) {
    // One block in 30000 read is below 0.01%: the rate would hide it.
    EXPECT_EQ(ErrorRate(1, 30000), 0);
    // A nonzero count whose rate is 0 is told as a count instead, in the singular for one block.
    EXPECT_EQ(UnreadableText(1, 0), "1 block");
    EXPECT_EQ(UnreadableText(2, 0), "2 blocks");
    EXPECT_EQ(RecoverableText(1, 0), "1 block");
    EXPECT_EQ(RecoverableText(2, 0), "2 blocks");
}

TEST(ScanResultText, VerdictAndSpeed) {
    ErrorHistory history;
    ScanCounts counts{.samples = 500,
                      .recovered = 0,
                      .unreadable = 0,
                      .sectorsRead = 1500,
                      .elapsedMs = 3000,
                      .stopped = false};
    // Speed is sectorsRead times 1000 over elapsedMs: 1500 * 1000 / 3000 = 500.
    ScanResult result = BuildScanResult(counts, history, false);
    EXPECT_EQ(result.verdict, Verdict::Good);
    EXPECT_EQ(result.text,
              "Disc appears OK, 500 sectors per second\n0.00% recoverable, "
              "0.00% unreadable.");
    // A finished scan adds one entry to the history.
    EXPECT_EQ(history.count, 1);
    counts.elapsedMs = 1500000;
    // 1500 * 1000 / 1500000 is exactly 1, which is written in the singular.
    EXPECT_EQ(BuildScanResult(counts, history, false).text,
              "Disc appears OK, 1 sector per second\n0.00% recoverable, 0.00% unreadable.");

    // One block of the 1500 read, in one of the 500 samples.
    counts.unreadable = 1;
    counts.elapsedMs = 0;  // too fast to measure: taken as one millisecond
    // Unreadable is rated against the 1500 sectors read, not the 500 samples: 10000 / 1500
    // truncates to 6, shown as 0.06%; the speed is 1500 * 1000 / 1 = 1500000.
    result = BuildScanResult(counts, history, false);
    EXPECT_EQ(result.verdict, Verdict::Bad);
    EXPECT_EQ(result.text,
              "Disc appears to be bad, 1500000 sectors per second\n0.00% "
              "recoverable, 0.06% unreadable.");
    counts.elapsedMs = 1000000;
    // 1500 * 1000 / 1000000 is 1.5, truncated to 1.
    EXPECT_EQ(BuildScanResult(counts, history, false).text,
              "Disc appears to be bad, 1 sector per second\n0.00% recoverable, 0.06% unreadable.");
}

TEST(ScanResultText, StoppedScanIsIncompleteAndLeavesTheHistory) {
    ErrorHistory history;
    ScanCounts counts{.samples = 10,
                      .recovered = 1,
                      .unreadable = 0,
                      .sectorsRead = 30,
                      .elapsedMs = 1000,
                      .stopped = true};
    // Recoverable is rated against the samples: 1 of 10 gives 10.00%, where 1 of the 30 sectors
    // read would give 3.33%.
    ScanResult result = BuildScanResult(counts, history, false);
    EXPECT_EQ(result.verdict, Verdict::Incomplete);
    // A stopped scan puts everything on one line after two spaces, with no newline.
    EXPECT_EQ(result.text,
              "Incomplete!  30 sectors per second, 10.00% recoverable, 0.00% unreadable.");
    EXPECT_EQ(history.count, 0);
    counts.elapsedMs = 30000;
    // 30 * 1000 / 30000 = 1.
    EXPECT_EQ(BuildScanResult(counts, history, false).text,
              "Incomplete!  1 sector per second, 10.00% recoverable, 0.00% unreadable.");
    // Stopped before the first sample: nothing read, nothing judged.
    counts = ScanCounts{.stopped = true};
    result = BuildScanResult(counts, history, false);
    EXPECT_EQ(result.verdict, Verdict::Incomplete);
    EXPECT_TRUE(result.text.starts_with("Incomplete!  0 sectors per second")) << result.text;
    EXPECT_EQ(history.count, 0);
}

}  // namespace
}  // namespace kel::diag
