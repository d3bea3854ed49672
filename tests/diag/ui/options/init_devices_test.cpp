// Enumerating the drives at start against emulated drives from the drive
// configuration, picking the one used last, and how the drives are named to
// the user.
#include <QLabel>
#include <QListWidget>

#include "diag/device/device_access.h"
#include "diag/device/device_database.h"
#include "diag/device/program_callbacks.h"
#include "diag/ui/options/device_list.h"
#include "diag/ui/options/device_settings_page.h"
#include "diag/ui/options/select_drive_dialog.h"
#include "options_fixture.h"
#include "tests/support/drive_config.h"

namespace kel::diag {
namespace {

class InitDevicesTest : public test::OptionsFixture {
protected:
    void SetUp() override {
        OptionsFixture::SetUp();
        SetDatabaseFileName(folder_ / "ASPIDEV.DDB");
        SetDeviceSelectionHooks({[this](CdDevice* device) { shown_.push_back(device); },
                                 [this] { ++enabled_; },
                                 {},
                                 {}});
    }
    void TearDown() override {
        FreeDevices();
        ShutdownDeviceAccess();
        SetDeviceSelectionHooks({});
        SetDatabaseFileName({});
        kel::test::clearDriveConfig();
        OptionsFixture::TearDown();
    }

    void configureDrives(const std::string& config) {
        folder_.write("disc.iso", std::string(300 * 2048, '\0'));
        kel::test::setDriveConfig(config);
        ASSERT_TRUE(InitDeviceAccess(programStrings(), programMessageCallback()));
    }
    // Drives D: and F: with a data disc each.
    void twoDrives() {
        configureDrives("D:=" + (folder_ / "disc.iso").string() +
                        ";F:=" + (folder_ / "disc.iso").string());
    }

    std::vector<CdDevice*> shown_;
    int enabled_ = 0;
};

TEST_F(InitDevicesTest, TheLastUsedDriveIsChosenWhenReady) {
    twoDrives();
    settings().WriteString("LastDevice", "F:");
    EXPECT_TRUE(InitDevices());
    ASSERT_EQ(Devices().size(), 2u);
    EXPECT_EQ(Devices()[0]->AddressName(), "D:");
    EXPECT_EQ(Devices()[1]->AddressName(), "F:");
    ASSERT_EQ(CurrentDevice(), Devices()[1].get());
    EXPECT_EQ(shown_, std::vector<CdDevice*>{CurrentDevice()});
    EXPECT_EQ(enabled_, 1);
    EXPECT_EQ(CurrentDevice()->noReadErrorMessage, 1);
    EXPECT_EQ(settings().ReadString("LastDevice", ""), "F:");
    EXPECT_TRUE(messages_.empty());
}

TEST_F(InitDevicesTest, ALastDriveThatIsGoneLeavesNoneChosen) {
    twoDrives();
    settings().WriteString("LastDevice", "G:");
    EXPECT_FALSE(InitDevices());
    EXPECT_EQ(Devices().size(), 2u);
    EXPECT_EQ(CurrentDevice(), nullptr);
    EXPECT_TRUE(shown_.empty());

    // The name must match exactly.
    FreeDevices();
    settings().WriteString("LastDevice", "f:");
    EXPECT_FALSE(InitDevices());
    EXPECT_EQ(CurrentDevice(), nullptr);
}

TEST_F(InitDevicesTest, WithoutAutoStartTheUserChooses) {
    twoDrives();
    settings().WriteString("LastDevice", "D:");
    Options().autoStart = 0;
    EXPECT_FALSE(InitDevices());
    EXPECT_EQ(Devices().size(), 2u);
    EXPECT_EQ(CurrentDevice(), nullptr);
}

// Two drives of one make and model: each line of the drive choice and each
// row of the Device Settings page names its own drive.
TEST_F(InitDevicesTest, TwoDrivesOfOneModelAreToldApartByTheirAddress) {
    twoDrives();
    Options().autoStart = 0;
    EXPECT_FALSE(InitDevices());
    ASSERT_EQ(Devices().size(), 2u);
    const std::string description = Devices()[0]->DeviceDescription();
    ASSERT_FALSE(description.empty());
    ASSERT_EQ(Devices()[1]->DeviceDescription(), description);
    const QStringList expected = {QString::fromStdString("D:  " + description),
                                  QString::fromStdString("F:  " + description)};

    SelectDriveDialog dialog(nullptr);
    auto* list = dialog.findChild<QListWidget*>("driveList");
    ASSERT_EQ(list->count(), 2);
    OptionsBlock copy;
    DeviceSettingsPage page(nullptr, copy);
    page.setActive();
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(list->item(row)->text(), expected[row]);
        EXPECT_EQ(page.findChild<QLabel*>(QString("deviceName%1").arg(row))->text(), expected[row]);
    }
}

// A drive that cannot be used is left out of the list, and the user is told
// why: one whose image cannot be read, and one that another program holds
// (it answers nothing but BUSY). A device node that does not exist is no
// drive at all: its entry was refused with the drive configuration, and
// "LastDevice" naming it chooses nothing.
TEST_F(InitDevicesTest, ADriveThatCannotBeUsedIsLeftOutAndSaidSo) {
    folder_.write("held.emu", "[disc]\nimage = disc.iso\n[faults]\nbusy-opcodes = 12\n");
    const struct {
        std::string drive;
        std::vector<int> messages;
        std::string said;
    } cases[] = {
        {(folder_ / "missing.iso").string(), {3011}, "missing.iso"},
        {(folder_ / "held.emu").string(), {3011}, "Device or resource busy (16)"},
        {"/dev/sg97", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drive);
        messages_.clear();
        texts_.clear();
        configureDrives("D:=" + c.drive + ";E:=" + (folder_ / "disc.iso").string());
        settings().WriteString("LastDevice", "D:");
        EXPECT_FALSE(InitDevices());
        ASSERT_EQ(Devices().size(), 1u);
        EXPECT_EQ(Devices()[0]->AddressName(), "E:");
        EXPECT_EQ(CurrentDevice(), nullptr);
        EXPECT_EQ(messages_, c.messages);
        if (!c.said.empty() && !texts_.empty()) {
            EXPECT_NE(texts_[0].find(c.said), std::string::npos) << texts_[0];
        }
        FreeDevices();
        ShutdownDeviceAccess();
    }
}

TEST_F(InitDevicesTest, NoDrivesAtAll) {
    configureDrives("");
    EXPECT_FALSE(InitDevices());
    EXPECT_TRUE(Devices().empty());
    EXPECT_EQ(CurrentDevice(), nullptr);
}

}  // namespace
}  // namespace kel::diag
