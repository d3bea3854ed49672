// Dialogs that open centred on the window that owns them.
#pragma once

#include <QDialog>

class QShowEvent;

namespace kel::diag {

// Moves `window` so that its centre lies on the centre of `parent`'s window,
// size unchanged; without a parent it stays where it is. Client areas are
// compared, so the result does not depend on how large the window manager's
// frames are, or whether there is one.
void CenterWindow(QWidget& window, const QWidget* parent);

// Centres `window` on its parent for a show the program asked for, to be
// called from a dialog's showEvent after its base class's. A show the window
// system reports (after a minimise) leaves the window where the user has it.
void CenterOnProgramShow(QWidget& window, const QShowEvent& event);

// A dialog that centres itself on its owner each time the program shows it.
class CenteredDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace kel::diag
