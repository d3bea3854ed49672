/*
 * Serializes writes to the debug log. Constructing a LogCycle takes the process-wide recursive log
 * mutex and opens the log file for binary appending. writeLine adds text ended by CR LF, and
 * destruction closes the file while the lock is still held. A null handle, from a failed open or
 * an earlier failed write, turns every later writeLine into a no-op.
 */
#include "diag/services/log_cycle.h"

#include "diag/services/debug_log.h"

namespace kel::diag {
namespace {

// Recursive: an allocation traced from inside a cycle logs again.
std::recursive_mutex& logMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

}  // namespace

// lock_ is declared before file_, so the mutex is held before the file is opened.
LogCycle::LogCycle() : lock_(logMutex()) {
    file_ = std::fopen(DebugLogPath().c_str(), "ab");
}

// Members are destroyed after this body runs, so the file is closed while lock_ still holds the
// mutex.
LogCycle::~LogCycle() {
    close();
}

void LogCycle::writeLine(std::string_view text) {
    if (file_ == nullptr) {
        return;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file_) == text.size() &&
                         std::fwrite("\r\n", 1, 2, file_) == 2 &&
                         (!logSwitches().writeThrough || std::fflush(file_) == 0);
    if (!written) {
        close();
    }
}

void LogCycle::close() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

}  // namespace kel::diag
