// A front end in miniature for the stop-signal test: a main window and a box
// open over it in a loop of its own, as kel_comp's "No CD-ROM drive was
// found." is. Says on standard output when the box is up and when its close
// handler ran.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "frontend/common/quit_signals.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget form;
    kel::frontend::CloseOnQuitSignals(form, [&form] {
        std::puts("closed");
        form.close();
    });
    form.show();
    QMessageBox box(QMessageBox::Critical, "probe", "No CD-ROM drive was found.", QMessageBox::Ok,
                    &form);
    QTimer::singleShot(0, &box, [] {
        std::puts("box open");
        std::fflush(stdout);
    });
    box.exec();
    // A second box after the first must not hold the program either.
    QMessageBox::information(&form, "probe", "after the first box");
    const int code = QApplication::exec();
    std::fflush(stdout);
    return code;
}
