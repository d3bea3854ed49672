/*
 * Shows the last scan's track lines in a tab-stopped list with Help and Copy buttons. The lines
 * are taken once, when the dialog is built, and Copy puts those stored lines, not the list's
 * items, on the clipboard. Help and F1 both emit helpRequested with the dialog's context.
 */
#include "diag/disc/scan/toc_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QVBoxLayout>

#include "diag/dialogs/list_dialog.h"
#include "diag/disc/scan/toc_lines.h"

namespace kel::diag {

TocDialog::TocDialog(QWidget* parent) : CenteredDialog(parent), lines_(TocLines()) {
    setObjectName("TABLEOFCONTENTS");
    setWindowTitle(tr("Table of Contents"));
    auto* layout = new QVBoxLayout(this);
    list_ = NewLineList(this, lines_);
    list_->setItemDelegate(new TabStopDelegate(ListTabStops::At({63, 115, 185, 245}), 0, list_));
    FitListToItsLines(*list_);
    layout->addWidget(list_);
    layout->addWidget(NewListButtons(
        this, [this] { emit helpRequested(kHelpContext); },
        [this] {
            QApplication::clipboard()->setText(QString::fromStdString(TocClipboardText(lines_)));
        }));
}

void TocDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        emit helpRequested(kHelpContext);
        return;
    }
    // Every other key keeps QDialog's handling, such as Escape closing the dialog.
    QDialog::keyPressEvent(event);
}

}  // namespace kel::diag
