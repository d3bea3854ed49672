// The saved window placement: its text, what counts as readable, and a
// window put back where it was.
#include "diag/ui/main/window_placement.h"

#include <QWidget>

#include "diag/dialogs/help_file.h"
#include "main_fixture.h"

namespace kel::diag {
namespace {

using WindowPlacementTest = test::MainFixture;

// The text form puts commas between the two leading numbers and the two points and a dot before
// the rectangle; parsing that text must give back the same ten numbers.
TEST(PlacementTextTest, WritesAndReadsTheTenNumbers) {
    const WindowPlacement placement{2, 3, -1, -1, -8, -30, 120, 80, 920, 680};
    const std::string text = PlacementText(placement);
    EXPECT_EQ(text, "2,3,(-1,-1),(-8,-30).(120,80,920,680)");
    EXPECT_EQ(ParsePlacement(text), placement);
}

TEST(PlacementTextTest, RefusesAnythingButAllTenNumbers) {
    EXPECT_FALSE(ParsePlacement(""));
    // A rectangle cut short after three of its four numbers.
    EXPECT_FALSE(ParsePlacement("0,1,(-1,-1),(-1,-1).(10,10,500"));
    // The only difference from the good text at the end is a comma where the dot belongs.
    EXPECT_FALSE(ParsePlacement("0,1,(-1,-1),(-1,-1),(10,10,500,400)")) << "',' for '.'";
    EXPECT_FALSE(ParsePlacement("0,1,(-1,-1),(-1,x).(10,10,500,400)"));
    // 99999999999 lies beyond the range of a 32-bit int, so a value that would overflow is
    // refused, not wrapped.
    EXPECT_FALSE(ParsePlacement("0,1,(-1,-1),(-1,-1).(10,10,500,99999999999)"));
    // An empty rectangle would leave no window to see.
    EXPECT_FALSE(ParsePlacement("0,1,(-1,-1),(-1,-1).(500,10,500,400)"));
    // Here the second number of the rectangle is larger than the fourth, giving a negative height.
    EXPECT_FALSE(ParsePlacement("0,1,(-1,-1),(-1,-1).(10,400,500,10)"));
    // The same fields as the refused cases, with all ten numbers in range and a non-empty
    // rectangle.
    EXPECT_TRUE(ParsePlacement("0,1,(-1,-1),(-1,-1).(10,10,500,400)"));
}

// Geometry (140, 90, 640, 420) is saved as edges 140+640=780 and 90+420=510; restoring it turns
// those edges back into a width of 640 and a height of 420.
TEST_F(WindowPlacementTest, AWindowComesBackWhereItWasSaved) {
    QWidget before;
    before.setGeometry(140, 90, 640, 420);
    SaveWindowPlacement(before);
    EXPECT_EQ(settings().ReadString("SavedWindowPosition", ""),
              "0,1,(-1,-1),(-1,-1).(140,90,780,510)");

    QWidget after;
    ASSERT_TRUE(RestoreWindowPlacement(after));
    EXPECT_EQ(after.geometry(), QRect(140, 90, 640, 420));
    EXPECT_FALSE(after.isMaximized());
}

// Only the two leading numbers differ from a normal placement, and they alone make the restored
// window maximised.
TEST_F(WindowPlacementTest, AMaximisedWindowComesBackMaximised) {
    settings().WriteString("SavedWindowPosition", "2,3,(-1,-1),(-1,-1).(10,20,410,320)");
    QWidget window;
    ASSERT_TRUE(RestoreWindowPlacement(window));
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
}

// Restoring refuses a value that stops after the first point and returns false, and the geometry
// set before stays as it was.
TEST_F(WindowPlacementTest, AnUnreadableValueLeavesTheWindowAlone) {
    settings().WriteString("SavedWindowPosition", "0,1,(-1,-1)");
    QWidget window;
    window.setGeometry(5, 6, 300, 200);
    EXPECT_FALSE(RestoreWindowPlacement(window));
    EXPECT_EQ(window.geometry(), QRect(5, 6, 300, 200));
}

// The help file is the program path with its last extension swapped for .hlp, or .hlp added when
// there is none; an empty path gives the bare name.
TEST(HelpFileTest, NamedAfterTheProgramBesideIt) {
    EXPECT_EQ(HelpFilePath("/opt/kel/bin/MORVALE"), "/opt/kel/bin/MORVALE.hlp");
    EXPECT_EQ(HelpFilePath("/opt/kel/bin/MORVALE.EXE"), "/opt/kel/bin/MORVALE.hlp");
    EXPECT_EQ(HelpFilePath("/home/a.b/MORVALE"), "/home/a.b/MORVALE.hlp")
        << "a dot in a folder is not the extension";
    EXPECT_EQ(HelpFilePath(""), "MORVALE.hlp");
}

}  // namespace
}  // namespace kel::diag
