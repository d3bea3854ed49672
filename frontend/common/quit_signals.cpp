#include "quit_signals.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include "platform/base/log.h"
#include "platform/process/quit_signals.h"

namespace kel::frontend {
namespace {

// A box shown with its own event loop would hold the program after its
// main window closed: the boxes close first (a player that closes stops its
// updates), then the program's own close runs, then every loop ends. The
// application's loop clears the request to end when it begins, so the
// request is made again in whichever loop runs next, until the last ends.
void EndWhateverIsOpen(const std::function<void()>& close) {
    while (QWindow* modal = QGuiApplication::modalWindow()) {
        if (!modal->close()) {
            break;  // a box that refuses to close ends with its loop
        }
    }
    close();
    QCoreApplication::exit(0);
    auto* again = new QTimer(QCoreApplication::instance());
    QObject::connect(again, &QTimer::timeout, [] { QCoreApplication::exit(0); });
    again->start(0);
}

}  // namespace

void CloseOnQuitSignals(QObject& owner, std::function<void()> close) {
    const int descriptor = process::quitSignalDescriptor();
    if (descriptor < 0) {
        log::warning("kel", "cannot watch for the signals to end; they end the program at once");
        return;
    }
    auto* notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, &owner);
    QObject::connect(notifier, &QSocketNotifier::activated, &owner, [close = std::move(close)] {
        if (process::takeQuitSignal()) {
            EndWhateverIsOpen(close);
        }
    });
}

}  // namespace kel::frontend
