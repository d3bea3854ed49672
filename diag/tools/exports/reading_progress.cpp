/*
 * Shows a window while an export reads blocks. The window has a bar that moves with no end, a bar
 * that runs from the first block to the end block, and a Cancel button. ReadingProgress builds the
 * dialog only when a Qt application exists, so with none every call does nothing. Advance moves
 * the bar and runs pending events. Cancel only sets the current device's cancel flag; the export's
 * loop sees the flag and stops, and destroying ReadingProgress removes the window.
 */
#include "diag/tools/exports/reading_progress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "diag/device/device_access.h"
#include "diag/services/centered_dialog.h"
#include "diag/services/message_context.h"
#include "diag/services/messages.h"

namespace kel::diag {

class ReadingProgressDialog : public CenteredDialog {
public:
    ReadingProgressDialog(std::int32_t first, std::int32_t end)
        : CenteredDialog(CurrentMessageContext().owner) {
        setObjectName("readingProgress");
        setWindowTitle(QString::fromStdString(LoadResString(193)));
        auto* layout = new QVBoxLayout(this);
        // A busy bar stands for the animation: it moves without a known end.
        auto* animation = new QProgressBar(this);
        animation->setObjectName("animation");
        animation->setRange(0, 0);
        animation->setTextVisible(false);
        layout->addWidget(animation);
        progress_ = new QProgressBar(this);
        progress_->setObjectName("progress");
        // std::max keeps the maximum from falling below the minimum: first 100 and end 50 give the
        // range 100..100.
        progress_->setRange(first, std::max(first, end));
        layout->addWidget(progress_);
        auto* cancel = new QPushButton(tr("Cancel"), this);
        cancel->setObjectName("cancel");
        layout->addWidget(cancel, 0, Qt::AlignHCenter);
        connect(cancel, &QPushButton::clicked, this, &ReadingProgressDialog::reject);
    }

    // The value is a block number, so it only lands inside the range when the caller passes blocks
    // from first up to end.
    void setBlock(std::int32_t block) { progress_->setValue(block); }

    // Cancel and Escape ask the drive to stop; the export's loop ends at its
    // next block and closes the window itself.
    void reject() override {
        if (CdDevice* device = CurrentDevice()) {
            device->SetCancel();
        }
    }

protected:
    // The close button is ignored, so the window cannot vanish while the read goes on. Only
    // destroying the dialog removes it.
    void closeEvent(QCloseEvent* event) override { event->ignore(); }

private:
    QProgressBar* progress_ = nullptr;
};

ReadingProgress::ReadingProgress(std::int32_t first, std::int32_t end) {
    // Without a QApplication no widget can exist. dialog_ stays null and Advance returns at once,
    // so an export can run with no window.
    if (QApplication::instance() == nullptr) {
        return;
    }
    dialog_ = std::make_unique<ReadingProgressDialog>(first, end);
    dialog_->show();
}

ReadingProgress::~ReadingProgress() = default;

void ReadingProgress::Advance(std::int32_t block) {
    if (dialog_ == nullptr) {
        return;
    }
    dialog_->setBlock(block);
    // Events are handled between blocks so the bar repaints and a Cancel click reaches reject.
    // Without this the window would stay frozen until the export ends.
    QApplication::processEvents();
}

}  // namespace kel::diag
