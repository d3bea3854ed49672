/*
 * Shows the scan choice, runs one scan at a time on a worker thread that calls ErrorScanThread
 * over the shared ScanState, and shows the verdict when the scan ends. The constructor sets
 * state_.progress and state_.ended to functions that post their work to the dialog's thread, since
 * the worker calls them; ended leads to ScanEnded, which joins and deletes the worker, builds the
 * result from the state and the history and makes the dialog idle again. While idle_ is false,
 * Start does nothing and both Cancel and closing the window become a stop request through the
 * device's SetCancel. The wait cursor set in StartClick is restored in ScanEnded, or in the
 * destructor if a scan is still running.
 */
#include "diag/tools/errscan/error_summary_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>

#include "diag/device/device_access.h"
#include "diag/services/help_contexts.h"
#include "diag/services/messages.h"
#include "diag/state/options.h"
#include "diag/tools/errscan/error_summary.h"
#include "diag/tools/errscan/scan_result.h"

namespace kel::diag {
namespace {

constexpr int kHelpContext = help_context::kErrorSummary;
constexpr int kIconSize = 32;

}  // namespace

ErrorSummaryDialog::ErrorSummaryDialog(QWidget* owner, ScanState& state, ErrorHistory& history)
    : CenteredDialog(owner), state_(state), history_(history) {
    setObjectName("errorSummary");
    setWindowTitle(tr("Error Summary"));
    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    auto* choices = new QVBoxLayout;
    quick_ = new QRadioButton(tr("&Quick scan"), this);
    quick_->setObjectName("quickScan");
    moderate_ = new QRadioButton(tr("&Moderate scan"), this);
    moderate_->setObjectName("moderateScan");
    complete_ = new QRadioButton(tr("&Complete scan"), this);
    complete_->setObjectName("completeScan");
    // Any change of choice hides the last result, which belongs to the earlier choice.
    for (QRadioButton* choice : {quick_, moderate_, complete_}) {
        choices->addWidget(choice);
        connect(choice, &QRadioButton::toggled, this, &ErrorSummaryDialog::ScanTypeChosen);
    }
    body->addLayout(choices);
    auto* buttons = new QVBoxLayout;
    start_ = new QPushButton(tr("&Start"), this);
    start_->setObjectName("start");
    help_ = new QPushButton(tr("&Help"), this);
    help_->setObjectName("help");
    cancel_ = new QPushButton(tr("Cancel"), this);
    cancel_->setObjectName("cancel");
    for (QPushButton* button : {start_, help_, cancel_}) {
        // With auto-default off, no button becomes the default that Enter presses.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    body->addLayout(buttons);
    layout->addLayout(body);
    progress_ = new QProgressBar(this);
    progress_->setObjectName("progress");
    progress_->setRange(0, 100);
    // Stays hidden until the worker's first progress call shows it.
    progress_->hide();
    layout->addWidget(progress_);
    auto* outcome = new QHBoxLayout;
    icon_ = new QLabel(this);
    icon_->setObjectName("icon");
    icon_->hide();
    result_ = new QLabel(this);
    result_->setObjectName("result");
    result_->hide();
    outcome->addWidget(icon_);
    outcome->addWidget(result_, 1);
    layout->addLayout(outcome);
    connect(start_, &QPushButton::clicked, this, &ErrorSummaryDialog::StartClick);
    connect(help_, &QPushButton::clicked, this, &ErrorSummaryDialog::HelpClick);
    connect(cancel_, &QPushButton::clicked, this, &ErrorSummaryDialog::reject);

    // Called on the worker's thread; the queued call moves the widget work to the dialog's thread,
    // with percent copied into the lambda.
    state_.progress = [this](int percent) {
        QMetaObject::invokeMethod(
            this,
            [this, percent] {
                progress_->show();
                progress_->setValue(percent);
            },
            Qt::QueuedConnection);
    };
    // Only posts ScanEnded; the worker does not wait for the dialog to handle it.
    state_.ended = [this] {
        QMetaObject::invokeMethod(this, &ErrorSummaryDialog::ScanEnded, Qt::QueuedConnection);
    };
}

ErrorSummaryDialog::~ErrorSummaryDialog() {
    // The dialog cannot close while a scan runs; should it be destroyed
    // anyway, the worker must not outlive what it writes to.
    if (worker_ != nullptr) {
        // The cancel request makes the scan end so that wait() returns.
        if (CdDevice* device = CurrentDevice()) {
            device->SetCancel();
        }
        worker_->wait();
        delete worker_;
    }
    // The state outlives the dialog in RunErrorSummary, so the functions that capture this are
    // cleared.
    state_.progress = nullptr;
    state_.ended = nullptr;
    // The wait cursor pushed by StartClick is still on when a scan was running.
    if (!idle_) {
        QApplication::restoreOverrideCursor();
    }
}

// Each mode packs samples * 100 + sectors per sample, e.g. 200 quick samples give ScanMode(200, 3)
// = 20003; with no choice checked it falls to kCompleteScan.
int ErrorSummaryDialog::chosenMode() const {
    if (quick_->isChecked()) {
        return ScanMode(Options().quickSamples, kQuickSectors);
    }
    if (moderate_->isChecked()) {
        return ScanMode(Options().moderateSamples, kModerateSectors);
    }
    return kCompleteScan;
}

void ErrorSummaryDialog::StartClick() {
    if (!idle_) {
        return;
    }
    // The map is cleared before the checks, so even a refused Start empties it.
    std::fill(state_.readTimes.begin(), state_.readTimes.end(), 0u);
    // With no choice the dialog shows the message and stays idle.
    if (!quick_->isChecked() && !moderate_->isChecked() && !complete_->isChecked()) {
        ShowMessageTo(this, 144);
        return;
    }
    CdDevice* device = CurrentDevice();
    if (device == nullptr) {
        return;
    }
    if (!device->TestUnitReady()) {
        ShowMessage(108, device->DeviceDescription());
        return;
    }
    result_->hide();
    icon_->hide();
    // Set before the worker starts, so Cancel from here on is a stop request.
    idle_ = false;
    const int mode = chosenMode();
    // The thread reads state_ by reference; the mode is fixed here on the dialog's thread.
    worker_ = QThread::create([this, mode] { ErrorScanThread(mode, state_); });
    worker_->start(QThread::TimeCriticalPriority);
    help_->setEnabled(false);
    // While the scan runs, this button calls reject(), which turns it into a stop.
    cancel_->setText(tr("Stop"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void ErrorSummaryDialog::HelpClick() {
    OpenErrorSummaryHelp(kHelpContext);
}

void ErrorSummaryDialog::ScanTypeChosen() {
    result_->hide();
    icon_->hide();
}

void ErrorSummaryDialog::reject() {
    if (idle_) {
        // Only an idle dialog closes; otherwise the device is asked to stop and the dialog stays
        // until ScanEnded.
        QDialog::reject();
    } else if (CdDevice* device = CurrentDevice()) {
        device->SetCancel();
    }
}

void ErrorSummaryDialog::closeEvent(QCloseEvent* event) {
    if (idle_) {
        QDialog::closeEvent(event);
        return;
    }
    // The close is refused while a scan runs and becomes a stop request.
    event->ignore();
    reject();
}

void ErrorSummaryDialog::ScanEnded() {
    if (worker_ != nullptr) {
        // The worker's notice was its last act: it has ended or is ending.
        worker_->wait();
        delete worker_;
        worker_ = nullptr;
    }
    CdDevice* device = CurrentDevice();
    progress_->hide();
    QApplication::restoreOverrideCursor();
    // A null device leaves ScanCountsOf with only what the state holds.
    const ScanResult result =
        BuildScanResult(ScanCountsOf(state_, device), history_, Options().thresholdsEnabled != 0);
    result_->setText(QString::fromStdString(result.text));
    result_->show();
    // A stopped scan, whose verdict is Incomplete, gets no icon.
    if (result.verdict != Verdict::Incomplete) {
        const QStyle::StandardPixmap which = result.verdict == Verdict::Good
                                                 ? QStyle::SP_DialogApplyButton
                                                 : QStyle::SP_MessageBoxCritical;
        icon_->setPixmap(style()->standardIcon(which).pixmap(kIconSize, kIconSize));
        icon_->show();
    }
    cancel_->setText(tr("Close"));
    help_->setEnabled(true);
    idle_ = true;
    if (device != nullptr) {
        // Cleared so the stop that ended this scan does not end the next one.
        device->cancelled = 0;
    }
    // Emitted last, once the result, buttons and idle_ are all set.
    emit scanFinished();
}

}  // namespace kel::diag
