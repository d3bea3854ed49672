/*
 * Parses the program's command text into switches: blanks split it into tokens, each token must
 * start with '-' or '/', and the letter after that, c or d in either case, chooses the switch. A d
 * token turns on debug mode and may carry a number from 1 to 15 whose bits 1, 2 and 4 set debug
 * mode, log write-through and allocation tracing, in both the log switches and the options. The
 * first bad token is shown in a message and ends the parse; switches set by earlier tokens stay
 * set.
 */
#include "diag/ui/main/command_line.h"

#include <algorithm>
#include <optional>

#include "diag/services/debug_log.h"
#include "diag/services/messages.h"
#include "diag/state/options.h"

namespace kel::diag {
namespace {

constexpr int kMaxDebugValue = 15;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The digits after "-D": a whole base-10 number from 1 to 15, or nothing.
std::optional<int> debugValue(std::string_view digits) {
    if (digits.empty()) {
        return std::nullopt;
    }
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        // Stops growing once out of range, so a long run cannot overflow.
        value = std::min(value * 10 + (c - '0'), kMaxDebugValue + 1);
    }
    // Example: "99" stops at 16 after its second digit and is rejected here, as is "0".
    if (value < 1 || value > kMaxDebugValue) {
        return std::nullopt;
    }
    return value;
}

void setDebugSwitches(int value) {
    LogSwitches& switches = logSwitches();
    OptionsBlock& options = Options();
    // Bit 8 sets nothing, so 9 acts as 1; a switch already on is never turned off.
    if ((value & 1) != 0) {
        switches.debugMode = true;
        options.debugMode = 1;
    }
    if ((value & 2) != 0) {
        switches.writeThrough = true;
        options.logWriteThrough = 1;
    }
    if ((value & 4) != 0) {
        switches.allocationTracing = true;
        options.allocationTracing = 1;
    }
}

bool applyToken(std::string_view token) {
    if (token.size() < 2 || (token[0] != '-' && token[0] != '/')) {
        return false;
    }
    // Only the second character is checked for c, so a longer token such as "-cx" is accepted too.
    switch (token[1]) {
        case 'c':
        case 'C':
            Options().cSwitch = 1;
            return true;
        case 'd':
        case 'D': {
            // Debug mode comes first, so that a bad value is logged too.
            setDebugSwitches(1);
            const std::string_view rest = token.substr(2);
            if (rest.empty()) {
                return true;
            }
            const std::optional<int> value = debugValue(rest);
            if (!value) {
                return false;
            }
            // Example: "-D6" first sets debug mode, then 6 adds write-through (2) and allocation
            // tracing (4).
            setDebugSwitches(*value);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

bool ParseCommandLine(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        if (isBlank(text[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && !isBlank(text[end])) {
            ++end;
        }
        const std::string_view token = text.substr(at, end - at);
        if (!applyToken(token)) {
            // The message names the whole token, and the rest of the text is not parsed.
            ShowMessage(206, token);
            return false;
        }
        at = end;
    }
    return true;
}

}  // namespace kel::diag
