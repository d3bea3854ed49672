// What the main window ties together around its workers: a fault the disc
// scan caught goes into a problem report, and the CD+G player holds the
// busy flag for as long as it plays, so that a close waits for it.
#include <QTimer>
#include <filesystem>

#include "diag/device/device_access.h"
#include "diag/device/program_callbacks.h"
#include "diag/disc/scan/scan_disc.h"
#include "diag/disc/scan/scan_hooks.h"
#include "diag/model/disc_info.h"
#include "diag/report/fault_handler.h"
#include "diag/tools/cdg/cdg_player_window.h"
#include "diag/ui/main/main_menu.h"
#include "diag/ui/main/main_window.h"
#include "diag/ui/main/program_hooks.h"
#include "diag/ui/options/device_list.h"
#include "main_fixture.h"
#include "tests/support/drive_config.h"
#include "tools/mkdisc/build_disc.h"
#include "tools/mkdisc/recipe_parser.h"

namespace kel::diag {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh MainWindow with the program hooks installed on it, and TearDown takes
// things down roughly in the reverse order, so no test sees the last one's window, devices or
// drive mapping.
class ProgramWorkers : public test::MainFixture {
protected:
    void SetUp() override {
        MainFixture::SetUp();
        window_ = std::make_unique<MainWindow>();
        // Installed only once the window exists; RemoveProgramHooks in TearDown runs before
        // window_.reset(), so the hooks never outlive the window they were given.
        InstallProgramHooks(*window_);
    }
    void TearDown() override {
        // Waits first, so no scan or player worker is still using disc info or devices when the
        // next steps free them.
        waitWhileBusy();
        ReleaseDiscInfo();
        FreeDevices();
        ShutdownDeviceAccess();
        RemoveProgramHooks();
        window_.reset();
        // Cleared last, so a following test doesn't find drive D: still mapped to this test's
        // built disc.
        kel::test::clearDriveConfig();
        MainFixture::TearDown();
    }

    static void waitWhileBusy() {
        // Pumps the event loop for up to 5 ms per pass, so work that workers queue for the main
        // thread can run and let the flag drop; the loop never ends if the flag stays set.
        while (BusyFlag()) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }

    // Drive D: with an audio disc, scanned; its first track is selected.
    void scannedAudioDisc() {
        // A recipe for an audio-layout disc with 20 s of audio; the parse result holds a Recipe
        // only when the text was accepted.
        auto parsed = mkdisc::parseRecipe("[disc]\nlayout = audio\n[audio]\nlength = 20s\n",
                                          folder_ / "disc.recipe");
        ASSERT_TRUE(std::holds_alternative<mkdisc::Recipe>(parsed));
        mkdisc::BuildOptions options;
        options.outputDir = folder_ / "discs";
        auto built = mkdisc::buildDisc(std::get<mkdisc::Recipe>(parsed), options);
        ASSERT_TRUE(std::holds_alternative<mkdisc::BuiltDisc>(built));
        const fs::path descriptor = std::get<mkdisc::BuiltDisc>(built).descriptor;
        // Maps drive D: to the built descriptor, so device access opens the built disc as that
        // drive.
        kel::test::setDriveConfig("D:=" + descriptor.string());
        ASSERT_TRUE(InitDeviceAccess(programStrings(), programMessageCallback()));
        // Written before InitDevices runs, so the device set-up that follows already finds D: as
        // the last device.
        settings().WriteString("LastDevice", "D:");
        ASSERT_TRUE(InitDevices());
        // The scan goes on a worker while the busy flag is set; the wait keeps the test from using
        // disc info before the scan is done.
        ASSERT_TRUE(StartScanDisc());
        waitWhileBusy();
    }

    std::unique_ptr<MainWindow> window_;
};

TEST_F(ProgramWorkers, AFaultTheScanCaughtIsReported) {
    const fs::path reports = folder_ / "reports";
    fs::create_directories(reports);
    ProblemReportSettings settings;
    settings.folder = reports;
    // The reporter path does not exist; one report is still expected in the folder after one
    // fault.
    settings.reporter = folder_ / "no-such-reporter";
    ASSERT_TRUE(InstallProblemReportHandler(settings));
    // Installing the handler must have filled in the scan hooks' reportFault; calling it while
    // empty would fail.
    ASSERT_TRUE(CurrentScanHooks().reportFault);
    CurrentScanHooks().reportFault("bad_alloc");
    EXPECT_EQ(std::distance(fs::directory_iterator(reports), fs::directory_iterator()), 1);
}

TEST_F(ProgramWorkers, ACloseDuringCdgPlaybackWaitsForThePlayer) {
    scannedAudioDisc();
    if (HasFatalFailure()) {
        return;
    }
    bool playerSeen = false;
    bool busyMeanwhile = false;
    // Polls every 10 ms from inside the event loop that OnMainCommand runs, since that call
    // returns only after the player has finished.
    auto* timer = new QTimer(&test::app());
    QObject::connect(timer, &QTimer::timeout, timer, [&, timer] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<CdgPlayerWindow*>(widget) != nullptr && widget->isVisible()) {
                // Stopped and deleted on the first match, so the close is requested only once.
                timer->stop();
                timer->deleteLater();
                playerSeen = true;
                // Read while the player is still visible, which is when the busy flag must be
                // held.
                busyMeanwhile = BusyFlag();
                // A close asked for mid-playback; the window must hold it until the player is
                // done.
                window_->close();
                return;
            }
        }
    });
    timer->start(10);
    // The timer callback fires while this call is still running; only after it returns do the
    // flags below hold their final values.
    window_->OnMainCommand(command::kCdg);
    EXPECT_TRUE(playerSeen);
    EXPECT_TRUE(busyMeanwhile) << "no other command may use the drive meanwhile";
    EXPECT_FALSE(BusyFlag());
    // windowDestroyed being true after the call shows the held close went through once playback
    // had ended.
    EXPECT_TRUE(window_->windowDestroyed()) << "the held close came after playback";
}

}  // namespace
}  // namespace kel::diag
