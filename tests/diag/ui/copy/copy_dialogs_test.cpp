// The copy's questions as the program's messages ask them, the summary of
// what was lost and where the copy stopped, and the image dialog's first
// choice.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QSpinBox>

#include "diag/services/messages.h"
#include "diag/ui/copy/copy_dialogs.h"
#include "diag/ui/copy/copy_summary.h"
#include "tests/diag/support/memory_device.h"
#include "tests/diag/support/test_app.h"

namespace kel::diag {
namespace {

class CopyDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        test::app();
        // Each message appends its id, style word and text to asked_ and returns answer_ as it
        // stands at that moment, so a test sets answer_ before a call to script the reply and
        // reads asked_ afterwards to see what was asked.
        SetMessageResponder([this](int id, std::uint16_t styleWord, const std::string& text) {
            asked_.push_back({id, styleWord, text});
            return answer_;
        });
    }
    // The responder captures this, so it is reset here to keep it from outliving the fixture that
    // asked_ and answer_ belong to.
    void TearDown() override { SetMessageResponder({}); }

    struct Asked {
        int id;
        std::uint16_t style;
        std::string text;
    };
    std::vector<Asked> asked_;
    // Questions that a test does not script are answered with kOk.
    int answer_ = answer::kOk;
};

TEST_F(CopyDialogs, ReadErrorsAskToRetrySkipOrStop) {
    testing::MemoryDevice device;
    DialogQuestions questions(nullptr, device);
    // Yes maps to Retry, No to Skip and Cancel to Stop; the loop asks once per pair, which is why
    // exactly three questions are recorded below.
    const std::pair<int, ReadErrorChoice> cases[] = {{answer::kYes, ReadErrorChoice::Retry},
                                                     {answer::kNo, ReadErrorChoice::Skip},
                                                     {answer::kCancel, ReadErrorChoice::Stop}};
    for (const auto& [given, choice] : cases) {
        answer_ = given;
        EXPECT_EQ(questions.readError("docs/Manual.pdf", 4711), choice) << given;
    }
    ASSERT_EQ(asked_.size(), 3u);
    // The read-error question is message 10003 in the yes/no/cancel style, and its text names the
    // block number before the path.
    EXPECT_EQ(asked_[0].id, 10003);
    EXPECT_EQ(asked_[0].style, style::kYesNoCancel);
    EXPECT_NE(asked_[0].text.find("Block 4711 of docs/Manual.pdf"), std::string::npos);

    answer_ = answer::kNo;
    // Overwriting is allowed only when the answer is Yes; a No keeps the existing file.
    EXPECT_FALSE(questions.overwrite("/tmp/x/README.TXT"));
    answer_ = answer::kYes;
    EXPECT_TRUE(questions.overwrite("/tmp/x/README.TXT"));
    EXPECT_EQ(asked_.back().id, 10002);

    // Progress is not a question: it returns true until the device's cancel flag is set, and false
    // after that.
    EXPECT_TRUE(questions.progress(1, 2));
    device.SetCancel();
    EXPECT_FALSE(questions.progress(2, 2)) << "Cancel stops the copy";
}

TEST_F(CopyDialogs, TheSummaryListsWhatWasLostAndWhereTheCopyStopped) {
    // A default outcome has nothing lost, no problems and no stop, so no message is shown at all.
    ShowCopyOutcome({});
    EXPECT_TRUE(asked_.empty()) << "nothing to say after a whole copy";

    CopyOutcome outcome;
    for (int block = 0; block < 10; ++block) {
        outcome.lost.push_back({"a/b.dat", 1000 + block});
    }
    outcome.problems.push_back("c.dat: the data fork is not in one piece");
    outcome.problems.push_back("d.dat: the data fork is not in one piece");
    // The ten lost blocks and the two problems go into two separate messages, in that order.
    ShowCopyOutcome(outcome);
    ASSERT_EQ(asked_.size(), 2u);
    EXPECT_EQ(asked_[0].id, 10005);
    EXPECT_NE(asked_[0].text.find("10 blocks"), std::string::npos);
    EXPECT_NE(asked_[0].text.find("a/b.dat: block 1000"), std::string::npos);
    // The lost-block list is cut short: with 10 blocks, "... and 2 more" means eight are named and
    // the count of 10 is still given in full.
    EXPECT_NE(asked_[0].text.find("... and 2 more"), std::string::npos);
    EXPECT_EQ(asked_[1].id, 10006);
    // rfind with position 0 tests for a prefix: the problems message must begin with the count and
    // then the first problem.
    EXPECT_EQ(asked_[1].text.rfind("2 entries could not be copied:\nc.dat: the data fork", 0), 0u)
        << asked_[1].text;

    // One of a kind is said in the singular, and a target that failed says
    // where the copy stopped, why, and what it never reached.
    const std::vector<std::string> notReached = {"DATA/LEVEL2.DAT", "DATA/MAPS", "README.TXT"};
    CopyOutcome oneLost, oneProblem, userStop;
    oneLost.lost = {{"a/b.dat", 7}};
    oneProblem.problems = {"c.dat: no data"};
    userStop.stopped = true;
    // Builds an outcome that stopped at `at` because the target was full, listing the entries the
    // copy never reached.
    const auto stoppedAt = [](const std::string& at, std::vector<std::string> notCopied) {
        CopyOutcome stopped;
        stopped.stopped = true;
        stopped.stoppedAt = at;
        stopped.stopReason = "the target is full";
        stopped.notCopied = std::move(notCopied);
        return stopped;
    };
    struct Case {
        CopyOutcome outcome;
        int id;  // 0: nothing to say
        std::string text;
    };
    // Singular cases get their own ids (10008, 10009) rather than the plural ones, and the three
    // target-stop cases share 10010 while their wording varies with how many entries were left:
    // three, one, or none.
    const Case cases[] = {
        {oneLost, 10008, "1 block could not be read and was written as zeros:\na/b.dat: block 7\n"},
        {oneProblem, 10009, "1 entry could not be copied:\nc.dat: no data\n"},
        {stoppedAt("DATA/LEVEL1.DAT", notReached), 10010,
         "The copy stopped at DATA/LEVEL1.DAT: the target is full.\n\n3 more entries were not "
         "copied:\nDATA/LEVEL2.DAT\nDATA/MAPS\nREADME.TXT\n"},
        {stoppedAt("LAST.DAT", {"ZZ.DAT"}), 10010,
         "The copy stopped at LAST.DAT: the target is full.\n\n1 more entry was not "
         "copied:\nZZ.DAT\n"},
        {stoppedAt("LAST.DAT", {}), 10010,
         "The copy stopped at LAST.DAT: the target is full.\n\nIt was the last entry to copy."},
        {userStop, 0, ""},  // the user who stopped it knows
    };
    for (const Case& c : cases) {
        // Cleared on each pass so that every case counts only its own messages.
        asked_.clear();
        ShowCopyOutcome(c.outcome);
        // An id of 0 marks the user's own stop, which has no stoppedAt and must show nothing.
        if (c.id == 0) {
            EXPECT_TRUE(asked_.empty());
            continue;
        }
        ASSERT_EQ(asked_.size(), 1u) << c.text;
        EXPECT_EQ(asked_[0].id, c.id);
        EXPECT_EQ(asked_[0].text, c.text);
    }
}

// As the scan leaves a track-at-once data track: its files end early (a
// boot image may lie behind them), its two run-out blocks hold nothing.
TEST_F(CopyDialogs, TheImageDialogOffersTheWholeTrack) {
    TrackInfo data;
    data.start = 150;
    // The dialog's first range is 150..2150, a count of 2000 = writtenEnd − start. It is bounded
    // neither by fileSystemEnd (826) nor by end (2152), which would add the two run-out blocks.
    data.end = 2152;
    data.writtenEnd = 2150;
    data.fileSystemEnd = 826;
    // With control 0x14 the image is cooked by default, and the raw box stays enabled so the user
    // can switch.
    data.control = 0x14;
    const TrackImageDialog dataDialog(nullptr, data);
    EXPECT_EQ(dataDialog.range().first, 150);
    EXPECT_EQ(dataDialog.range().count, 2000);
    EXPECT_FALSE(dataDialog.range().raw);
    EXPECT_TRUE(dataDialog.rawBox()->isEnabled());

    TrackInfo audio = data;
    // Only the control value changes; with 0x10 the dialog takes the track as audio, forces raw
    // and disables the box.
    audio.control = 0x10;
    const TrackImageDialog audioDialog(nullptr, audio);
    EXPECT_TRUE(audioDialog.range().raw) << "audio has no cooked form";
    EXPECT_TRUE(audioDialog.range().audio);
    EXPECT_FALSE(audioDialog.rawBox()->isEnabled());
}

}  // namespace
}  // namespace kel::diag
