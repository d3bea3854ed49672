/*
 * Checks TrackedAlloc, TrackedFree and TrackedBuffer against the log file fixture. Tracing writes
 * a line before and after each allocation and one per free. A failed allocation always calls the
 * reporter set by SetAllocationFailureReporter, but it is logged only in debug mode. The fixture
 * installs countFailure before each test and removes it after, so failuresReported counts only the
 * current test's failures.
 */
#include "diag/services/tracked_alloc.h"
#include "diag/services/tracked_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

#include "log_file_fixture.h"

namespace kel::diag {
namespace {

// Atomic so the reporter may be called from any thread; SetUp resets it to 0.
std::atomic<int> failuresReported{0};
void countFailure() {
    ++failuresReported;
}

class TrackedAllocTest : public test::LogFileTest {
protected:
    void SetUp() override {
        LogFileTest::SetUp();
        failuresReported = 0;
        SetAllocationFailureReporter(&countFailure);
    }
    // The reporter is removed before the base teardown, so later tests do not count into this one.
    void TearDown() override {
        SetAllocationFailureReporter(nullptr);
        LogFileTest::TearDown();
    }
};

TEST_F(TrackedAllocTest, WithoutTracingNothingIsLogged) {
    void* block = TrackedAlloc(64, "scan.cpp", 10);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xA5, 64);
    TrackedFree(block, "scan.cpp", 11);
    // With tracing off, not even the log file is created.
    EXPECT_FALSE(std::filesystem::exists(logPath()));
    EXPECT_EQ(failuresReported, 0);
}

TEST_F(TrackedAllocTest, TracingLogsEachStepWithPointersAtFullWidth) {
    logSwitches().allocationTracing = true;
    void* block = TrackedAlloc(100, "toc.cpp", 42);
    ASSERT_NE(block, nullptr);
    TrackedFree(block, "toc.cpp", 43);
    // Freeing null is still logged, with the null pointer at full width.
    TrackedFree(nullptr, "toc.cpp", 44);
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Allocating memory: 100 bytes from line 42 in toc.cpp");
    EXPECT_EQ(lines[1], "Allocated memory at " + test::fullWidth(block));
    EXPECT_EQ(lines[2], "Freeing memory at " + test::fullWidth(block) + " from line 43 in toc.cpp");
    EXPECT_EQ(lines[3],
              "Freeing memory at " + test::fullWidth(nullptr) + " from line 44 in toc.cpp");
}

// A size of -1 gives null and one report. In debug mode without tracing, the only log line is the
// error, ended by CR LF.
TEST_F(TrackedAllocTest, ANegativeSizeIsRefusedAndReported) {
    logSwitches().debugMode = true;
    EXPECT_EQ(TrackedAlloc(-1, "udf.cpp", 7), nullptr);
    EXPECT_EQ(failuresReported, 1);
    EXPECT_EQ(logText(), "Error allocating storage from udf.cpp, line 7, size=-1\r\n");
}

// Without debug mode the reporter still runs, but nothing is logged. With tracing as well, the
// three lines are the request, the null result and the error.
TEST_F(TrackedAllocTest, AFailureIsReportedAndLoggedOnlyInDebugMode) {
    EXPECT_EQ(TrackedAlloc(-100, "a.cpp", 2), nullptr);
    EXPECT_EQ(failuresReported, 1);
    EXPECT_FALSE(std::filesystem::exists(logPath()));

    logSwitches().allocationTracing = true;
    logSwitches().debugMode = true;
    EXPECT_EQ(TrackedAlloc(-100, "a.cpp", 3), nullptr);
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "Allocated memory at " + test::fullWidth(nullptr));
    EXPECT_EQ(lines[2], "Error allocating storage from a.cpp, line 3, size=-100");
}

// A zero size is not a failure and still yields a block.
TEST_F(TrackedAllocTest, AZeroSizeGivesABlock) {
    void* block = TrackedAlloc(0, "z.cpp", 1);
    EXPECT_NE(block, nullptr);
    TrackedFree(block, "z.cpp", 2);
    EXPECT_EQ(failuresReported, 0);
}

// The readers take sizes from the disc: one the allocator cannot be asked
// for must not wrap round to a small block, and what a block read leaves
// unfilled must read as zeros, not as the last user's data.
TEST_F(TrackedAllocTest, ABufferIsClearedGivenBackAndRefusedPastTheAllocatorsReach) {
    {
        // Freed 0xA5 memory of the same size is left behind for the next request to reuse.
        void* stale = TrackedAlloc(4096, "old.cpp", 1);
        ASSERT_NE(stale, nullptr);
        std::memset(stale, 0xA5, 4096);
        TrackedFree(stale, "old.cpp", 2);
    }
    logSwitches().allocationTracing = true;
    {
        // The buffer must read as zeros even if it reuses that block. With tracing on it logs the
        // request, the result and, on destruction, the free.
        const TrackedBuffer buffer(4096, "reader.cpp", 5);
        ASSERT_TRUE(buffer);
        ASSERT_EQ(buffer.bytes().size(), 4096u);
        EXPECT_TRUE(std::all_of(buffer.bytes().begin(), buffer.bytes().end(),
                                [](std::uint8_t b) { return b == 0; }));
    }
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Allocating memory: 4096 bytes from line 5 in reader.cpp");
    EXPECT_EQ(lines[2].substr(0, 17), "Freeing memory at");

    // 4294967295 + 2048 cut to 32 bits would become 2047, a small block. The buffer must instead
    // be refused with no bytes, and the log stays at three lines, so nothing was logged for the
    // refused request.
    const std::size_t beyond = std::size_t{std::numeric_limits<std::uint32_t>::max()} + 2048;
    const TrackedBuffer refused(beyond, "reader.cpp", 9);
    EXPECT_FALSE(refused);
    EXPECT_TRUE(refused.bytes().empty());
    EXPECT_EQ(logLines().size(), 3u);
}

}  // namespace
}  // namespace kel::diag
