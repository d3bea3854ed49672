/*
 * Connects the client and the single-instance guard to the main dialog. A missing server goes to
 * the dialog's own handler, and an unusable runtime folder shows a warning over the dialog. A
 * request from a second launch brings the dialog back to the front.
 */
#include "frontend/main/client_wiring.h"

#include <QMessageBox>

namespace kel::frontend {

void ConnectMainDialog(TCDTolvarMainDialogBox& dialog, Tkelcd& client, SingleInstance* instance) {
    QObject::connect(&client, &Tkelcd::ServerNotFound, &dialog,
                     &TCDTolvarMainDialogBox::ServerNotFound);
    QObject::connect(&client, &Tkelcd::RuntimeFolderUnusable, &dialog,
                     [&dialog](const QString& message) {
                         QMessageBox::warning(&dialog, dialog.windowTitle(), message);
                     });
    // With no instance, no activation request is wired.
    if (instance) {
        QObject::connect(instance, &SingleInstance::ActivationRequested, &dialog, [&dialog] {
            dialog.showNormal();
            dialog.raise();
            dialog.activateWindow();
        });
    }
}

}  // namespace kel::frontend
