// The manager as the program loads it from beside itself: a missing or
// broken file, a manager without drives, its version, and request blocks it
// must refuse.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "aspi_fixture.h"
#include "platform/aspi/completion_event.h"
#include "platform/aspi/manager_library.h"
#include "temp_folder.h"
#include "tests/support/held_drive_state.h"

namespace kel::diag {
namespace {

using testing::writeFile;

// Loads the manager library itself through LoadAspi over emulated drives. The inherited TearDown
// unloads it and unsets KEL_DRIVES, so each test starts with no manager loaded.
class AspiManager : public testing::EmulatedAspiFixture {
protected:
    // The one emulated drive D: on a small data disc.
    void configureOneDrive() {
        // 300 sectors of 2048 zero bytes make 614,400 bytes. KEL_DRIVES must name this image
        // before load(), because the manager finds its drives through that variable.
        writeFile(folder_ / "disc.iso", std::string(300 * 2048, '\0'));
        ::setenv("KEL_DRIVES", ("D:=" + (folder_ / "disc.iso").string()).c_str(), 1);
    }
    // Messages go through recordMessage into messages_, and the tests read them back there by id
    // and by text.
    bool load(const std::filesystem::path& file = DefaultAspiManager()) {
        return LoadAspi(testing::senseTable(), recordMessage(), file);
    }
    // Returns the first argument of the first recorded message as its text, or empty when nothing
    // was recorded. std::get throws if that argument holds no string.
    std::string shownText() const {
        return messages_.empty() ? "" : std::get<std::string>(messages_.at(0).args.at(0));
    }
    // Goes straight to the loaded manager's entry point and skips AspiDevice, so each block
    // arrives exactly as it is built here. It is only valid after a successful load, because
    // LoadedAspi() is dereferenced.
    std::uint32_t send(void* block) { return LoadedAspi()->manager.SendASPI32Command(block); }
};

// Each of three failures gives exactly one message 3004: a path that does not exist, a file that
// is no library, and a library that loads but lacks the entry point its text names.
TEST_F(AspiManager, MissingOrBrokenFilesAreReportedNotCalled) {
    EXPECT_FALSE(load(folder_ / "libwnaspi32.so"));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].id, 3004);
    EXPECT_NE(shownText().find("No such file"), std::string::npos) << shownText();
    // The system's error text is passed on as a single line.
    EXPECT_EQ(shownText().find('\n'), std::string::npos);

    // Cleared before each case, so the size check counts only that case's message.
    messages_.clear();
    writeFile(folder_ / "garbage.so", "this is no library");
    EXPECT_FALSE(load(folder_ / "garbage.so"));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].id, 3004);

    messages_.clear();
    EXPECT_FALSE(load(DefaultAspiManager().parent_path() / "libaspi_broken_manager.so"));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].id, 3004);
    EXPECT_NE(shownText().find("SendASPI32Command"), std::string::npos) << shownText();
    EXPECT_FALSE(LoadedAspi());
}

TEST_F(AspiManager, ManagerWithoutDrivesHasNoDevices) {
    ::setenv("KEL_DRIVES", "", 1);
    // With no drives the load fails under message 3005. Its text is the string that senseTable
    // gives for 3001.
    EXPECT_FALSE(load());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].id, 3005);
    EXPECT_EQ(shownText(),
              "There are no devices available to ASPI.  Could a CD drive be disconnected?");
    EXPECT_FALSE(LoadedAspi());
}

TEST_F(AspiManager, InterfaceNameCarriesTheManagerVersion) {
    configureOneDrive();
    ASSERT_TRUE(load());
    // The version is taken from the library's file name, which here gives 1.0.0.0.
    EXPECT_EQ(AspiDevice(LoadedAspi()).InterfaceName(), "libwnaspi32.so - 1.0.0.0");
    UnloadAspi();
    // The same manager under a name without a version.
    std::filesystem::create_directories(folder_ / "plain");
    // canonical follows the default path to the real file. The copy gets a name with no version
    // after .so, so InterfaceName falls back to *** Unknown ***.
    std::filesystem::copy_file(std::filesystem::canonical(DefaultAspiManager()),
                               folder_ / "plain" / "libwnaspi32.so");
    ASSERT_TRUE(load(folder_ / "plain" / "libwnaspi32.so"));
    EXPECT_EQ(AspiDevice(LoadedAspi()).InterfaceName(), "*** Unknown ***");
}

TEST_F(AspiManager, ForcedAspiLoadsTheManagerBesideTheProgram) {
    configureOneDrive();
    RegistryKey key;
    ASSERT_TRUE(key.Open());
    // UseASPIOnly = 1 makes InitDeviceAccess select ASPI, so it loads the manager that sits beside
    // the program.
    key.WriteDword("UseASPIOnly", 1);
    ASSERT_TRUE(InitDeviceAccess(testing::senseTable(), recordMessage()));
    EXPECT_EQ(SelectedAccessInterface(), AccessInterface::Aspi);
    std::unique_ptr<CdDevice> device = CreateDevice();
    ASSERT_TRUE(device);
    EXPECT_EQ(device->InterfaceName(), "libwnaspi32.so - 1.0.0.0");
    EXPECT_TRUE(device->FindFirst());
    EXPECT_EQ(device->AddressName(), "0:0");
    // The device is released before ShutdownDeviceAccess. After shutdown no manager stays loaded
    // and no message has been shown.
    device.reset();
    ShutdownDeviceAccess();
    EXPECT_FALSE(LoadedAspi());
    EXPECT_TRUE(messages_.empty());
}

TEST_F(AspiManager, LibraryVersionFromTheFileName) {
    using Version = std::array<std::uint16_t, 4>;
    // Up to four numeric fields after .so. are read, and missing fields count as zero: libx.so.2
    // gives 2.0.0.0.
    EXPECT_EQ(aspi::libraryVersion("libx.so.4.60.1021.7"), (Version{4, 60, 1021, 7}));
    EXPECT_EQ(aspi::libraryVersion("libx.so.2"), (Version{2, 0, 0, 0}));
    // Refused cases: no suffix, a field that is not a number, a field above 65535 (70000 does not
    // fit a uint16), and a fifth field.
    EXPECT_FALSE(aspi::libraryVersion("libx.so"));
    EXPECT_FALSE(aspi::libraryVersion("libx.so.1.x"));
    EXPECT_FALSE(aspi::libraryVersion("libx.so.70000"));
    EXPECT_FALSE(aspi::libraryVersion("libx.so.1.2.3.4.5"));
}

// The emulated drive says when it had more than the block's buffer held;
// the manager ends such a block with its own host adapter status.
TEST_F(AspiManager, ADriveWithMoreDataThanTheBufferIsAnOverrun) {
    configureOneDrive();
    ASSERT_TRUE(load());
    std::uint8_t data[2048];
    // Builds an execute-command block for target 0 with the given CDB, flags and buffer length. A
    // length of zero gets no buffer pointer.
    auto block = [&](std::initializer_list<std::uint8_t> cdb, std::uint8_t flags,
                     std::uint32_t length) {
        auto srb = aspi::makeRequest<aspi::SrbExecScsiCmd>(aspi::SC_EXEC_SCSI_CMD, 0);
        srb.head.SRB_Flags = flags;
        srb.SRB_CDBLen = static_cast<std::uint8_t>(cdb.size());
        srb.SRB_SenseLen = 14;
        srb.SRB_BufLen = length;
        srb.SRB_BufPointer = length ? data : nullptr;
        std::copy(cdb.begin(), cdb.end(), srb.CDBByte);
        return srb;
    };
    struct Case {
        aspi::SrbExecScsiCmd srb;
        std::uint32_t transferred;
    };
    // Three cases. An INQUIRY asking 36 bytes into a 10-byte buffer moves 10. A READ(10) of two
    // blocks from block 16 (4096 bytes) into a 2048-byte buffer moves 2048. An INQUIRY with no
    // direction and no buffer moves 0.
    Case cases[] = {
        {block({0x12, 0, 0, 0, 36, 0}, aspi::SRB_DIR_IN, 10), 10},
        {block({0x28, 0, 0, 0, 0, 16, 0, 0, 2, 0}, aspi::SRB_DIR_IN, 2048), 2048},
        {block({0x12, 0, 0, 0, 36, 0}, 0, 0), 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.srb.CDBByte[0]));
        // Each overrun ends as SS_ERR with host adapter status HASTAT_DO_DU. The target status
        // stays 0, and SRB_Transferred counts only the bytes that fit.
        EXPECT_EQ(send(&c.srb), aspi::SS_ERR);
        EXPECT_EQ(c.srb.SRB_HaStat, aspi::HASTAT_DO_DU);
        EXPECT_EQ(c.srb.SRB_TargStat, 0);
        EXPECT_EQ(c.srb.SRB_Transferred, c.transferred);
    }
    // With a buffer of exactly the 36 bytes asked for, the same INQUIRY completes.
    aspi::SrbExecScsiCmd whole = block({0x12, 0, 0, 0, 36, 0}, aspi::SRB_DIR_IN, 36);
    EXPECT_EQ(send(&whole), aspi::SS_COMP);
    EXPECT_EQ(whole.SRB_Transferred, 36u);
}

// A drive that another process holds holds up only its own target; its
// block, sent again while still pending, is refused and left alone.
TEST_F(AspiManager, AHeldDriveHoldsUpOnlyItsOwnTarget) {
    writeFile(folder_ / "d.iso", std::string(300 * 2048, '\0'));
    writeFile(folder_ / "e.iso", std::string(300 * 2048, '\0'));
    ::setenv("KEL_DRIVES",
             ("D:=" + (folder_ / "d.iso").string() + ";E:=" + (folder_ / "e.iso").string()).c_str(),
             1);
    ASSERT_TRUE(load());
    // One buffer and one completion event per target, both indexed by the target number.
    std::uint8_t data[2][2048];
    aspi::CompletionEvent events[2];
    // A one-block READ(10) of block 16 for the given target, which signals that target's event
    // when posted.
    auto read = [&](std::uint8_t target, std::uint8_t flags) {
        auto srb = aspi::makeRequest<aspi::SrbExecScsiCmd>(aspi::SC_EXEC_SCSI_CMD, 0);
        srb.head.SRB_Flags = flags;
        srb.SRB_Target = target;
        srb.SRB_CDBLen = 10;
        srb.SRB_SenseLen = 14;
        srb.SRB_BufLen = sizeof data[target];
        srb.SRB_BufPointer = data[target];
        srb.SRB_PostProc = events[target].handle();
        const std::uint8_t cdb[10] = {0x28, 0, 0, 0, 0, 16, 0, 0, 1, 0};
        std::copy(std::begin(cdb), std::end(cdb), srb.CDBByte);
        return srb;
    };
    // Read through atomic_ref because the manager writes a posted block's status from elsewhere
    // while this thread checks it.
    auto status = [](aspi::SrbExecScsiCmd& srb) {
        return std::atomic_ref<std::uint8_t>(srb.head.SRB_Status).load();
    };
    // A first read on each drive, not posted, opens the drive and creates its state before the
    // hold is taken.
    for (std::uint8_t target : {0, 1}) {
        auto first = read(target, aspi::SRB_DIR_IN);
        ASSERT_EQ(send(&first), aspi::SS_COMP) << "the drive is open and has its state";
    }
    // Holds d.iso's state as another process would. An empty error() means the hold was taken.
    test::HeldDriveState held(folder_ / "d.iso");
    ASSERT_EQ(held.error(), "");
    // Posted blocks return SS_PENDING at once and signal their event when they complete.
    const std::uint8_t posted = aspi::SRB_DIR_IN | aspi::SRB_EVENT_NOTIFY;
    auto stuck = read(0, posted);
    auto other = read(1, posted);
    EXPECT_EQ(send(&stuck), aspi::SS_PENDING);
    EXPECT_EQ(send(&other), aspi::SS_PENDING);
    // Target 1 finishes while target 0 is still held, so the hold blocks only its own target.
    ASSERT_TRUE(events[1].wait(std::chrono::seconds(10))) << "held up by the other drive";
    EXPECT_EQ(status(other), aspi::SS_COMP);
    EXPECT_EQ(status(stuck), aspi::SS_PENDING);
    // Sending the pending block again is refused with SS_BAD_REQUEST, and the block's own status
    // stays SS_PENDING.
    EXPECT_EQ(send(&stuck), aspi::SS_BAD_REQUEST) << "sent again while pending";
    EXPECT_EQ(status(stuck), aspi::SS_PENDING);
    held.release();
    // Once the hold is released, the held block completes by itself.
    ASSERT_TRUE(events[0].wait(std::chrono::seconds(10)));
    EXPECT_EQ(status(stuck), aspi::SS_COMP);
}

TEST_F(AspiManager, BadRequestBlocksAreRefusedWithAStatus) {
    configureOneDrive();
    ASSERT_TRUE(load());
    EXPECT_EQ(send(nullptr), aspi::SS_BAD_REQUEST);

    auto inquiry = aspi::makeRequest<aspi::SrbHaInquiry>(aspi::SC_HA_INQUIRY, 0);
    EXPECT_EQ(send(&inquiry), aspi::SS_COMP);
    EXPECT_EQ(inquiry.HA_Count, 1);
    EXPECT_EQ(inquiry.HA_Unique[3], 8);
    // Only one adapter is reported, so adapter id 1 is unknown.
    inquiry.head.SRB_HaId = 1;
    EXPECT_EQ(send(&inquiry), aspi::SS_NO_SUCH_ADAPTER);

    auto type = aspi::makeRequest<aspi::SrbGetDevType>(aspi::SC_GET_DEV_TYPE, 0);
    EXPECT_EQ(send(&type), aspi::SS_COMP);
    EXPECT_EQ(type.SRB_DeviceType, aspi::kCdRomDevice);
    // Only target 0, LUN 0 holds a drive. Target 1 is not configured, 200 is out of range, and LUN
    // 1 does not exist.
    type.SRB_Target = 1;
    EXPECT_EQ(send(&type), aspi::SS_NO_SUCH_DEVICE);
    type.SRB_Target = 200;
    EXPECT_EQ(send(&type), aspi::SS_NO_SUCH_DEVICE);
    type.SRB_Target = 0;
    type.SRB_Lun = 1;
    EXPECT_EQ(send(&type), aspi::SS_NO_SUCH_DEVICE);
    type.SRB_Lun = 0;
    // An SRB_Length equal to the larger execute block's size is refused. The status is written
    // into the block as well as returned.
    type.head.SRB_Length = sizeof(aspi::SrbExecScsiCmd);
    EXPECT_EQ(send(&type), aspi::SS_BAD_REQUEST) << "a block longer than its kind";
    EXPECT_EQ(type.head.SRB_Status, aspi::SS_BAD_REQUEST);

    std::uint8_t data[2048];
    // The reference block is a READ(10) of one block at block 0 into a 2048-byte buffer. It has no
    // event notify, so send returns the final status.
    auto good = aspi::makeRequest<aspi::SrbExecScsiCmd>(aspi::SC_EXEC_SCSI_CMD, 0);
    good.head.SRB_Flags = aspi::SRB_DIR_IN;
    good.SRB_CDBLen = 10;
    good.SRB_SenseLen = 14;
    good.SRB_BufLen = sizeof data;
    good.SRB_BufPointer = data;
    good.CDBByte[0] = 0x28;
    good.CDBByte[8] = 1;
    EXPECT_EQ(send(&good), aspi::SS_COMP) << "not posted: carried out at once";
    EXPECT_EQ(good.SRB_Transferred, 2048u);

    // Each case copies the good block and changes one field, so any refusal comes from that field
    // alone.
    auto refused = [&](auto change) {
        aspi::SrbExecScsiCmd block = good;
        change(block);
        return send(&block);
    };
    using Block = aspi::SrbExecScsiCmd;
    // Refused cases: a length one byte short, CDB lengths 7 and 40, sense length 200, a null
    // buffer with 2048 bytes asked for, both direction bits set, and event notify with an invalid
    // post handle.
    EXPECT_EQ(refused([](Block& b) { b.head.SRB_Length -= 1; }), aspi::SS_BAD_REQUEST);
    EXPECT_EQ(refused([](Block& b) { b.SRB_CDBLen = 7; }), aspi::SS_BAD_REQUEST);
    EXPECT_EQ(refused([](Block& b) { b.SRB_CDBLen = 40; }), aspi::SS_BAD_REQUEST);
    EXPECT_EQ(refused([](Block& b) { b.SRB_SenseLen = 200; }), aspi::SS_BAD_REQUEST);
    EXPECT_EQ(refused([](Block& b) { b.SRB_BufPointer = nullptr; }), aspi::SS_BAD_REQUEST);
    EXPECT_EQ(refused([](Block& b) { b.head.SRB_Flags |= aspi::SRB_DIR_OUT; }),
              aspi::SS_BAD_REQUEST);
    EXPECT_EQ(refused([](Block& b) {
                  b.head.SRB_Flags |= aspi::SRB_EVENT_NOTIFY;
                  b.SRB_PostProc = -1;
              }),
              aspi::SS_BAD_REQUEST);
    // An unknown target and an unknown adapter each get their own status. An unknown command code,
    // 0x33, is a bad request.
    EXPECT_EQ(refused([](Block& b) { b.SRB_Target = 9; }), aspi::SS_NO_SUCH_DEVICE);
    EXPECT_EQ(refused([](Block& b) { b.head.SRB_HaId = 3; }), aspi::SS_NO_SUCH_ADAPTER);
    EXPECT_EQ(refused([](Block& b) { b.head.SRB_Cmd = 0x33; }), aspi::SS_BAD_REQUEST);

    // Reset checks only the target: 0 completes, and 20 does not exist.
    auto reset = aspi::makeRequest<aspi::SrbResetDev>(aspi::SC_RESET_DEV, 0);
    EXPECT_EQ(send(&reset), aspi::SS_COMP);
    reset.SRB_Target = 20;
    EXPECT_EQ(send(&reset), aspi::SS_NO_SUCH_DEVICE);
}

}  // namespace
}  // namespace kel::diag
