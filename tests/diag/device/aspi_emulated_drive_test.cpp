// The ASPI device through the real manager library over emulated drives in
// both personalities: the scan of the adapter's targets, Open, reads in
// every mode, load and eject, the retry rules and error classification.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "aspi_fixture.h"
#include "diag/device/medium_class.h"
#include "emu/drive/emulated_drive.h"
#include "temp_folder.h"

namespace kel::diag {
namespace {

using testing::writeFile;

// Each test gets the blank images it may name, data.iso as 600 sectors of 2048 zero bytes and
// audio.bin as 600 of 2352, then describes its drives and calls start or startOne before it
// touches device_.
class AspiEmulatedDrive : public testing::EmulatedAspiFixture {
protected:
    void SetUp() override {
        EmulatedAspiFixture::SetUp();
        writeFile(folder_ / "data.iso", std::string(600 * 2048, '\0'));
        writeFile(folder_ / "audio.bin", std::string(600 * 2352, '\0'));
        writeAudioSheet();
    }

    // Every drive answers inquiry as ACME CDROM-4000, which DeviceDescription reports. `extra` is
    // appended raw after the personality line, so it may carry more [drive] keys or open new
    // sections such as [faults].
    void descriptor(const std::string& name, const std::string& image,
                    const std::string& personality, const std::string& extra = "") {
        writeFile(folder_ / name, "[disc]\nimage = " + image +
                                      "\n[inquiry]\nvendor = ACME\nproduct = CDROM-4000\n"
                                      "[drive]\npersonality = " +
                                      personality + "\n" + extra);
    }
    // D: is target 0, E: target 1; loads the manager and opens target 0.
    void start(const std::string& drives) {
        ::setenv("KEL_DRIVES", drives.c_str(), 1);
        ASSERT_TRUE(LoadAspi(testing::senseTable(), recordMessage()));
        // The fixture's clock goes into the access, so the device's waits land in clock_->waits,
        // where the tests compare them.
        auto access = std::make_shared<AspiAccess>(*LoadedAspi());
        access->clock = clock_;
        access_ = access;
        device_ = std::make_unique<AspiDevice>(access_);
        attachCallbacks(*device_);
        ASSERT_TRUE(device_->FindFirst());
        ASSERT_TRUE(device_->Open());
        // Opening a fresh drive spins the disc up: settle it.
        device_->TestUnitReady();
        // Cleared so that each test sees only its own waits: the reset case expects exactly one.
        clock_->waits.clear();
    }
    void startOne(const std::string& personality, const std::string& image = "data.iso",
                  const std::string& extra = "") {
        descriptor("drive.emu", image, personality, extra);
        // The one drive is D:, so it is target 0 and the one start opens.
        start("D:=" + (folder_ / "drive.emu").string());
    }
    bool read(std::uint32_t block, std::uint32_t count = 1) {
        return device_->ReadSectors(block, buffer_, count);
    }
    std::vector<int> messageIds() const {
        std::vector<int> ids;
        for (const DeviceMessage& m : messages_) {
            ids.push_back(m.id);
        }
        return ids;
    }

    // Sixteen blocks of 2448 bytes: more room than any read here asks for, whose largest is four
    // blocks.
    std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(16 * 2448);
};

// A drive that another program holds (it answers nothing but BUSY) is
// found as a target like the others, and its Open says why it cannot be
// used.
TEST_F(AspiEmulatedDrive, EnumeratesTheDrivesAsTargetsOfOneAdapter) {
    // The three descriptors become three targets, and the F: drive's fault entry makes it the held
    // one.
    descriptor("mmc.emu", "data.iso", "mmc");
    descriptor("scsi2.emu", "audio.cue", "scsi2");
    descriptor("held.emu", "data.iso", "mmc", "[faults]\nbusy-opcodes = 12\n");
    // E: is listed first, yet D: is still target 0: targets follow the drive letters, not the
    // order of the list.
    start("E:=" + (folder_ / "scsi2.emu").string() + ";D:=" + (folder_ / "mmc.emu").string() +
          ";F:=" + (folder_ / "held.emu").string());
    EXPECT_EQ(device_->AddressName(), "0:0");
    EXPECT_EQ(device_->InterfaceName(), "libwnaspi32.so - 1.0.0.0");
    EXPECT_EQ(device_->DeviceDescription(), "ACME CDROM-4000");
    // The mmc personality answers as ATAPI, the scsi2 one as not.
    EXPECT_EQ(device_->atapi, 1);
    EXPECT_EQ(device_->profile->SpeedCode, 0);
    EXPECT_EQ(device_->mediumClass & 0xF2, 0) << "pressed, with a data track";
    EXPECT_TRUE(read(16, 2));

    // The clone's FindNext steps on from the target its source stands at: 0:0 gives 0:1, then 0:1
    // gives 0:2.
    std::unique_ptr<CdDevice> second = device_->Clone();
    attachCallbacks(*second);
    ASSERT_TRUE(second->FindNext());
    EXPECT_EQ(second->AddressName(), "0:1");
    ASSERT_TRUE(second->Open());
    EXPECT_EQ(second->atapi, 0);
    EXPECT_EQ(second->profile->Mode10, 0);
    EXPECT_EQ(second->blockLength, 2048);
    EXPECT_EQ(second->mediumClass & medium_class::kNoDataTrack, medium_class::kNoDataTrack);
    EXPECT_TRUE(messages_.empty());

    std::unique_ptr<CdDevice> held = second->Clone();
    attachCallbacks(*held);
    ASSERT_TRUE(held->FindNext());
    EXPECT_EQ(held->AddressName(), "0:2");
    EXPECT_FALSE(held->Open());
    // One message, 3011, carries the address, the system's text for the error and its errno value.
    ASSERT_EQ(messageIds(), std::vector<int>{3011});
    EXPECT_EQ(messages_[0].args,
              (std::vector<MessageValue>{std::string("0:2"), std::string("Device or resource busy"),
                                         std::int64_t{EBUSY}}));
    // Three drives make three targets, so the search ends after 0:2.
    EXPECT_FALSE(held->Clone()->FindNext());
}

TEST_F(AspiEmulatedDrive, MmcCddaAndRawModes) {
    startOne("mmc", "audio.cue");
    EXPECT_FALSE(device_->ReadCdda(0, buffer_)) << "raw mode first";
    ASSERT_TRUE(device_->SetRawMode(true));
    EXPECT_TRUE(device_->ReadCdda(0, buffer_));
    ASSERT_TRUE(device_->SetCddaMode(true));
    EXPECT_TRUE(read(10, 4));
    EXPECT_TRUE(device_->ScanRead(10, buffer_, 4, true));
    ASSERT_TRUE(device_->ReadWithSubcode(10, buffer_, 2));
    ASSERT_TRUE(device_->SetCddaMode(false));
    EXPECT_TRUE(device_->SetSpeed(8));
    // The drive refused the CD-DA density once (reported); it reads CD-DA
    // with READ CD anyway, and the profile remembers that.
    EXPECT_EQ(messageIds(), std::vector<int>{3008});
    EXPECT_EQ(device_->profile->CDDADen, 0xFF);
}

TEST_F(AspiEmulatedDrive, Scsi2BlockLengthSwitchAndVendorCddaRead) {
    // The faults entry makes the drive refuse the opcode that the message at SetRawMode names as
    // the 6-byte MODE SELECT, so the profile falls back to the 10-byte form.
    startOne("scsi2", "data.iso", "vendor-cdda-read = on\n[faults]\nreject-opcodes = 0x15\n");
    // With vendor-cdda-read on, the scsi2 drive's CD-DA reads use the vendor opcode.
    EXPECT_EQ(device_->profile->CDDACmd, 0xD9);
    ASSERT_TRUE(device_->SetRawMode(true));
    EXPECT_EQ(device_->profile->Mode10, 1) << "the 6-byte MODE SELECT was refused";
    ASSERT_TRUE(read(16, 2));
    // A raw sector opens with the 12-byte CD sync: 00, ten FF, 00. At offset 2352 it marks the
    // start of the second sector read.
    const std::uint8_t sync[12] = {0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                   0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    EXPECT_TRUE(std::equal(sync, sync + 12, buffer_.begin() + 2352)) << "two raw sectors";
    EXPECT_TRUE(device_->ResetBlockSize(2048));
    EXPECT_TRUE(read(16));
    EXPECT_EQ(buffer_[0], 0) << "cooked again";
    EXPECT_TRUE(device_->ScanRead(0, buffer_, 2, true)) << "vendor MSF read with Q";
}

TEST_F(AspiEmulatedDrive, LoadEjectAndTheRetryRules) {
    // After a load, the drive answers that it is becoming ready for three polls before it reads.
    startOne("mmc", "data.iso", "[faults]\nbecoming-ready-polls = 3\n");
    std::string error;
    ASSERT_TRUE(device_->LoadEject(true));
    EXPECT_TRUE(emu::emulatedMedium(folder_ / "drive.emu", error)->trayOpen);
    // The first message is answered Cancel: the read against the open tray gives up, reporting
    // 3010 and then 3007.
    answers_ = {MessageAnswer::Cancel};
    EXPECT_FALSE(read(20));
    EXPECT_EQ(messageIds(), (std::vector<int>{3010, 3007}));
    // 0x3A is the standard MEDIUM NOT PRESENT code, what an open tray answers.
    EXPECT_EQ(device_->senseAsc, 0x3A);

    // The cancel flag and the messages are reset so that the reads after the load are judged on
    // their own.
    device_->cancelled = 0;
    messages_.clear();
    ASSERT_TRUE(device_->LoadEject(false));
    EXPECT_TRUE(read(20));
    EXPECT_NE(std::find(clock_->waits.begin(), clock_->waits.end(), 250), clock_->waits.end())
        << "polled while the disc spins up";

    clock_->waits.clear();
    ASSERT_FALSE(emu::resetEmulatedDrive(folder_ / "drive.emu"));
    EXPECT_TRUE(read(20));
    // After the reset, the read waits once, for 500, and reports nothing.
    EXPECT_EQ(clock_->waits, std::vector<long>{500});
    EXPECT_TRUE(messages_.empty());
}

TEST_F(AspiEmulatedDrive, ErrorClassificationAndReportedFailures) {
    // One block of each fault kind: hard at 100, marginal at 200, other at 300.
    startOne("mmc", "data.iso", "[faults]\nhard = 100\nmarginal = 200\nother = 300\n");
    EXPECT_FALSE(read(100));
    ASSERT_EQ(messageIds(), std::vector<int>{3007});
    EXPECT_EQ(std::get<std::string>(messages_[0].args[1]), "0:0");
    // 0x11 is the standard UNRECOVERED READ ERROR code from the hard block.
    EXPECT_EQ(device_->senseAsc, 0x11);

    messages_.clear();
    std::uint16_t before = 0;
    // With this recovery setting the device classifies errors, and `before` receives the previous
    // setting.
    ASSERT_TRUE(device_->SetErrorRecovery(0x0400, &before));
    EXPECT_EQ(device_->errorClassifying, 1);
    EXPECT_FALSE(read(100));
    EXPECT_FALSE(read(200));
    EXPECT_FALSE(read(300));
    EXPECT_TRUE(read(400));
    // Each failing block is counted in its own class, one apiece, and with classifying on none of
    // them is reported. Block 400 carries no fault and reads.
    EXPECT_EQ(device_->mediumErrorCount, 1u);
    EXPECT_EQ(device_->recoveredCount, 1u);
    EXPECT_EQ(device_->otherErrorCount, 1u);
    EXPECT_TRUE(messages_.empty());
}

}  // namespace
}  // namespace kel::diag
