/*
 * Implements the dialog side of a copy. DialogQuestions answers the copy's questions through
 * program messages and drives a window-modal progress dialog whose Cancel sets the device's cancel
 * flag. TrackImageDialog offers the first block, the block count and the sector form of an image
 * of one track. The progress window is made only when a QApplication exists, so the questions also
 * work with no GUI.
 */
#include "diag/ui/copy/copy_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QProgressDialog>
#include <QShowEvent>
#include <QSpinBox>
#include <algorithm>
#include <limits>

#include "diag/model/track_list.h"
#include "diag/services/messages.h"
#include "diag/state/program_flags.h"

namespace kel::diag {
namespace {

constexpr int kProgressSteps = 1000;

// The toolkit's progress window, opened centred on the copy's window as the
// program's own dialogs are.
class CopyProgressDialog : public QProgressDialog {
public:
    using QProgressDialog::QProgressDialog;

protected:
    void showEvent(QShowEvent* event) override {
        QProgressDialog::showEvent(event);
        CenterOnProgramShow(*this, *event);
    }
};

}  // namespace

DialogQuestions::DialogQuestions(QWidget* owner, CdDevice& device) : device_(device) {
    // Cleared so that a cancel left from an earlier copy does not stop this one at its first
    // progress call.
    device_.cancelled = 0;
    if (QApplication::instance() == nullptr) {
        return;
    }
    progress_ =
        std::make_unique<CopyProgressDialog>(QString::fromStdString(LoadResString(10004)),
                                             QObject::tr("Cancel"), 0, kProgressSteps, owner);
    progress_->setObjectName("copyProgress");
    progress_->setWindowModality(Qt::WindowModal);
    // Shown at once instead of after QProgressDialog's default delay.
    progress_->setMinimumDuration(0);
    QObject::connect(progress_.get(), &QProgressDialog::canceled, progress_.get(),
                     [this] { device_.SetCancel(); });
}

DialogQuestions::~DialogQuestions() = default;

bool DialogQuestions::overwrite(const std::filesystem::path& path) {
    // Only Yes allows the existing file to be replaced.
    return ShowMessage(MessageArg(10002, style::kYesNo | style::kSecondDefault), path.string()) ==
           answer::kYes;
}

ReadErrorChoice DialogQuestions::readError(const std::string& what, std::int64_t block) {
    // Yes retries, No skips the block, and any other answer, Cancel included, stops the copy.
    switch (ShowMessage(MessageArg(10003, style::kYesNoCancel), block, what)) {
        case answer::kYes:
            return ReadErrorChoice::Retry;
        case answer::kNo:
            return ReadErrorChoice::Skip;
        default:
            return ReadErrorChoice::Stop;
    }
}

bool DialogQuestions::progress(std::uint64_t done, std::uint64_t total) {
    if (progress_) {
        // Progress in thousandths: 3 MB of 12 MB gives 250. The value is capped at 999 so it never
        // reaches the maximum, at which the default autoReset and autoClose would hide the dialog
        // mid-copy. An empty total shows 999.
        const std::uint64_t step = total == 0 ? kProgressSteps : done * kProgressSteps / total;
        progress_->setValue(static_cast<int>(std::min<std::uint64_t>(step, kProgressSteps - 1)));
        // Delivers the Cancel click and repaints while the copy runs on this thread.
        QCoreApplication::processEvents();
    }
    // A close of the window stops a copy as it stops every reading loop.
    return device_.cancelled == 0 && !CloseRequested();
}

TrackImageDialog::TrackImageDialog(QWidget* owner, const TrackInfo& track)
    : CenteredDialog(owner), audio_(!IsDataTrack(track)) {
    setObjectName("trackImage");
    setWindowTitle(QString::fromStdString(LoadResString(40036)));
    auto* form = new QFormLayout(this);
    first_ = new QSpinBox(this);
    first_->setObjectName("first");
    first_->setRange(0, std::numeric_limits<int>::max());
    // A negative track start is shown as 0, the box's minimum.
    first_->setValue(std::max(track.start, 0));
    count_ = new QSpinBox(this);
    count_->setObjectName("count");
    count_->setRange(1, std::numeric_limits<int>::max());
    // The track's written blocks: its file system may end earlier (a boot
    // image may lie behind the last file), its run-out no drive reads.
    count_->setValue(static_cast<int>(std::clamp<std::int64_t>(
        std::int64_t{WrittenEnd(track)} - track.start, 1, std::numeric_limits<int>::max())));
    raw_ = new QCheckBox(tr("Raw sectors (2,352 bytes a block)"), this);
    raw_->setObjectName("raw");
    // An audio track has no 2,048-byte form.
    raw_->setChecked(audio_);
    raw_->setEnabled(!audio_);
    form->addRow(tr("First block:"), first_);
    form->addRow(tr("Blocks:"), count_);
    form->addRow(raw_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

ImageRange TrackImageDialog::range() const {
    // Combines the boxes' current values with whether the track is audio.
    return {first_->value(), count_->value(), raw_->isChecked(), audio_};
}

}  // namespace kel::diag
