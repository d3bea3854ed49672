/*
 * Builds a warning line with control bytes escaped, then writes it to standard error and checks
 * the file cap while holding one shared mutex. capStandardError takes the same mutex, so no line
 * is written while the cap starts or moves the file aside.
 */
#include "log.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/base/log_file_cap.h"

namespace kel::log {
namespace {

void appendEscaped(std::string& line, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            // For example, byte 0x1B becomes "\x1b": the high nibble gives '1' and the low nibble
            // gives 'b'.
            line.append("\\x").push_back(kHex[byte >> 4]);
            line.push_back(kHex[byte & 0x0F]);
        } else {
            line.push_back(c);
        }
    }
}

std::mutex& logMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

void warning(std::string_view component, std::string_view text) {
    std::string line;
    line.reserve(component.size() + text.size() + 4);
    appendEscaped(line, component);
    line.append(": ");
    appendEscaped(line, text);
    line.append("\n");
    // The line is built before the lock is taken, so the lock covers only the write and the cap
    // check.
    std::lock_guard lock(logMutex());
    std::fwrite(line.data(), 1, line.size(), stderr);
    keepLogFileCapped();
}

void capStandardError(std::uintmax_t limit) {
    std::lock_guard lock(logMutex());
    startLogFileCap(limit);
}

}  // namespace kel::log
