/*
 * Routes calls to the thread of the QCoreApplication instance, either waiting for the result or
 * only queueing the call. With no application object, the call runs in place or is dropped.
 */
#include "diag/services/main_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace kel::diag {

bool HaveApplication() {
    return QCoreApplication::instance() != nullptr;
}

bool OnMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

int RunOnMainThread(const std::function<int()>& call) {
    // Without an application there is no other thread to go to.
    if (!HaveApplication() || OnMainThread()) {
        return call();
    }
    int result = 0;
    // BlockingQueuedConnection makes the caller wait, which is why result and call can be captured
    // by reference. From the main thread itself it would deadlock, hence the check above.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { result = call(); }, Qt::BlockingQueuedConnection);
    return result;
}

void PostToMainThread(std::function<void()> call) {
    if (!HaveApplication()) {
        return;
    }
    // QueuedConnection returns at once; the moved call runs later in the main thread's event loop.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(call), Qt::QueuedConnection);
}

}  // namespace kel::diag
