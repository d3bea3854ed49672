/*
 * Checks the tab stops that lay out the list dialogs' "label\tvalue" lines, and the list dialogs'
 * button row. A stop is given in dialog units and turned into pixels from the font's average
 * character width divided by kDialogUnitsPerCharacter. textWidth moves text after each TAB to the
 * next stop past the text before it. At() gives a fixed list of stops and Every() repeats one
 * spacing. NewListButtons builds OK, Copy and, only when given a help callback, Help. Help and
 * Copy run their callbacks without ending the dialog, and OK accepts it.
 */
#include "diag/dialogs/list_dialog.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QPushButton>

#include "qt_app.h"

namespace kel::diag {
namespace {

class ListDialogTest : public ::testing::Test {
protected:
    void SetUp() override { test::app(); }

    // These are the application font's metrics, the same ones passed to the stops, so the expected
    // pixel values match.
    QFontMetrics metrics_{QApplication::font()};
    int unitPixels(int units) const {
        // Multiplying before dividing keeps the fraction of the character width until the one
        // integer division at the end.
        return units * metrics_.averageCharWidth() / kDialogUnitsPerCharacter;
    }
};

TEST_F(ListDialogTest, TextAfterATabStartsAtTheNextStop) {
    const ListTabStops stops = ListTabStops::At({120, 150});
    EXPECT_EQ(stops.pixels(metrics_), (std::vector<int>{unitPixels(120), unitPixels(150)}));
    const int value = metrics_.horizontalAdvance("value");
    // The "- 1" allows one pixel of rounding. The upper bound shows a short label leaves its value
    // at the first stop, not the second.
    EXPECT_GE(stops.textWidth(metrics_, "Label\tvalue"), unitPixels(120) + value - 1);
    EXPECT_LT(stops.textWidth(metrics_, "Label\tvalue"), unitPixels(150));
    // A label past the first stop puts its value at the second.
    const QString longLabel(40, 'W');
    // Forty W's are wider than 120 units, so the first stop is already behind the text and the
    // value moves to 150.
    EXPECT_GE(stops.textWidth(metrics_, longLabel + "\tvalue"), unitPixels(150) + value - 1);
}

TEST_F(ListDialogTest, TabsBeyondTheLastStopStillMeasure) {
    // More TABs than stops: the stops end where they are said to, and the
    // width grows with each further TAB.
    const ListTabStops stops = ListTabStops::At({20});
    const int two = stops.textWidth(metrics_, "a\tb\tc");
    EXPECT_GT(stops.textWidth(metrics_, "a\tb\tc\td\te"), two);
    // With one stop at 20, the text that follows a TAB is still placed at or after that stop.
    EXPECT_GE(two, unitPixels(20));
}

TEST_F(ListDialogTest, ARepeatedStopRecurs) {
    const ListTabStops stops = ListTabStops::Every(100);
    const int value = metrics_.horizontalAdvance("value");
    EXPECT_GE(stops.textWidth(metrics_, "Label:\tvalue"), unitPixels(100) + value - 1);
    const QString longLabel(30, 'W');
    // Thirty W's pass the stop at 100, so the value lands on the repeat at 200.
    EXPECT_GE(stops.textWidth(metrics_, longLabel + "\tvalue"), unitPixels(200) + value - 1);
}

TEST_F(ListDialogTest, ButtonsAcceptHelpAndCopy) {
    QDialog dialog;
    int helped = 0;
    int copied = 0;
    QDialogButtonBox* buttons = NewListButtons(
        &dialog, [&helped] { ++helped; }, [&copied] { ++copied; });
    buttons->findChild<QPushButton*>("help")->click();
    buttons->findChild<QPushButton*>("copy")->click();
    EXPECT_EQ(helped, 1);
    EXPECT_EQ(copied, 1);
    // After Help and Copy the dialog still shows its default Rejected result, so neither button
    // ended it.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    buttons->findChild<QPushButton*>("ok")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    QDialog plain;
    // An empty help callback leaves the Help button out altogether, while Copy is still made.
    QDialogButtonBox* noHelp = NewListButtons(&plain, {}, [] {});
    EXPECT_EQ(noHelp->findChild<QPushButton*>("help"), nullptr);
    EXPECT_NE(noHelp->findChild<QPushButton*>("copy"), nullptr);
}

}  // namespace
}  // namespace kel::diag
