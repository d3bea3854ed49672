// The analysis dialog offscreen: its lines, the help requests and the copy
// to the clipboard; and the clipboard text's columns.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include "analysis_fixture.h"
#include "diag/dialogs/list_clipboard.h"
#include "diag/disc/analysis/analysis_dialog.h"
#include "tests/diag/disc/scan/scan_test_app.h"

namespace kel::diag::testing {
namespace {

// Every clipboard text starts with these lines, ending in an empty one.
const char* const kTitle =
    "Disc information collected by Quillon\r\nMORVALE diagnostic program\r\n\r\n";

TEST(ListClipboardText, TabsPadToTheColumnsAndCodesGo) {
    const std::vector<std::string> lines = {"\bHeading",        "\\l",
                                            "\tIndented",       "Name\tValue\tMore",
                                            "0123456789012\tX", "a\tb\tc\td\te\tf\tg\th"};
    // A leading \b is dropped, and a \\l line becomes 45 dashes. Tabs pad to stops at 9, 19, 29
    // and so on up to 59. Text already past a stop, like the 13 characters before X, pads to the
    // next stop (19). A tab past the last stop, between g and h, leaves one space.
    const std::string text = ListClipboardText(lines, kAnalysisTextColumns, 0);
    EXPECT_EQ(text, std::string(kTitle) +
                        "Heading\r\n"
                        "---------------------------------------------\r\n"
                        "         Indented\r\n"
                        "Name     Value     More\r\n"
                        "0123456789012      X\r\n"
                        "a        b         c         d         e         f         g h\r\n");
}

TEST(ListClipboardText, HeaderLineFollowsTheTitle) {
    const std::vector<std::string> lines = {"x"};
    const int columns[] = {5};
    // A non-zero third argument adds a line after the title; 15033 gives the table-of-contents
    // heading.
    EXPECT_EQ(ListClipboardText(lines, columns, 15033),
              std::string(kTitle) + "Table of Contents\r\nx\r\n");
}

class AnalysisDialogTest : public AnalysisTest {
protected:
    // The tracks start at 0 and 15000, giving digit sums 2 and 4 (total 6), with 400 seconds to
    // the lead-out and 2 tracks. That makes the key 0x06019002, shown as 6019002 on the last line.
    void SetUp() override {
        ScanTestApp();
        AnalysisTest::SetUp();
        add(1, kAudio, 0, 15000);
        add(2, kAudio, 15000, 30000);
        add(kLeadOutTrack, kData, 30000);
    }
};

TEST_F(AnalysisDialogTest, ListsTheFindingsAndCopiesThem) {
    AnalysisDialog dialog;
    auto* list = dialog.findChild<QListWidget*>("list");
    ASSERT_NE(list, nullptr);
    // The list has one row per analysis line, and the codes are still in the text; only the
    // clipboard text strips them.
    ASSERT_EQ(list->count(), static_cast<int>(AnalysisLines().size()));
    EXPECT_EQ(list->item(0)->text().toStdString(), "\bTable of Contents");
    EXPECT_EQ(list->item(list->count() - 1)->text().toStdString(),
              "CDDB key for this CD is 6019002.");
    // 14 pixels a line, or more where the font that stands in for Arial
    // needs it: no line's text is cut at the bottom.
    QFont bold("Arial");
    bold.setPixelSize(13);
    bold.setBold(true);
    EXPECT_EQ(list->sizeHintForRow(0), std::max(14, QFontMetrics(bold).height()));

    // Cleared first, so the checks see only what the copy button put there.
    QApplication::clipboard()->clear();
    dialog.findChild<QPushButton*>("copy")->click();
    const std::string copied = QApplication::clipboard()->text().toStdString();
    EXPECT_TRUE(copied.starts_with(std::string(kTitle) + "Table of Contents\r\n")) << copied;
    EXPECT_NE(copied.find("\r\n---------------------------------------------\r\n"),
              std::string::npos);
    EXPECT_TRUE(copied.ends_with("CDDB key for this CD is 6019002.\r\n"));
}

TEST_F(AnalysisDialogTest, HelpForTheDialogAndForEachLine) {
    AnalysisDialog dialog;
    dialog.show();
    QSignalSpy help(&dialog, &AnalysisDialog::helpRequested);
    QSignalSpy popup(&dialog, &AnalysisDialog::popupHelpRequested);
    dialog.findChild<QPushButton*>("help")->click();
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &f1);
    ASSERT_EQ(help.count(), 2);
    // The Help button and F1 both ask for the dialog's own topic, 1.
    EXPECT_EQ(help.at(0).at(0).toInt(), 1);

    auto* list = dialog.findChild<QListWidget*>("list");
    list->setCurrentRow(1);
    ASSERT_EQ(popup.count(), 1);
    // Selecting row 1 asks for popup help on that line's id, 15000, anchored at the middle of the
    // row's bottom edge in screen coordinates.
    EXPECT_EQ(popup.at(0).at(0).toInt(), 15000);
    const QRect row = list->visualItemRect(list->item(1));
    const QPoint expected =
        list->viewport()->mapToGlobal(QPoint(row.left() + row.width() / 2, row.bottom()));
    EXPECT_EQ(popup.at(0).at(1).toPoint(), expected);

    // Finds the first rule row by its raw \\l text.
    const int rule = [&] {
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->text() == "\\l") {
                return i;
            }
        }
        return -1;
    }();
    ASSERT_GE(rule, 0);
    list->setCurrentRow(rule);
    EXPECT_EQ(popup.count(), 1) << "a rule line explains nothing";
}

TEST_F(AnalysisDialogTest, EmptyTrackListShowsMessage170Only) {
    FreeTrackRecords();
    bool opened = false;
    // With no track records the callback never runs, and message 170 is the only thing shown.
    ShowAnalysisDialog(nullptr, [&opened](AnalysisDialog&) { opened = true; });
    EXPECT_FALSE(opened);
    EXPECT_EQ(messageIds(), std::vector<int>{170});
}

TEST_F(AnalysisDialogTest, ShowRunsTheDialogModally) {
    bool shown = false;
    ShowAnalysisDialog(nullptr, [&shown](AnalysisDialog& dialog) {
        // A zero-delay timer fires once the event loop runs, so it sees the dialog while the modal
        // loop holds it open; clicking OK ends the loop and lets ShowAnalysisDialog return.
        QTimer::singleShot(0, &dialog, [&dialog, &shown] {
            shown = dialog.isVisible();
            dialog.findChild<QPushButton*>("ok")->click();
        });
    });
    EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace kel::diag::testing
