// Recordable media as the drive answers for them: the TOC of closed
// sessions with B0 and C0, ATIP, disc and track information (the open and
// the invisible track), the vendor track information of older drives, and
// reads of blocks that hold nothing.
#include <fstream>

#include "drive_fixture.h"
#include "emu/disc/loader.h"

namespace kel::emu::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// 359849: the default last possible lead-out, 79:59:74.
constexpr std::int32_t kLastLeadOut = (79 * 60 + 59) * 75 + 74 - 150;
// Session 2 (100 blocks) starts after session 1's 300 and the 11400-block gap.
constexpr std::int32_t kSecondStart = kDataEnd + 11400;
// Session 2 holds the 100 blocks of second.bin, so with kSecondStart at 11700 it ends at 11800.
constexpr std::int32_t kSecondEnd = kSecondStart + 100;
// After session 2 come 2250 lead-out blocks, 4500 lead-in blocks and a 150-block pregap, so the
// next area starts at 11800 + 6900 = 18700. kSecondEnd + 2250 is the next lead-in start that the
// disc information reports.
constexpr std::int32_t kNextArea = kSecondEnd + 2250 + 4500 + 150;

// READ TOC/PMA/ATIP. Bit 0x02 of byte 1 asks for MSF addresses, and byte 2 picks the format: 0
// TOC, 1 session info, 2 full TOC, 4 ATIP. Bytes 7 and 8 allow 4096 bytes.
Bytes readToc(std::uint8_t format, bool msf = false) {
    return {0x43, std::uint8_t(msf ? 2 : 0), format, 0, 0, 0, 0, 0x10, 0x00, 0};
}
// READ DISC INFORMATION with an allocation length of 255.
Bytes discInfo() {
    return {0x51, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0};
}
// READ TRACK INFORMATION. Type 0 reads the big-endian address in bytes 2 to 5 as an LBA, and type
// 1 reads it as a track number, where 0xFF names the invisible track.
Bytes trackInfo(std::uint8_t type, std::uint32_t address) {
    return {0x52,
            type,
            std::uint8_t(address >> 24),
            std::uint8_t(address >> 16),
            std::uint8_t(address >> 8),
            std::uint8_t(address),
            0,
            0,
            0xFF,
            0};
}

// at() throws when the reply has fewer than at + 4 bytes, so a short reply fails the test instead
// of being read past its end.
std::uint32_t be32(const Bytes& bytes, std::size_t at) {
    return std::uint32_t(bytes.at(at)) << 24 | std::uint32_t(bytes.at(at + 1)) << 16 |
           std::uint32_t(bytes.at(at + 2)) << 8 | bytes.at(at + 3);
}

// One 11-byte full-TOC entry without its session byte.
Bytes entry(const Bytes& toc, std::size_t index) {
    // Descriptors follow the 4-byte header at 11 bytes each, so index 4 starts at byte 48. The 11
    // bytes copied begin with the session number.
    const auto at = 4 + 11 * index;
    return Bytes(toc.begin() + static_cast<std::ptrdiff_t>(at),
                 toc.begin() + static_cast<std::ptrdiff_t>(at + 11));
}

// second.bin is 100 blocks for session 2, and open.iso is a copy of data.bin for the open packet
// track. The PREGAP 02:32:00 in two.cue is 152 × 75 = 11400 blocks, the gap that kSecondStart
// assumes.
class Recordable : public DriveTest {
protected:
    void SetUp() override {
        DriveTest::SetUp();
        std::ofstream(folder / "second.bin", std::ios::binary) << std::string(100 * 2048, '\x5A');
        std::filesystem::copy_file(folder / "data.bin", folder / "open.iso");
        std::ofstream(folder / "two.cue")
            << "FILE data.bin BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n"
               "FILE second.bin BINARY\nTRACK 02 MODE1/2048\nPREGAP 02:32:00\n"
               "INDEX 01 00:00:00\n";
    }
    // FAIL() returns from this helper only. After a load error the test goes on with the previous
    // drive and then fails on its own expectations.
    void useDescriptor(const std::string& text) {
        const auto path = folder / "drive.emu";
        std::ofstream(path) << text;
        auto loaded = loadDrive(path);
        if (auto* error = std::get_if<LoadError>(&loaded)) {
            FAIL() << error->text();
        }
        drive = open(std::move(std::get<LoadedDrive>(loaded)));
    }
    // The extra text follows disc-status, so bare keys land in [disc], while text that opens its
    // own section, such as [atip] or [drive], closes [disc] there.
    void useTwoSessions(const std::string& more = "") {
        useDescriptor("[disc]\nimage = two.cue\nmedium = cd-r\ndisc-status = incomplete\n" + more +
                      "[session 2]\nstart = " + std::to_string(kSecondStart) + "\n");
    }
};

TEST_F(Recordable, TocListsBothSessions) {
    useTwoSessions();
    Reply toc = in(readToc(0), 1024);
    ASSERT_TRUE(toc.good());
    // A 4-byte header plus 8-byte descriptors for track 1, track 2 and the lead-out gives 4 + 3 ×
    // 8 = 28 bytes.
    ASSERT_EQ(toc.data.size(), 28u);
    EXPECT_EQ(toc.data[3], 2);
    EXPECT_EQ(be32(toc.data, 4 + 8 + 4), std::uint32_t(kSecondStart));
    EXPECT_EQ(toc.data[4 + 16 + 2], 0xAA);
    EXPECT_EQ(be32(toc.data, 4 + 16 + 4), std::uint32_t(kSecondEnd));

    Reply session = in(readToc(1), 1024);
    ASSERT_TRUE(session.good());
    // First session 1, last session 2, then track 2 with control 0x14 at LBA 0x2DB4, which is
    // 11700, kSecondStart.
    EXPECT_EQ(session.data, (Bytes{0, 10, 1, 2, 0, 0x14, 2, 0, 0, 0, 0x2D, 0xB4}));
}

TEST_F(Recordable, FullTocHasB0PerSessionAndC0InTheFirst) {
    useTwoSessions();
    Reply toc = in(readToc(2), 1024);
    ASSERT_TRUE(toc.good());
    // Session 1 has A0, A1, A2, track 1, B0 and C0, and session 2 has A0, A1, A2, track 2 and B0:
    // eleven descriptors of 11 bytes.
    ASSERT_EQ(toc.data.size(), 4u + 11 * 11);
    EXPECT_EQ(toc.data[2], 1);
    EXPECT_EQ(toc.data[3], 2);
    // Session 1: A0, A1, A2, track 1, B0, C0.
    EXPECT_EQ(entry(toc.data, 2), (Bytes{1, 0x14, 0, 0xA2, 0, 0, 0, 0, 0, 6, 0}));
    // B0: the next area at 11700 (+150 frames = 02:36:00), last lead-out
    // 79:59:74, two mode-5 pointers.
    EXPECT_EQ(entry(toc.data, 4), (Bytes{1, 0x54, 0, 0xB0, 2, 36, 0, 2, 79, 59, 74}));
    // C0: ATIP power byte, disc type byte, lead-in start 97:26:66.
    EXPECT_EQ(entry(toc.data, 5), (Bytes{1, 0x54, 0, 0xC0, 0xC1, 0x80, 0, 0, 97, 26, 66}));
    // Session 2 ends at 11800 and points at its successor's area.
    EXPECT_EQ(entry(toc.data, 8), (Bytes{2, 0x14, 0, 0xA2, 0, 0, 0, 0, 2, 39, 25}));
    // Track 2 starts at 02:38:00, which is 11850 frames: LBA 11700 plus the 150-frame offset.
    EXPECT_EQ(entry(toc.data, 9), (Bytes{2, 0x14, 0, 0x02, 0, 0, 0, 0, 2, 38, 0}));
    // Session 2's B0 is built from an LBA 150 below kNextArea, and lbaToMsf adds the 150 frames
    // back.
    const sector::Msf next = sector::lbaToMsf(kNextArea - 150);
    EXPECT_EQ(entry(toc.data, 10),
              (Bytes{2, 0x54, 0, 0xB0, next.minute, next.second, next.frame, 1, 79, 59, 74}));
}

// A cd-rw with no disc-status reads as a closed disc. With full-toc-bcd on, the MSF fields are
// BCD, so 97:26:66 becomes 0x97 0x26 0x66, while the session and pointer bytes stay binary.
TEST_F(Recordable, ClosedDiscSaysSoInB0AndBcdDrivesWriteBcd) {
    useDescriptor(
        "[disc]\nimage = two.cue\nmedium = cd-rw\n[drive]\nfull-toc-bcd = on\n"
        "[session 2]\nstart = " +
        std::to_string(kSecondStart) + "\n");
    Reply toc = in(readToc(2), 1024);
    ASSERT_TRUE(toc.good());
    EXPECT_EQ(entry(toc.data, 5), (Bytes{1, 0x54, 0, 0xC0, 0xC1, 0xC0, 0, 0, 0x97, 0x26, 0x66}));
    // The last session is closed, so its B0 has no next area and carries 0xFF in all three fields.
    EXPECT_EQ(entry(toc.data, 10),
              (Bytes{2, 0x54, 0, 0xB0, 0xFF, 0xFF, 0xFF, 1, 0x79, 0x59, 0x74}));
    EXPECT_EQ(entry(toc.data, 8), (Bytes{2, 0x14, 0, 0xA2, 0, 0, 0, 0, 2, 0x39, 0x25}));
    Reply info = in(discInfo(), 256);
    ASSERT_TRUE(info.good());
    EXPECT_EQ(info.data[2], 0x10 | 0x0C | 0x02);  // erasable, complete session, complete disc
    // With no further session the next lead-in field is 0xFFFFFFFF, and the closed disc has no
    // invisible track to ask about.
    EXPECT_EQ(be32(info.data, 16), 0xFFFFFFFFu);
    EXPECT_TRUE(in(trackInfo(1, 0xFF), 256).senseIs(5, 0x24, 0));
}

TEST_F(Recordable, AtipGivesTheDescriptorsValues) {
    useTwoSessions(
        "[atip]\nlead-in-start = 97:24:01\nlast-lead-out = 74:59:70\n"
        "disc-sub-type = 2\nwriting-power = 5\nreference-speed = 3\n"
        "unrestricted-use = off\n");
    Reply atip = in(readToc(4), 1024);
    ASSERT_TRUE(atip.good());
    // The data length 26 leads the 28 bytes. Bytes 4 to 6 pack the writing power, reference speed,
    // unrestricted-use flag and disc sub-type, and the lead-in start and last lead-out follow as
    // binary MSF at bytes 8 and 12.
    EXPECT_EQ(atip.data, (Bytes{0,  26, 0, 0, 0xD3, 0x00, 0x90, 0, 97, 24, 1, 0, 74, 59,
                                70, 0,  0, 0, 0,    0,    0,    0, 0,  0,  0, 0, 0,  0}));
}

TEST_F(Recordable, DiscAndTrackInformationOfAnAppendableDisc) {
    useTwoSessions();
    Reply info = in(discInfo(), 256);
    ASSERT_TRUE(info.good());
    ASSERT_EQ(info.data.size(), 34u);
    EXPECT_EQ(info.data[2], 0x01);  // incomplete disc, empty next session
    // Bytes 4 to 6 hold the session count and the first and last track of the last session. All
    // three are 3, because the empty third session holds track 3.
    EXPECT_EQ(info.data[4], 3);     // two sessions and the empty third
    EXPECT_EQ(info.data[5], 3);
    EXPECT_EQ(info.data[6], 3);
    const sector::Msf leadIn = sector::lbaToMsf(kSecondEnd + 2250);
    EXPECT_EQ(be32(info.data, 16),
              std::uint32_t(leadIn.minute << 16 | leadIn.second << 8 | leadIn.frame));
    EXPECT_EQ(be32(info.data, 20), std::uint32_t(79 << 16 | 59 << 8 | 74));

    Reply invisible = in(trackInfo(1, 0xFF), 256);
    ASSERT_TRUE(invisible.good());
    EXPECT_EQ(invisible.data[2], 3);
    EXPECT_EQ(invisible.data[3], 3);
    EXPECT_EQ(invisible.data[6] & 0x40, 0x40);  // blank
    EXPECT_EQ(invisible.data[7] & 0x01, 0x01);  // NWA valid
    // The invisible track starts at the next area, and its free blocks run to the last possible
    // lead-out: 359849 - 18700 = 341149.
    EXPECT_EQ(be32(invisible.data, 8), std::uint32_t(kNextArea));
    EXPECT_EQ(be32(invisible.data, 12), std::uint32_t(kNextArea));
    EXPECT_EQ(be32(invisible.data, 16), std::uint32_t(kLastLeadOut - kNextArea));
    // Track numbers 3 and 0xFF both name the invisible track, while 4 and 0 name no track.
    EXPECT_EQ(in(trackInfo(1, 3), 256).data, invisible.data);
    EXPECT_TRUE(in(trackInfo(1, 4), 256).senseIs(5, 0x24, 0));
    EXPECT_TRUE(in(trackInfo(1, 0), 256).senseIs(5, 0x24, 0));

    // An LBA halfway into track 2 finds that track.
    Reply second = in(trackInfo(0, kSecondStart + 50), 256);
    ASSERT_TRUE(second.good());
    EXPECT_EQ(second.data[2], 2);
    EXPECT_EQ(second.data[3], 2);
    EXPECT_EQ(second.data[5], 0x04);
    EXPECT_EQ(second.data[6], 0x01);
    EXPECT_EQ(second.data[7], 0x02) << "no next writable address; the last recorded block";
    EXPECT_EQ(be32(second.data, 24), 100u);
    EXPECT_EQ(be32(second.data, 28), std::uint32_t(kSecondStart + 99));
    // An address past the last possible lead-out is out of range (21), not an invalid field.
    EXPECT_TRUE(in(trackInfo(0, kLastLeadOut + 1), 256).senseIs(5, 0x21, 0));

    // Written track at once: the two run-out blocks count in the size, and
    // hold nothing.
    useTwoSessions("write-method = tao\n");
    second = in(trackInfo(1, 2), 256);
    ASSERT_TRUE(second.good());
    EXPECT_EQ(be32(second.data, 24), 100u);
    // The size stays 100, but the last recorded block moves back two, to kSecondStart + 97.
    EXPECT_EQ(be32(second.data, 28), std::uint32_t(kSecondStart + 97));
}

TEST_F(Recordable, OpenPacketTrack) {
    useDescriptor(
        "[disc]\nimage = open.iso\nmedium = cd-rw\ndisc-status = incomplete\n"
        "last-session = incomplete\nwrite-method = packet\npacket-size = 32\nnext-writable = 256\n"
        "[track 1]\ncopy = on\n");
    // No session has a lead-in yet: no TOC.
    EXPECT_TRUE(in(readToc(0), 1024).senseIs(5, 0x24, 0));
    Reply info = in(discInfo(), 256);
    ASSERT_TRUE(info.good());
    // Erasable, incomplete last session, incomplete disc.
    EXPECT_EQ(info.data[2], 0x10 | 0x04 | 0x01);
    EXPECT_EQ(info.data[4], 1);
    // With no lead-in written yet, the next lead-in start is 97:26:66, the same lead-in start that
    // C0 carries on the cd-r.
    const sector::Msf leadIn{97, 26, 66};
    EXPECT_EQ(be32(info.data, 16),
              std::uint32_t(leadIn.minute << 16 | leadIn.second << 8 | leadIn.frame));
    Reply track = in(trackInfo(1, 0xFF), 256);
    ASSERT_TRUE(track.good());
    EXPECT_EQ(track.data[2], 1);
    EXPECT_EQ(track.data[5], 0x10 | 0x05);  // copy; data recorded incrementally
    // Packet (0x20), fixed packet (0x10) and data mode 1.
    EXPECT_EQ(track.data[6], 0x20 | 0x10 | 0x01);
    EXPECT_EQ(track.data[7], 0x03) << "next writable and last recorded addresses";
    EXPECT_EQ(be32(track.data, 12), 256u);
    EXPECT_EQ(be32(track.data, 28), 255u);
    // Each 32-block packet takes 39 blocks of the disc.
    EXPECT_EQ(be32(track.data, 16), std::uint32_t((kLastLeadOut - 256) / 39 * 32));
    EXPECT_EQ(be32(track.data, 20), 32u);
    EXPECT_TRUE(in(read10(255, 1), 2048).good());
    // Ten blocks from 250 run past block 255, the last recorded one. Blocks 250 to 255 transfer,
    // six blocks in all, and the read then stops with 5/21/00.
    Reply unwritten = in(read10(250, 10), 10 * 2048);
    EXPECT_TRUE(unwritten.senseIs(5, 0x21, 0));
    EXPECT_EQ(unwritten.result.transferred, 6u * 2048);
}

TEST_F(Recordable, BlankDisc) {
    useDescriptor("[disc]\nmedium = cd-r\ndisc-status = blank\n");
    // A blank disc is still a medium, so TEST UNIT READY is good.
    EXPECT_TRUE(none({0, 0, 0, 0, 0, 0}).good());
    Reply toc = in(readToc(0), 1024);
    ASSERT_TRUE(toc.good());
    // Only the header and the lead-out descriptor at the last possible lead-out. The full TOC has
    // nothing to list, but ATIP still answers.
    EXPECT_EQ(toc.data.size(), 12u);
    EXPECT_EQ(toc.data[6], 0xAA);
    EXPECT_EQ(be32(toc.data, 8), std::uint32_t(kLastLeadOut));
    EXPECT_TRUE(in(readToc(2), 1024).senseIs(5, 0x24, 0));
    EXPECT_TRUE(in(readToc(4), 1024).good());
    Reply info = in(discInfo(), 256);
    ASSERT_TRUE(info.good());
    EXPECT_EQ(info.data[2], 0x00);
    EXPECT_EQ(info.data[4], 1);
    Reply track = in(trackInfo(1, 1), 256);
    ASSERT_TRUE(track.good());
    // Track 1 starts at 0 and is free up to the last possible lead-out, and block 0 cannot be read
    // since nothing is written.
    EXPECT_EQ(be32(track.data, 8), 0u);
    EXPECT_EQ(be32(track.data, 16), std::uint32_t(kLastLeadOut));
    EXPECT_TRUE(in(read10(0, 1), 2048).senseIs(5, 0x21, 0));
}

TEST_F(Recordable, SessionGapAndTaoBlocksReadAsUnwritten) {
    // The faults section replaces the usual 5/21/00 for unwritten blocks with 3/02/00, so each
    // 3/02/00 below shows a block treated as unwritten.
    useTwoSessions("write-method = tao\n[faults]\nunwritten-sense = 3/02/00\n");
    EXPECT_TRUE(in(read10(kDataEnd - 3, 1), 2048).good());
    // In TAO the last two blocks of track 1 are run-out, so kDataEnd - 3 is the last block that
    // reads.
    EXPECT_TRUE(in(read10(kDataEnd - 2, 1), 2048).senseIs(3, 0x02, 0));              // run-out
    EXPECT_TRUE(in(read10(kDataEnd + 10, 1), 2048).senseIs(3, 0x02, 0));             // lead-out
    EXPECT_TRUE(in(readCd(kSecondStart - 150, 1, 0x10), 2048).senseIs(3, 0x02, 0));  // link
    // The block 150 before kSecondStart is a link block, and five blocks later the pregap reads
    // normally.
    EXPECT_TRUE(in(readCd(kSecondStart - 145, 1, 0x10), 2048).good());
}

TEST_F(Recordable, PressedDiscsHaveNoRecordableAnswers) {
    useDrive();
    Reply info = in(discInfo(), 256);
    ASSERT_TRUE(info.good());
    // 0x0E is complete session and complete disc, without the erasable bit.
    EXPECT_EQ(info.data[2], 0x0E);
    Reply toc = in(readToc(2), 1024);
    ASSERT_TRUE(toc.good());
    EXPECT_EQ(toc.data.size(), 4u + 11 * 5);  // A0-A2 and two tracks: no B0, no C0
}

TEST_F(Recordable, OlderDriveVendorTrackInformation) {
    useTwoSessions("[drive]\npersonality = scsi2\nvendor-track-info = on\n");
    // Vendor command 0xE5 with track 2 in byte 5. Byte 0 gives the 19 bytes that follow, the start
    // is at 2 and the size at 6, and bytes 10 and 11 match bytes 5 and 6 of the MMC reply for
    // track 2.
    Reply track = in({0xE5, 0, 0, 0, 0, 2, 0, 0, 0xFF, 0}, 256);
    ASSERT_TRUE(track.good());
    ASSERT_EQ(track.data.size(), 20u);
    EXPECT_EQ(track.data[0], 19);
    EXPECT_EQ(be32(track.data, 2), std::uint32_t(kSecondStart));
    EXPECT_EQ(be32(track.data, 6), 100u);
    EXPECT_EQ(track.data[10], 0x04);
    EXPECT_EQ(track.data[11], 0x01);
    // 0xE6 gives the next writable area as four big-endian bytes, and 18700 fits in the low two.
    Reply nwa = in({0xE6, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0}, 256);
    ASSERT_TRUE(nwa.good());
    EXPECT_EQ(nwa.data, (Bytes{0, 0, std::uint8_t(kNextArea >> 8), std::uint8_t(kNextArea)}));
    // The scsi2 personality takes READ DISC INFORMATION for an unknown opcode.
    EXPECT_TRUE(in(discInfo(), 256).senseIs(5, 0x20, 0));  // an MMC command
}

TEST_F(Recordable, VendorTrackInformationOnlyWhenEnabled) {
    useTwoSessions("[drive]\npersonality = scsi2\n");
    // Without vendor-track-info the same 0xE5 is an unknown opcode.
    EXPECT_TRUE(in({0xE5, 0, 0, 0, 0, 1, 0, 0, 0xFF, 0}, 256).senseIs(5, 0x20, 0));
}

}  // namespace
}  // namespace kel::emu::test
