// The contract entry points: one drive for every process through the state
// file, the medium as the desktop sees it, and reset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "emu/drive/emulated_drive.h"
#include "emu/drive/state_file.h"
#include "tests/support/held_drive_state.h"
#include "tests/support/temp_folder.h"

namespace kel::emu {
namespace {

using scsi::Direction;

// Forty sectors of 2048 bytes make an 81920-byte image, which is the totalBytes the medium view
// must report.
constexpr std::int32_t kSectors = 40;

// Each test gets its own folder holding a run folder, a files folder, a raw image and a descriptor
// that names them, and TearDown removes it all, so no drive state carries over from one test to
// the next.
class EmulatedDrive : public ::testing::Test {
protected:
    void SetUp() override {
        folder = kel::test::makeUniqueFolder("kel-emulated-");
        // The run folder must exist before the environment variable set next points at it, and
        // before any drive is opened.
        std::filesystem::create_directories(folder / "run");
        std::filesystem::create_directories(folder / "files");
        ::setenv("KEL_RUNTIME_DIR", (folder / "run").c_str(), 1);
        // Every byte of the image is 0x5A, so any block read back can be checked against that one
        // value.
        std::ofstream(folder / "disc.iso", std::ios::binary)
            << std::string(kSectors * 2048, '\x5A');
        // The descriptor gives the mounted folder as a relative name; the medium view must hand it
        // back as an absolute path that ends in files.
        std::ofstream(folder / "disc.emu") << "[disc]\nimage = disc.iso\n"
                                           << "mounted-folder = files\n"
                                           << "volume-label = KELDISC\n";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Sends one CDB with a zeroed buffer of the given size and a one-second time-out, and returns
    // only the result because the buffer is dropped. The default of no data suits TEST UNIT READY
    // and the tray commands.
    static scsi::Result command(scsi::Transport& drive, std::vector<std::uint8_t> cdb,
                                Direction direction = Direction::None, std::size_t size = 0) {
        std::vector<std::uint8_t> buffer(size);
        return drive.execute(cdb, direction, buffer, std::chrono::milliseconds(1000));
    }

    std::filesystem::path folder;
};

// TEST UNIT READY, then START STOP UNIT with the LoEj bit alone to eject and with LoEj and Start
// together to load.
const std::vector<std::uint8_t> kTur{0, 0, 0, 0, 0, 0};
const std::vector<std::uint8_t> kEject{0x1B, 0, 0, 0, 0x02, 0};
const std::vector<std::uint8_t> kLoad{0x1B, 0, 0, 0, 0x03, 0};

// Two transports on the same image act as one drive. An eject through the first is seen by the
// second, and after the second loads, the not-ready poll and the single attention go to whichever
// transport asks next.
TEST_F(EmulatedDrive, TwoTransportsShareOneTray) {
    std::string error;
    auto first = openEmulatedDrive(folder / "disc.iso", error);
    ASSERT_TRUE(first) << error;
    auto second = openEmulatedDrive(folder / "disc.iso", error);
    ASSERT_TRUE(second) << error;
    EXPECT_TRUE(command(*first, kTur).ok());
    ASSERT_TRUE(command(*first, kEject).ok());
    scsi::Result seen = command(*second, kTur);
    ASSERT_TRUE(seen.checkCondition());
    EXPECT_EQ(seen.sense.asc(), 0x3A);
    EXPECT_EQ(seen.sense.ascq(), 0x02);
    ASSERT_TRUE(command(*second, kLoad).ok());
    EXPECT_EQ(command(*first, kTur).sense.key(), 0x02);   // becoming ready
    EXPECT_EQ(command(*second, kTur).sense.key(), 0x06);  // the attention, once, to anyone
    EXPECT_TRUE(command(*first, kTur).ok());
}

// A drive that another process holds past a command's time-out gives up
// on the command, and answers again once it is free.
TEST_F(EmulatedDrive, ADriveHeldPastTheTimeoutGivesUpOnTheCommand) {
    std::string error;
    auto drive = openEmulatedDrive(folder / "disc.iso", error);
    ASSERT_TRUE(drive) << error;
    ASSERT_TRUE(command(*drive, kTur).ok());
    // From here until release() the drive is held elsewhere, so the next command can only wait.
    test::HeldDriveState held(folder / "disc.iso");
    ASSERT_EQ(held.error(), "");
    // A 50 ms time-out bounds the wait. The command ends as aborted, key 0x0B with 3E/02, instead
    // of blocking until the hold ends.
    const scsi::Result waited =
        drive->execute(kTur, Direction::None, {}, std::chrono::milliseconds(50));
    ASSERT_TRUE(waited.checkCondition()) << waited.error.text;
    EXPECT_EQ(waited.sense.key(), 0x0B);
    EXPECT_EQ(waited.sense.asc(), 0x3E);
    EXPECT_EQ(waited.sense.ascq(), 0x02);
    held.release();
    // After release the same transport answers normally, with no attention left over from the
    // aborted command.
    EXPECT_TRUE(command(*drive, kTur).ok());
}

// Opening, a look at the medium and a reset each end while another process
// still holds the drive: a program that opens every drive at start must not
// freeze on one. The disc is noted once the drive is free.
TEST_F(EmulatedDrive, NothingWaitsForAHeldDriveBeyondItsBound) {
    std::string error;
    // The first open records the disc. Shrinking the image to 39 sectors afterwards puts a
    // different disc under the same name.
    ASSERT_TRUE(openEmulatedDrive(folder / "disc.iso", error)) << error;
    std::filesystem::resize_file(folder / "disc.iso", (kSectors - 1) * 2048);  // another disc
    test::HeldDriveState held(folder / "disc.iso");
    ASSERT_EQ(held.error(), "");
    auto drive = openEmulatedDrive(folder / "disc.iso", error);
    ASSERT_TRUE(drive) << error;
    // With a 1 ms bound the medium view returns nothing instead of waiting. Reset returns a value,
    // whereas a reset that goes through returns none.
    EXPECT_FALSE(emulatedMedium(folder / "disc.iso", error, std::chrono::milliseconds(1)));
    EXPECT_TRUE(resetEmulatedDrive(folder / "disc.iso", std::chrono::milliseconds(1)));
    EXPECT_FALSE(held.gaveUp());
    held.release();
    // The disc under the name changed while the drive was held: a media change.
    EXPECT_EQ(command(*drive, kTur).sense.key(), 0x02);
    EXPECT_EQ(command(*drive, kTur).sense.key(), 0x06);
    EXPECT_TRUE(command(*drive, kTur).ok());
}

TEST_F(EmulatedDrive, ReadsThroughTheTransport) {
    std::string error;
    auto drive = openEmulatedDrive(folder / "disc.iso", error);
    ASSERT_TRUE(drive) << error;
    std::vector<std::uint8_t> buffer(2048);
    // READ(10) of one block, set in bytes 7 and 8, at LBA 3, set in bytes 2 to 5.
    scsi::Result result = drive->execute(std::vector<std::uint8_t>{0x28, 0, 0, 0, 0, 3, 0, 0, 1, 0},
                                         Direction::In, buffer, std::chrono::milliseconds(1000));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.transferred, 2048u);
    EXPECT_EQ(buffer[100], 0x5A);
}

TEST_F(EmulatedDrive, MediumViewFollowsTheTray) {
    std::string error;
    // The view is taken from the descriptor before any transport is open, so no running drive is
    // needed.
    auto view = emulatedMedium(folder / "disc.emu", error);
    ASSERT_TRUE(view) << error;
    EXPECT_FALSE(view->trayOpen);
    EXPECT_TRUE(view->discPresent);
    EXPECT_EQ(view->volumeLabel, "KELDISC");
    EXPECT_TRUE(view->mountedFolder.is_absolute());
    EXPECT_EQ(view->mountedFolder.filename(), "files");
    EXPECT_EQ(view->totalBytes, std::uint64_t(kSectors) * 2048);

    auto drive = openEmulatedDrive(folder / "disc.emu", error);
    ASSERT_TRUE(drive) << error;
    // The eject goes through a transport, and the next view reads the new tray state. The disc
    // stays present, but the mounted folder is empty while the tray is open.
    ASSERT_TRUE(command(*drive, kEject).ok());
    view = emulatedMedium(folder / "disc.emu", error);
    ASSERT_TRUE(view) << error;
    EXPECT_TRUE(view->trayOpen);
    EXPECT_TRUE(view->discPresent);
    EXPECT_TRUE(view->mountedFolder.empty());
}

TEST_F(EmulatedDrive, ResetIsSeenByEveryProcessOnce) {
    std::string error;
    auto drive = openEmulatedDrive(folder / "disc.iso", error);
    ASSERT_TRUE(drive) << error;
    // An empty result means the reset went through, and the open transport then sees 6/29 exactly
    // once.
    ASSERT_FALSE(resetEmulatedDrive(folder / "disc.iso").has_value());
    scsi::Result result = command(*drive, kTur);
    EXPECT_EQ(result.sense.key(), 0x06);
    EXPECT_EQ(result.sense.asc(), 0x29);
    EXPECT_TRUE(command(*drive, kTur).ok());
    // A transport opened after the reset starts ready, so opening posts no reset attention of its
    // own.
    auto again = openEmulatedDrive(folder / "disc.iso", error);  // opening is no reset
    EXPECT_TRUE(command(*again, kTur).ok());
}

// A missing source fails both entry points, and each error text names the file it could not use.
TEST_F(EmulatedDrive, BadSourcesAreNamedInTheError) {
    std::string error;
    EXPECT_FALSE(openEmulatedDrive(folder / "missing.iso", error));
    EXPECT_NE(error.find("missing.iso"), std::string::npos);
    error.clear();
    EXPECT_FALSE(emulatedMedium(folder / "missing.cue", error));
    EXPECT_NE(error.find("missing.cue"), std::string::npos);
}

TEST_F(EmulatedDrive, DamagedStateFileFallsBackLineByLine) {
    const auto statePath = StateFile::pathFor(folder / "disc.iso");
    // Only tray_open=1 is well formed. The open tray shows in the view even though the lines after
    // it are damaged.
    std::ofstream(statePath) << "tray_open=1\ngarbage\nlocked=7\npage.zz=00\n";
    std::string error;
    auto view = emulatedMedium(folder / "disc.iso", error);
    ASSERT_TRUE(view) << error;
    EXPECT_TRUE(view->trayOpen);
    auto drive = openEmulatedDrive(folder / "disc.iso", error);
    ASSERT_TRUE(drive) << error;
    // The load succeeds, so locked=7 did not leave the tray locked.
    EXPECT_TRUE(command(*drive, kLoad).ok());  // not locked
}

}  // namespace
}  // namespace kel::emu
