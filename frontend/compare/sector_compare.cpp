/*
 * Compares one block of raw sectors from the master and the copy, sector by sector. Identical
 * sectors are passed over and audio sectors are compared whole. Data sectors are compared field by
 * field, choosing the layout from the mode byte. Each differing field adds a bold red line,
 * followed by a frame line. A sync mismatch is reported but never clears the result flag. A block
 * whose buffers hold fewer bytes than its sector count returns 1 and adds no lines.
 */
#include "frontend/compare/sector_compare.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace kel::compare {
namespace {

// Byte ranges of a raw sector, [from, to).
struct Field {
    std::size_t from;
    std::size_t to;
};

constexpr Field kWhole{0, kRawSector};
constexpr Field kSync{0, 12};
constexpr Field kAfterSync{12, kRawSector};
constexpr Field kHeader{12, 16};
constexpr Field kMode1Data{16, 2064};
constexpr Field kMode1Check{2064, kRawSector};  // EDC, zero area, ECC
constexpr Field kSubheader{16, 24};
constexpr Field kForm1Data{24, 2072};
constexpr Field kForm1Check{2072, kRawSector};
// Form 2 has 2324 bytes of data and ends in a 4-byte EDC with no ECC.
constexpr Field kForm2Data{24, 2348};
constexpr Field kForm2Edc{2348, kRawSector};
constexpr Field kAfterHeader{16, kRawSector};

constexpr std::size_t kModeByte = 15;
constexpr std::size_t kSubmodeByte = 18;
constexpr std::uint8_t kSubmodeForm2 = 0x20;

bool differs(const std::uint8_t* master, const std::uint8_t* copy, Field field) {
    return std::memcmp(master + field.from, copy + field.from, field.to - field.from) != 0;
}

void errorLine(std::vector<ResultLine>& out, const char* text) {
    out.push_back({text, LineStyle::BoldRed});
}

}  // namespace

std::uint8_t CompareBlock(const BlockCompare& block, std::vector<ResultLine>& out) {
    std::uint8_t resultFlag = 1;
    // A negative sector count is taken as 0, so the loop never runs and the result is 1.
    const auto sectors = static_cast<std::size_t>(std::max(block.sectors, 0));
    // With 12 sectors each span needs 12 × 2352 = 28224 bytes; a shorter one is not compared at
    // all.
    if (block.master.size() < sectors * kRawSector || block.copy.size() < sectors * kRawSector) {
        return resultFlag;
    }
    for (std::size_t b = 0; b < sectors; ++b) {
        const std::uint8_t* m = block.master.data() + b * kRawSector;
        const std::uint8_t* c = block.copy.data() + b * kRawSector;
        // The bytes after the sync are compared once here and reused below, so a sector whose only
        // difference is its sync skips the field checks.
        const bool restDiffers = differs(m, c, kAfterSync);
        if (!restDiffers && !differs(m, c, kSync)) {
            continue;
        }
        const std::int32_t lba = block.firstLba + static_cast<std::int32_t>(b);
        auto fieldError = [&](Field field, const char* text) {
            if (differs(m, c, field)) {
                resultFlag = 0;
                errorLine(out, text);
            }
        };
        // An audio sector is samples from its first byte to its last: no
        // sync, header or check fields to name.
        if (InSpans(block.audio, lba)) {
            // Something in this sector is known to differ, so comparing the whole sector always
            // clears the flag here, and a frame line always follows it.
            fieldError(kWhole, "     ERROR Audio data difference");
            out.push_back({"  FRAME: " + std::to_string(lba), LineStyle::Normal});
            continue;
        }
        if (!restDiffers) {
            continue;
        }
        if (!block.ignoreSync && differs(m, c, kSync)) {
            // The copy is blamed when its sync differs from the expected pattern; otherwise the
            // master is blamed.
            bool copyBad = !std::equal(block.sync.begin(), block.sync.end(), c);
            errorLine(out, copyBad ? "SYNC Field Error on Copy (Probable drive error)"
                                   : "SYNC Field Error on Master (Probable drive error)");
            out.push_back({"     Frame: " + std::to_string(lba), LineStyle::Normal});
        }
        fieldError(kHeader, "     ERROR Header field difference");
        // The mode is read from the copy's header and the submode from the master's, so a header
        // difference can change which layout is checked.
        const std::uint8_t mode = c[kModeByte];
        if (mode == 1) {
            fieldError(kMode1Data, "     ERROR Data field difference");
            fieldError(kMode1Check, "     ERROR EDC/ECC field difference");
        } else if ((mode & 3) == 2) {
            fieldError(kSubheader, "     ERROR Subheader field difference");
            if ((m[kSubmodeByte] & kSubmodeForm2) == 0) {
                fieldError(kForm1Data, "     ERROR Data field difference");
                fieldError(kForm1Check, "     ERROR EDC/ECC field difference");
            } else {
                fieldError(kForm2Data, "     ERROR Data field difference");
                fieldError(kForm2Edc, "     ERROR EDC field difference");
            }
        } else {
            // Mode 0, audio and unknown modes have no fields to name, but a
            // difference in them is still a difference of the discs.
            fieldError(kAfterHeader, "     ERROR Sector difference");
        }
        // Once the flag is cleared it stays 0 for the rest of the block, so every later sector
        // that reaches here gets a frame line, even one whose only difference was its sync.
        if (resultFlag == 0) {
            out.push_back({"  FRAME: " + std::to_string(lba), LineStyle::Normal});
        }
    }
    return resultFlag;
}

}  // namespace kel::compare
