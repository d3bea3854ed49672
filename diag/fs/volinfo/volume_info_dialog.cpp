/*
 * Shows the given lines in a list sized to fit them, with help and copy buttons. The copy button
 * puts ClipboardText of the stored copy of the lines on the clipboard, turning each line's first
 * tab into space padding.
 */
#include "diag/fs/volinfo/volume_info_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

#include "diag/dialogs/list_dialog.h"

namespace kel::diag {

namespace {

constexpr int kClipboardColumn = 28;

}  // namespace

VolumeInfoDialog::VolumeInfoDialog(const std::vector<std::string>& lines, QWidget* parent)
    : CenteredDialog(parent), lines_(lines) {
    setObjectName("VOLUMEINFO");
    auto* layout = new QVBoxLayout(this);
    list_ = NewLineList(this, lines_);
    // One tab stop of 100 dialog units: the values line up in one column
    // whatever the label's length.
    list_->setItemDelegate(new TabStopDelegate(ListTabStops::Every(100), 2, list_));
    FitListToItsLines(*list_);
    layout->addWidget(list_);
    layout->addWidget(NewListButtons(
        this, [this] { emit helpRequested(kHelpContext); },
        [this] { QApplication::clipboard()->setText(ClipboardText(lines_)); }));
}

QString VolumeInfoDialog::ClipboardText(const std::vector<std::string>& lines) {
    QString text;
    for (const std::string& line : lines) {
        const QString whole = QString::fromStdString(line);
        // Only the first tab splits the line; any later tabs stay in the value, and a line with no
        // tab is copied as it is.
        const qsizetype tab = whole.indexOf('\t');
        if (tab < 0) {
            text += whole;
        } else {
            // A 10-character label gets 18 spaces of padding. A label of 28 or more characters is
            // not cut and gets no padding, so its value follows it directly.
            text += whole.left(tab).leftJustified(kClipboardColumn, ' ') + whole.mid(tab + 1);
        }
        text += "\r\n";
    }
    return text;
}

}  // namespace kel::diag
