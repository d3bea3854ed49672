#include "diag/tools/exports/save_text_dialog.h"

#include <QApplication>

#include "diag/dialogs/dialog_stand_in.h"
#include "diag/services/messages.h"

namespace kel::diag {
namespace {

DialogStandIn<SaveTextDialog>& standIn() {
    static DialogStandIn<SaveTextDialog> s;
    return s;
}

}  // namespace

void SetSaveTextDialog(SaveTextDialog dialog) {
    standIn().set(std::move(dialog));
}

std::string AskSaveTextFileName(int titleId) {
    const SaveTextDialog dialog = standIn().get();
    SaveTextRequest request;
    request.title = LoadResString(titleId);
    request.filter = FileDialogFilter(LoadFilterString(2002));
    request.defaultSuffix = "TXT";
    if (dialog) {
        return dialog(request);
    }
    // With no function set and no QApplication the answer is "", which callers read as a cancel.
    return QApplication::instance() != nullptr ? RunFileDialog(request) : std::string();
}

}  // namespace kel::diag
