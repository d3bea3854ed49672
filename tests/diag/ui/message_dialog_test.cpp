/*
 * Drives the program's message dialog through ShowMessage and ShowMessageTo, with a hook that acts
 * on each dialog as it appears. The tests check which buttons a style word shows, which one is the
 * default and what each press or the close box answers. They also cover the timed auto answer and
 * messages raised on worker threads but shown on the main thread. Other checks are the length
 * limits on message text, dialogs opening centred on their owner's window, debug logging, a
 * responder that answers in place of the dialog, and the caption taken from the message context.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <array>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <tuple>

#include "diag/disc/analysis/analysis_dialog.h"
#include "diag/disc/scan/toc_dialog.h"
#include "diag/fs/volinfo/volume_info_dialog.h"
#include "diag/services/debug_log.h"
#include "diag/services/messages.h"
#include "diag/services/tracked_alloc.h"
#include "diag/tools/cdg/cdg_decoder.h"
#include "diag/tools/cdg/cdg_playback.h"
#include "diag/tools/cdg/cdg_player_window.h"
#include "diag/tools/cdg/cdg_record_file.h"
#include "diag/tools/errscan/error_summary_dialog.h"
#include "diag/tools/exports/reading_progress.h"
#include "diag/tools/hardware/hardware_info_dialog.h"
#include "diag/tools/sector/sector_display_dialog.h"
#include "diag/ui/copy/copy_dialogs.h"
#include "diag/ui/options/preferences_sheet.h"
#include "diag/ui/options/select_drive_dialog.h"
#include "qt_app.h"
#include "tests/diag/support/memory_device.h"
#include "tests/support/temp_folder.h"

namespace kel::diag {
namespace {

using test::app;
using test::button;
using test::clickWhenShown;
using test::whenDialogShown;

// SetUp clears any responder so real dialogs appear, and both SetUp and TearDown put back the
// default auto answer delay, since some tests shorten it.
class MessageDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        SetMessageResponder({});
        MessageDialogWindow::setAutoAnswerDelay(kAutoAnswerDelay);
    }
    void TearDown() override { MessageDialogWindow::setAutoAnswerDelay(kAutoAnswerDelay); }
};

struct Layout {
    QStringList visible;  // texts of the visible buttons, in row order
    QString defaultButton;
    QString text;
};

// Shows message `id` with `styleWord`, records its layout, then presses
// `press` ("" for the close box).
Layout showAndPress(std::uint16_t id, std::uint16_t styleWord, const char* press, int& result) {
    Layout layout;
    whenDialogShown([&](MessageDialogWindow* dialog) {
        // The three buttons in row order; the middle one is named button7. The default is recorded
        // by object name, not by caption.
        for (const char* name : {"button1", "button7", "button2"}) {
            QPushButton* b = button(dialog, name);
            if (b->isVisible()) {
                layout.visible << b->text();
            }
            if (b->isDefault()) {
                layout.defaultButton = name;
            }
        }
        layout.text = dialog->findChild<QLabel*>("messageText")->text();
        // An empty press closes the dialog with its close box, which gives a different answer
        // depending on the style.
        if (*press == '\0') {
            dialog->close();
        } else {
            button(dialog, press)->click();
        }
    });
    // The hook is registered first because ShowMessage doesn't return until the dialog has been
    // answered; "Drive X" is put into the message text.
    result = ShowMessage(MessageArg(id, styleWord), "Drive X");
    return layout;
}

TEST_F(MessageDialogTest, OkMessage) {
    int result = 0;
    const Layout layout = showAndPress(107, style::kOk, "button1", result);
    EXPECT_EQ(result, answer::kOk);
    EXPECT_EQ(layout.visible, QStringList{"OK"});
    EXPECT_EQ(layout.defaultButton, "button1");
    EXPECT_EQ(layout.text, "The Drive X CD-ROM drive is not ready.");
    showAndPress(107, style::kOk, "", result);
    // The close box of an OK-only message answers Cancel, not OK.
    EXPECT_EQ(result, answer::kCancel);  // the close box of an OK message
}

TEST_F(MessageDialogTest, OkCancelWithCancelDefault) {
    // kSecondDefault moves the default to the second visible button, which is button2 when only
    // two are shown.
    const std::uint16_t styleWord = style::kOkCancel | style::kSecondDefault;
    int result = 0;
    const Layout layout = showAndPress(253, styleWord, "button2", result);
    EXPECT_EQ(result, answer::kCancel);
    EXPECT_EQ(layout.visible, (QStringList{"OK", "Cancel"}));
    EXPECT_EQ(layout.defaultButton, "button2");
    showAndPress(253, styleWord, "button1", result);
    EXPECT_EQ(result, answer::kOk);
    showAndPress(253, styleWord, "", result);
    EXPECT_EQ(result, answer::kCancel);
}

TEST_F(MessageDialogTest, YesNoAnswersSixAndSeven) {
    int result = 0;
    Layout layout = showAndPress(244, style::kYesNo, "button1", result);
    EXPECT_EQ(result, answer::kYes);
    EXPECT_EQ(layout.visible, (QStringList{"&Yes", "&No"}));
    EXPECT_EQ(layout.defaultButton, "button1");
    showAndPress(244, style::kYesNo, "button2", result);
    EXPECT_EQ(result, answer::kNo);
    showAndPress(244, style::kYesNo, "", result);
    // A Yes/No close box answers No, where the OK/Cancel close box above answers Cancel.
    EXPECT_EQ(result, answer::kNo);  // the close box of a Yes/No message

    layout = showAndPress(244, style::kYesNo | style::kSecondDefault, "button2", result);
    EXPECT_EQ(layout.defaultButton, "button2");
    EXPECT_EQ(result, answer::kNo);
}

TEST_F(MessageDialogTest, YesNoCancelHasThreeButtonsAndEitherLaterDefault) {
    int result = 0;
    // With three buttons the middle one, button7, is No.
    Layout layout = showAndPress(116, style::kYesNoCancel, "button1", result);
    EXPECT_EQ(layout.visible, (QStringList{"&Yes", "&No", "&Cancel"}));
    EXPECT_EQ(layout.defaultButton, "button1");
    EXPECT_EQ(result, answer::kOk);
    showAndPress(116, style::kYesNoCancel, "button7", result);
    EXPECT_EQ(result, answer::kNo);
    showAndPress(116, style::kYesNoCancel, "button2", result);
    EXPECT_EQ(result, answer::kCancel);
    showAndPress(116, style::kYesNoCancel, "", result);
    EXPECT_EQ(result, answer::kCancel);

    layout = showAndPress(116, style::kYesNoCancel | style::kSecondDefault, "button1", result);
    // The default follows row order: second is button7 and third is button2.
    EXPECT_EQ(layout.defaultButton, "button7");
    layout = showAndPress(116, style::kYesNoCancel | style::kThirdDefault, "button1", result);
    EXPECT_EQ(layout.defaultButton, "button2");
}

TEST_F(MessageDialogTest, AutoAnswerPressesTheFirstButton) {
    // Nothing presses a button here, so the answer can only come from the 50 ms timer, which
    // presses the first button, Yes.
    MessageDialogWindow::setAutoAnswerDelay(std::chrono::milliseconds(50));
    EXPECT_EQ(ShowMessage(MessageArg(116, style::kYesNo | style::kAutoAnswer)), answer::kYes);
    // The default delay is 20 seconds; the fixture puts it back after tests like this one.
    EXPECT_EQ(kAutoAnswerDelay, std::chrono::milliseconds(20000));
}

TEST_F(MessageDialogTest, WithoutTheAutoAnswerBitTheDialogWaits) {
    // The delay is set to 1 ms, so a dialog still showing at 100 ms proves no timer ran without
    // the auto answer bit.
    MessageDialogWindow::setAutoAnswerDelay(std::chrono::milliseconds(1));
    bool stillShown = false;
    whenDialogShown([&](MessageDialogWindow* dialog) {
        QTimer::singleShot(100, dialog, [&stillShown, dialog] {
            stillShown = dialog->isVisible();
            button(dialog, "button2")->click();
        });
    });
    EXPECT_EQ(ShowMessage(MessageArg(116, style::kYesNo)), answer::kNo);
    EXPECT_TRUE(stillShown);
}

TEST_F(MessageDialogTest, AWorkerWaitsForTheAnswerGivenOnTheMainThread) {
    for (const auto& [press, expected] :
         {std::pair{"button1", answer::kYes}, std::pair{"button2", answer::kNo}}) {
        bool shownOnMainThread = false;
        whenDialogShown([&, press = press](MessageDialogWindow* dialog) {
            // The dialog must live on the application's thread even when ShowMessage was called on
            // a worker.
            shownOnMainThread = dialog->thread() == app().thread();
            button(dialog, press)->click();
        });
        int result = 0;
        // The worker blocks in ShowMessage until the main thread's press answers it; result is
        // read only after runOnWorker returns.
        test::runOnWorker(
            [&] { result = ShowMessage(MessageArg(3010, style::kYesNo), "Drive X"); });
        EXPECT_EQ(result, expected);
        EXPECT_TRUE(shownOnMainThread);
    }
}

TEST_F(MessageDialogTest, AWorkerGetsTheAutoAnswer) {
    MessageDialogWindow::setAutoAnswerDelay(std::chrono::milliseconds(30));
    int result = 0;
    // A raw style word given from a worker; with no press, the answer Yes arrives once the
    // shortened 30 ms delay has passed.
    test::runOnWorker([&] { result = ShowMessage(MessageArg(116, 0x8004)); });
    EXPECT_EQ(result, answer::kYes);
}

TEST_F(MessageDialogTest, LongArgumentsAreCutToTheMessageLimit) {
    QString text;
    whenDialogShown([&](MessageDialogWindow* dialog) {
        text = dialog->findChild<QLabel*>("messageText")->text();
        dialog->close();
    });
    // Two 5000-character arguments; the whole formatted text is cut to kMaxMessageText, keeping
    // its start with the sector number 1 and the first argument.
    const std::string huge(5000, 'x');
    ShowMessage(3007, 1, huge, huge);
    EXPECT_EQ(text.size(), static_cast<qsizetype>(kMaxMessageText));
    EXPECT_TRUE(text.startsWith("Error reading sector 1 from xxx"));
}

TEST_F(MessageDialogTest, ShowMessageToUsesItsOwnerAndShorterLimit) {
    QWidget owner;
    QWidget* parent = nullptr;
    QString text;
    whenDialogShown([&](MessageDialogWindow* dialog) {
        parent = dialog->parentWidget();
        text = dialog->findChild<QLabel*>("messageText")->text();
        button(dialog, "button1")->click();
    });
    // The owner becomes the dialog's parent, and a 500-character argument is cut to
    // kMaxOwnedMessageText, the shorter limit for owned messages.
    EXPECT_EQ(ShowMessageTo(&owner, MessageArg(108), std::string(500, 'd')), answer::kOk);
    EXPECT_EQ(parent, &owner);
    EXPECT_EQ(text.size(), static_cast<qsizetype>(kMaxOwnedMessageText));
}

// Shows `dialog` as the program opens it and gives where it opened.
QRect placedWhenShown(QWidget& dialog) {
    // The geometry is read right after show, which is when the dialog gets its place.
    dialog.show();
    const QRect placed = dialog.geometry();
    dialog.close();
    return placed;
}

// Where the shown top-level window named `name` is, empty when none is shown.
QRect shownWindowPlace(const char* name) {
    // Used for windows that show themselves rather than being shown by the test; they are found by
    // object name.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name && widget->isVisible()) {
            return widget->geometry();
        }
    }
    return {};
}

// Messages, whether owned by the main window of the context or by a control
// inside a dialog, and the program's dialogs open with their centre on the
// owner's window, where the toolkit's own placement is tens of pixels off
// when it can't measure frames.
TEST_F(MessageDialogTest, DialogsOpenCentredOnTheirOwnersWindow) {
    // The owner's window sits at an odd size and place so the checks don't depend on the toolkit's
    // own placement; a 701-pixel width puts its centre at x = (130 + 830) / 2 = 480.
    QWidget window;
    window.setGeometry(130, 90, 701, 433);
    // A child widget as owner; its message must centre on the outer window, not on the 40×20
    // control.
    auto* control = new QWidget(&window);
    control->setGeometry(5, 5, 40, 20);
    window.show();
    // With this context, a message that has no owner of its own is placed on this window.
    SetMessageContext(&window, "Quillon");
    // Registers a hook that records where the dialog opened and closes it, then runs the given
    // show call and returns that place.
    const auto message = [](const std::function<int()>& show) {
        QRect placed;
        whenDialogShown([&placed](MessageDialogWindow* dialog) {
            placed = dialog->geometry();
            dialog->close();
        });
        show();
        return placed;
    };
    OptionsBlock options;
    ScanState scan;
    ErrorHistory history;
    std::array<std::uint8_t, kSectorBufferBytes> sector{};
    testing::MemoryDevice device;
    const kel::test::TempFolder folder;
    // Each entry pairs a name for the failure text with a call that returns where its dialog
    // opened.
    const std::pair<const char*, std::function<QRect()>> shows[] = {
        {"context owner",
         [&] { return message([] { return ShowMessage(MessageArg(253, 0x0101)); }); }},
        {"control as owner",
         [&] { return message([control] { return ShowMessageTo(control, MessageArg(102)); }); }},
        {"select drive",
         [&] { return placedWhenShown(*std::make_unique<SelectDriveDialog>(&window)); }},
        {"preferences",
         [&] { return placedWhenShown(*std::make_unique<PreferencesSheet>(&window, options)); }},
        {"table of contents",
         [&] { return placedWhenShown(*std::make_unique<TocDialog>(&window)); }},
        {"analysis", [&] { return placedWhenShown(*std::make_unique<AnalysisDialog>(&window)); }},
        {"volume information",
         [&] {
             return placedWhenShown(*std::make_unique<VolumeInfoDialog>(
                 std::vector<std::string>{"Volume\tDISC"}, &window));
         }},
        {"hardware information",
         [&] {
             return placedWhenShown(*std::make_unique<HardwareInfoDialog>(
                 &window, std::vector<std::string>{"Device name\tDRIVE"}));
         }},
        {"error summary",
         [&] {
             return placedWhenShown(*std::make_unique<ErrorSummaryDialog>(&window, scan, history));
         }},
        {"sector display",
         [&] {
             return placedWhenShown(*std::make_unique<SectorDisplayDialog>(
                 &window,
                 SectorDisplaySetup{
                     .buffer = sector, .font = QFont(), .lineHeight = 14, .cddaReads = false}));
         }},
        {"track image",
         [&] {
             return placedWhenShown(*std::make_unique<TrackImageDialog>(&window, TrackInfo{}));
         }},
        {"CD+G player",
         [&] {
             // Playback over an in-memory device, an empty decoder and a record file created in
             // the temp folder are all the player window needs in order to be built.
             CdgPlayback playback(device, 0, 0, nullptr, 0);
             CdgDecoder decoder({});
             std::string path;
             const std::unique_ptr<CdgRecordFile> records =
                 CdgRecordFile::Create(folder.path().string(), path);
             return placedWhenShown(
                 *std::make_unique<CdgPlayerWindow>(&window, playback, decoder, *records));
         }},
        {"reading",
         [] {
             // The progress window is expected to be showing while this object exists; it is found
             // by name before the lambda ends.
             const ReadingProgress reading(0, 100);
             return shownWindowPlace("readingProgress");
         }},
        {"copy progress",
         [&] {
             DialogQuestions questions(&window, device);
             // The copy progress window is looked for only after these two progress calls.
             questions.progress(0, 2);
             questions.progress(1, 2);
             return shownWindowPlace("copyProgress");
         }},
    };
    for (const auto& [how, show] : shows) {
        const QRect placed = show();
        // An empty rectangle means nothing was shown, so the centre check would say nothing.
        ASSERT_FALSE(placed.isEmpty()) << how;
        // A tolerance of one pixel leaves room only for rounding of the centre.
        EXPECT_LE(std::abs(placed.center().x() - window.geometry().center().x()), 1) << how;
        EXPECT_LE(std::abs(placed.center().y() - window.geometry().center().y()), 1) << how;
    }
    // The context and the allocation failure reporter are cleared, so later tests start with
    // neither.
    SetMessageContext(nullptr, "Quillon");
    SetAllocationFailureReporter(nullptr);
}

TEST_F(MessageDialogTest, MessagesGoToTheDebugLogInDebugModeOnly) {
    const kel::test::TempFolder folder;
    const std::filesystem::path log = folder / "kel_messages_test.DBG";
    // With a responder and debug mode off, the first message must not create the log file.
    SetDebugLogPath(log);
    SetMessageResponder([](int, std::uint16_t, const std::string&) { return 1; });
    ShowMessage(102);
    EXPECT_FALSE(std::filesystem::exists(log));
    logSwitches().debugMode = true;
    SetMessageResponder({});
    // A hook is registered before each show, since each call blocks until its dialog is answered.
    clickWhenShown("button1");
    ShowMessage(102);
    clickWhenShown("button1");
    ShowMessageTo(nullptr, MessageArg(103));
    logSwitches().debugMode = false;
    // Debug mode and the log path are reset before reading, so later tests write nothing here.
    SetDebugLogPath({});
    std::ifstream in(log, std::ios::binary);
    const std::string logged((std::istreambuf_iterator<char>(in)), {});
    // Three messages were raised, two of them in debug mode, yet the file must hold exactly this
    // one line ending in CR LF.
    EXPECT_EQ(logged, "No CD-ROM drive selected.\r\n");
}

TEST_F(MessageDialogTest, AResponderAnswersInPlaceOfTheDialogOnAnyThread) {
    std::vector<std::tuple<int, std::uint16_t, std::string>> asked;
    std::mutex mutex;
    // The responder receives the id, the style word and the formatted text and answers in place of
    // a dialog; the mutex guards the vector because one call comes from a worker.
    SetMessageResponder([&](int id, std::uint16_t styleWord, const std::string& text) {
        std::lock_guard lock(mutex);
        asked.emplace_back(id, styleWord, text);
        return answer::kCancel;
    });
    // The answer returned is the responder's Cancel; no dialog is shown.
    EXPECT_EQ(ShowMessage(MessageArg(3010, style::kOkCancel), "PLEXTOR"), answer::kCancel);
    // As C++ text the argument reads \\.\D:, and it appears unchanged in the message.
    test::runOnWorker([] { ShowMessage(3012, "\\\\.\\D:"); });
    SetMessageResponder({});
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(std::get<0>(asked[0]), 3010);
    EXPECT_EQ(std::get<1>(asked[0]), style::kOkCancel);
    EXPECT_EQ(std::get<2>(asked[0]),
              "There is no media in the PLEXTOR device.\nPlease replace the media and click OK to "
              "continue.");
    EXPECT_EQ(std::get<2>(asked[1]),
              "Unable to access \\\\.\\D: - You must have administrator privileges.");
}

// A failed tracked allocation must report message 111 with style OK, whether it fails on the main
// thread or a worker; the counter is atomic for that reason.
TEST_F(MessageDialogTest, AllocationFailureShowsMessage111OnAnyThread) {
    std::atomic<int> shown{0};
    SetMessageContext(nullptr, "Quillon");
    SetMessageResponder([&](int id, std::uint16_t styleWord, const std::string& text) {
        EXPECT_EQ(id, 111);
        EXPECT_EQ(styleWord, style::kOk);
        EXPECT_EQ(text, "Insufficient storage for processing.");
        ++shown;
        return answer::kOk;
    });
    // A size of -1 must fail and return nullptr instead of a block.
    EXPECT_EQ(TrackedAlloc(-1, __FILE__, __LINE__), nullptr);
    test::runOnWorker([] { EXPECT_EQ(TrackedAlloc(-1, __FILE__, __LINE__), nullptr); });
    SetMessageResponder({});
    // The reporter is cleared so a failed allocation in a later test doesn't raise this message.
    SetAllocationFailureReporter(nullptr);
    EXPECT_EQ(shown, 2);
}

TEST_F(MessageDialogTest, TheCaptionComesFromTheContext) {
    SetMessageContext(nullptr, "Quillon");
    QString caption;
    whenDialogShown([&](MessageDialogWindow* dialog) {
        caption = dialog->windowTitle();
        dialog->close();
    });
    ShowMessage(102);
    SetAllocationFailureReporter(nullptr);
    // The caption is the name given with the context, not text from the message.
    EXPECT_EQ(caption, "Quillon");
}

}  // namespace
}  // namespace kel::diag
