#include "diag/dialogs/file_dialog.h"

#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include "qt_app.h"
#include "tests/support/temp_folder.h"

namespace kel::diag {
namespace {

using namespace std::string_literals;

TEST(FileDialogFilter, PairsOfNameAndPattern) {
    EXPECT_EQ(FileDialogFilter("Text files\0*.txt\0All files\0*.*\0"s),
              "Text files (*.txt);;All files (*.*)");
    EXPECT_EQ(FileDialogFilter("Bitmap files\0*.bmp"s), "Bitmap files (*.bmp)");
}

TEST(FileDialogFilter, EmptyTextsAndALoneNameGo) {
    EXPECT_EQ(FileDialogFilter("\0\0Text files\0\0*.txt\0"s), "Text files (*.txt)");
    EXPECT_EQ(FileDialogFilter("Text files\0*.txt\0Orphan\0"s), "Text files (*.txt)");
    EXPECT_EQ(FileDialogFilter("Orphan"), "");
    EXPECT_EQ(FileDialogFilter(""), "");
}

// The file dialog on the screen, if any.
QFileDialog* openFileDialog() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(window); dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

// Answers the next file dialog: types `name` and accepts, or cancels when
// `name` is empty. The name goes into the dialog's own field as well: given
// through selectFile() alone it was at times dropped when the dialog finished
// listing its folder, and the dialog stayed open. Should it still stay open,
// the name is given again and the dialog closed as accepted.
void answerFileDialog(const QString& name) {
    struct Answer {
        bool given = false;
        QPointer<QFileDialog> dialog;
    };
    auto* timer = new QTimer(&test::app());
    auto answer = std::make_shared<Answer>();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, name, answer] {
        QFileDialog* dialog = openFileDialog();
        if (answer->given && (answer->dialog.isNull() || dialog != answer->dialog)) {
            // The answered dialog has closed: this answer is done.
            timer->stop();
            timer->deleteLater();
            return;
        }
        if (dialog == nullptr) {
            return;
        }
        const bool again = answer->given;
        answer->given = true;
        answer->dialog = dialog;
        if (name.isEmpty()) {
            dialog->reject();
        } else {
            dialog->selectFile(name);
            if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) {
                edit->setText(name);
            }
            // Through QDialog: the file dialog keeps its own accept() protected.
            auto* base = static_cast<QDialog*>(dialog);
            if (again) {
                base->done(QDialog::Accepted);
            } else {
                base->accept();
            }
        }
    });
    timer->start(5);
}

TEST(RunFileDialog, SavingAddsTheSuffixAndCancelGivesNothing) {
    test::app();
    kel::test::TempFolder folder;
    FileDialogRequest request;
    request.title = "Save";
    request.start = folder.path().string();
    request.filter = FileDialogFilter("Text files\0*.txt\0"s);
    request.defaultSuffix = "TXT";
    answerFileDialog(QString::fromStdString((folder / "listing").string()));
    EXPECT_EQ(RunFileDialog(request), (folder / "listing.TXT").string());
    answerFileDialog({});
    EXPECT_EQ(RunFileDialog(request), "");
}

}  // namespace
}  // namespace kel::diag
