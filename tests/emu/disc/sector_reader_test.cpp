// Raw sectors as the drive reads them from each kind of storage and from
// unstored gaps.
#include <gtest/gtest.h>

#include <array>

#include "emu/disc/disc.h"
#include "emu/disc/loader.h"
#include "emu/sector/sector.h"
#include "image_folder.h"

namespace kel::emu {
namespace {

using test::expectLoaded;
using test::ImageFolder;
using test::patternByte;
using test::patternSectors;
using Sector = std::array<std::uint8_t, kRawSectorSize>;

// Reads the four EDC bytes at `at` as a little-endian value; the top byte is widened to uint32_t
// before the 24-bit shift so the shift does not happen in signed int.
std::uint32_t storedEdc(const Sector& raw, std::size_t at) {
    return raw[at] | raw[at + 1] << 8 | raw[at + 2] << 16 |
           static_cast<std::uint32_t>(raw[at + 3]) << 24;
}

// Computes the EDC over raw[from, to) with the same sector::edc the reader is checked against.
std::uint32_t computedEdc(const Sector& raw, std::size_t from, std::size_t to) {
    return sector::edc(std::span<const std::uint8_t>(raw.data() + from, to - from));
}

// Checks the 12-byte sync pattern, the BCD minute, second and frame from lbaToMsf at bytes 12 to
// 14, and the mode byte at 15.
void expectSyncAndHeader(const Sector& raw, std::int32_t lba, std::uint8_t mode) {
    const std::array<std::uint8_t, 12> sync = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                               0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    EXPECT_TRUE(std::equal(sync.begin(), sync.end(), raw.begin()));
    const auto msf = sector::lbaToMsf(lba);
    EXPECT_EQ(raw[12], sector::toBcd(msf.minute));
    EXPECT_EQ(raw[13], sector::toBcd(msf.second));
    EXPECT_EQ(raw[14], sector::toBcd(msf.frame));
    EXPECT_EQ(raw[15], mode);
}

// Expects `raw[at, at + length)` to be stored sector `sector` of the pattern.
void expectPattern(const Sector& raw, std::size_t at, std::size_t length, int sector) {
    // Stops at the first differing byte, so one wrong sector gives one failure instead of
    // thousands.
    for (std::size_t i = 0; i < length; ++i) {
        if (raw[at + i] != patternByte(sector, i)) {
            ADD_FAILURE() << "byte " << at + i << " differs from stored sector " << sector;
            return;
        }
    }
}

class SectorReading : public ::testing::Test {
protected:
    // Writes the sheet as disc.cue and loads it; every file the sheet names must already be in the
    // folder.
    Disc load(std::string_view sheet) {
        return expectLoaded(loadDrive(folder.write("disc.cue", sheet))).disc;
    }
    // Uses a fresh reader for each sector and fails the test if readRaw returns an error, so the
    // returned sector is always a whole successful read.
    Sector read(const Disc& disc, std::int32_t lba) {
        SectorReader reader(disc);
        Sector raw{};
        const auto error = reader.readRaw(lba, raw);
        EXPECT_FALSE(error) << *error;
        return raw;
    }
    ImageFolder folder;
};

// The reader builds the mode 1 frame around the 2048 stored bytes: sync and header 0-15, user data
// 16-2063, EDC over bytes 0-2063 at 2064, eight zero bytes 2068-2075, then parity, which must not
// be left all zero.
TEST_F(SectorReading, CookedMode1GetsSyncHeaderAndEdc) {
    folder.write("d.iso", patternSectors(5, 2048));
    const auto disc = expectLoaded(loadDrive(folder.path("d.iso"))).disc;
    const auto raw = read(disc, 3);
    expectSyncAndHeader(raw, 3, 1);
    expectPattern(raw, 16, 2048, 3);
    EXPECT_EQ(storedEdc(raw, 2064), computedEdc(raw, 0, 2064));
    EXPECT_TRUE(std::all_of(raw.begin() + 2068, raw.begin() + 2076, [](auto b) { return b == 0; }));
    EXPECT_FALSE(std::all_of(raw.begin() + 2076, raw.end(), [](auto b) { return b == 0; }));
}

// The sheet puts track 2 at 00:00:03, so LBA 1 lies in the mode 1 track and LBA 5 in the audio
// track; both come byte for byte from their offsets in the same file.
TEST_F(SectorReading, RawStorageIsCopiedAsItIs) {
    folder.write("r.bin", patternSectors(6, 2352));
    const auto disc = load(
        "FILE r.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
        "TRACK 02 AUDIO\nINDEX 01 00:00:03\n");
    expectPattern(read(disc, 1), 0, 2352, 1);
    expectPattern(read(disc, 5), 0, 2352, 5);
}

// MOTOROLA storage holds big-endian audio, so each byte pair is swapped: raw byte i is stored byte
// i+1, and the reverse.
TEST_F(SectorReading, BigEndianAudioIsSwappedToLittleEndian) {
    folder.write("m.bin", patternSectors(2, 2352));
    const auto disc = load("FILE m.bin MOTOROLA\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    const auto raw = read(disc, 1);
    for (std::size_t i = 0; i < 2352; i += 2) {
        ASSERT_EQ(raw[i], patternByte(1, i + 1)) << i;
        ASSERT_EQ(raw[i + 1], patternByte(1, i)) << i;
    }
}

// Stored 2336-byte sectors start at raw byte 16, so stored bytes 2 and 6 are the submode copies at
// raw 18 and 22; 0x08 makes sector 0 form 1, with EDC at 2072 over 16-2071, and 0x20 makes sector
// 1 form 2, with EDC at 2348 over 16-2347.
TEST_F(SectorReading, Mode2From2336GetsEdcAndParityPerForm) {
    auto bytes = patternSectors(2, 2336);
    // Sector 0: form 1 with its check fields left zero; sector 1: form 2.
    std::fill(bytes.begin() + (2072 - 16), bytes.begin() + 2336, 0);
    bytes[2] = bytes[6] = 0x08;
    // Clears sector 1's form 2 EDC from raw byte 2348 on.
    std::fill(bytes.begin() + 2336 + (2348 - 16), bytes.end(), 0);
    bytes[2336 + 2] = bytes[2336 + 6] = 0x20;
    folder.write("x.bin", bytes);
    const auto disc = load("FILE x.bin BINARY\nTRACK 01 MODE2/2336\nINDEX 01 00:00:00\n");

    auto form1 = read(disc, 0);
    expectSyncAndHeader(form1, 0, 2);
    EXPECT_EQ(form1[18], 0x08);
    EXPECT_EQ(storedEdc(form1, 2072), computedEdc(form1, 16, 2072));
    // The parity after the EDC is filled in, not left as the stored zeros.
    EXPECT_FALSE(std::all_of(form1.begin() + 2076, form1.end(), [](auto b) { return b == 0; }));

    auto form2 = read(disc, 1);
    expectSyncAndHeader(form2, 1, 2);
    EXPECT_EQ(form2[18], 0x20);
    EXPECT_EQ(storedEdc(form2, 2348), computedEdc(form2, 16, 2348));
}

// Unlike the zeroed fields above, nonzero check fields are passed through, so raw bytes from 16 on
// equal the stored bytes exactly.
TEST_F(SectorReading, Mode2From2336KeepsTheCheckFieldsItCarries) {
    // A pattern sector has nonzero (and wrong) check fields: a damaged or
    // protected sector must reach the reader as it was ripped.
    auto bytes = patternSectors(1, 2336);
    bytes[2] = bytes[6] = 0x08;
    folder.write("k.bin", bytes);
    const auto disc = load("FILE k.bin BINARY\nTRACK 01 MODE2/2336\nINDEX 01 00:00:00\n");
    const auto raw = read(disc, 0);
    expectSyncAndHeader(raw, 0, 2);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), raw.begin() + 16));
}

TEST_F(SectorReading, GapsAreGeneratedInTheTrackFormat) {
    folder.write("a.bin", patternSectors(2, 2352));
    folder.write("d.iso", patternSectors(2, 2048));
    folder.write("x.bin", patternSectors(2, 2352));
    const auto disc = load(
        "FILE a.bin BINARY\nTRACK 01 AUDIO\nPREGAP 00:00:02\nINDEX 01 00:00:00\n"
        "FILE d.iso BINARY\nTRACK 02 MODE1/2048\nINDEX 01 00:00:00\nPOSTGAP 00:00:02\n"
        "FILE x.bin BINARY\nTRACK 03 MODE2/2352\nPREGAP 00:00:02\nINDEX 01 00:00:00\n");
    // Track 1: gap 0-1, stored 2-3; track 2: stored 4-5, gap 6-7; track 3: gap 8-9.
    const auto silence = read(disc, 1);
    // Gap LBA 1 lies in an audio pregap, so the whole sector is silence with no sync.
    EXPECT_TRUE(std::all_of(silence.begin(), silence.end(), [](auto b) { return b == 0; }));
    // LBA 2 is the first stored sector of a.bin.
    expectPattern(read(disc, 2), 0, 2352, 0);

    // LBA 5 is d.iso's sector 1, placed at raw offset 16.
    expectPattern(read(disc, 5), 16, 2048, 1);
    // The mode 1 postgap at LBA 7 gets a sync, a header, zero user data and a valid EDC.
    const auto mode1 = read(disc, 7);
    expectSyncAndHeader(mode1, 7, 1);
    EXPECT_TRUE(
        std::all_of(mode1.begin() + 16, mode1.begin() + 2064, [](auto b) { return b == 0; }));
    EXPECT_EQ(storedEdc(mode1, 2064), computedEdc(mode1, 0, 2064));

    // The mode 2 pregap at LBA 9 is generated as form 2: submode 0x20 in both subheader copies and
    // EDC at 2348.
    const auto mode2 = read(disc, 9);
    expectSyncAndHeader(mode2, 9, 2);
    EXPECT_EQ(mode2[18], 0x20);
    EXPECT_EQ(mode2[22], 0x20);
    EXPECT_EQ(storedEdc(mode2, 2348), computedEdc(mode2, 16, 2348));
    // LBA 10 is the first stored sector of x.bin.
    expectPattern(read(disc, 10), 0, 2352, 0);
}

// Layout: audio gap 0-1 and stored 2-4 (byte-swapped); mode 1 stored 5-7 and postgap 8; 2336-byte
// mode 2 at 9-11; mode 2 pregap 12 and stored 13-14, giving leadOut 15, so one run crosses every
// storage kind and gap.
TEST_F(SectorReading, ARunReadsAsItsSectorsOneByOne) {
    folder.write("a.bin", patternSectors(3, 2352));
    folder.write("d.iso", patternSectors(3, 2048));
    folder.write("m.bin", patternSectors(3, 2336));
    folder.write("b.bin", patternSectors(2, 2352));
    const auto disc = load(
        "FILE a.bin MOTOROLA\nTRACK 01 AUDIO\nPREGAP 00:00:02\nINDEX 01 00:00:00\n"
        "FILE d.iso BINARY\nTRACK 02 MODE1/2048\nINDEX 01 00:00:00\nPOSTGAP 00:00:01\n"
        "FILE m.bin BINARY\nTRACK 03 MODE2/2336\nINDEX 01 00:00:00\n"
        "FILE b.bin BINARY\nTRACK 04 MODE2/2352\nPREGAP 00:00:01\nINDEX 01 00:00:00\n");
    const std::int32_t count = disc.leadOut;
    ASSERT_EQ(count, 15);
    std::vector<std::uint8_t> run(static_cast<std::size_t>(count) * kRawSectorSize);
    SectorReader reader(disc);
    // The run must match count separate readRaw calls laid end to end.
    const auto error = reader.readRawRun(0, count, run);
    ASSERT_FALSE(error) << *error;
    for (std::int32_t lba = 0; lba < count; ++lba) {
        const Sector one = read(disc, lba);
        EXPECT_TRUE(std::equal(one.begin(), one.end(),
                               run.begin() + static_cast<std::ptrdiff_t>(lba) * kRawSectorSize))
            << "LBA " << lba;
    }
    // A run that reaches beyond the disc reads what lies on it, then fails.
    EXPECT_TRUE(reader.readRawRun(count - 1, 2, run));
}

// The straight path of 2048-byte reads gives what the raw path gives at
// bytes 16-2063, and declines whatever is not stored mode 1 data, so that the
// raw path can read it or name its error.
TEST_F(SectorReading, Mode1UserRunsAreTheRawSectorsUserBytes) {
    folder.write("r.bin", patternSectors(6, 2352));
    folder.write("d.iso", patternSectors(5, 2048));
    folder.write("m.bin", patternSectors(2, 2352));
    const auto disc = load(
        "FILE r.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nPOSTGAP 00:00:01\n"
        "FILE d.iso BINARY\nTRACK 02 MODE1/2048\nINDEX 01 00:00:00\n"
        "FILE m.bin BINARY\nTRACK 03 MODE2/2352\nINDEX 01 00:00:00\n");
    // r.bin is LBA 0-5 with its postgap at 6, d.iso is 7-11 and m.bin is 12-13, giving 14.
    ASSERT_EQ(disc.leadOut, 14);
    SectorReader reader(disc);
    // Builds the expected straight-path result by cutting bytes 16-2063 out of each raw sector.
    const auto userOfRaw = [&](std::int32_t lba, std::int32_t count) {
        std::vector<std::uint8_t> raw(static_cast<std::size_t>(count) * kRawSectorSize);
        EXPECT_FALSE(reader.readRawRun(lba, count, raw));
        std::vector<std::uint8_t> user;
        for (std::int32_t k = 0; k < count; ++k) {
            const auto at = raw.begin() + static_cast<std::ptrdiff_t>(k) * kRawSectorSize + 16;
            user.insert(user.end(), at, at + 2048);
        }
        return user;
    };
    struct Case {
        const char* what;
        std::int32_t lba;
        std::int32_t count;
        bool straight;
    };
    const Case cases[] = {
        {"raw mode 1, one sector", 0, 1, true},
        {"raw mode 1, the whole stored part", 0, 6, true},
        {"raw mode 1, from the middle", 2, 3, true},
        {"cooked mode 1", 7, 5, true},
        {"into the postgap", 4, 3, false},
        {"the postgap alone", 6, 1, false},
        {"across two tracks", 5, 4, false},
        {"mode 2", 12, 2, false},
        {"no sector", 0, 0, false},
        {"longer than one read takes", 0, 65, false},
    };
    for (const Case& c : cases) {
        // One spare byte holding 0xEE catches writes past count * 2048; std::max keeps the size
        // valid for a negative count, and a count of 0 leaves only the spare byte.
        std::vector<std::uint8_t> user(static_cast<std::size_t>(std::max(c.count, 0)) * 2048 + 1,
                                       0xEE);
        // True means the straight path read the run; false means it declined and the caller must
        // use the raw path.
        ASSERT_EQ(reader.readMode1UserRun(c.lba, c.count, user), c.straight) << c.what;
        if (c.straight) {
            EXPECT_EQ(user.back(), 0xEE) << c.what << ": written past the run";
            user.pop_back();
            EXPECT_EQ(user, userOfRaw(c.lba, c.count)) << c.what;
        }
    }
    // A buffer one byte short of a single sector is declined.
    std::vector<std::uint8_t> small(2047);
    EXPECT_FALSE(reader.readMode1UserRun(0, 1, small)) << "a buffer too small for the sector";

    // An image cut short since the load is declined, not read in part.
    std::filesystem::resize_file(folder.path("r.bin"), 3 * 2352 + 100);
    std::vector<std::uint8_t> user(6 * 2048);
    EXPECT_TRUE(reader.readMode1UserRun(0, 3, user));
    EXPECT_FALSE(reader.readMode1UserRun(0, 4, user));
    std::vector<std::uint8_t> raw(4 * kRawSectorSize);
    const auto error = reader.readRawRun(0, 4, raw);
    ASSERT_TRUE(error) << "the raw path names what the straight path declined";
    EXPECT_NE(error->find("r.bin"), std::string::npos) << *error;
}

TEST_F(SectorReading, ErrorsNameTheFileOrTheAddress) {
    folder.write("t.bin", patternSectors(4, 2352));
    const auto disc = load("FILE t.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    SectorReader reader(disc);
    Sector raw{};
    // LBA 4 is just past the four stored sectors, and the message names that address.
    const auto outside = reader.readRaw(4, raw);
    ASSERT_TRUE(outside);
    EXPECT_NE(outside->find("LBA 4"), std::string::npos) << *outside;
    EXPECT_TRUE(reader.readRaw(-1, raw));

    // After the cut, LBA 1 is still whole, but LBA 2 has only 100 bytes, so its error names the
    // file's full path.
    std::filesystem::resize_file(folder.path("t.bin"), 2 * 2352 + 100);
    EXPECT_FALSE(reader.readRaw(1, raw));
    const auto truncated = reader.readRaw(2, raw);
    ASSERT_TRUE(truncated);
    EXPECT_NE(truncated->find(folder.path("t.bin").string()), std::string::npos) << *truncated;
}

// The disc is built by hand instead of loaded, so its one file never existed; the error appears
// only at the first read and names that file.
TEST(SectorReaderFiles, AFileMissingAtReadTimeIsNamed) {
    ImageFolder folder;
    Disc disc;
    disc.files.push_back(folder.path("gone.bin"));
    Track track;
    // Setting end and storedTo to 1 makes LBA 0 a stored sector, so the read has to open the file.
    track.end = track.storedTo = 1;
    disc.tracks.push_back(track);
    disc.leadOut = 1;
    SectorReader reader(disc);
    Sector raw{};
    const auto error = reader.readRaw(0, raw);
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("gone.bin"), std::string::npos) << *error;
}

}  // namespace
}  // namespace kel::emu
