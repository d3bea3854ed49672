/*
 * Checks the scan progress dialog's life cycle as the tests drive it: it is created hidden,
 * possibly from a worker thread, and shown only once progress advances. Only CloseProgressDialog
 * closes it, a second create replaces it, and cancel requests reach a registered handler while the
 * dialog stays open. The dialog is found among the top-level widgets by its object name. Events
 * are pumped between steps so that queued work from other threads takes effect.
 */
#include "diag/dialogs/progress_dialog.h"

#include <gtest/gtest.h>

#include <QProgressBar>
#include <QPushButton>

#include "qt_app.h"

namespace kel::diag {
namespace {

// Returns null when no top-level widget has that name, which the tests use to tell that the dialog
// is gone.
QDialog* progressDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == "scanProgress") {
            return qobject_cast<QDialog*>(widget);
        }
    }
    return nullptr;
}

// Several passes, so work that one pass posts gets handled by the next.
void settle() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
}

class ProgressDialogTest : public ::testing::Test {
protected:
    void SetUp() override { test::app(); }
    // The cancel handler is reset last because a test's handler may capture a local by reference
    // that no longer exists once the test returns.
    void TearDown() override {
        CloseProgressDialog();
        settle();
        SetProgressCancelHandler({});
    }
};

TEST_F(ProgressDialogTest, CreatedHiddenShownByTheFirstAdvanceClosedByItsOwner) {
    AdvanceProgress();  // nothing to advance yet
    settle();
    EXPECT_EQ(progressDialog(), nullptr);

    test::runOnWorker([] { CreateProgressDialog(); });
    QDialog* dialog = progressDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(ProgressDialogExists());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Scanning Disc...");

    test::runOnWorker([] {
        AdvanceProgress();
        AdvanceProgress();
    });
    settle();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(ProgressDialogShown());
    EXPECT_FALSE(dialog->findChild<QProgressBar*>("progress")->isVisible());

    dialog->close();  // anyone but the owner is ignored
    settle();
    EXPECT_TRUE(dialog->isVisible());

    test::runOnWorker([] { CloseProgressDialog(); });
    settle();
    EXPECT_EQ(progressDialog(), nullptr);
    EXPECT_FALSE(ProgressDialogExists());
}

TEST_F(ProgressDialogTest, CancelAsksTheOperationToStopAndTheDialogStays) {
    int cancels = 0;
    SetProgressCancelHandler([&] { ++cancels; });
    CreateProgressDialog();
    AdvanceProgress();
    settle();
    QDialog* dialog = progressDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QPushButton*>("cancel")->click();
    dialog->reject();  // Escape
    settle();
    // The button and the reject each ask once, and neither closes the dialog.
    EXPECT_EQ(cancels, 2);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(ProgressDialogTest, ANewDialogReplacesTheOldAndIsHiddenAgain) {
    CreateProgressDialog();
    AdvanceProgress();
    settle();
    CreateProgressDialog();
    settle();
    QDialog* dialog = progressDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(ProgressDialogShown());
    int dialogs = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        dialogs += widget->objectName() == "scanProgress";
    }
    EXPECT_EQ(dialogs, 1);
}

}  // namespace
}  // namespace kel::diag
