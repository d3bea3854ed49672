#include "diag/services/centered_dialog.h"

#include <QShowEvent>

namespace kel::diag {

void CenterWindow(QWidget& window, const QWidget* parent) {
    if (parent == nullptr) {
        return;
    }
    const QRect owner = parent->window()->geometry();
    const QSize size = window.size();
    window.setGeometry(QRect(QPoint(owner.left() + (owner.width() - size.width()) / 2,
                                    owner.top() + (owner.height() - size.height()) / 2),
                             size));
}

void CenteredDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Qt's own placement guesses the frame's size, which is wrong by tens of
    // pixels where frames differ from its guess or there are none. A show
    // the window system reports (after a minimise) leaves the dialog where
    // the user has it.
    if (!event->spontaneous()) {
        CenterWindow(*this, parentWidget());
    }
}

}  // namespace kel::diag
