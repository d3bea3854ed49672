/*
 * Checks how ShowGuide decides whether a guide appears and what the user's answer does to the
 * guide flags. SetUp sets all ten flag bits with 0x3FF and installs a saver that counts its calls.
 * answerGuide registers a whenDialogShown callback that reads the message text, sets the guide
 * check box and then presses a button or closes the dialog, before showing guide 254. The expected
 * flag values show kGuideAfterScan owning bit 0 and kGuideErrorSummary bit 1. A ticked box clears
 * that bit and calls the saver once; an unticked box changes nothing.
 */
#include "diag/services/guides.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>

#include "diag/services/messages.h"
#include "qt_app.h"

namespace kel::diag {
namespace {

using test::button;
using test::whenDialogShown;

class GuidesTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::app();
        // With no responder, ShowGuide builds a real dialog for whenDialogShown to answer. The
        // last test sets a responder to catch any guide that is shown.
        SetMessageResponder({});
        SetGuideFlags(0x3FF);
        saves = 0;
        SetGuideSaver([this] { ++saves; });
    }
    void TearDown() override {
        // Resets the saver and turns every guide back on, so the next case starts with all ten
        // bits set.
        SetGuideSaver({});
        SetGuideFlags(0x3FF);
    }

    // Shows guide 254 with `flag`, ticks the box when asked, then ends it with
    // `press` ("" for the close box).
    int answerGuide(int flag, bool tick, const char* press) {
        // flag, tick and press are captured by value. The callback writes the label's text into
        // the fixture's text for the test to check.
        whenDialogShown([=, this](MessageDialogWindow* dialog) {
            text = dialog->findChild<QLabel*>("messageText")->text();
            dialog->findChild<QCheckBox*>("guideCheck")->setChecked(tick);
            if (*press == '\0') {
                dialog->close();
            } else {
                button(dialog, press)->click();
            }
        });
        return ShowGuide(254, flag);
    }

    std::atomic<int> saves{0};
    QString text;
};

TEST_F(GuidesTest, ATickedGuideAnswersOneAndIsClearedAndSaved) {
    EXPECT_EQ(answerGuide(kGuideAfterScan, true, "button1"), 1);
    EXPECT_TRUE(text.startsWith("Your disc has been scanned and the directory is displayed here."));
    // 0x3FF minus bit 0 is 0x3FE.
    EXPECT_EQ(GuideFlags(), 0x3FEu);
    EXPECT_EQ(saves, 1);
}

TEST_F(GuidesTest, AnUntickedGuideAnswersZeroAndChangesNothing) {
    EXPECT_EQ(answerGuide(kGuideErrorSummary, false, "button2"), 0);
    EXPECT_EQ(GuideFlags(), 0x3FFu);
    EXPECT_EQ(saves, 0);
}

TEST_F(GuidesTest, AClosedGuideAnswersItsCheckBox) {
    EXPECT_EQ(answerGuide(kGuideErrorSummary, true, ""), 1);
    // 0x3FF minus bit 1 is 0x3FD. Closing with the box ticked counts as ticked.
    EXPECT_EQ(GuideFlags(), 0x3FDu);
    EXPECT_EQ(answerGuide(kGuideAfterScan, false, ""), 0);
}

TEST_F(GuidesTest, AClearedOrUnknownFlagShowsNothing) {
    // 0x3FE leaves kGuideAfterScan's bit cleared. -1 and kGuideCount lie outside the flag range.
    // None of the three may reach the responder.
    SetGuideFlags(0x3FE);
    SetMessageResponder([](int, std::uint16_t, const std::string&) -> int {
        ADD_FAILURE() << "a guide was shown";
        return 1;
    });
    EXPECT_EQ(ShowGuide(254, kGuideAfterScan), 0);
    EXPECT_EQ(ShowGuide(254, -1), 0);
    EXPECT_EQ(ShowGuide(254, kGuideCount), 0);
    SetMessageResponder({});
}

TEST_F(GuidesTest, AWorkersGuideIsShownByTheMainThread) {
    bool onMainThread = false;
    whenDialogShown([&](MessageDialogWindow* dialog) {
        onMainThread = dialog->thread() == test::app().thread();
        dialog->findChild<QCheckBox*>("guideCheck")->setChecked(true);
        button(dialog, "button1")->click();
    });
    int result = -1;
    // ShowGuide is called on a worker thread, but the dialog must still be created on the main
    // thread. The ticked answer still clears bit 1.
    test::runOnWorker([&] { result = ShowGuide(255, kGuideErrorSummary); });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(GuideFlags(), 0x3FDu);
}

}  // namespace
}  // namespace kel::diag
