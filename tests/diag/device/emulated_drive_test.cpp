// The pass-through device against the emulated drive in both personalities:
// Open, the retry rules, error classification, the MODE SELECT fallback,
// CD-DA and raw reads, speed, load and eject. Images are zero sectors
// written by the test; the descriptor chooses the drive.
#include <gtest/gtest.h>

#include <algorithm>

#include <cerrno>
#include <cstdlib>

#include "diag/device/device_database.h"
#include "diag/device/disk_name.h"
#include "diag/device/drive_access.h"
#include "diag/device/medium_class.h"
#include "diag/device/spti_device.h"
#include "emu/drive/emulated_drive.h"
#include "scripted_drive.h"
#include "temp_folder.h"
#include "tests/diag/support/emulated_disc.h"
#include "tests/support/drive_config.h"

namespace kel::diag {
namespace {

using testing::TempFolder;
using testing::writeFile;

using testing::CountingClock;

// Runs SptiDevice over one emulated drive D:, described by drive.emu in a temp folder.
// CountingClock records the length of each wait in waits, so the tests check retry timing from
// that list.
class EmulatedDrive : public ::testing::Test {
protected:
    void SetUp() override {
        // KEL_RUNTIME_DIR points the emulated drives' shared state into this test's folder.
        std::filesystem::create_directories(folder_ / "runtime");
        ::setenv("KEL_RUNTIME_DIR", (folder_ / "runtime").c_str(), 1);
        // The database file name is reset at both setup and teardown, so a database that one test
        // names is not used by the next.
        SetDatabaseFileName({});
    }
    void TearDown() override {
        ::unsetenv("KEL_RUNTIME_DIR");
        SetDatabaseFileName({});
    }

    // A data disc of zero sectors, or an audio disc of digital silence.
    void writeDataDisc(int sectors = 600) {
        // The default of 600 sectors gives 600 × 2048 = 1,228,800 zero bytes. image_ holds the
        // file name that the descriptor refers to.
        writeFile(folder_ / "disc.iso",
                  std::string(static_cast<std::size_t>(sectors) * 2048, '\0'));
        image_ = "disc.iso";
    }
    // Audio sectors are 2352 bytes each. The cue sheet makes the whole file one audio track that
    // starts at 00:00:00.
    void writeAudioDisc(int sectors = 600) {
        writeFile(folder_ / "audio.bin",
                  std::string(static_cast<std::size_t>(sectors) * 2352, '\0'));
        writeFile(folder_ / "audio.cue",
                  "FILE \"audio.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
        image_ = "audio.cue";
    }

    // Writes the descriptor and opens drive D: on it.
    void openDrive(const std::string& personality, const std::string& extra = "") {
        // The vendor and product match database entries written as [ACME] and CDROM-4000. extra
        // follows the personality line, so it can add [drive] keys or start a section such as
        // [faults].
        writeFile(folder_ / "drive.emu", "[disc]\nimage = " + image_ +
                                             "\n[inquiry]\nvendor = ACME\nproduct = CDROM-4000\n"
                                             "[drive]\npersonality = " +
                                             personality + "\n" + extra);
        // Each call builds a new device that replaces any earlier one, so a test can reopen the
        // drive with another descriptor.
        auto access = testing::EmulatedDriveD(folder_ / "drive.emu", clock_);
        device_ = std::make_unique<SptiDevice>(access);
        // Records each message id and answers with the next entry of answers_, or with Cancel once
        // the list runs out.
        device_->messageCallback = [this](const DeviceMessage& m) {
            messages_.push_back(m.id);
            if (answers_.empty()) {
                return MessageAnswer::Cancel;
            }
            MessageAnswer a = answers_.front();
            answers_.erase(answers_.begin());
            return a;
        };
        // The profile's errors use the same callback, so they also land in messages_.
        device_->profile->errorCallback = device_->messageCallback;
        ASSERT_TRUE(device_->FindFirst());
        ASSERT_TRUE(device_->Open());
        // Opening a fresh drive spins the disc up: settle it.
        device_->TestUnitReady();
        // Cleared so that a test sees only the waits of its own commands.
        clock_->waits.clear();
    }

    // Reads into buffer_, which holds 16 × 2448 = 39,168 bytes: room for 16 sectors with 96
    // sub-channel bytes after each 2352.
    bool readSectors(std::uint32_t block, std::uint32_t count = 1) {
        return device_->ReadSectors(block, buffer_, count);
    }

    TempFolder folder_;
    std::string image_;
    std::shared_ptr<CountingClock> clock_ = std::make_shared<CountingClock>();
    std::unique_ptr<SptiDevice> device_;
    std::vector<int> messages_;
    std::vector<MessageAnswer> answers_;
    std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(16 * 2448);
};

// The MMC personality gives READ CD (0xBE) for raw reads, READ TRACK INFORMATION (0x52), START
// STOP UNIT (0x1B) for the tray, and ten-byte mode commands. Opening it shows no message.
TEST_F(EmulatedDrive, MmcOpen) {
    writeDataDisc();
    openDrive("mmc");
    DeviceProfile& p = *device_->profile;
    EXPECT_EQ(device_->DeviceDescription(), "ACME CDROM-4000");
    EXPECT_EQ(device_->atapi, 1);
    EXPECT_EQ(p.Mode10, 1);
    EXPECT_EQ(p.mmcCdda, 1);
    EXPECT_EQ(device_->hasCapabilitiesPage, 1);
    EXPECT_EQ(p.RawCmd, 0xBE);
    EXPECT_EQ(p.TrkInfo, 0x52);
    EXPECT_EQ(p.CDDAScan, 1);
    EXPECT_EQ(p.LoadDisc, 1) << "a tray drive";
    EXPECT_EQ(p.LoadEj, 0x1B);
    EXPECT_EQ(device_->mediumClass & 0xF2, 0) << "pressed, with a data track";
    EXPECT_TRUE(messages_.empty());
    EXPECT_TRUE(readSectors(16, 2));
}

// The older personality gives six-byte mode commands, the vendor CD-DA read in MSF form, and a
// 2048-byte block length. A disc with audio only sets kNoDataTrack.
TEST_F(EmulatedDrive, Scsi2OpenAndAudioDiscClass) {
    writeAudioDisc();
    openDrive("scsi2", "vendor-cdda-read = on\n");
    DeviceProfile& p = *device_->profile;
    EXPECT_EQ(device_->atapi, 0);
    EXPECT_EQ(p.Mode10, 0);
    EXPECT_EQ(p.mmcCdda, 0);
    EXPECT_EQ(p.CDDACmd, 0xD9);
    EXPECT_EQ(p.CDDAMSF, 1);
    EXPECT_EQ(p.SpeedCode, 1);
    EXPECT_EQ(p.SubQVal, 1) << "the vendor read's Q selection";
    EXPECT_EQ(device_->blockLength, 2048);
    EXPECT_EQ(device_->mediumClass & medium_class::kNoDataTrack, medium_class::kNoDataTrack);
    // CD-DA through the vendor MSF read, with and without Q.
    EXPECT_TRUE(device_->ScanRead(0, buffer_, 2, false));
    EXPECT_TRUE(device_->ScanRead(0, buffer_, 2, true));
}

// becoming-ready-polls = 3 keeps the drive becoming ready for a while after the disc changes. The
// read still succeeds with no message, and a 250 ms wait shows that the device polled.
TEST_F(EmulatedDrive, DiscChangeIsWaitedForAndRetried) {
    writeDataDisc();
    openDrive("mmc", "[faults]\nbecoming-ready-polls = 3\n");
    ASSERT_TRUE(device_->LoadEject(true));
    ASSERT_TRUE(device_->LoadEject(false));
    EXPECT_TRUE(readSectors(20));
    EXPECT_NE(std::find(clock_->waits.begin(), clock_->waits.end(), 250), clock_->waits.end())
        << "polled while the disc spins up";
    EXPECT_TRUE(messages_.empty());
}

// After the emulated reset, the first read meets unit attention (sense key 6, ASC 0x29). It
// succeeds on a retry after exactly one 500 ms wait, and the sense of that condition is kept.
TEST_F(EmulatedDrive, ResetIsRetriedAfter500ms) {
    writeDataDisc();
    openDrive("scsi2");
    ASSERT_FALSE(emu::resetEmulatedDrive(folder_ / "drive.emu"));
    EXPECT_TRUE(readSectors(20));
    EXPECT_EQ(clock_->waits, std::vector<long>{500});
    EXPECT_EQ(device_->senseKeyCode(), 6);
    EXPECT_EQ(device_->senseAsc, 0x29);
}

// With the tray open, message 3010 is shown on each try: Ok tries again and Cancel stops. The read
// then fails with 3007, the cancelled flag set and ASC 0x3A, medium not present.
TEST_F(EmulatedDrive, NoMediumPromptAnsweredOkThenCancel) {
    writeDataDisc();
    openDrive("scsi2");
    ASSERT_TRUE(device_->LoadEject(true));
    answers_ = {MessageAnswer::Ok, MessageAnswer::Cancel};
    EXPECT_FALSE(readSectors(20));
    // The prompt twice, then the read's own failure.
    EXPECT_EQ(messages_, (std::vector<int>{3010, 3010, 3007}));
    EXPECT_EQ(device_->cancelled, 1);
    EXPECT_EQ(device_->senseAsc, 0x3A);
}

TEST_F(EmulatedDrive, ErrorClassificationIntoTheThreeCounters) {
    writeDataDisc();
    // Faults sit at blocks 100, 200 and 300. With classification on, each failed read adds to one
    // counter: hard to mediumErrorCount, marginal to recoveredCount, other to otherErrorCount.
    // None of them is shown as a message.
    openDrive("mmc", "[faults]\nhard = 100\nmarginal = 200\nother = 300\n");
    std::uint16_t before = 0;
    ASSERT_TRUE(device_->SetErrorRecovery(0x0400, &before));  // PER: report recovered errors
    EXPECT_EQ(device_->errorClassifying, 1);
    EXPECT_FALSE(readSectors(100));
    EXPECT_FALSE(readSectors(200));
    EXPECT_FALSE(readSectors(300));
    EXPECT_TRUE(readSectors(400));
    EXPECT_EQ(device_->mediumErrorCount, 1u);
    EXPECT_EQ(device_->recoveredCount, 1u);
    EXPECT_EQ(device_->otherErrorCount, 1u);
    EXPECT_TRUE(messages_.empty());
    // With acceptRecovered set, the recovered read of the marginal block counts as a success.
    device_->acceptRecovered = 1;
    EXPECT_TRUE(readSectors(200));
}

TEST_F(EmulatedDrive, UnclassifiedHardErrorIsRetriedAndShown) {
    writeDataDisc();
    openDrive("scsi2", "[faults]\nhard = 100\n");
    // Without SetErrorRecovery nothing is classified, so the hard error at block 100 ends in
    // message 3007 with ASC 0x11, unrecovered read error.
    EXPECT_FALSE(readSectors(100));
    EXPECT_EQ(messages_, (std::vector<int>{3007}));
    EXPECT_EQ(device_->senseAsc, 0x11);
}

TEST_F(EmulatedDrive, ModeSelectFallsBackToTheTenByteCommandAndRawReads) {
    writeDataDisc();
    // MODE SELECT(6) is rejected, so SetRawMode falls back to MODE SELECT(10). It marks the
    // profile Mode10 and modified, which UpdateDatabase later keeps.
    openDrive("scsi2", "[faults]\nreject-opcodes = 0x15\n");
    ASSERT_TRUE(device_->SetRawMode(true));
    EXPECT_EQ(device_->profile->Mode10, 1);
    EXPECT_EQ(device_->profile->modified, 1);
    ASSERT_TRUE(readSectors(16, 2));
    // Every raw sector begins with the 12-byte sync pattern: 00, ten FF bytes, 00. The second copy
    // is checked at offset 2352 to show that two sectors arrived.
    const std::uint8_t sync[12] = {0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                   0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    EXPECT_TRUE(std::equal(sync, sync + 12, buffer_.begin()));
    EXPECT_TRUE(std::equal(sync, sync + 12, buffer_.begin() + 2352)) << "two raw sectors";
    // Back at 2048-byte blocks, a read returns user data, which is zero on this image.
    EXPECT_TRUE(device_->ResetBlockSize(2048));
    EXPECT_TRUE(readSectors(16, 1));
    EXPECT_EQ(buffer_[0], 0) << "cooked again: user data, no sync";
}

TEST_F(EmulatedDrive, MmcCddaAndRawModes) {
    writeAudioDisc();
    openDrive("mmc");
    // ReadCdda needs raw mode first. After SetCddaMode, ReadSectors and ScanRead both read audio
    // sectors.
    EXPECT_FALSE(device_->ReadCdda(0, buffer_)) << "raw mode first";
    ASSERT_TRUE(device_->SetRawMode(true));
    EXPECT_TRUE(device_->ReadCdda(0, buffer_));
    ASSERT_TRUE(device_->SetCddaMode(true));
    EXPECT_TRUE(readSectors(10, 4));
    EXPECT_TRUE(device_->ScanRead(10, buffer_, 4, true));
    // A disc without a sub-channel file reads with its R-W bytes all zero,
    // as a drive reads a disc that carries no graphics.
    std::fill(buffer_.begin(), buffer_.end(), 0xEE);
    // The 0xEE fill shows that the zeros after each 2352 bytes were written by this read and not
    // left from before.
    ASSERT_TRUE(device_->ReadWithSubcode(10, buffer_, 2));
    for (std::size_t sector = 0; sector < 2; ++sector) {
        auto rw = buffer_.begin() + static_cast<std::ptrdiff_t>(sector * 2448 + 2352);
        EXPECT_TRUE(std::all_of(rw, rw + 96, [](std::uint8_t b) { return b == 0; })) << sector;
    }
    ASSERT_TRUE(device_->SetCddaMode(false));
    EXPECT_EQ(device_->cddaMode, 0);
}

// A data sector read in CD-DA mode: READ CD brings its 2048 user bytes where
// 2352 were asked for, which is no success; the vendor CD-DA read brings the
// whole raw sector, which is.
TEST_F(EmulatedDrive, CddaReadOfADataSector) {
    writeFile(folder_ / "data.iso", std::string(300 * 2048, '\0'));
    writeFile(folder_ / "audio.bin", std::string(300 * 2352, '\0'));
    // Track 1 holds 300 data sectors, blocks 0 to 299. Track 2, audio, follows with no pregap, so
    // block 310 is an audio sector.
    writeFile(folder_ / "mixed.cue",
              "FILE \"data.iso\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n"
              "FILE \"audio.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n");
    image_ = "mixed.cue";
    const std::uint8_t sync[12] = {0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                   0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    for (const char* drive : {"mmc", "scsi2"}) {
        const bool mmc = std::string(drive) == "mmc";
        openDrive(drive, "vendor-cdda-read = on\n");
        device_->SetCDDAScan(true);  // what a database entry gives the vendor drive
        device_->quiet = 1;
        ASSERT_TRUE(device_->SetCddaMode(true)) << drive;
        std::fill(buffer_.begin(), buffer_.end(), 0xEE);
        // On mmc, READ CD of a data sector fails with sense key 5, ASC 0x64, and one other error
        // counted. On scsi2 the vendor read returns the raw sector, so the buffer opens with the
        // sync pattern.
        EXPECT_EQ(readSectors(16), !mmc) << drive;
        if (mmc) {
            EXPECT_EQ(device_->senseKey, 5);
            EXPECT_EQ(device_->senseAsc, 0x64) << "illegal mode for this track";
            EXPECT_EQ(device_->otherErrorCount, 1u);
        } else {
            EXPECT_TRUE(std::equal(sync, sync + 12, buffer_.begin()));
        }
        EXPECT_TRUE(readSectors(310)) << drive << ": an audio sector";
        // With CD-DA mode off, block 16 reads as data again.
        ASSERT_TRUE(device_->SetCddaMode(false)) << drive;
        EXPECT_TRUE(readSectors(16)) << drive;
    }
}

// Without a database entry: the vendor speed page on the older drive, SET
// CD SPEED on the MMC drive; an entry's own way is kept.
TEST_F(EmulatedDrive, SpeedInBothPersonalities) {
    writeDataDisc();
    struct Case {
        const char* personality;
        const char* entry;
        std::uint8_t speedCode;
    };
    // With no entry, scsi2 uses the vendor speed page (SpeedCode 1) and mmc uses SET CD SPEED (0).
    // An entry's SpeedCode=1 is kept on mmc.
    for (const Case& c :
         {Case{"scsi2", "", 1}, Case{"mmc", "", 0}, Case{"mmc", "SpeedCode=1", 1}}) {
        SCOPED_TRACE(std::string(c.personality) + " " + c.entry);
        // An empty entry writes an empty database file, so no entry applies.
        writeFile(folder_ / "ASPIDEV.DDB",
                  *c.entry ? std::string("[ACME]\r\n\tCDROM-4000:") + c.entry + "\r\n" : "");
        SetDatabaseFileName(folder_ / "ASPIDEV.DDB");
        openDrive(c.personality);
        EXPECT_EQ(device_->profile->SpeedCode, c.speedCode);
        if (!*c.entry) {
            // Speed is set only when there is no entry: 8 and then 0 both succeed in either
            // personality.
            EXPECT_TRUE(device_->SetSpeed(8));
            EXPECT_TRUE(device_->SetSpeed(0));
        }
    }
    EXPECT_TRUE(messages_.empty());
}

TEST_F(EmulatedDrive, LoadAndEjectMoveTheTray) {
    writeDataDisc();
    openDrive("mmc");
    std::string error;
    ASSERT_TRUE(device_->LoadEject(true));
    // emulatedMedium reads the drive's shared state, so the tray position is seen from outside the
    // device.
    EXPECT_TRUE(emu::emulatedMedium(folder_ / "drive.emu", error)->trayOpen);
    ASSERT_TRUE(device_->LoadEject(false));
    EXPECT_FALSE(emu::emulatedMedium(folder_ / "drive.emu", error)->trayOpen);
}

// A drive that refuses MODE SENSE at open still gets the profile's
// commands; a command the profile leaves unset fails as unsupported and
// sends nothing in its place.
TEST_F(EmulatedDrive, CommandsWithoutModeDataOrWithoutAProfileByte) {
    writeDataDisc();
    std::string error;
    for (const char* personality : {"scsi2", "mmc"}) {
        SCOPED_TRACE(personality);
        // Both MODE SENSE and both MODE SELECT opcodes (1A, 5A, 15, 55) are rejected, so Open gets
        // no mode data and no capabilities page.
        openDrive(personality, "[faults]\nreject-opcodes = 1A, 5A, 15, 55\n");
        EXPECT_EQ(device_->profile->LoadEj, 0x1B);
        ASSERT_TRUE(device_->LoadEject(true));
        EXPECT_TRUE(emu::emulatedMedium(folder_ / "drive.emu", error)->trayOpen);
        // With no mode data, nothing reports that the tray loads, so LoadDisc is set by hand
        // before the tray is closed.
        device_->profile->LoadDisc = 1;  // nothing told of a tray that loads
        ASSERT_TRUE(device_->LoadEject(false));
        EXPECT_EQ(device_->profile->TrkInfo, 0xE5) << "no capabilities page: vendor defaults";
        EXPECT_EQ(device_->profile->CDDALen, 12);
    }

    // The scsi2 defaults name no raw read: ReadCdda cannot be sent.
    openDrive("scsi2");
    // No mode faults here, yet the scsi2 defaults leave RawCmd at 0. Raw mode can be set, but
    // ReadCdda fails as an illegal request with ASC 0x20, invalid command operation code.
    ASSERT_EQ(device_->profile->RawCmd, 0);
    ASSERT_TRUE(device_->SetRawMode(true));
    EXPECT_FALSE(device_->ReadCdda(16, buffer_));
    EXPECT_EQ(device_->senseKeyCode(), 5);
    EXPECT_EQ(device_->senseAsc, 0x20);

    // A database entry that names the track information command but no
    // eject command.
    writeFile(folder_ / "ASPIDEV.DDB", "[ACME]\r\n\tCDROM-4000:TrkInfo=52\r\n");
    SetDatabaseFileName(folder_ / "ASPIDEV.DDB");
    for (const char* personality : {"scsi2", "mmc"}) {
        SCOPED_TRACE(personality);
        openDrive(personality);
        ASSERT_EQ(device_->profile->LoadEj, 0);
        EXPECT_FALSE(device_->LoadEject(true));
        EXPECT_EQ(device_->senseKeyCode(), 5);
        EXPECT_EQ(device_->senseAsc, 0x20);
        EXPECT_FALSE(emu::emulatedMedium(folder_ / "drive.emu", error)->trayOpen);
        // RawCmd and CDDACmd are zeroed and raw mode is forced, so each read has no command to
        // send. senseKey is cleared before each read so every check sees its own failure.
        device_->profile->RawCmd = 0;
        device_->profile->CDDACmd = 0;
        device_->rawMode = 1;
        device_->senseKey = 0;
        EXPECT_FALSE(device_->ReadCdda(16, buffer_));
        EXPECT_EQ(device_->senseKeyCode(), 5);
        device_->senseKey = 0;
        EXPECT_FALSE(device_->ScanRead(16, buffer_, 1, false));
        EXPECT_EQ(device_->senseKeyCode(), 5);
        device_->senseKey = 0;
        EXPECT_FALSE(device_->ReadWithSubcode(16, buffer_, 1));
        EXPECT_EQ(device_->senseKeyCode(), 5);
    }
    EXPECT_TRUE(messages_.empty());
}

TEST_F(EmulatedDrive, DatabaseUpdateKeepsWhatTheDriveTaught) {
    writeDataDisc();
    // The database starts out absent. The Mode10 flag learnt from the rejected MODE SELECT(6) is
    // written by UpdateDatabase and read at the next Open.
    SetDatabaseFileName(folder_ / "ASPIDEV.DDB");
    openDrive("scsi2", "[faults]\nreject-opcodes = 0x15\n");
    ASSERT_TRUE(device_->SetRawMode(true));
    ASSERT_TRUE(device_->UpdateDatabase());
    openDrive("scsi2", "[faults]\nreject-opcodes = 0x15\n");
    EXPECT_EQ(device_->profile->Mode10, 1) << "learnt once, used from the start";
}

// The database installed beside a program whose folder the user cannot
// write: its entries apply at Open, and the first update keeps them all in
// the user's copy.
TEST_F(EmulatedDrive, InstalledDatabaseIsReadAndCarriedIntoTheUsersCopy) {
    writeAudioDisc();
    std::filesystem::create_directories(folder_ / "program");
    std::filesystem::create_directories(folder_ / "user");
    const std::string installed = "[ACME]\r\n\tCDROM-4000:SubQVal=1\r\n\tCDROM-9:NoRaw\r\n";
    writeFile(folder_ / "program/ASPIDEV.DDB", installed);
    // The user's copy is named first, then the installed file. The user's copy is not written yet,
    // so the installed entries apply.
    SetDatabaseFileName(folder_ / "user/ASPIDEV.DDB", folder_ / "program/ASPIDEV.DDB");
    openDrive("scsi2", "vendor-cdda-read = on\n");
    EXPECT_EQ(device_->profile->SubQVal, 1);
    EXPECT_TRUE(device_->ScanRead(0, buffer_, 2, true)) << "the vendor read's Q selection";
    ASSERT_TRUE(device_->UpdateDatabase());
    const std::string copy = testing::readFile(folder_ / "user/ASPIDEV.DDB");
    // The update carries every installed entry into the user's copy, including the other model's
    // NoRaw, and leaves the installed file as it was.
    EXPECT_NE(copy.find("\tCDROM-9:NoRaw\r\n"), std::string::npos) << copy;
    EXPECT_NE(copy.find("\tCDROM-4000:"), std::string::npos) << copy;
    EXPECT_EQ(testing::readFile(folder_ / "program/ASPIDEV.DDB"), installed);
    openDrive("scsi2", "vendor-cdda-read = on\n");
    EXPECT_EQ(device_->profile->SubQVal, 1) << "read from the user's copy now";
}

}  // namespace
}  // namespace kel::diag

namespace kel::diag {
namespace {

// The program's own drive access: the letter table from KEL_DRIVES, the
// emulated drive behind a CD letter. The table is read once per process;
// no other test of this program reads it.
TEST(SystemDriveAccess, LettersFromTheDriveConfiguration) {
    TempFolder folder;
    std::filesystem::create_directories(folder / "runtime");
    ::setenv("KEL_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
    writeFile(folder / "disc.iso", std::string(300 * 2048, '\0'));
    writeFile(folder / "bad.cue", "TRACK 01 AUDIO\n");
    // E is on an image that exists, G on a missing file, and H on a cue sheet with no FILE line. D
    // and C are not named, so they are no CD letters.
    kel::test::setDriveConfig("E:=" + (folder / "disc.iso").string() +
                              ";G:=" + (folder / "gone.iso").string() +
                              ";H:=" + (folder / "bad.cue").string());
    auto access = systemDriveAccess({});
    EXPECT_TRUE(access->isCdLetter('E'));
    EXPECT_FALSE(access->isCdLetter('D'));
    EXPECT_FALSE(access->isCdLetter('C'));
    OpenFailure failure;
    EXPECT_TRUE(access->openLetter('E', failure));
    // A letter that is not named fails, with its own name, F:, as the device path.
    EXPECT_FALSE(access->openLetter('F', failure));
    EXPECT_EQ(failure.devicePath, "F:");
    // The error number of message 3011 tells what the text says.
    failure = {};
    EXPECT_FALSE(access->openLetter('G', failure));
    EXPECT_EQ(failure.devicePath, (folder / "gone.iso").string());
    // For a missing image, the device path is the file and the code is the system's ENOENT.
    EXPECT_EQ(failure.code, ENOENT) << failure.text;
    failure = {};
    EXPECT_FALSE(access->openLetter('H', failure));
    EXPECT_EQ(failure.code, 0) << "the image is read, and is itself at fault: " << failure.text;
    // The table is cleared and the runtime folder unset, so neither is left for later tests.
    kel::test::clearDriveConfig();
    ::unsetenv("KEL_RUNTIME_DIR");
}

TEST(DiskName, FirstFixedDiskWithAModel) {
    TempFolder sys;
    // Writes a fake sysfs block entry: the removable flag and, when given, vendor and model, each
    // followed by a newline.
    auto block = [&](const std::string& name, const std::string& removable,
                     const std::string& vendor, const std::string& model) {
        std::filesystem::create_directories(sys / ("block/" + name + "/device"));
        writeFile(sys / ("block/" + name + "/removable"), removable + "\n");
        if (!vendor.empty()) {
            writeFile(sys / ("block/" + name + "/device/vendor"), vendor + "\n");
        }
        if (!model.empty()) {
            writeFile(sys / ("block/" + name + "/device/model"), model + "\n");
        }
    };
    // loop0 has no model and sr0 is removable, so both are passed over. sda is chosen over sdb
    // even though it is written after it. The padding is trimmed, and vendor and model are joined
    // by one space.
    block("loop0", "0", "", "");
    block("sr0", "1", "ACME", "CDROM-4000");
    block("sdb", "0", "ATA     ", "Second Disk     ");
    block("sda", "0", "ATA     ", "First Disk      ");
    EXPECT_EQ(firstDiskName(sys.path()), "ATA First Disk");
    // A tree that does not exist gives an empty name.
    EXPECT_EQ(firstDiskName(sys / "missing"), "");
}

}  // namespace
}  // namespace kel::diag
