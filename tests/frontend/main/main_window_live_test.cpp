// The main dialog, the player and the tools window against the real drive
// server KELCD32 and emulated drives holding discs built for each case,
// clicked through their widgets.
//
// Each case sets its own drives; the process's drive table is read again.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "emu/drive/emulated_drive.h"
#include "frontend/common/icons.h"
#include "frontend/common/kel_cd_data.h"
#include "frontend/common/kelcd.h"
#include "frontend/main/client_wiring.h"
#include "frontend/main/file_dlg.h"
#include "frontend/main/main_dialog.h"
#include "frontend/main/player_form.h"
#include "frontend/main/tools_form.h"
#include "platform/base/paths.h"
#include "platform/link/link_dir.h"
#include "recording_launchers.h"
#include "server/request_codes.h"
#include "tests/frontend/common/live_server.h"
#include "tests/frontend/common/scripted_client.h"
#include "tests/support/drive_config.h"
#include "ui_main_dialog.h"
#include "ui_player_form.h"
#include "ui_tools_form.h"
#include "widget_environment.h"

namespace kel::frontend {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Two audio tracks of 20 s and 10 s, so the panel shows 2 tracks and "00min 30sec".
const char* const kAudio = R"(layout = audio
[audio]
length = 20s
[audio]
length = 10s
)";

// A data track named MIXED_DISC comes first, then two audio tracks: three tracks in all. The first
// audio track is therefore track 2, which is where the player opens.
const char* const kMixed = R"(layout = mixed
[data]
volume-id = MIXED_DISC
file = README.TXT text=mixed
[audio]
pregap = 2s
length = 20s
[audio]
length = 10s
)";

// Data discs whose files come from a folder the case writes first.
std::string folderDisc(const std::string& volumeId, const std::string& folder) {
    // Example: folderDisc("ESCAPE", "escape_src") writes a cd-rom recipe whose data track names
    // the folder "escape_src". The cases write that folder under discs_ before building.
    return "layout = cd-rom\n[data]\nvolume-id = " + volumeId + "\nfolder = " + folder + "\n";
}

// Here the client is a real Tkelcd that starts the drive server. Every widget is built in start()
// only after the drive config is set, because widgets take the client and the drive table when
// they are constructed.
class MainWindowLive : public ::testing::Test {
protected:
    // First: the widgets below need the application.
    testing::WidgetEnvironment& environment_ = testing::WidgetEnvironment::get();
    void SetUp() override {
        testing::WidgetEnvironment::get();
        // Skips the case, giving the reason, when the live server cannot be used here.
        if (const std::string missing = kel::test::LiveServerMissing(); !missing.empty()) {
            GTEST_SKIP() << missing;
        }
        discs_ = testing::WidgetEnvironment::get().folder().path() / "discs";
        fs::create_directories(discs_);
        testing::ResetKelCdData();
        case_.emplace();
    }

    void TearDown() override {
        // Pending modal handlers are dropped first, so that a handler left by a failed case cannot
        // answer a window opened during teardown or in a later case.
        testing::ForgetPendingModals();
        if (dialog_) {
            // The dialog is closed under CloseAndAwaitServerEnd, which waits for the server to
            // end. The widgets are then destroyed in reverse order of construction, and the client
            // goes last because every other part was built over it.
            kel::test::CloseAndAwaitServerEnd(*client_, [this] { dialog_->close(); });
        }
        dialog_.reset();
        tools_.reset();
        fileDlg_.reset();
        player_.reset();
        icons_.reset();
        client_.reset();
        testing::ResetKelCdData();
    }

    void writeFile(const std::string& name, const std::string& text) {
        fs::create_directories((discs_ / name).parent_path());
        // Written in binary so that line endings stay exactly as given: one AUTORUN.INF uses
        // "\r\n" and the other uses "\n".
        std::ofstream(discs_ / name, std::ios::binary) << text;
    }

    fs::path build(const std::string& name, const std::string& recipeText) {
        const auto built = kel::test::BuildNamedDisc(discs_, name, recipeText);
        // An empty path when the build failed; start() still maps the letter to that path.
        return built ? built->descriptor : fs::path();
    }

    // Starts the server over the letters and the dialog; returns after the
    // first scan, false when that failed.
    [[nodiscard]] bool start(const std::map<char, fs::path>& letters) {
        // The letters are set before the client exists, so the server that Formcreate starts sees
        // them. sources_ keeps the paths for the tray helpers.
        kel::test::UseDrives(letters);
        sources_ = letters;
        client_ = std::make_unique<Tkelcd>();
        icons_ = std::make_unique<Ticons>(*client_);
        player_ = std::make_unique<TCDPlayerForm>(*client_);
        tools_ = std::make_unique<TFtools>(record_.launchers());
        fileDlg_ = std::make_unique<TFileDlg>(drives::drives());
        dialog_ = std::make_unique<TCDTolvarMainDialogBox>(
            MainDialogParts{*client_, *icons_, *player_, *fileDlg_, *tools_, drives::drives(),
                            record_.launchers()});
        // The spy is attached before show() and Formcreate(), so a StartedUp signal emitted during
        // either one is still counted.
        QSignalSpy started(dialog_.get(), &TCDTolvarMainDialogBox::StartedUp);
        dialog_->show();
        client_->Formcreate();
        EXPECT_TRUE(testing::processEventsUntil([&] { return started.count() > 0; }, 30s))
            << "the dialog did not finish its first scan";
        return started.count() > 0;
    }

    Ui::TCDTolvarMainDialogBox& form() { return dialog_->Form(); }
    void clickTile(char letter) {
        // Letter to tile number: 'D' - 'A' + 1 = 4. The click goes to the tile's image label, and
        // the const_cast is needed because Image() returns a const pointer.
        QTest::mouseClick(const_cast<QLabel*>(dialog_->Tile(letter - 'A' + 1)->Image()),
                          Qt::LeftButton);
    }
    bool trayOpen(char letter) {
        std::string error;
        // Reads the tray state from the emulated medium itself, not through the server.
        auto medium = emu::emulatedMedium(sources_.at(letter), error);
        EXPECT_TRUE(medium.has_value()) << error;
        return medium && medium->trayOpen;
    }
    // Opens or closes the tray past the server, as a hand on the drive would.
    void moveTrayByHand(char letter, bool open) {
        std::string error;
        // Opens the emulated drive directly, so the server learns of the move only by scanning.
        auto drive = emu::openEmulatedDrive(sources_.at(letter), error);
        ASSERT_TRUE(drive) << error;
        const std::uint8_t action = open ? 0x02 : 0x03;
        std::array<std::uint8_t, 6> cdb{0x1B, 0, 0, 0, action, 0};
        drive->execute(cdb, scsi::Direction::None, {}, 5000ms);
    }
    // Asks the drive itself, as a second client would.
    std::int16_t audioStatus(char letter) {
        // Points DriveNumber at the letter's device so that _Send queries that drive, then
        // restores it. The value returned is whatever the reply left in the shared ChannelInfo.
        // Example: 'D' reads DriveLetterMap[3].
        const std::int16_t saved = KelCdData.DriveNumber;
        KelCdData.DriveNumber = KelCdData.DriveLetterMap[static_cast<std::size_t>(letter - 'A')];
        client_->_Send(kGroupAudio, kSubQuery, kAudioQueryChannel & 0xFF);
        KelCdData.DriveNumber = saved;
        return KelCdData.ChannelInfo.AudioStatus;
    }

    fs::path discs_;
    std::optional<kel::test::LiveCase> case_;
    std::map<char, fs::path> sources_;
    testing::LaunchRecord record_;
    std::unique_ptr<Tkelcd> client_;
    std::unique_ptr<Ticons> icons_;
    std::unique_ptr<TCDPlayerForm> player_;
    std::unique_ptr<TFileDlg> fileDlg_;
    std::unique_ptr<TFtools> tools_;
    std::unique_ptr<TCDTolvarMainDialogBox> dialog_;
};

// After the first scan, D: is captioned "Audio CD" and E: shows its volume ID. C: sits at x = 0
// and D: one tile width to its right. The audio disc shows no size, allows Play but not Run, and
// gets CdImage(0); the mixed disc shows 3 tracks and a size in Mb, and allows Run and Setup.
TEST_F(MainWindowLive, TilesShowEachDiscAfterTheScan) {
    if (!start({{'D', build("audio", kAudio)}, {'E', build("mixed", kMixed)}})) {
        return;
    }
    EXPECT_EQ(dialog_->Tile(4)->Caption(), "Audio CD");
    EXPECT_EQ(dialog_->Tile(5)->Caption(), "MIXED_DISC");
    EXPECT_EQ(dialog_->Tile(3)->pos().x(), 0) << "C: first, the missing A: and B: closed up";
    EXPECT_EQ(dialog_->Tile(4)->pos().x(), DriveTile::kWidth);

    clickTile('D');
    EXPECT_EQ(form().DriveInfo->title(), "Drive D:");
    EXPECT_EQ(form().PanelDiscType->text(), "Audio");
    EXPECT_EQ(form().PanelTracks->text(), "2");
    EXPECT_EQ(form().PanelDiscLength->text(), "00min 30sec");
    EXPECT_EQ(form().PanelDiscSize->text(), " ");
    EXPECT_TRUE(form().PlayButton->isEnabled());
    EXPECT_FALSE(form().RunButton->isEnabled());
    EXPECT_EQ(dialog_->Tile(4)->Image()->pixmap().cacheKey(), icons_->CdImage(0).cacheKey());

    clickTile('E');
    EXPECT_EQ(form().PanelDiscType->text(), "Mixed Mode");
    EXPECT_EQ(form().PanelDiscVolumeID->text(), "MIXED_DISC");
    EXPECT_EQ(form().PanelTracks->text(), "3");
    EXPECT_TRUE(form().PanelDiscSize->text().endsWith(" Mb"));
    EXPECT_TRUE(form().RunButton->isEnabled());
    EXPECT_TRUE(form().SetupButton->isEnabled());
}

// Open ejects D: and turns the button into "Close" while the drive reads as not ready. Close loads
// the disc and shows it again.
TEST_F(MainWindowLive, EjectAndLoadMoveTheTrayAndTheCaptionFollows) {
    if (!start({{'D', build("audio", kAudio)}, {'E', build("mixed", kMixed)}})) {
        return;
    }
    clickTile('D');
    QTest::mouseClick(form().OpenLoadButton, Qt::LeftButton);
    EXPECT_TRUE(trayOpen('D'));
    EXPECT_EQ(form().OpenLoadButton->text(), "Close");
    EXPECT_EQ(form().PanelDiscType->text(), "Drive Not Ready");
    EXPECT_FALSE(form().PlayButton->isEnabled());

    QTest::mouseClick(form().OpenLoadButton, Qt::LeftButton);
    EXPECT_FALSE(trayOpen('D'));
    EXPECT_EQ(form().OpenLoadButton->text(), "Open");
    // The dialog's own load waits for the disc to spin up, then shows it.
    EXPECT_EQ(form().PanelDiscType->text(), "Audio");
    EXPECT_EQ(dialog_->Tile(4)->Caption(), "Audio CD");
    EXPECT_TRUE(form().PlayButton->isEnabled());

    // Another tile while a tray stands open: that tray closes first.
    QTest::mouseClick(form().OpenLoadButton, Qt::LeftButton);
    ASSERT_TRUE(trayOpen('D'));
    // Selecting E: while D:'s tray is open closes D:'s tray first, and leaves E:'s tray closed.
    clickTile('E');
    EXPECT_FALSE(trayOpen('D'));
    EXPECT_FALSE(trayOpen('E'));
    EXPECT_EQ(form().OpenLoadButton->text(), "Open");
}

// A rescan drops the selection of D: but leaves its tray open. Clicks on E:, C: and E: must not
// eject E:, and selecting D: again shows "Close" for its tray.
TEST_F(MainWindowLive, AfterAnEjectAndARescanTileClicksEjectNothing) {
    if (!start({{'D', build("audio", kAudio)}, {'E', build("mixed", kMixed)}})) {
        return;
    }
    clickTile('D');
    QTest::mouseClick(form().OpenLoadButton, Qt::LeftButton);
    ASSERT_TRUE(trayOpen('D'));
    QTest::mouseClick(form().ScanButton, Qt::LeftButton);
    clickTile('E');
    clickTile('C');
    clickTile('E');
    EXPECT_FALSE(trayOpen('E'));
    EXPECT_TRUE(trayOpen('D')) << "the rescan let go of D: selection, not of its tray";
    EXPECT_EQ(form().OpenLoadButton->text(), "Open");
    clickTile('D');
    EXPECT_EQ(form().OpenLoadButton->text(), "Close") << "D:'s tray is still the one open";
}

// The tray is moved outside the server while D: is selected. The auto scan must then select E: and
// show its disc within 15 s. SelectedLetter counts from 0, so 4 is E:, whereas Tile numbers count
// from 1.
TEST_F(MainWindowLive, AutoScanNoticesATrayMovedByHand) {
    if (!start({{'D', build("audio", kAudio)}, {'E', build("mixed", kMixed)}})) {
        return;
    }
    dialog_->AutoScan()->trigger();
    ASSERT_TRUE(dialog_->ScanTimer().isActive());
    clickTile('D');

    moveTrayByHand('E', true);
    ASSERT_TRUE(trayOpen('E'));
    moveTrayByHand('E', false);
    EXPECT_TRUE(testing::processEventsUntil(
        [&] {
            return dialog_->SelectedLetter() == 4 && form().PanelDiscType->text() == "Mixed Mode";
        },
        15s))
        << "the auto scan did not show the reloaded disc; it shows "
        << form().PanelDiscType->text().toStdString();
    EXPECT_EQ(form().DriveInfo->title(), "Drive E:");
}

// Play opens the player modally on the mixed disc. Every check runs inside the handler while the
// player is up, and `checked` proves that the handler ran.
TEST_F(MainWindowLive, PlayerOpensOnTheFirstAudioTrackAndDrivesTheDrive) {
    if (!start({{'D', build("mixed", kMixed)}})) {
        return;
    }
    clickTile('D');
    ASSERT_TRUE(form().PlayButton->isEnabled());
    auto& ui = player_->Form();
    bool checked = false;
    testing::OnNextModal([&](QWidget&) {
        checked = true;
        EXPECT_EQ(ui.CurTrkLabel->text(), "2");
        EXPECT_EQ(ui.StatusLabel->text(), "Playing");
        EXPECT_FALSE(player_->TrackButton(1)->isEnabled());
        EXPECT_TRUE(player_->TrackButton(2)->isEnabled());
        // The audio status is compared as a raw number: Pause switches it from 17 to 18 and back,
        // and Stop leaves it at a value other than 17.
        EXPECT_EQ(audioStatus('D'), 17);
        EXPECT_TRUE(
            testing::processEventsUntil([&] { return ui.TrackTimeLabel->text() == "0:02"; }, 6s))
            << "the display shows " << ui.TrackTimeLabel->text().toStdString();

        QTest::mouseClick(ui.SpeedButtonPause, Qt::LeftButton);
        EXPECT_EQ(audioStatus('D'), 18);
        QTest::mouseClick(ui.SpeedButtonPause, Qt::LeftButton);
        EXPECT_EQ(audioStatus('D'), 17);
        QTest::mouseClick(ui.SpeedButtonNext, Qt::LeftButton);
        EXPECT_EQ(ui.CurTrkLabel->text(), "3");
        EXPECT_EQ(audioStatus('D'), 17);
        EXPECT_EQ(KelCdData.ChannelInfo.CurrentTrack, 3);
        QTest::mouseClick(ui.SpeedButtonPrev, Qt::LeftButton);
        EXPECT_EQ(ui.CurTrkLabel->text(), "2");
        EXPECT_TRUE(testing::processEventsUntil([&] { return ui.CurTrkLabel->text() == "2"; }, 3s));
        QTest::mouseClick(ui.SpeedButtonStop, Qt::LeftButton);
        EXPECT_NE(audioStatus('D'), 17);
        EXPECT_EQ(ui.StatusLabel->text(), "Stopped");
        player_->close();
    });
    QTest::mouseClick(form().PlayButton, Qt::LeftButton);
    EXPECT_TRUE(checked);
    // Once the player closes, its update timer no longer runs and Play is usable again.
    EXPECT_FALSE(player_->UpdateTimer().isActive());
    EXPECT_TRUE(form().PlayButton->isEnabled());
    EXPECT_EQ(KelCdData.DriveNumber, 3);
}

// A server that dies under the playing player: the player says so once and
// stops polling, instead of showing "Playing" and logging every second.
TEST_F(MainWindowLive, PlayerSaysWhenTheServerHasDied) {
    // Once play has reached "0:01", the server process found through ServerWindow is killed with
    // SIGKILL. Stderr is captured from then on, and exactly one "not delivered" line is expected.
    if (!start({{'D', build("audio", kAudio)}})) {
        return;
    }
    clickTile('D');
    auto& ui = player_->Form();
    std::string log;
    testing::OnNextModal([&](QWidget&) {
        const bool played =
            testing::processEventsUntil([&] { return ui.TrackTimeLabel->text() == "0:01"; }, 6s);
        const pid_t server = static_cast<pid_t>(link::processOf(KelCdData.ServerWindow));
        if (!played || ::kill(server, SIGKILL) != 0) {
            ADD_FAILURE() << "no play to interrupt, or no server to kill";
            player_->close();
            return;
        }
        ::testing::internal::CaptureStderr();
        // Killed, the server does not announce its end.
        KelCdData.ServerConnected = 0;
        const bool said = testing::processEventsUntil(
            [&] { return ui.StatusLabel->text() == "Drive Server Not Running"; }, 6s);
        log = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(said) << "the player shows " << ui.StatusLabel->text().toStdString();
        EXPECT_FALSE(player_->UpdateTimer().isActive());
        EXPECT_FALSE(ui.SpeedButtonPlay->isChecked());

        // A press tries the server again and says the same.
        QTest::mouseClick(player_->TrackButton(2), Qt::LeftButton);
        EXPECT_EQ(ui.StatusLabel->text(), "Drive Server Not Running");
        EXPECT_FALSE(player_->UpdateTimer().isActive());
        player_->close();
    });
    QTest::mouseClick(form().PlayButton, Qt::LeftButton);
    std::size_t lost = 0;
    // Each search starts one character past the previous match, so every occurrence is counted
    // once.
    for (std::size_t at = log.find("not delivered"); at != std::string::npos;
         at = log.find("not delivered", at + 1)) {
        ++lost;
    }
    EXPECT_EQ(lost, 1u) << log;
}

TEST_F(MainWindowLive, AutorunStartsTheOpenLinesProgramFromTheDisc) {
    writeFile("setup_src/AUTORUN.INF", "[AUTORUN]\r\nopen = Setup.Exe /q\r\n");
    writeFile("setup_src/SETUP.EXE", "setup");
    writeFile("escape_src/AUTORUN.INF", "[autorun]\nopen=..\\..\\..\\bin\\sh -c true\n");
    if (!start({{'D', build("setup", folderDisc("SETUP_DISC", "setup_src"))},
                {'E', build("escape", folderDisc("ESCAPE", "escape_src"))}})) {
        return;
    }
    // Auto scan is switched on here so the test can see the timer running again after each Run.
    dialog_->AutoScan()->trigger();
    clickTile('D');
    ASSERT_TRUE(form().RunButton->isEnabled());
    QTest::mouseClick(form().RunButton, Qt::LeftButton);
    const fs::path root = *drives::drives().root('D');
    ASSERT_EQ(record_.shellCalls.size(), 1u);
    EXPECT_EQ(fs::path(record_.shellCalls[0].file), root / "SETUP.EXE");
    EXPECT_EQ(record_.shellCalls[0].parameters, "/q");
    EXPECT_EQ(record_.shellCalls[0].directory, root.string());
    EXPECT_TRUE(dialog_->ScanTimer().isActive());

    clickTile('E');
    QTest::mouseClick(form().RunButton, Qt::LeftButton);
    EXPECT_EQ(record_.shellCalls.size(), 1u) << "a path off the disc runs nothing";
    EXPECT_TRUE(dialog_->ScanTimer().isActive());
}

// On the audio disc, the tools window enables every tool except test1. Each button starts its
// program from the program directory; compare passes no parameter and the others pass "0". With
// E:'s tray opened by hand, only compare stays enabled.
TEST_F(MainWindowLive, ToolsWindowFollowsTheDiscAndStartsTheTools) {
    if (!start({{'D', build("audio", kAudio)}, {'E', build("mixed", kMixed)}})) {
        return;
    }
    clickTile('D');
    auto& tools = tools_->Form();
    testing::OnNextModal([&](QWidget& window) {
        EXPECT_EQ(window.windowTitle(), "CD Tools");
        EXPECT_FALSE(tools.test1button->isEnabled());
        EXPECT_TRUE(tools.tocbutton->isEnabled());
        EXPECT_TRUE(tools.comparebutton->isEnabled());
        EXPECT_TRUE(tools.recoverbutton->isEnabled());
        QTest::mouseClick(tools.tocbutton, Qt::LeftButton);
        QTest::mouseClick(tools.comparebutton, Qt::LeftButton);
        QTest::mouseClick(tools.recoverbutton, Qt::LeftButton);
        // Called directly, since the test reaches this tool without a button click.
        tools_->testpostgapbuttonClick();
        window.close();
    });
    QTest::mouseClick(form().ToolsButton, Qt::LeftButton);
    const std::string folder = paths::programDir().string();
    EXPECT_EQ(record_.shellCalls,
              (std::vector<testing::ShellCall>{{folder + "/KEL_TOC.EXE", "0", ""},
                                               {folder + "/KEL_COMP.EXE", "", ""},
                                               {folder + "/KEL_FIX.EXE", "0", ""},
                                               {folder + "/KEL_PG.EXE", "0", ""}}));

    moveTrayByHand('E', true);
    clickTile('E');
    testing::OnNextModal([&](QWidget& window) {
        EXPECT_FALSE(tools.test1button->isEnabled());
        EXPECT_FALSE(tools.tocbutton->isEnabled());
        EXPECT_TRUE(tools.comparebutton->isEnabled());
        EXPECT_FALSE(tools.recoverbutton->isEnabled());
        window.close();
    });
    QTest::mouseClick(form().ToolsButton, Qt::LeftButton);
}

// mkdisc stands in as the server program, never answers the handshake, and gets a 500 ms limit.
// The client's error must name KELCD32, end the application loop with exit code 1 and delete the
// splash, which the QPointer then reads as null.
TEST_F(MainWindowLive, AServerThatNeverAnswersEndsInTheClientsError) {
    if (!fs::exists(paths::programDir() / "mkdisc")) {
        GTEST_SKIP() << "mkdisc is not built beside this test";
    }
    // None of the machine's drives.
    kel::test::setDriveConfig("");
    // mkdisc starts and ends without ever answering the handshake.
    TkelcdOptions options;
    options.ServerProgram = "mkdisc";
    options.HandshakeLimit = 500ms;
    client_ = std::make_unique<Tkelcd>(options);
    icons_ = std::make_unique<Ticons>(*client_);
    player_ = std::make_unique<TCDPlayerForm>(*client_);
    tools_ = std::make_unique<TFtools>(record_.launchers());
    fileDlg_ = std::make_unique<TFileDlg>(drives::drives());
    dialog_ = std::make_unique<TCDTolvarMainDialogBox>(MainDialogParts{
        *client_, *icons_, *player_, *fileDlg_, *tools_, drives::drives(), record_.launchers()});
    // Owned by no one; the dialog's error path must close and delete it, which is why a QPointer
    // watches it.
    QPointer<QWidget> splash = new QWidget;
    splash->show();
    dialog_->SetSplash(splash);
    ConnectMainDialog(*dialog_, *client_, nullptr);
    QString shown;
    testing::OnNextModal([&shown](QWidget& box) {
        shown = testing::MessageText(box);
        box.close();
    });
    dialog_->show();
    client_->Formcreate();
    // The program's own loop, which the error ends with exit code 1. Asked of
    // a mere pass of events, that end would stay pending and close every later
    // modal window of the process at once.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    // A stuck loop ends after 10 s with code 2, so a hang shows up as a failed comparison rather
    // than a test that never returns.
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    giveUp.start(10s);
    EXPECT_EQ(QApplication::exec(), 1);
    EXPECT_TRUE(shown.contains("KELCD32")) << shown.toStdString();
    EXPECT_TRUE(splash.isNull()) << "the splash must not stay";
}

}  // namespace
}  // namespace kel::frontend
