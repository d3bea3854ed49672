#include "diag/ui/main/shell_address.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <string>

#include "diag/services/messages.h"
#include "platform/process/launch.h"

namespace kel::diag {

void OpenShellAddress(std::string_view address, std::string_view shown) {
    int ended = -1;
    if (process::openAddress(address, ended) != process::code::kStarted) {
        ShowMessage(9074, shown);
        return;
    }
    // The opener may start and still find nothing that opens the address:
    // its end tells, whenever it comes, without holding up the window.
    auto* watch = new QSocketNotifier(ended, QSocketNotifier::Read, QCoreApplication::instance());
    watch->setObjectName("addressOpener");
    QObject::connect(watch, &QSocketNotifier::activated, watch,
                     [watch, ended, text = std::string(shown)] {
                         watch->setEnabled(false);
                         watch->deleteLater();
                         if (!process::openerSucceeded(ended)) {
                             ShowMessage(9074, text);
                         }
                     });
}

}  // namespace kel::diag
