/*
 * Keeps the one scanning progress dialog in shared state that is reached from the main thread and
 * from workers. Creation runs on the main thread and waits for it; showing and closing are posted
 * to it. The atomic exists and shown flags let any thread ask about the dialog, or skip work,
 * without touching the widget. The dialog refuses every close except closeByOwner, so Cancel and
 * Escape only call the cancel handler, and the worker's CloseProgressDialog removes it.
 */
#include "diag/dialogs/progress_dialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <atomic>

#include "diag/services/centered_dialog.h"
#include "diag/services/main_thread.h"
#include "diag/services/message_context.h"

namespace kel::diag {
namespace {

// The dialog lives on the main thread; workers only read the two markers and
// queue calls.
class ScanProgressDialog : public CenteredDialog {
public:
    explicit ScanProgressDialog(QWidget* owner) : CenteredDialog(owner) {
        setObjectName("scanProgress");
        setWindowTitle(tr("Scanning Disc..."));
        auto* layout = new QVBoxLayout(this);
        // A busy bar stands for the animation: it moves without a known end.
        animation_ = new QProgressBar(this);
        animation_->setObjectName("animation");
        // A 0..1 range with no value draws a still bar; startAnimation's 0..0 range turns it into
        // a moving busy bar.
        animation_->setRange(0, 1);
        animation_->setTextVisible(false);
        layout->addWidget(animation_);
        auto* progress = new QProgressBar(this);
        progress->setObjectName("progress");
        progress->hide();
        layout->addWidget(progress);
        auto* cancel = new QPushButton(tr("Cancel"), this);
        cancel->setObjectName("cancel");
        layout->addWidget(cancel, 0, Qt::AlignHCenter);
        connect(cancel, &QPushButton::clicked, this, &ScanProgressDialog::reject);
    }

    void startAnimation() { animation_->setRange(0, 0); }

    // Cancel and Escape ask the operation to stop; the dialog stays until
    // the operation's worker closes it.
    void reject() override;

    void closeByOwner() {
        // Only a close marked by this flag is accepted, so the title bar's close button is refused
        // just as Cancel is.
        closingByOwner_ = true;
        close();
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        if (closingByOwner_) {
            event->accept();
        } else {
            event->ignore();
        }
    }

private:
    QProgressBar* animation_ = nullptr;
    bool closingByOwner_ = false;
};

struct State {
    QPointer<ScanProgressDialog> dialog;  // main thread only
    std::atomic<bool> exists{false};
    std::atomic<bool> shown{false};
    std::function<void()> cancelHandler;  // main thread only
};

State& state() {
    static State shared;
    return shared;
}

void ScanProgressDialog::reject() {
    if (state().cancelHandler) {
        state().cancelHandler();
    }
}

void destroyDialog() {
    State& s = state();
    if (s.dialog) {
        s.dialog->closeByOwner();
        // The QPointer becomes null on delete, so a later destroyDialog finds nothing to close.
        delete s.dialog.data();
    }
    s.exists = false;
    s.shown = false;
}

}  // namespace

void SetProgressCancelHandler(std::function<void()> handler) {
    state().cancelHandler = std::move(handler);
}

void CreateProgressDialog() {
    if (!HaveApplication()) {
        return;
    }
    // RunOnMainThread returns only after this runs, so exists is already true when
    // CreateProgressDialog returns.
    RunOnMainThread([] {
        destroyDialog();
        State& s = state();
        s.dialog = new ScanProgressDialog(CurrentMessageContext().owner);
        s.exists = true;
        return 0;
    });
}

void AdvanceProgress() {
    State& s = state();
    // The exchange lets only the first caller after creation post the show; later and concurrent
    // callers see true and return.
    if (!s.exists || s.shown.exchange(true)) {
        return;
    }
    PostToMainThread([] {
        // The dialog may have been destroyed before this queued call runs, so the QPointer is
        // checked first.
        if (ScanProgressDialog* dialog = state().dialog) {
            dialog->show();
            dialog->startAnimation();
        }
    });
}

void CloseProgressDialog() {
    if (!state().exists) {
        return;
    }
    // Posted, so the worker returns at once; exists and shown stay true until the main thread runs
    // destroyDialog.
    PostToMainThread(&destroyDialog);
}

bool ProgressDialogExists() {
    return state().exists;
}
bool ProgressDialogShown() {
    return state().exists && state().shown;
}

}  // namespace kel::diag
