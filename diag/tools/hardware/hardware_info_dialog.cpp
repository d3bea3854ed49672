/*
 * Shows the hardware lines in a list whose delegate draws each "label TAB value" at fixed tab
 * stops, with OK, Copy and Help buttons. Copy puts the same lines on the clipboard, with the tab
 * stops turned into character columns. Help and F1 only emit helpRequested, so whoever connected
 * the signal decides what happens. ShowHardwareInfo builds the lines from the drive and the
 * recovery reason code, lets configure connect the signal, and then runs the dialog modally.
 */
#include "diag/tools/hardware/hardware_info_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextOption>
#include <QVBoxLayout>
#include <array>

#include "diag/dialogs/list_clipboard.h"
#include "diag/dialogs/list_dialog.h"
#include "diag/tools/errscan/recovery_setting.h"
#include "diag/tools/hardware/hardware_info.h"

namespace kel::diag {
namespace {

// The label column ends at the first stop; the second is for long labels.
constexpr std::array<int, 2> kTabStopUnits = {120, 150};
// The same stops as text columns for the clipboard (1-based characters).
constexpr std::array<int, 2> kTextColumns = {
    kTabStopUnits[0] / kDialogUnitsPerCharacter,
    (kTabStopUnits[1] + kDialogUnitsPerCharacter - 1) / kDialogUnitsPerCharacter};
// The left margin in pixels before the text. sizeHint counts it on both sides.
constexpr int kTextIndent = 3;

// Lines are "label TAB value": the value starts at the list's tab stops.
class InfoLineDelegate : public QStyledItemDelegate {
public:
    explicit InfoLineDelegate(QObject* parent)
        : QStyledItemDelegate(parent),
          stops_(ListTabStops::At({kTabStopUnits.begin(), kTabStopUnits.end()})) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        // Saving and restoring the painter keeps this item's pen from reaching the next item
        // drawn.
        painter->save();
        if (selected) {
            painter->fillRect(option.rect, option.palette.highlight());
        }
        painter->setPen(
            option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        QTextOption layout(Qt::AlignLeft | Qt::AlignVCenter);
        // No wrapping keeps a long value on its row; sizeHint reports the full width instead.
        layout.setWrapMode(QTextOption::NoWrap);
        // The tab stops are measured with the item's font metrics, so the value column follows the
        // font in use.
        stops_.applyTo(layout, option.fontMetrics);
        QRectF area(option.rect);
        area.setLeft(area.left() + kTextIndent);
        painter->drawText(area, index.data().toString(), layout);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The width is the text laid out at the same stops plus the indent on both sides. The
        // height is the font height plus two pixels.
        return {stops_.textWidth(option.fontMetrics, index.data().toString()) + 2 * kTextIndent,
                option.fontMetrics.height() + 2};
    }

private:
    ListTabStops stops_;
};

}  // namespace

HardwareInfoDialog::HardwareInfoDialog(QWidget* parent, std::vector<std::string> lines)
    : CenteredDialog(parent), lines_(std::move(lines)) {
    setObjectName("HARDWAREINFO");
    setWindowTitle(tr("CD-ROM Hardware Information"));
    auto* layout = new QVBoxLayout(this);
    list_ = NewLineList(this, lines_);
    // The delegate is parented to the list, so it lives exactly as long as the list.
    list_->setItemDelegate(new InfoLineDelegate(list_));
    layout->addWidget(list_);

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName("ok");
    ok->setDefault(true);
    auto* copy = new QPushButton(tr("&Copy"), this);
    copy->setObjectName("copy");
    auto* help = new QPushButton(tr("&Help"), this);
    help->setObjectName("help");
    buttons->addStretch();
    for (QPushButton* button : {ok, copy, help}) {
        // With auto-default off, moving focus to Copy or Help does not make that button answer
        // Enter. OK stays the default.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    ok->setDefault(true);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(copy, &QPushButton::clicked, this, &HardwareInfoDialog::CopyClick);
    connect(help, &QPushButton::clicked, this, [this] { emit helpRequested(kHelpContext); });
}

void HardwareInfoDialog::keyPressEvent(QKeyEvent* event) {
    // F1 emits the same signal as the Help button. All other keys go to QDialog, where Escape
    // rejects and Enter presses the default.
    if (event->key() == Qt::Key_F1) {
        emit helpRequested(kHelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}

void HardwareInfoDialog::CopyClick() {
    // The clipboard gets the stored lines themselves, not the list widget's items.
    CopyListToClipboard(lines_, kTextColumns, 0);
}

void ShowHardwareInfo(QWidget* owner, CdDevice& device,
                      const std::function<void(HardwareInfoDialog&)>& configure) {
    // The drive is queried once, before the dialog exists. The list then shows a snapshot that
    // does not refresh while the dialog is open.
    HardwareInfoDialog dialog(owner, FillHardwareInfo(device, RecoveryReasonCode()));
    // configure is optional. Without it, Help and F1 emit a signal that no one receives.
    if (configure) {
        configure(dialog);
    }
    dialog.exec();
}

}  // namespace kel::diag
