/*
 * Gets a tree file name either from a function set with SetTreeFileDialog, kept in a
 * function-local static, or, when that function is empty, from the file dialog. The request is
 * built separately for saving and for loading.
 */
#include "diag/fs/treefile/tree_file_dialog.h"

#include "diag/dialogs/dialog_stand_in.h"
#include "diag/dialogs/file_dialog.h"
#include "diag/services/messages.h"

namespace kel::diag {

namespace {

DialogStandIn<TreeFileDialog>& standIn() {
    static DialogStandIn<TreeFileDialog> s;
    return s;
}

}  // namespace

void SetTreeFileDialog(TreeFileDialog dialog) {
    standIn().set(std::move(dialog));
}

namespace tree_file {

// Only saving gets a title, from resource 1003; loading leaves the dialog's own. The filter and
// suffix are the same for both.
TreeFileDialogRequest DialogRequest(bool save) {
    TreeFileDialogRequest request;
    request.save = save;
    if (save) {
        request.title = LoadResString(1003);
    }
    request.filter = FileDialogFilter(LoadFilterString(2004));
    request.defaultSuffix = "Morv";
    return request;
}

std::string AskTreeFileName(bool save) {
    const TreeFileDialog dialog = standIn().get();
    const TreeFileDialogRequest request = DialogRequest(save);
    return dialog ? dialog(request) : RunFileDialog(request);
}

}  // namespace tree_file

}  // namespace kel::diag
