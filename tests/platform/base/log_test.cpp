#include "platform/base/log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/temp_folder.h"

namespace kel {
namespace {

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Standard error goes to `file` for the fixture's life, as a started
// server's does to its log.
class LogFile : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = ::dup(STDERR_FILENO);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    void TearDown() override {
        log::capStandardError(0);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }

    test::TempFolder folder;
    const std::filesystem::path file = folder / "KELCD32.log";
    std::filesystem::path older = folder / "KELCD32.log.1";
    int saved_ = -1;
};

// A flood of lines keeps the newest in the log and the ones before in one
// older file, each near the bound, however many there were.
TEST_F(LogFile, AFloodKeepsTheNewestLinesAndOneOlderFile) {
    constexpr std::uintmax_t kLimit = 4096;
    log::capStandardError(kLimit);
    for (int i = 0; i < 1000; ++i) {
        log::warning("KELCD32", "malformed request " + std::to_string(i));
    }
    const std::string now = contents(file);
    const std::string before = contents(older);
    EXPECT_LE(now.size(), kLimit);
    EXPECT_GE(before.size(), kLimit);
    EXPECT_LT(before.size(), kLimit + 64);
    EXPECT_NE(now.find("malformed request 999\n"), std::string::npos);
    EXPECT_EQ(now.find("malformed request 1\n"), std::string::npos);
    EXPECT_EQ(before.find("malformed request 999\n"), std::string::npos);
}

// A log that an earlier run left past the bound is moved aside at start.
TEST_F(LogFile, ALogLeftPastTheBoundIsMovedAsideAtStart) {
    log::warning("run", std::string(100, 'a'));
    log::capStandardError(50);
    EXPECT_EQ(contents(file), "");
    EXPECT_EQ(contents(older), "run: " + std::string(100, 'a') + "\n");
}

TEST_F(LogFile, ControlCharactersAreWrittenAsEscapes) {
    log::warning("KELCD32", "bad line \x1b[2J\r\n\x7f end");
    EXPECT_EQ(contents(file), "KELCD32: bad line \\x1b[2J\\x0d\\x0a\\x7f end\n");
}

}  // namespace
}  // namespace kel
