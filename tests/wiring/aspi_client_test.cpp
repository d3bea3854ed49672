// The manager as a program written in C loads it: short replies complete,
// a drive that had more than the buffer holds ends with the overrun status,
// and a drive that answers BUSY or RESERVATION CONFLICT ends the block as an
// error that carries its status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/aspi/aspi_requests.h"
#include "platform/base/paths.h"
#include "platform/scsi/transport.h"
#include "tests/support/temp_folder.h"
#include "tests/wiring/aspi_client.h"

namespace kel::aspi {
namespace {

// One command and how it must end: target, CDB and buffer size are what is sent, and the rest is
// what the program must read back from its block.
struct Case {
    const char* what;
    std::uint8_t target;  // 0: an MMC drive; 1: a SCSI-2 drive held by others for two commands
    std::vector<std::uint8_t> cdb;
    std::size_t buffer;  // 0: no data
    std::uint8_t status;
    std::uint8_t haStat;
    std::uint8_t targetStatus;
    std::uint32_t transferred;  // 0: a short reply, fewer bytes than the buffer
};

// The cases run in order against one opened manager. "a whole sector" reads LBA 16 (CDB bytes 2-5)
// for one block (bytes 7-8), so exactly 2048 bytes arrive. "a block past the disc" asks for LBA
// 0x00010000, which is 65536 and beyond the 300 sectors of disc.iso. The INQUIRY that allows 96
// bytes into an 8-byte buffer fills it and ends with HASTAT_DO_DU.
const Case kCases[] = {
    {"INQUIRY", 0, {0x12, 0, 0, 0, 255, 0}, 255, SS_COMP, HASTAT_OK, 0, 0},
    {"MODE SENSE(10) of all pages",
     0,
     {0x5A, 0, 0x3F, 0, 0, 0, 0, 0x08, 0, 0},
     2048,
     SS_COMP,
     HASTAT_OK,
     0,
     0},
    {"READ TOC", 0, {0x43, 0, 0, 0, 0, 0, 0, 0x08, 0, 0}, 2048, SS_COMP, HASTAT_OK, 0, 0},
    {"MODE SENSE(6) of all pages", 1, {0x1A, 0, 0x3F, 0, 255, 0}, 255, SS_COMP, HASTAT_OK, 0, 0},
    {"a whole sector", 0, {0x28, 0, 0, 0, 0, 16, 0, 0, 1, 0}, 2048, SS_COMP, HASTAT_OK, 0, 2048},
    {"INQUIRY into less than its allocation",
     0,
     {0x12, 0, 0, 0, 96, 0},
     8,
     SS_ERR,
     HASTAT_DO_DU,
     0,
     8},
    {"a block past the disc",
     0,
     {0x28, 0, 0, 1, 0, 0, 0, 0, 1, 0},
     2048,
     SS_ERR,
     HASTAT_OK,
     scsi::status::kCheckCondition,
     0},
    {"BUSY", 1, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8, SS_ERR, HASTAT_OK, scsi::status::kBusy, 0},
    {"RESERVATION CONFLICT",
     1,
     {0x2B, 0, 0, 0, 0, 16, 0, 0, 0, 0},
     0,
     SS_ERR,
     HASTAT_OK,
     scsi::status::kReservationConflict,
     0},
};

class AspiClientProgram : public ::testing::Test {
protected:
    void SetUp() override {
        // 300 zero sectors of 2048 bytes. Both drive files use this image; the second adds the
        // SCSI-2 personality and faults on opcodes 25 and 2B, which the BUSY and RESERVATION
        // CONFLICT cases send.
        folder_.write("disc.iso", std::string(300 * 2048, '\0'));
        folder_.write("mmc.emu", "[disc]\nimage = disc.iso\n");
        folder_.write("held.emu",
                      "[disc]\nimage = disc.iso\n[drive]\npersonality = scsi2\n"
                      "[faults]\nbusy-opcodes = 25\nreservation-conflict-opcodes = 2B\n");
        ::setenv("KEL_DRIVES",
                 ("D:=" + (folder_ / "mmc.emu").string() + ";E:=" + (folder_ / "held.emu").string())
                     .c_str(),
                 1);
        // KEL_DRIVES is set before the manager is opened and removed only after it is closed. The
        // assertion ends the test here when the load or an entry point fails.
        client_ = aspiClientOpen((paths::programDir() / kManagerFileName).c_str());
        ASSERT_NE(client_, nullptr);
    }
    void TearDown() override {
        aspiClientClose(client_);
        ::unsetenv("KEL_DRIVES");
    }

    AspiClientEnd send(std::uint8_t target, const std::vector<std::uint8_t>& cdb,
                       std::vector<std::uint8_t>& buffer) {
        // An empty buffer is passed as a null pointer, which the client takes as a command with no
        // data.
        return aspiClientCommand(client_, target, cdb.data(), static_cast<std::uint8_t>(cdb.size()),
                                 buffer.empty() ? nullptr : buffer.data(),
                                 static_cast<std::uint32_t>(buffer.size()));
    }

    test::TempFolder folder_;
    AspiClient* client_ = nullptr;
};

TEST_F(AspiClientProgram, EachEndOfACommandAsTheProgramSeesIt) {
    // The block layouts must match before any command is sent, so a mismatch stops the test
    // instead of handing the manager blocks of the wrong size.
    ASSERT_EQ(aspiClientCommandBlockSize(), sizeof(SrbExecScsiCmd));
    // Support info carries SS_COMP in its second byte and 1 in its low byte.
    EXPECT_EQ(aspiClientSupportInfo(client_), std::uint32_t{SS_COMP} << 8 | 1);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> buffer(c.buffer);
        AspiClientEnd end = send(c.target, c.cdb, buffer);
        EXPECT_EQ(end.status, c.status);
        EXPECT_EQ(end.haStat, c.haStat);
        EXPECT_EQ(end.targetStatus, c.targetStatus);
        // A short reply has no fixed length, so only 0 < transferred < buffer is required.
        // Overruns, errors and full reads must match exactly.
        if (c.transferred == 0 && c.status == SS_COMP) {
            EXPECT_GT(end.transferred, 0u);
            EXPECT_LT(end.transferred, c.buffer);
        } else {
            EXPECT_EQ(end.transferred, c.transferred);
        }
        if (c.targetStatus == scsi::status::kCheckCondition) {
            EXPECT_EQ(end.senseKey, 5);
            EXPECT_EQ(end.asc, 0x21);
        }
    }
}

}  // namespace
}  // namespace kel::aspi
