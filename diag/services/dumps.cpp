/*
 * Writes titled hex dumps to the debug log. DumpBlock and DumpSector bound the byte count and the
 * title, then build the title line with FormatText. They pass that line and the bytes to
 * writeDump, which makes every dump line first and then writes the title and the lines through one
 * LogCycle.
 */
#include <algorithm>

#include "diag/services/debug_log.h"
#include "diag/services/hex_dump.h"
#include "diag/services/log_cycle.h"

namespace kel::diag {
namespace {

// A dump's title line keeps within 99 bytes, so a title is cut to fit.
constexpr std::size_t kMaxTitleLine = 99;
constexpr std::size_t kMaxBlockTitle = 77;
constexpr std::size_t kMaxSectorTitle = 57;
constexpr std::size_t kSectorBytes = 2048;

void writeDump(const std::string& titleLine, std::span<const std::uint8_t> bytes) {
    const std::vector<std::string> lines = DumpLines(bytes);
    LogCycle cycle;
    cycle.writeLine(titleLine);
    for (const std::string& line : lines) {
        cycle.writeLine(line);
    }
}

}  // namespace

void DumpBlock(std::span<const std::uint8_t> buffer, int length, std::string_view title) {
    // A length of 0 or -5 asks for 256 bytes; a length of 10000 over a 9000-byte buffer dumps
    // 8192.
    const std::size_t wanted = length < 1 ? 256 : static_cast<std::size_t>(length);
    const std::size_t count = std::min({wanted, kMaxDumpBytes, buffer.size()});
    // The fixed text takes 22 bytes, so a 77-byte title fills the 99-byte title line exactly.
    const FormatArg args[] = {title.substr(0, kMaxBlockTitle)};
    writeDump(FormatText("\r\n--------- %s ---------", args, kMaxTitleLine), buffer.first(count));
}

void DumpSector(std::span<const std::uint8_t> buffer, int sector, std::string_view title) {
    const std::size_t count = std::min(kSectorBytes, buffer.size());
    // The fixed text takes 31 bytes and an int prints in at most 11, so a 57-byte title still fits
    // in 99.
    const FormatArg args[] = {sector, title.substr(0, kMaxSectorTitle)};
    writeDump(FormatText("\r\n--------- Sector %d: %s ---------", args, kMaxTitleLine),
              buffer.first(count));
}

}  // namespace kel::diag
