/*
 * Builds hex dump lines sixteen bytes at a time. dumpLine lays out one line in fixed columns: four
 * upper-case hex digits of the offset, each byte as two lower-case digits at column 5 + 3i, a bar
 * at column 54, the bytes as characters and a closing bar. DumpLines collects these lines and
 * replaces a run of repeated lines with one omission line.
 */
#include "diag/services/hex_dump.h"

#include <algorithm>
#include <string_view>

namespace kel::diag {
namespace {

constexpr std::size_t kBytesPerLine = 16;
constexpr std::size_t kHexColumn = 5;
constexpr std::size_t kBarColumn = 54;
constexpr std::string_view kOmitted = "---------- Omitted lines same as above ----------";

std::string dumpLine(std::size_t offset, std::span<const std::uint8_t> run) {
    static constexpr char kHex[] = "0123456789abcdef";
    static constexpr char kUpperHex[] = "0123456789ABCDEF";
    // The line is sized to its run, so a short last run puts the closing bar right after its own
    // characters.
    std::string line(kBarColumn + 1 + run.size() + 1, ' ');
    for (int digit = 0; digit < 4; ++digit) {
        // Only the low 16 bits of the offset are printed: offset 0x1230 shows as "1230".
        line[3 - digit] = kUpperHex[(offset >> (4 * digit)) & 0xF];
    }
    for (std::size_t i = 0; i < run.size(); ++i) {
        line[kHexColumn + 3 * i] = kHex[run[i] >> 4];
        line[kHexColumn + 3 * i + 1] = kHex[run[i] & 0xF];
        // Bytes 0x20 to 0x7F appear as themselves; every other byte shows as '.'.
        const bool shown = run[i] >= 0x20 && run[i] <= 0x7F;
        line[kBarColumn + 1 + i] = shown ? static_cast<char>(run[i]) : '.';
    }
    line[kBarColumn] = '|';
    line.back() = '|';
    return line;
}

}  // namespace

std::vector<std::string> DumpLines(std::span<const std::uint8_t> bytes) {
    std::vector<std::string> lines;
    std::string lastBody;
    bool omitting = false;
    for (std::size_t offset = 0; offset < bytes.size(); offset += kBytesPerLine) {
        const std::size_t count = std::min(kBytesPerLine, bytes.size() - offset);
        std::string line = dumpLine(offset, bytes.subspan(offset, count));
        // The offset is left out of the comparison: it always differs.
        std::string body = line.substr(kHexColumn);
        // With three equal lines in a row, the first is kept, the second becomes the omission
        // line, and the third is dropped; the next line that differs is kept and ends the run.
        if (body != lastBody) {
            lines.push_back(std::move(line));
            lastBody = std::move(body);
            omitting = false;
        } else if (!omitting) {
            lines.emplace_back(kOmitted);
            omitting = true;
        }
    }
    return lines;
}

}  // namespace kel::diag
