/*
 * Cleans up hand-typed setting values. TrimBlanks strips spaces and TABs from both ends, and
 * ParseCNumber reads an unsigned 32-bit number in C notation, picking the base from its prefix.
 */
#include "diag/services/setting_text.h"

#include <charconv>

namespace kel::diag {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::optional<std::uint32_t> ParseCNumber(std::string_view text) {
    int base = 10;
    // The hex prefix needs a digit after it. A bare "0x" skips this branch and takes the octal
    // one, which leaves "x" and fails.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (text.size() > 1 && text[0] == '0') {
        base = 8;
        text.remove_prefix(1);
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars takes no sign for an unsigned target and reports overflow or an empty text as
    // errors; the end check rejects trailing characters.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace kel::diag
