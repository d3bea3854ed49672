/*
 * Carries out the copy commands: selected list files or the selected tree folder into a folder, or
 * a block range of a track into an image file. Each command checks the selection and the current
 * device, then asks for a target through a replaceable chooser. It hands the work to RunCopy,
 * which holds the busy flag and a quiet drive for the copy's length and shows the outcome once
 * both are released. SetCopyTargetChooser swaps the chooser, and an empty one restores the file
 * dialogs.
 */
#include "diag/ui/copy/copy_command.h"

#include <QFileDialog>
#include <functional>
#include <vector>

#include "diag/device/device_access.h"
#include "diag/dialogs/file_dialog.h"
#include "diag/model/track_info.h"
#include "diag/services/messages.h"
#include "diag/state/options.h"
#include "diag/state/program_flags.h"
#include "diag/ui/copy/copy_dialogs.h"
#include "diag/ui/copy/copy_summary.h"
#include "diag/ui/copy/file_copy.h"
#include "diag/ui/window/panes.h"

namespace kel::diag {
namespace {

// With image true it asks for an image file name with the suffix img; with false it asks for an
// existing folder. An empty result ends the caller's command.
std::string DefaultChooser(QWidget* owner, bool image) {
    if (image) {
        FileDialogRequest request;
        request.owner = owner;
        request.title = LoadResString(40036);
        request.defaultSuffix = "img";
        return RunFileDialog(request);
    }
    return QFileDialog::getExistingDirectory(owner, QString::fromStdString(LoadResString(10001)))
        .toStdString();
}

CopyTargetChooser& Chooser() {
    // A function-local static, so it is built on first use and every command shares whatever
    // chooser was last installed.
    static CopyTargetChooser chooser = DefaultChooser;
    return chooser;
}

CopySettings CurrentSettings() {
    // Read when the copy starts, so it uses the options in force at that moment.
    return {Options().acceptErrors != 0, Options().copyPrompt != 0};
}

// The busy flag and a quiet drive for the length of one copy: its read
// errors are the copy's to report.
class CopyOperation {
public:
    // Saves the drive's quiet value before setting it to 1. The destructor puts the value back and
    // ends the operation, also when the copy exits by an exception.
    explicit CopyOperation(CdDevice& device) : device_(device), quiet_(device.quiet) {
        BusyFlag() = true;
        device_.quiet = 1;
    }
    ~CopyOperation() {
        device_.quiet = quiet_;
        EndOperation();
    }
    CopyOperation(const CopyOperation&) = delete;
    CopyOperation& operator=(const CopyOperation&) = delete;

private:
    CdDevice& device_;
    std::uint8_t quiet_;
};

// Runs one copy under the busy flag with the dialogs' questions and
// progress, then tells what it lost.
void RunCopy(QWidget* owner, CdDevice& device,
             const std::function<CopyOutcome(CopyQuestions&)>& copy) {
    CopyOutcome outcome;
    {
        // The inner block destroys the questions (and their progress window), then the operation,
        // before any outcome message appears, so the messages come with the flag cleared and the
        // drive's quiet value restored.
        const CopyOperation operation(device);
        DialogQuestions questions(owner, device);
        outcome = copy(questions);
    }
    ShowCopyOutcome(outcome);
}

void CopyInto(QWidget* owner, const std::vector<const FileNode*>& nodes) {
    CdDevice* device = CurrentDevice();
    if (device == nullptr) {
        ShowMessage(102);
        return;
    }
    const std::string folder = Chooser()(owner, false);
    if (folder.empty()) {
        return;
    }
    RunCopy(owner, *device, [&](CopyQuestions& questions) {
        return CopyNodes(*device, nodes, folder, CurrentSettings(), questions);
    });
}

}  // namespace

void SetCopyTargetChooser(CopyTargetChooser chooser) {
    Chooser() = chooser ? std::move(chooser) : DefaultChooser;
}

void CopyFileCommand(QWidget* owner, const Panes& panes) {
    std::vector<const FileNode*> nodes;
    // Collects the selected list nodes in the order NextSelectedListNode yields them, starting
    // from nullptr.
    for (const FileNode* node = panes.NextSelectedListNode(nullptr); node != nullptr;
         node = panes.NextSelectedListNode(node)) {
        nodes.push_back(node);
    }
    if (nodes.empty()) {
        ShowMessage(10007);
        return;
    }
    CopyInto(owner, nodes);
}

void CopyDirectoryCommand(QWidget* owner, const Panes& panes) {
    const FileNode* node = panes.SelectedTreeNode();
    if (node == nullptr) {
        ShowMessage(10007);
        return;
    }
    // An audio track, the lead-out or an unknown data track stands in the
    // tree as a single node with nothing below it to copy; a blank disc's
    // node is a folder only for the tree's sake.
    const bool blank = node->track != nullptr && (node->track->flags & track_flags::kBlank) != 0;
    if (!IsDirectory(*node) || blank) {
        ShowMessage(10014, node->name);
        return;
    }
    CopyInto(owner, {node});
}

void CopyTrackImageCommand(QWidget* owner, const Panes& panes) {
    const FileNode* node = panes.SelectedTreeNode();
    if (node == nullptr || node->track == nullptr) {
        ShowMessage(234);
        return;
    }
    CdDevice* device = CurrentDevice();
    if (device == nullptr) {
        ShowMessage(102);
        return;
    }
    // The range is asked for before the file name, so cancelling the dialog asks nothing more.
    TrackImageDialog dialog(owner, *node->track);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const std::string image = Chooser()(owner, true);
    if (image.empty()) {
        return;
    }
    // The dialog is still alive here, so its boxes hold the accepted values.
    const ImageRange range = dialog.range();
    RunCopy(owner, *device, [&](CopyQuestions& questions) {
        return CopyBlocksToImage(*device, range, image, CurrentSettings(), questions);
    });
}

}  // namespace kel::diag
