// The field-by-field compare of raw sector blocks.
#include "frontend/compare/sector_compare.h"

#include <gtest/gtest.h>

#include <vector>

namespace kel::compare {
namespace {

using Lines = std::vector<ResultLine>;

// Builds the expected form of an error heading: CompareBlock writes each heading in bold red, and
// each is followed by a normal FRAME line.
ResultLine red(const std::string& text) {
    return {text, LineStyle::BoldRed};
}
// Builds the expected form of the plain lines, such as the "  FRAME: n" line that follows each
// error heading.
ResultLine normal(const std::string& text) {
    return {text, LineStyle::Normal};
}

// A block of `sectors` sectors with the standard sync and the given mode.
std::vector<std::uint8_t> block(int sectors, std::uint8_t mode) {
    // The vector starts zero-filled, so every byte that is not written below (the header bytes
    // between the sync and the mode byte) is 0 in every sector.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(sectors) * kRawSector);
    for (int s = 0; s < sectors; ++s) {
        std::uint8_t* sector = bytes.data() + static_cast<std::size_t>(s) * kRawSector;
        std::copy(kStandardSync.begin(), kStandardSync.end(), sector);
        // CompareBlock reads the mode byte to choose the layout of the fields; the tests below use
        // 1, 2, 0x06 and values with no field layout.
        sector[15] = mode;
        // The fill depends on both the offset and the sector, so no two neighbouring sectors are
        // equal. For example, byte 16 of sector 2 is 16*7+2 = 114. The product wraps modulo 256
        // through the cast.
        for (std::size_t i = 16; i < kRawSector; ++i) {
            sector[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(s));
        }
    }
    return bytes;
}

// Returns a reference so that a test can damage one byte in place. The index goes through
// operator[], so the sector and offset must lie inside the buffer.
std::uint8_t& at(std::vector<std::uint8_t>& bytes, int sector, std::size_t offset) {
    return bytes[static_cast<std::size_t>(sector) * kRawSector + offset];
}

struct Outcome {
    Lines lines;
    std::uint8_t flag;
};

// Calls CompareBlock with a starting frame of 1000, so sector s is reported as "FRAME: 1000+s". It
// gathers the returned flag together with the lines CompareBlock appended.
Outcome compare(const std::vector<std::uint8_t>& master, const std::vector<std::uint8_t>& copy,
                int sectors, bool ignoreSync = false, std::span<const LbaSpan> audio = {}) {
    Outcome run;
    run.flag =
        CompareBlock({master, copy, sectors, 1000, ignoreSync, kStandardSync, audio}, run.lines);
    return run;
}

// Byte 5 lies in the sync. A copy whose only difference is there writes no line and keeps the flag
// at 1; sync damage is named only alongside another difference, as
// SyncDamageNamesTheDiscWhoseSyncIsWrong shows.
TEST(CompareBlock, EqualSectorsAndSyncOnlyDifferencesWriteNothing) {
    auto master = block(12, 1);
    auto copy = master;
    EXPECT_EQ(compare(master, copy, 12).lines, Lines{});
    at(copy, 3, 5) = 0x12;
    Outcome run = compare(master, copy, 12);
    EXPECT_EQ(run.lines, Lines{});
    EXPECT_EQ(run.flag, 1);
}

// Each of the six sectors carries one flipped bit at a Mode 1 field boundary. The zero area at
// 2070 and the last byte at 2351 are both reported under the EDC/ECC heading, and any difference
// drops the flag to 0.
TEST(CompareBlock, Mode1FieldsEachNamedWithTheirFrame) {
    auto master = block(12, 1);
    auto copy = master;
    at(copy, 0, 13) ^= 1;    // header
    at(copy, 1, 16) ^= 1;    // first user byte
    at(copy, 2, 2063) ^= 1;  // last user byte
    at(copy, 3, 2064) ^= 1;  // EDC
    at(copy, 4, 2070) ^= 1;  // zero area
    at(copy, 5, 2351) ^= 1;  // last ECC byte
    Outcome run = compare(master, copy, 12);
    EXPECT_EQ(run.flag, 0);
    EXPECT_EQ(run.lines, (Lines{
                             red("     ERROR Header field difference"),
                             normal("  FRAME: 1000"),
                             red("     ERROR Data field difference"),
                             normal("  FRAME: 1001"),
                             red("     ERROR Data field difference"),
                             normal("  FRAME: 1002"),
                             red("     ERROR EDC/ECC field difference"),
                             normal("  FRAME: 1003"),
                             red("     ERROR EDC/ECC field difference"),
                             normal("  FRAME: 1004"),
                             red("     ERROR EDC/ECC field difference"),
                             normal("  FRAME: 1005"),
                         }));
}

// Sector 0 has a bad sync on the copy and sector 1 a bad sync on the master. Each sector's report
// starts with a sync line that names the disc whose sync differs from kStandardSync, then gives
// the frame, and then the field difference.
TEST(CompareBlock, SyncDamageNamesTheDiscWhoseSyncIsWrong) {
    auto master = block(2, 1);
    auto copy = master;
    at(copy, 0, 4) = 0;  // the copy's sync is bad
    at(copy, 0, 100) ^= 1;
    at(master, 1, 11) = 0xFF;  // the master's sync is bad
    at(copy, 1, 200) ^= 1;
    EXPECT_EQ(compare(master, copy, 2).lines,
              (Lines{
                  red("SYNC Field Error on Copy (Probable drive error)"),
                  normal("     Frame: 1000"),
                  red("     ERROR Data field difference"),
                  normal("  FRAME: 1000"),
                  red("SYNC Field Error on Master (Probable drive error)"),
                  normal("     Frame: 1001"),
                  red("     ERROR Data field difference"),
                  normal("  FRAME: 1001"),
              }));
}

// With ignoreSync set, the changed sync byte 0 produces neither a sync line nor a difference,
// while header byte 12 is still named.
TEST(CompareBlock, IgnoredSyncLeavesHeaderAndFrameOnly) {
    auto master = block(1, 1);
    auto copy = master;
    at(copy, 0, 0) = 0x55;
    at(copy, 0, 12) ^= 1;
    EXPECT_EQ(compare(master, copy, 1, true).lines,
              (Lines{red("     ERROR Header field difference"), normal("  FRAME: 1000")}));
}

// In Mode 2 the form comes from the master's byte at offset 18. Here 0x20 selects form 2 for
// sectors 2 to 4 and 0x08 selects form 1 for sectors 0 and 1, and the expected headings differ to
// match.
TEST(CompareBlock, Mode2FormsChosenByTheMastersSubmode) {
    auto master = block(5, 2);
    for (int s = 0; s < 5; ++s) {
        at(master, s, 18) = s >= 2 ? 0x20 : 0x08;  // sectors 2.. form 2
        // Offset 22 is set equal to offset 18, so the subheader differs between sectors only where
        // the tests damage it.
        at(master, s, 22) = at(master, s, 18);
    }
    auto copy = master;
    at(copy, 0, 17) ^= 1;    // subheader
    at(copy, 1, 2073) ^= 1;  // form 1 EDC
    // Offset 2100 falls in the EDC/ECC area under form 1 but in user data under form 2. The "Data
    // field" heading therefore proves that sector 2 was read as form 2.
    at(copy, 2, 2100) ^= 1;  // form 2: user data (form 1 would call it ECC)
    at(copy, 3, 2349) ^= 1;  // form 2 EDC
    at(copy, 4, 24) ^= 1;    // form 2 first data byte
    EXPECT_EQ(compare(master, copy, 5).lines, (Lines{
                                                  red("     ERROR Subheader field difference"),
                                                  normal("  FRAME: 1000"),
                                                  red("     ERROR EDC/ECC field difference"),
                                                  normal("  FRAME: 1001"),
                                                  red("     ERROR Data field difference"),
                                                  normal("  FRAME: 1002"),
                                                  red("     ERROR EDC field difference"),
                                                  normal("  FRAME: 1003"),
                                                  red("     ERROR Data field difference"),
                                                  normal("  FRAME: 1004"),
                                              }));
}

// Offset 30 is user data under either form. The result therefore depends only on 0x06 being taken
// as Mode 2, not on the submode that the fill leaves at offset 18.
TEST(CompareBlock, ModeByteWithLowBitsTwoCountsAsMode2) {
    auto master = block(1, 0x06);
    auto copy = master;
    at(copy, 0, 30) ^= 1;
    EXPECT_EQ(compare(master, copy, 1).lines,
              (Lines{red("     ERROR Data field difference"), normal("  FRAME: 1000")}));
}

// None of these three mode bytes has a field layout. A difference anywhere in the sector gets the
// single heading "Sector difference", and the flag still drops to 0.
TEST(CompareBlock, OtherModesStillReportADifference) {
    for (std::uint8_t mode : {0, 3, 0x41}) {
        auto master = block(2, mode);
        auto copy = master;
        at(copy, 1, 500) ^= 1;
        Outcome run = compare(master, copy, 2);
        EXPECT_EQ(run.flag, 0) << "mode " << int(mode);
        EXPECT_EQ(run.lines, (Lines{red("     ERROR Sector difference"), normal("  FRAME: 1001")}))
            << "mode " << int(mode);
    }
}

// The span [1001, 1003) covers frames 1001 and 1002. Those sectors are compared as whole audio, so
// changes at sync, header or data offsets all get the one "Audio data difference" heading. The
// sync change at byte 3 is reported even with ignoreSync set.
TEST(CompareBlock, AudioSectorsAreComparedWholeAsSamples) {
    // Samples that happen to look like a sync, a header and a mode byte:
    // sectors 1001 and 1002 lie in the audio track, 1000 before it.
    auto master = block(3, 1);
    auto copy = master;
    const std::vector<LbaSpan> audio{{1001, 1003}};
    at(copy, 1, 3) ^= 1;    // where a data sector's sync would be
    at(copy, 2, 13) ^= 1;   // its header
    at(copy, 2, 900) ^= 1;  // its user data
    Outcome run = compare(master, copy, 3, true, audio);
    EXPECT_EQ(run.flag, 0);
    EXPECT_EQ(run.lines, (Lines{red("     ERROR Audio data difference"), normal("  FRAME: 1001"),
                                red("     ERROR Audio data difference"), normal("  FRAME: 1002")}));
    // The data sector before the audio keeps its fields' names.
    at(copy, 0, 13) ^= 1;
    // Only one sector (frame 1000) is compared this time, with the sync checked. It lies before
    // the audio span, so its header change keeps the Mode 1 field name.
    EXPECT_EQ(compare(master, copy, 1, false, audio).lines,
              (Lines{red("     ERROR Header field difference"), normal("  FRAME: 1000")}));
}

// The copy holds one sector but two are asked for. The buffers are too short, so nothing is
// compared and no line is written, although sector 0 differs.
TEST(CompareBlock, ShortBuffersCompareNothing) {
    auto master = block(2, 1);
    auto copy = block(1, 1);
    at(master, 0, 100) ^= 1;
    Outcome run = compare(master, copy, 2);
    EXPECT_EQ(run.lines, Lines{});
}

}  // namespace
}  // namespace kel::compare
