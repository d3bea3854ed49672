// kel_comp: compares two discs sector by sector through the drive server.
#include <QApplication>
#include <QMessageBox>
#include <exception>

#include "frontend/common/icons.h"
#include "frontend/common/kelcd.h"
#include "frontend/common/quit_signals.h"
#include "frontend/compare/tfcompare.h"
#include "wiring/drive_transport.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    kel::wiring::wireDrives();
    QApplication::setApplicationDisplayName(QStringLiteral("CD Compare"));
    // The client is declared first so it outlives the icons and the form that take it by
    // reference; locals go in reverse order, so the form is destroyed first. Anything thrown while
    // building or running them ends up in the unparented box at the bottom, and the program exits
    // with 1.
    try {
        kel::frontend::Tkelcd client;
        kel::frontend::Ticons icons(client);
        kel::compare::TFcompare form(client, icons);
        // Both connections are made before Formcreate() runs, so any of these signals sent from
        // inside it already has a box to show it. An unfound server gets a critical box, an
        // unusable runtime folder only a warning.
        QObject::connect(&client, &kel::frontend::Tkelcd::ServerNotFound, &form,
                         [&form](const QString& message) {
                             QMessageBox::critical(&form, QApplication::applicationDisplayName(),
                                                   message);
                         });
        QObject::connect(&client, &kel::frontend::Tkelcd::RuntimeFolderUnusable, &form,
                         [&form](const QString& message) {
                             QMessageBox::warning(&form, QApplication::applicationDisplayName(),
                                                  message);
                         });
        // A quit signal ends the program through the form's own close(), so its close handler runs
        // just as it would when the user closes the window.
        kel::frontend::CloseOnQuitSignals(form, [&form] { form.close(); });
        client.Formcreate();
        form.show();
        return QApplication::exec();
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QApplication::applicationDisplayName(),
                              QString::fromLocal8Bit(error.what()));
        return 1;
    }
}
