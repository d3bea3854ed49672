// Enumeration by drive letter, Open (INQUIRY, database, mode pages, profile
// defaults) and the medium classification, on a scripted drive.
#include "diag/device/device_access.h"
#include "diag/device/medium_class.h"
#include "spti_fixture.h"
#include "temp_folder.h"

namespace kel::diag {
namespace {

using testing::Bytes;
using testing::ScriptedReply;

// Opens the fixture's scripted drive and checks which commands Open sends and what it makes of
// each reply; messages, log lines and dumps land in fixture members that the tests read back.
class SptiOpen : public testing::SptiFixture {
protected:
    // Every reply is queued before FindFirst selects the first drive, so Open finds them waiting
    // in order.
    bool openWith(std::vector<ScriptedReply> replies) {
        for (auto& reply : replies) {
            drive_->queue(std::move(reply));
        }
        EXPECT_TRUE(device_->FindFirst());
        return device_->Open();
    }
    // An MMC drive with a disc: INQUIRY, MODE SENSE, TEST UNIT READY, then
    // the classification replies.
    std::uint8_t classify(std::vector<ScriptedReply> replies) {
        // Three replies open the drive. INQUIRY data comes from an MMC drive, and a MODE SENSE
        // (10) reply carries the capabilities page and a first argument of 0, which is the value
        // mediumClass keeps when nothing else changes it. A good TEST UNIT READY follows.
        std::vector<ScriptedReply> all = {
            ScriptedReply::good(testing::inquiryData(0)),
            ScriptedReply::good(testing::modeSense10(0, testing::capabilitiesPage())),
            ScriptedReply::good()};
        all.insert(all.end(), replies.begin(), replies.end());
        EXPECT_TRUE(openWith(std::move(all)));
        // Every queued reply must have been asked for, so a classification that stops early leaves
        // replies pending and fails here.
        EXPECT_EQ(drive_->pendingReplies(), 0u);
        return device_->mediumClass;
    }
};

// A 34-byte disc information reply. Byte 1 holds the length after the first two bytes (32), and
// byte 2 carries the status bits that the classification reads, as the tests below trace.
ScriptedReply discInfo(std::uint8_t byte2) {
    Bytes data(34, 0);
    data[1] = 32;
    data[2] = byte2;
    return ScriptedReply::good(data);
}

// A TOC of the given (control, track) descriptors.
ScriptedReply toc(std::vector<std::pair<std::uint8_t, std::uint8_t>> tracks) {
    // In the header, the length counts the two bytes after the length field plus 8 per descriptor,
    // for example 2 + 8 * 2 = 18 for two tracks; first and last track are both 1.
    Bytes data = {0, static_cast<std::uint8_t>(2 + 8 * tracks.size()), 1, 1};
    for (auto [control, track] : tracks) {
        // Each 8-byte descriptor holds the control value in byte 1 and the track number in byte 2;
        // 0xAA is the lead-out number in the standard TOC format.
        data.insert(data.end(), {0, control, track, 0, 0, 0, 0, 0});
    }
    return ScriptedReply::good(data);
}

// One 11-byte descriptor per point, all in session 1 with the same control byte; only the point in
// byte 3 varies, and the length is 2 plus 11 per descriptor.
ScriptedReply fullToc(std::vector<std::uint8_t> points) {
    Bytes data = {0, static_cast<std::uint8_t>(2 + 11 * points.size()), 1, 1};
    for (std::uint8_t point : points) {
        data.insert(data.end(), {1, 0x14, 0, point, 0, 0, 0, 0, 0, 0, 0});
    }
    return ScriptedReply::good(data);
}

// A 28-byte ATIP reply with length 26 in byte 1; byte 6 is the only byte set, and 0x40 there gives
// kRewritable below.
ScriptedReply atip(std::uint8_t byte6) {
    Bytes data(28, 0);
    data[1] = 26;
    data[6] = byte6;
    return ScriptedReply::good(data);
}

TEST_F(SptiOpen, EnumeratesCdLettersAndFindsTheDiskName) {
    // Before FindFirst no drive is selected, so there is no address name.
    EXPECT_EQ(device_->AddressName(), "");
    EXPECT_TRUE(device_->FindFirst());
    EXPECT_EQ(device_->AddressName(), "D:");
    EXPECT_EQ(device_->registryName, "DiskVendor  DiskModel Wi");
    // The clone starts from the device's current position, D:, steps from there to F:, and then
    // runs out.
    auto clone = CloneDevice(*device_);
    EXPECT_TRUE(clone->FindNext());
    EXPECT_EQ(clone->AddressName(), "F:");
    EXPECT_FALSE(clone->FindNext());
    EXPECT_EQ(device_->AddressName(), "D:") << "the clone moves on alone";
}

TEST_F(SptiOpen, AccessDeniedAndOtherOpenErrors) {
    ASSERT_TRUE(device_->FindFirst());
    // openError_ makes the fixture's device node fail to open with that errno. EACCES is reported
    // as 3012 with the path alone; any other errno is reported as 3011 with the path, the word
    // refused and the errno.
    openError_ = EACCES;
    EXPECT_FALSE(device_->Open());
    openError_ = ENOENT;
    EXPECT_FALSE(device_->Open());
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[0].id, 3012);
    EXPECT_EQ(messages_[0].args, (std::vector<MessageValue>{std::string("/dev/test-D")}));
    EXPECT_EQ(messages_[1].id, 3011);
    EXPECT_EQ(messages_[1].args,
              (std::vector<MessageValue>{std::string("/dev/test-D"), std::string("refused"),
                                         std::int64_t{ENOENT}}));
    // A node that opened but refuses the first command.
    openError_ = 0;
    messages_.clear();
    // Here the node opens, but the first command's transport fails with EACCES; that also ends in
    // 3012, not 3011.
    drive_->queue(ScriptedReply::transportError(EACCES, "Permission denied"));
    EXPECT_FALSE(device_->Open());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].id, 3012);
}

// A drive that opened but does not answer INQUIRY is said to be unusable,
// never left out of the drive list unsaid; one that another program holds
// reads as busy.
TEST_F(SptiOpen, AnUnansweredInquiryIsReported) {
    // The first three cases are read as EBUSY: a BUSY status, a RESERVATION CONFLICT status, and
    // the sense 0x0B/0x3E/0x02. A transport timeout keeps its own code and text, and any other
    // sense falls back to EIO.
    ScriptedReply busy = ScriptedReply::good();
    busy.status = scsi::status::kBusy;
    ScriptedReply reserved = ScriptedReply::good();
    reserved.status = scsi::status::kReservationConflict;
    const struct {
        const char* what;
        ScriptedReply reply;
        std::int64_t code;
        std::string text;
    } cases[] = {
        {"busy", busy, EBUSY, "Device or resource busy"},
        {"reserved", reserved, EBUSY, "Device or resource busy"},
        {"given up waiting for the holder", ScriptedReply::checkCondition(0x0B, 0x3E, 0x02), EBUSY,
         "Device or resource busy"},
        {"timed out", ScriptedReply::transportError(ETIMEDOUT, "/dev/test-D: timed out"), ETIMEDOUT,
         "/dev/test-D: timed out"},
        {"other sense", ScriptedReply::checkCondition(0x04, 0x44, 0x00), EIO, "Input/output error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages_.clear();
        drive_->queue(c.reply);
        // Only the failing INQUIRY reply is queued, so Open has to stop after it, having raised
        // exactly one message.
        EXPECT_FALSE(openWith({}));
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0].id, 3011);
        EXPECT_EQ(messages_[0].args,
                  (std::vector<MessageValue>{std::string("/dev/test-D"), c.text, c.code}));
    }
}

TEST_F(SptiOpen, MmcDriveFromItsModePages) {
    Bytes pages = {0x05, 0x02, 0, 0,                        // write parameters
                   0x0D, 0x06, 0, 0xF5, 0, 0x3C, 0, 0x4B};  // CD parameters
    // The page's byte 5 is 0x0F, which GetCapabilitiesPage hands back below.
    Bytes caps = testing::capabilitiesPage(0x0F, 1);
    pages.insert(pages.end(), caps.begin(), caps.end());
    // The vendor has a doubled blank and the product a control byte; the description below keeps
    // neither and joins the words with single spaces.
    Bytes inquiry = testing::inquiryData(0, "AC  ME", "CD\x01 ROM   X");
    device_->SetDebugLevel(1);
    // The mode data is followed by NOT READY, medium not present replies, so the drive is empty
    // and mediumClass stays at the 0x12 given with the mode data.
    ASSERT_TRUE(openWith(
        {ScriptedReply::good(inquiry), ScriptedReply::good(testing::modeSense10(0x12, pages)),
         ScriptedReply::checkCondition(2, 0x3A, 0), ScriptedReply::checkCondition(2, 0x3A, 0),
         ScriptedReply::checkCondition(2, 0x3A, 0)}));
    EXPECT_EQ(device_->DeviceDescription(), "AC ME CD ROM X");
    // The 10-byte mode sense asks for all pages (0x3F), with allocation length 0x0400 = 1024 in
    // bytes 7 and 8.
    EXPECT_EQ(cdb(1), (Bytes{0x5A, 0, 0x3F, 0, 0, 0, 0, 0x04, 0x00, 0}));
    DeviceProfile& p = *device_->profile;
    EXPECT_EQ(device_->atapi, 1);
    EXPECT_EQ(p.Mode10, 1);
    EXPECT_EQ(device_->writer, 1);
    EXPECT_EQ(device_->page0dByte3, 0x05) << "only the low four bits";
    EXPECT_EQ(device_->mediumClass, 0x12);
    EXPECT_EQ(p.mmcCdda, 1);
    EXPECT_EQ(p.accurateStream, 1);
    EXPECT_EQ(p.SubRWAvail, 1);
    EXPECT_EQ(p.SubRWDe, 1);
    EXPECT_EQ(p.MechType, 1);
    EXPECT_EQ(p.LoadDisc, 1);
    EXPECT_EQ(p.RawCmd, 0xBE);
    EXPECT_EQ(p.TrkInfo, 0x52);
    EXPECT_EQ(p.CDDACmd, 0xBE);
    EXPECT_EQ(p.CDDAScan, 1);
    EXPECT_EQ(p.Raw, 1);
    EXPECT_EQ(p.SpeedCode, 0) << "SET CD SPEED";
    EXPECT_EQ(p.SubQVal, 2);
    // A 30-byte buffer receives the capabilities page, which starts with its page code 0x2A.
    std::array<std::uint8_t, 30> copy{};
    EXPECT_TRUE(device_->GetCapabilitiesPage(copy));
    EXPECT_EQ(copy[0], 0x2A);
    EXPECT_EQ(copy[5], 0x0F);
    EXPECT_EQ(copy[20], 0);
    EXPECT_EQ(logLines_.front(), "CD Device: AC ME CD ROM X at D");
    EXPECT_NE(std::find(dumpTitles_.begin(), dumpTitles_.end(), "CD device mode parameters"),
              dumpTitles_.end());
}

TEST_F(SptiOpen, DatabaseEntryComesBeforeTheDefaults) {
    testing::TempFolder folder;
    SetDatabaseFileName(folder / "ASPIDEV.DDB");
    // An entry for vendor ACME with a wildcard product pattern; the values that come through show
    // that inquiryData(2) matches it.
    testing::writeFile(folder / "ASPIDEV.DDB", "[ACME]\r\n\tCDROM-*:TrkInfo=0xe6,CDDALen=10\r\n");
    ASSERT_TRUE(openWith(
        {ScriptedReply::good(testing::inquiryData(2)), ScriptedReply::checkCondition(2, 0x3A, 0)}));
    EXPECT_EQ(device_->profile->TrkInfo, 0xE6);
    EXPECT_EQ(device_->profile->CDDALen, 10);
    EXPECT_EQ(device_->profile->CDDACmd, 0) << "no defaults over a database entry";

    // With 0x1e6 in the entry, the reopen fails and the last message raised is 3201.
    testing::writeFile(folder / "ASPIDEV.DDB", "[ACME]\r\n\tCDROM-*:TrkInfo=0x1e6\r\n");
    drive_->queue(ScriptedReply::good(testing::inquiryData(2)));
    EXPECT_FALSE(device_->Open());
    ASSERT_FALSE(messages_.empty());
    EXPECT_EQ(messages_.back().id, 3201);
    // The path is cleared so that later tests read no database.
    SetDatabaseFileName({});
}

TEST_F(SptiOpen, ModeSenseResendsAreBounded) {
    // Every command except INQUIRY (0x12) gets UNIT ATTENTION 6/0x28, and it never clears.
    drive_->setResponder([](const scsi::RecordedCommand& c, std::span<std::uint8_t> buffer) {
        scsi::Result r;
        if (c.cdb[0] == 0x12) {
            Bytes data = testing::inquiryData(2);
            std::copy(data.begin(), data.end(), buffer.begin());
            r.transferred = data.size();
            return r;
        }
        r.status = scsi::status::kCheckCondition;
        r.sense = scsi::Sense::make(6, 0x28, 0);
        return r;
    });
    ASSERT_TRUE(device_->FindFirst());
    EXPECT_TRUE(device_->Open()) << "no mode data, but a usable drive";
    // INQUIRY plus six more commands: the resends on this sense stop after a fixed count, and Open
    // still succeeds.
    EXPECT_EQ(commands().size(), 1u + 6u);
    EXPECT_EQ(device_->profile->TrkInfo, 0xE5) << "the defaults apply without mode data";
    EXPECT_EQ(device_->profile->LoadEj, 0x1B);
}

TEST_F(SptiOpen, ModeSenseSwitchesToTheTenByteCommand) {
    ASSERT_TRUE(openWith(
        {ScriptedReply::good(testing::inquiryData(2)), ScriptedReply::checkCondition(5, 0x20, 0),
         ScriptedReply::good(testing::modeSense10(0, {})),
         ScriptedReply::checkCondition(2, 0x3A, 0), ScriptedReply::checkCondition(2, 0x3A, 0),
         ScriptedReply::checkCondition(2, 0x3A, 0)}));
    // The first mode sense is the 6-byte form for all pages with allocation length 255. ILLEGAL
    // REQUEST 5/0x20 makes Open retry with 0x5A, and the profile records the switch.
    EXPECT_EQ(cdb(1), (Bytes{0x1A, 0, 0x3F, 0, 0xFF, 0}));
    EXPECT_EQ(cdb(2)[0], 0x5A);
    EXPECT_EQ(device_->profile->Mode10, 1);
    EXPECT_EQ(device_->profile->modified, 1);
}

TEST_F(SptiOpen, BlockLengthFromTheDescriptorOrALongPageOne) {
    // Page 1 with length 0x0B: byte 4 (0x80) comes back as the density code, and bytes 10-11 hold
    // 0x0930 = 2352.
    Bytes page1 = {0x01, 0x0B, 0, 0, 0x80, 0, 0, 0, 0, 0, 0x09, 0x30, 0};
    // The block descriptor carries 0x0800 = 2048 in its length bytes, but page 1's 2352 replaces
    // it.
    ASSERT_TRUE(openWith(
        {ScriptedReply::good(testing::inquiryData(0)),
         ScriptedReply::good(testing::modeSense10(0, page1, {0, 0, 0, 0, 0, 0, 0x08, 0})),
         ScriptedReply::checkCondition(2, 0x3A, 0), ScriptedReply::checkCondition(2, 0x3A, 0),
         ScriptedReply::checkCondition(2, 0x3A, 0)}));
    EXPECT_EQ(device_->blockLength, 2352) << "page 1 is read after the descriptor";
    EXPECT_EQ(device_->densityCode, 0x80);
}

TEST_F(SptiOpen, PressedDataDiscKeepsItsMediumType) {
    // The sequence is disc information 0x0E, an ATIP read refused with INVALID FIELD, a TOC of
    // data tracks ending in the lead-out, and a full TOC with points A0 to A2. The result stays 0
    // and nothing is reported.
    EXPECT_EQ(classify({discInfo(0x0E), ScriptedReply::checkCondition(5, 0x24, 0),
                        toc({{0x14, 1}, {0x14, 0xAA}}), fullToc({0xA0, 0xA1, 0xA2, 1})}),
              0);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(SptiOpen, RecordableDiscs) {
    EXPECT_EQ(classify({discInfo(0x01)}), medium_class::kRecordable) << "open CD-R";
}

TEST_F(SptiOpen, RewritableDisc) {
    EXPECT_EQ(classify({discInfo(0x10 | 0x02)}), medium_class::kRewritable);
}

TEST_F(SptiOpen, BlankDisc) {
    EXPECT_EQ(classify({discInfo(0x00)}), medium_class::kRecordable);
}

// When READ DISC INFORMATION is refused as an unknown command, the ATIP reply alone decides.
TEST_F(SptiOpen, AtipDecidesWhenDiscInformationIsMissing) {
    EXPECT_EQ(classify({ScriptedReply::checkCondition(5, 0x20, 0), atip(0x40)}),
              medium_class::kRewritable);
}

TEST_F(SptiOpen, EmptyAtipAudioDiscWithASecondSessionPointer) {
    // The ATIP reply is a bare header with length 2, so it holds no data. With audio-only tracks
    // (control 0x10) and point B0 in the full TOC, three flags combine.
    EXPECT_EQ(
        classify({ScriptedReply::checkCondition(5, 0x20, 0), ScriptedReply::good({0, 2, 0, 0}),
                  toc({{0x10, 1}, {0x10, 0xAA}}), fullToc({0xA0, 0xB0})}),
        medium_class::kAtipEmpty | medium_class::kNoDataTrack | medium_class::kRecordable);
}

TEST_F(SptiOpen, TocWithoutLeadOutOrUnreadableIsRecordable) {
    // Without a 0xAA lead-out descriptor the result is kRecordable, although the disc information
    // reads as it does for the pressed disc.
    EXPECT_EQ(classify({discInfo(0x0E), ScriptedReply::checkCondition(5, 0x24, 0),
                        toc({{0x14, 1}, {0x14, 2}})}),
              medium_class::kRecordable);
}

TEST_F(SptiOpen, TocLongerThanTheReplyIsReadOnlyAsFarAsItCame) {
    ScriptedReply lying = toc({{0x14, 1}, {0x14, 0xAA}});
    lying.data[1] = 0xFA;  // claims 31 descriptors
    // Only the two descriptors that arrived are read, so the result matches the pressed disc.
    EXPECT_EQ(classify({discInfo(0x0E), ScriptedReply::checkCondition(5, 0x24, 0), lying,
                        fullToc({0xA0})}),
              0);
}

}  // namespace
}  // namespace kel::diag
