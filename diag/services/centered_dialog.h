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

// A dialog that centres itself on its owner each time the program shows it.
class CenteredDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace kel::diag
