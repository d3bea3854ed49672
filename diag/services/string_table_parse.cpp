/*
 * Reads the string table line by line. Each line's decimal id before the first TAB becomes a map
 * key, and the rest, with its escapes decoded, becomes the text. A line that cannot be read is
 * skipped and described in errors, so one bad line never stops the parse.
 */
#include "diag/services/string_table_parse.h"

#include <charconv>
#include <optional>

namespace kel::diag {
namespace {

constexpr int kMaxId = 65535;

// Decodes \n, \t, \b (the analysis lines' bold code) and \\; any other
// escape makes the line unreadable.
std::optional<std::string> unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // A backslash as the last character has nothing to escape and fails.
        if (++i == text.size()) {
            return std::nullopt;
        }
        switch (text[i]) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'b':
                out += '\b';
                break;
            case '\\':
                out += '\\';
                break;
            default:
                return std::nullopt;
        }
    }
    return out;
}

}  // namespace

ParsedStringTable ParseStringTable(std::string_view text) {
    ParsedStringTable table;
    int lineNumber = 0;
    while (!text.empty()) {
        // Only '\n' splits lines, so a '\r' before it stays at the end of the text.
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline is read too.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Counted before the skip, so blank and '#' lines still count and error numbers match the
        // file.
        ++lineNumber;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        auto fail = [&](std::string_view why) {
            table.errors.push_back("line " + std::to_string(lineNumber) + ": " + std::string(why));
        };
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) {
            fail("no TAB after the id");
            continue;
        }
        int id = 0;
        // The end check rejects text such as "12 " or "1a" before the TAB, and a sign fails in
        // from_chars. The range matches the 16-bit id of a message argument.
        const auto [rest, ec] = std::from_chars(line.data(), line.data() + tab, id);
        if (ec != std::errc() || rest != line.data() + tab || id < 1 || id > kMaxId) {
            fail("the id is not a number from 1 to 65535");
            continue;
        }
        // The text 42, TAB, A\nB gives id 42 and the text A, a newline, B.
        std::optional<std::string> value = unescape(line.substr(tab + 1));
        if (!value) {
            fail("unknown escape");
            continue;
        }
        // emplace never overwrites: the first line with an id keeps it, and each later one is
        // reported.
        if (!table.entries.emplace(id, std::move(*value)).second) {
            fail("id " + std::to_string(id) + " appears twice");
        }
    }
    return table;
}

}  // namespace kel::diag
