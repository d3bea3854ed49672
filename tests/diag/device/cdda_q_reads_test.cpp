// CD-DA reads with Q data through both ways of reaching a drive, the
// pass-through and the ASPI manager, on the same emulated drives: what the
// Q selection asks of each drive, and what a reply that does not fit the
// read's buffer comes to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "aspi_fixture.h"
#include "diag/device/spti_device.h"
#include "platform/aspi/aspi_requests.h"
#include "temp_folder.h"
#include "tests/diag/support/emulated_disc.h"

namespace kel::diag {
namespace {

using testing::writeFile;

enum class Interface { PassThrough, Aspi };

constexpr std::uint32_t kBlock = 600;
constexpr std::size_t kSector = 2352;
constexpr std::size_t kWithQ = kSector + 16;

// Every byte of a sector holds a value of its block's own, so that a sector read
// from the wrong place shows.
std::uint8_t audioByte(std::uint32_t block) {
    return static_cast<std::uint8_t>(block * 7 + 3);
}

std::uint8_t bcd(std::uint32_t value) {
    return static_cast<std::uint8_t>(value / 10 * 16 + value % 10);
}

struct Case {
    const char* what;
    const char* drive;     // the descriptor's [drive] section
    const char* database;  // the drive's database entry; empty: none
    bool reads;            // ScanRead with Q succeeds, with each sector's Q after it
};

const Case kCases[] = {
    {"vendor read without an entry", "personality = scsi2\nvendor-cdda-read = on\n", "", true},
    {"vendor read asked for the raw sub-channel", "personality = scsi2\nvendor-cdda-read = on\n",
     "SubQVal=2", false},
    {"READ CD without an entry", "personality = mmc\n", "", true},
    {"READ CD asked for the raw sub-channel", "personality = mmc\n", "SubQVal=1", false},
};

class CddaQReads : public testing::EmulatedAspiFixture,
                   public ::testing::WithParamInterface<Interface> {
protected:
    void SetUp() override {
        EmulatedAspiFixture::SetUp();
        std::string audio;
        for (std::uint32_t block = 0; block < 700; ++block) {
            audio.append(kSector, static_cast<char>(audioByte(block)));
        }
        writeFile(folder_ / "audio.bin", audio);
        writeAudioSheet();
    }
    void TearDown() override {
        tested_.reset();
        SetDatabaseFileName({});
        EmulatedAspiFixture::TearDown();
    }

    void open(const Case& c) {
        const std::filesystem::path descriptor = folder_ / "drive.emu";
        writeFile(descriptor, std::string("[disc]\nimage = audio.cue\n[inquiry]\nvendor = ACME\n"
                                          "product = CDROM-4000\n[drive]\n") +
                                  c.drive);
        std::filesystem::path database = folder_ / "ASPIDEV.DDB";
        writeFile(database, *c.database
                                ? std::string("[ACME]\r\n\tCDROM-4000:") + c.database + "\r\n"
                                : std::string());
        SetDatabaseFileName(database);
        if (GetParam() == Interface::Aspi) {
            ::setenv("KEL_DRIVES", ("D:=" + descriptor.string()).c_str(), 1);
            ASSERT_TRUE(LoadAspi(testing::senseTable(), recordMessage()));
            auto access = std::make_shared<AspiAccess>(*LoadedAspi());
            access->clock = clock_;
            tested_ = std::make_unique<AspiDevice>(access);
        } else {
            tested_ = std::make_unique<SptiDevice>(testing::EmulatedDriveD(descriptor, clock_));
        }
        attachCallbacks(*tested_);
        tested_->quiet = 1;
        ASSERT_TRUE(tested_->FindFirst());
        ASSERT_TRUE(tested_->Open());
        tested_->TestUnitReady();
    }

    std::unique_ptr<CommandDevice> tested_;  // through the interface of the case
};

TEST_P(CddaQReads, EachSectorWithItsQOrAFailure) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        open(c);
        std::vector<std::uint8_t> buffer(2 * kWithQ, 0xEE);
        EXPECT_EQ(tested_->ScanRead(kBlock, buffer, 2, true), c.reads);
        if (c.reads) {
            for (std::uint32_t i = 0; i < 2; ++i) {
                auto sector = buffer.begin() + i * kWithQ;
                const std::uint8_t expected = audioByte(kBlock + i);
                EXPECT_TRUE(std::all_of(sector, sector + kSector,
                                        [&](std::uint8_t b) { return b == expected; }))
                    << "sector " << i;
                auto q = sector + kSector;
                const std::uint32_t address = kBlock + i + 150;
                EXPECT_EQ(q[0], 0x01) << "audio, position";
                EXPECT_EQ(q[1], 0x01) << "track 1";
                EXPECT_EQ(q[7], bcd(address / 4500));
                EXPECT_EQ(q[8], bcd(address / 75 % 60));
                EXPECT_EQ(q[9], bcd(address % 75));
            }
        } else {
            // Both interfaces name the overrun alike, never as "no error".
            EXPECT_EQ(tested_->senseAsc, 0xFF);
            EXPECT_EQ(tested_->senseAscq, aspi::HASTAT_DO_DU);
            EXPECT_EQ(tested_->SenseText(), "Sense=ff 12");
        }
        tested_.reset();
        unload();
    }
}

INSTANTIATE_TEST_SUITE_P(BothInterfaces, CddaQReads,
                         ::testing::Values(Interface::PassThrough, Interface::Aspi),
                         [](const ::testing::TestParamInfo<Interface>& info) {
                             return info.param == Interface::Aspi ? "Aspi" : "PassThrough";
                         });

}  // namespace
}  // namespace kel::diag
