// The main dialog against a scripted server and a drive table of the test's
// own: what its handlers send, start and show when no drive or no device
// stands behind a letter.
#include "frontend/main/main_dialog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "frontend/common/kel_cd_data.h"
#include "frontend/main/file_dlg.h"
#include "frontend/main/player_form.h"
#include "frontend/main/tools_form.h"
#include "recording_launchers.h"
#include "server/request_codes.h"
#include "tests/frontend/common/scripted_client.h"
#include "ui_file_dlg.h"
#include "ui_main_dialog.h"
#include "widget_environment.h"

namespace kel::frontend {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// Tile numbers count from 1, so C: is 3 and D: is 4, while DriveLetterMap counts from 0; that is
// why reads of the map use kLetterD - 1.
constexpr int kLetterC = 3;
constexpr int kLetterD = 4;

// Each test gets a fresh dialog built over a scripted client and a drive table of its own. A
// launch record catches program starts and shell calls in place of running them, so tests check
// what would have been started.
class MainDialogTest : public ::testing::Test {
protected:
    // First: the widgets below need the application.
    testing::WidgetEnvironment& environment_ = testing::WidgetEnvironment::get();
    void SetUp() override {
        testing::WidgetEnvironment::get();
        testing::ResetKelCdData();
        // By default each request is answered with its own first line followed by "2". Tests that
        // need a server that no longer answers replace this.
        client_.answer = [](const Lines& request) { return testing::TextReply({request[0], "2"}); };
        // Only D: is configured, and its image path does not exist. After ResetKelCdData, D: has a
        // letter but its map entry is kNoDevice, as the second test asserts.
        drives_ = drives::DriveTable::fromConfig({drives::ConfigEntry{'D', "/nonexistent.iso"}});
        // Built only after drives_ is filled, so the dialog starts from this test's table and not
        // from an empty one.
        dialog_ = std::make_unique<TCDTolvarMainDialogBox>(MainDialogParts{
            client_, icons_, player_, fileDlg_, tools_, drives_, record_.launchers()});
        // Auto scan starts checked, so tests can see whether a handler pauses the scan timer
        // around a modal window and restarts it afterwards.
        dialog_->AutoScan()->setChecked(true);
    }
    void TearDown() override {
        // The dialog is destroyed before the members it was built over, which are declared ahead
        // of it. The shared KelCdData is reset again so drive state from one test does not reach
        // the next.
        dialog_.reset();
        testing::ResetKelCdData();
    }

    // The generated form, from which the tests read panel texts, titles and button states.
    Ui::TCDTolvarMainDialogBox& form() { return dialog_->Form(); }

    // Answers the next "Execute Program" window: notes the text it offers,
    // types `typed` unless that is empty, presses Browse, notes the folder the
    // file dialog starts in, and cancels both.
    void BrowseFromNextPrompt(const QString& typed, QString& offered, QString& started) {
        // This handler runs when the program window opens modally. The nested handler is
        // registered before HelpBtn is pressed, so it is waiting for the window that this press
        // opens.
        testing::OnNextModal([this, typed, &offered, &started](QWidget&) {
            offered = fileDlg_.Form().BRfilename->text();
            if (!typed.isEmpty()) {
                fileDlg_.Form().BRfilename->setText(typed);
            }
            // The start folder is noted only when that window is a QFileDialog. Any other window
            // is just closed, which leaves `started` empty and makes the caller's comparison fail.
            testing::OnNextModal([&started](QWidget& window) {
                if (auto* browser = qobject_cast<QFileDialog*>(&window)) {
                    started = browser->directory().canonicalPath();
                }
                window.close();
            });
            QTest::mouseClick(fileDlg_.Form().HelpBtn, Qt::LeftButton);
            // Cancel follows Browse, so this helper never launches anything; the browse test
            // checks that shellCalls stays empty.
            QTest::mouseClick(fileDlg_.Form().CancelBtn, Qt::LeftButton);
        });
    }

    // Declaration order matters: client_ and record_ come before the widgets built from them, and
    // drives_ comes before fileDlg_, which takes it at construction.
    testing::ScriptedClient client_;
    testing::LaunchRecord record_;
    Ticons icons_{client_};
    TCDPlayerForm player_{client_};
    drives::DriveTable drives_;
    TFileDlg fileDlg_{drives_};
    TFtools tools_{record_.launchers()};
    std::unique_ptr<TCDTolvarMainDialogBox> dialog_;
};

// With no tile selected, SelectedLetter is -1. Every handler below must then return without
// sending a request, starting a program or calling the shell.
TEST_F(MainDialogTest, WithoutASelectedDriveNoHandlerActs) {
    ASSERT_EQ(dialog_->SelectedLetter(), -1);
    dialog_->OpenLoadButtonClick();
    dialog_->RunButtonClick();
    dialog_->SetupButtonClick();
    dialog_->PlayButtonClick();
    dialog_->ToolsButtonClick();
    dialog_->LabelMSCDEXDblClick();
    EXPECT_TRUE(client_.requests.empty());
    EXPECT_TRUE(record_.commandLines.empty());
    EXPECT_TRUE(record_.shellCalls.empty());
}

// A CD letter with no device behind it is shown as not ready. Play is off while Open/Load stays
// on, yet two Open/Load clicks and a double click on the MSCDEX label still send no request.
TEST_F(MainDialogTest, ACdLetterWithoutAServerDeviceSendsNothing) {
    ASSERT_EQ(KelCdData.DriveLetterMap[kLetterD - 1], kNoDevice);
    dialog_->show();
    QTest::mouseClick(dialog_->Tile(kLetterD), Qt::LeftButton);
    EXPECT_EQ(form().PanelDiscType->text(), "Drive Not Ready");
    EXPECT_EQ(form().PanelDiscSize->text(), "No Disc");
    EXPECT_FALSE(form().PlayButton->isEnabled());
    EXPECT_TRUE(form().OpenLoadButton->isEnabled());
    QTest::mouseClick(form().OpenLoadButton, Qt::LeftButton);
    QTest::mouseClick(form().OpenLoadButton, Qt::LeftButton);
    dialog_->LabelMSCDEXDblClick();
    EXPECT_TRUE(client_.requests.empty());
}

// After a full scan, the tiles of letters without a drive (A:, B:, E:) are hidden, while C: and D:
// stay. The button reads "Scan" again, and the auto-scan timer runs until a double click on the
// scan button stops it.
TEST_F(MainDialogTest, TilesOfMissingLettersHideAndTheRestClosesUp) {
    dialog_->show();
    dialog_->ScanAllDrives();
    EXPECT_TRUE(dialog_->Tile(1)->isHidden());
    EXPECT_TRUE(dialog_->Tile(2)->isHidden());
    EXPECT_FALSE(dialog_->Tile(kLetterC)->isHidden());
    EXPECT_FALSE(dialog_->Tile(kLetterD)->isHidden());
    EXPECT_TRUE(dialog_->Tile(5)->isHidden());
    EXPECT_EQ(dialog_->SelectedLetter(), 0) << "the scan ends on A";
    EXPECT_EQ(form().ScanButton->text(), "Scan");
    EXPECT_TRUE(dialog_->ScanTimer().isActive());
    dialog_->ScanButtonDblClick();
    EXPECT_FALSE(dialog_->ScanTimer().isActive());
}

// C: is the fixed disk: its type, its size in Mb and its title are shown. Only Setup and Run are
// usable, since there is nothing to open or play.
TEST_F(MainDialogTest, FixedDiskShowsItsKindAndSize) {
    dialog_->show();
    QTest::mouseClick(dialog_->Tile(kLetterC), Qt::LeftButton);
    EXPECT_EQ(form().PanelDiscType->text(), "Hard Disk");
    EXPECT_TRUE(form().PanelDiscSize->text().endsWith(" Mb"));
    EXPECT_EQ(form().DriveInfo->title(), "Drive C:");
    EXPECT_TRUE(form().SetupButton->isEnabled());
    EXPECT_TRUE(form().RunButton->isEnabled());
    EXPECT_FALSE(form().OpenLoadButton->isEnabled());
    EXPECT_FALSE(form().PlayButton->isEnabled());
}

// winExecCodes are handed out in order, one per launch.
TEST_F(MainDialogTest, SetupFallsBackToInstallThenWarns) {
    dialog_->show();
    QTest::mouseClick(dialog_->Tile(kLetterC), Qt::LeftButton);
    // setup.exe gets 2 and install.exe is then tried and gets 33. The test shows this ends the
    // fallback with no message and the timer running again.
    record_.winExecCodes = {2, 33};
    QTest::mouseClick(form().SetupButton, Qt::LeftButton);
    EXPECT_EQ(record_.commandLines, (Lines{"C:\\setup.exe", "C:\\install.exe"}));
    EXPECT_TRUE(dialog_->ScanTimer().isActive());

    record_.commandLines.clear();
    // With 2 and then 3, both tries fail, so the warning box appears after exactly two command
    // lines.
    record_.winExecCodes = {2, 3};
    QString shown;
    testing::OnNextModal([&shown](QWidget& box) {
        shown = testing::MessageText(box);
        box.close();
    });
    QTest::mouseClick(form().SetupButton, Qt::LeftButton);
    EXPECT_EQ(shown, "Setup/Install program does not exist in Root Directory.");
    EXPECT_EQ(record_.commandLines.size(), 2u);
    EXPECT_TRUE(dialog_->ScanTimer().isActive());
}

// Run on C: without an autorun file opens the "Execute Program" window, filled with the drive
// root. OK runs the typed path through the shell with empty parameters and directory; Cancel, or
// OK on the bare root, runs nothing.
TEST_F(MainDialogTest, NoAutorunFileOffersTheProgramBrowser) {
    dialog_->show();
    QTest::mouseClick(dialog_->Tile(kLetterC), Qt::LeftButton);
    // Checked from inside the modal window, because the timer is restarted once it closes.
    testing::OnNextModal([this](QWidget& window) {
        EXPECT_EQ(window.windowTitle(), "Execute Program");
        EXPECT_FALSE(dialog_->ScanTimer().isActive()) << "no auto scan behind a modal window";
        EXPECT_EQ(fileDlg_.Form().BRfilename->text(), "C:\\");
        fileDlg_.Form().BRfilename->setText("C:\\tools\\run.exe");
        QTest::mouseClick(fileDlg_.Form().OKBtn, Qt::LeftButton);
    });
    QTest::mouseClick(form().RunButton, Qt::LeftButton);
    ASSERT_EQ(record_.shellCalls.size(), 1u);
    EXPECT_EQ(record_.shellCalls[0], (testing::ShellCall{"C:\\tools\\run.exe", "", ""}));
    EXPECT_TRUE(dialog_->ScanTimer().isActive());

    testing::OnNextModal([this](QWidget&) {
        fileDlg_.Form().BRfilename->setText("C:\\other.exe");
        QTest::mouseClick(fileDlg_.Form().CancelBtn, Qt::LeftButton);
    });
    QTest::mouseClick(form().RunButton, Qt::LeftButton);
    EXPECT_EQ(record_.shellCalls.size(), 1u) << "cancelling runs nothing";

    // OK on the untouched prefill "C:\".
    testing::OnNextModal(
        [this](QWidget&) { QTest::mouseClick(fileDlg_.Form().OKBtn, Qt::LeftButton); });
    QTest::mouseClick(form().RunButton, Qt::LeftButton);
    EXPECT_EQ(record_.shellCalls.size(), 1u) << "the bare drive root runs nothing";
}

// Resolves links and relative parts so that it matches QFileDialog::directory().canonicalPath().
// For a folder that does not exist, canonicalPath is empty, which is why the test creates the
// folder first.
QString CanonicalFolder(const std::filesystem::path& folder) {
    return QDir(QString::fromStdString(folder.string())).canonicalPath();
}

// "C:\dir" as the user types it, for a folder below the fixed disk's "/".
QString DrivePathOf(const std::filesystem::path& folder) {
    // Example: "/work/browse" becomes "C:\work\browse". Every '/' turns into '\', and "C:" is put
    // in front.
    return "C:" + QString::fromStdString(folder.string()).replace('/', '\\');
}

// A typed folder, and a typed file that does not exist inside it, both make Browse start in that
// folder. Each time, the prompt first offers the bare root "C:\".
TEST_F(MainDialogTest, BrowseStartsInTheFolderTheTypedDrivePathStandsFor) {
    const std::filesystem::path folder = environment_.folder().path() / "browse";
    std::filesystem::create_directories(folder);
    const QString expected = CanonicalFolder(folder);
    dialog_->show();
    QTest::mouseClick(dialog_->Tile(kLetterC), Qt::LeftButton);
    // One pass per typed text, each through a fresh Execute Program window.
    for (const QString& typed : {DrivePathOf(folder), DrivePathOf(folder / "missing.exe")}) {
        QString offered;
        QString started;
        BrowseFromNextPrompt(typed, offered, started);
        QTest::mouseClick(form().RunButton, Qt::LeftButton);
        EXPECT_EQ(offered, "C:\\");
        EXPECT_EQ(started, expected) << typed.toStdString();
    }
    EXPECT_TRUE(record_.shellCalls.empty());
}

// The table is rebuilt from a parsed config with A: as a floppy over an existing folder, B: as a
// floppy over a missing one, R: as removable and N: as network. Their tile numbers are 1, 2, 18
// and 14.
TEST_F(MainDialogTest, FloppyRemovableAndNetworkTilesShowTheirKind) {
    const std::filesystem::path root = environment_.folder().path() / "kinds";
    for (const char* folder : {"floppy", "usb", "share"}) {
        std::filesystem::create_directories(root / folder);
    }
    // Entries have the form "X:=kind:path" and are joined with ';'.
    const drives::ParsedConfig parsed = drives::parseDriveConfig(
        "A:=floppy:" + (root / "floppy").string() + ";B:=floppy:" + (root / "none").string() +
        ";R:=removable:" + (root / "usb").string() + ";N:=network:" + (root / "share").string());
    ASSERT_TRUE(parsed.problems.empty());
    // drives_ is replaced after the dialog was built; the checks that follow show that the tiles
    // take the new kinds.
    drives_ = drives::DriveTable::fromConfig(parsed.entries, parsed.folders);
    dialog_->show();

    struct Row {
        int letterNumber;
        const char* kind;
        int icon;
        bool sized;  // a click shows the size (a removable disk's waits for a double click)
    };
    // On a single click, each kind shows its name and its own icon, compared by pixmap cacheKey.
    // Only the network drive shows a size, and all four allow Run and Setup but not Play or
    // Open/Load.
    for (const Row& row :
         {Row{1, "Floppy Disk", kIconFloppy, false}, Row{2, "Floppy Disk", kIconFloppy, false},
          Row{18, "Removable Media", kIconRemovable, false},
          Row{14, "Network Drive", kIconNetwork, true}}) {
        SCOPED_TRACE(row.letterNumber);
        QTest::mouseClick(dialog_->Tile(row.letterNumber), Qt::LeftButton);
        EXPECT_EQ(form().PanelDiscType->text(), row.kind);
        EXPECT_EQ(dialog_->Tile(row.letterNumber)->Image()->pixmap().cacheKey(),
                  icons_.MakeOtherIcon(row.icon).cacheKey());
        EXPECT_EQ(form().PanelDiscSize->text().endsWith(" Mb"), row.sized);
        EXPECT_TRUE(form().RunButton->isEnabled());
        EXPECT_TRUE(form().SetupButton->isEnabled());
        EXPECT_FALSE(form().PlayButton->isEnabled());
        EXPECT_FALSE(form().OpenLoadButton->isEnabled());
    }

    // A disk in the drive: its size, then the program browser on its root,
    // whose Browse starts in the folder that stands for it.
    struct Disk {
        int letterNumber;
        const char* root;
        const char* folder;
        const char* size;
    };
    // A double click on A: and R:, which have folders behind them, shows the size (in Kb for the
    // floppy, in Mb for the removable disk) and opens the program window on the drive root.
    for (const Disk& disk : {Disk{1, "A:\\", "floppy", " Kb"}, Disk{18, "R:\\", "usb", " Mb"}}) {
        SCOPED_TRACE(disk.letterNumber);
        QString offered;
        QString started;
        // Nothing is typed, so Browse starts from the offered root, which resolves to the folder
        // behind the letter.
        BrowseFromNextPrompt({}, offered, started);
        QTest::mouseDClick(dialog_->Tile(disk.letterNumber), Qt::LeftButton);
        EXPECT_EQ(offered, disk.root);
        EXPECT_EQ(started,
                  QDir(QString::fromStdString((root / disk.folder).string())).canonicalPath());
        EXPECT_TRUE(form().PanelDiscSize->text().endsWith(disk.size));
    }

    QString shown;
    testing::OnNextModal([&shown](QWidget& box) {
        shown = testing::MessageText(box);
        box.close();
    });
    // B:'s folder "none" was never created, so a double click on it reports no disk and launches
    // nothing.
    QTest::mouseDClick(dialog_->Tile(2), Qt::LeftButton);
    EXPECT_EQ(shown, "No disk in the drive.");
    EXPECT_TRUE(record_.shellCalls.empty());
}

// A drive that does not answer is not ready; a server that does not answer
// at all has ended, which says nothing of the drive.
TEST_F(MainDialogTest, DoubleClickSaysWhetherTheDriveOrTheServerDoesNotAnswer) {
    // The first pass keeps D: at kNoDevice, so the drive itself is missing. The second maps D: to
    // device 0 and answers every request with nothing, which is read as a server that has gone.
    // The message box and the type panel show the same text, and the size panel is left blank only
    // in the second pass.
    dialog_->show();
    for (const bool serverGone : {false, true}) {
        SCOPED_TRACE(serverGone ? "server gone" : "no device");
        if (serverGone) {
            // Changed only in the second pass; the change persists until TearDown resets
            // KelCdData.
            KelCdData.DriveLetterMap[kLetterD - 1] = 0;
            client_.answer = [](const Lines&) { return std::optional<testing::Record>(); };
        }
        const QString expected = serverGone ? "Drive Server Not Running" : "Drive Not Ready";
        QString shown;
        testing::OnNextModal([&shown](QWidget& box) {
            shown = testing::MessageText(box);
            box.close();
        });
        QTest::mouseDClick(dialog_->Tile(kLetterD), Qt::LeftButton);
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(form().PanelDiscType->text(), expected);
        EXPECT_EQ(form().PanelDiscSize->text(), serverGone ? "" : "No Disc");
        EXPECT_FALSE(form().PlayButton->isEnabled());
    }
}

// Ending the program stops a play it left running on the selected drive,
// and sends nothing when the drive was not playing.
TEST_F(MainDialogTest, StopPlayStopsOnlyAPlayingDrive) {
    // D: is mapped to device 0 and selected. Each pass clears the request log, sets the shared
    // audio status and calls StopPlay; exactly one kAudioStop request must follow only when the
    // status is kAudioStatusPlaying.
    KelCdData.DriveLetterMap[kLetterD - 1] = 0;
    dialog_->show();
    QTest::mouseClick(dialog_->Tile(kLetterD), Qt::LeftButton);
    for (const bool playing : {false, true}) {
        SCOPED_TRACE(playing ? "playing" : "stopped");
        KelCdData.ChannelInfo.AudioStatus = playing ? kAudioStatusPlaying : 0;
        client_.requests.clear();
        dialog_->StopPlay();
        ASSERT_EQ(client_.requests.size(), playing ? 1u : 0u);
        if (playing) {
            EXPECT_EQ(client_.requests[0][0], std::to_string(kAudioStop));
            // The second line is "0", the value D: is mapped to in this test.
            EXPECT_EQ(client_.requests[0][1], "0");
        }
    }
}

// Each trigger toggles the checked state. From unchecked, the first trigger checks it and starts
// the timer, and the second unchecks it and stops the timer.
TEST_F(MainDialogTest, AutoScanMenuItemSwitchesTheTimer) {
    dialog_->AutoScan()->setChecked(false);
    dialog_->AutoScan()->trigger();
    EXPECT_TRUE(dialog_->AutoScan()->isChecked());
    EXPECT_TRUE(dialog_->ScanTimer().isActive());
    dialog_->AutoScan()->trigger();
    EXPECT_FALSE(dialog_->ScanTimer().isActive());
}

}  // namespace
}  // namespace kel::frontend
