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

void CenterOnProgramShow(QWidget& window, const QShowEvent& event) {
    // Qt's own placement guesses the frame's size, which is wrong by tens of
    // pixels where frames differ from its guess or there are none.
    if (!event.spontaneous()) {
        CenterWindow(window, window.parentWidget());
    }
}

void CenteredDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CenterOnProgramShow(*this, *event);
}

}  // namespace kel::diag
