/*
 * Builds the main window's status bar: a stretching help text on the left and, fixed on the right,
 * two icon slots and the device text. ShowDeviceInStatusBar fills in the device text and decides
 * both icons from the debug switch and the options, so the icons follow those settings only when
 * it is called again. The menu-help methods put string-table texts into the help part.
 */
#include "diag/ui/window/status_bar.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>

#include "diag/device/cd_device.h"
#include "diag/services/debug_log.h"
#include "diag/services/messages.h"
#include "diag/state/options.h"

namespace kel::diag {
namespace {

constexpr int kIconSize = 16;
// Each slot has this fixed width whether its icon is shown or cleared, so the device text does not
// shift.
constexpr int kIconPartWidth = 18;

QLabel* iconPart(QWidget* parent, const char* name, const std::string& tip) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFixedWidth(kIconPartWidth);
    label->setToolTip(QString::fromStdString(tip));
    return label;
}

void showIcon(QLabel* part, bool on, QStyle::StandardPixmap picture) {
    if (on) {
        part->setPixmap(QApplication::style()->standardIcon(picture).pixmap(kIconSize, kIconSize));
    } else {
        // Clearing the picture rather than hiding the label keeps the slot's place.
        part->clear();
    }
}

}  // namespace

MainStatusBar::MainStatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName("statusBar");
    setSizeGripEnabled(true);
    help_ = new QLabel(this);
    help_->setObjectName("helpText");
    // The help text keeps some room however long the device text is.
    help_->setMinimumWidth(100);
    addWidget(help_, 1);
    tracing_ = iconPart(this, "tracingIcon", LoadResString(1101));
    special_ = iconPart(this, "specialModeIcon", LoadResString(1102));
    addPermanentWidget(tracing_);
    addPermanentWidget(special_);
    device_ = new QLabel(this);
    device_->setObjectName("deviceText");
    // The device text stays hidden until the first ShowDeviceInStatusBar.
    device_->hide();
    addPermanentWidget(device_);
}

void MainStatusBar::setStatusText(std::string_view text) {
    // Empty text leaves the previous help text in place.
    if (text.empty()) {
        return;
    }
    help_->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

QString MainStatusBar::statusText() const {
    return help_->text();
}

void MainStatusBar::ShowDeviceInStatusBar(const CdDevice* device) {
    QString text = QString::fromStdString(LoadResString(169));
    if (device != nullptr) {
        // A drive letter brings its own colon ("D:"); an adapter and target
        // ("1:0") get one.
        QString address = QString::fromStdString(device->AddressName());
        if (!address.endsWith(':')) {
            address += ':';
        }
        // For adapter 1 and target 0 this reads "Device: 1:0: ", followed by the description.
        text = QString("Device: %1 %2")
                   .arg(address, QString::fromStdString(device->DeviceDescription()));
    }
    device_->setText(text);
    device_->show();
    tracingShown_ = logSwitches().debugMode;
    showIcon(tracing_, tracingShown_, QStyle::SP_FileDialogDetailedView);
    // If either option is non-zero, the second icon is shown.
    specialShown_ = Options().ignoreJoliet != 0 || Options().intensiveUdfScan != 0;
    showIcon(special_, specialShown_, QStyle::SP_MessageBoxInformation);
}

QString MainStatusBar::deviceText() const {
    return device_->text();
}

void MainStatusBar::MenuHelpCommand(int commandId) {
    setStatusText(LoadResString(commandId));
}

void MainStatusBar::MenuHelpSelect(int itemId, bool popupOrSystemMenu) {
    // Opening a popup or system menu clears the help text; an item id of 0 leaves the current
    // text.
    if (popupOrSystemMenu) {
        help_->clear();
    } else if (itemId != 0) {
        setStatusText(LoadResString(itemId));
    }
}

}  // namespace kel::diag
