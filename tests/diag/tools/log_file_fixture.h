// A debug log of its own for each test, read back whole.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "diag/services/debug_log.h"
#include "tests/support/temp_folder.h"

namespace kel::diag::test {

// A pointer as the debug log writes it: hexadecimal at the full width.
inline std::string fullWidth(const void* pointer) {
    char text[32];
    // Zero-padded to two hex digits per pointer byte; 32 characters hold the 16 digits of an
    // 8-byte pointer.
    std::snprintf(text, sizeof text, "%0*zx", static_cast<int>(sizeof(void*) * 2),
                  reinterpret_cast<std::size_t>(pointer));
    return text;
}

class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets a new folder, so no test reads another test's log.
        dir_ = kel::test::makeUniqueFolder("kel_log_");
        SetDebugLogPath(logPath());
        logSwitches().debugMode = false;
        logSwitches().allocationTracing = false;
        logSwitches().writeThrough = false;
    }
    void TearDown() override {
        // The log path is cleared before its folder is removed.
        SetDebugLogPath({});
        logSwitches().debugMode = false;
        logSwitches().allocationTracing = false;
        std::filesystem::remove_all(dir_);
    }

    std::filesystem::path logPath() const { return dir_ / "TEST.DBG"; }

    std::string logText() const {
        // Read in binary so the CR LF line ends reach logLines intact.
        std::ifstream in(logPath(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The log's lines, split at CR LF.
    std::vector<std::string> logLines() const {
        std::vector<std::string> lines;
        const std::string text = logText();
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t end = text.find("\r\n", at);
            // Text after the last CR LF becomes a final line; a log ending in CR LF gives no empty
            // line, and an empty log gives no lines at all.
            if (end == std::string::npos) {
                lines.push_back(text.substr(at));
                break;
            }
            lines.push_back(text.substr(at, end - at));
            at = end + 2;
        }
        return lines;
    }

    std::filesystem::path dir_;
};

}  // namespace kel::diag::test
