/*
 * Lists every device from Devices(), storing a pointer to the device in each line's item,
 * preselects the current device, and makes the picked one current on OK. A line the user selects
 * is tested with TestUnitReady at once and deselected again if the drive is not ready. So accept
 * sees either that preselected current device, a drive that answered ready, or nothing. When there
 * are no devices at all, exec shows a message and returns 0 without opening the dialog.
 */
#include "diag/ui/options/select_drive_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "diag/device/device_access.h"
#include "diag/services/messages.h"
#include "diag/ui/options/device_list.h"

namespace kel::diag {
namespace {

// Reads back the pointer the constructor stored under Qt::UserRole; a null item gives null.
CdDevice* deviceOf(const QListWidgetItem* item) {
    return item == nullptr ? nullptr
                           : static_cast<CdDevice*>(item->data(Qt::UserRole).value<void*>());
}

}  // namespace

SelectDriveDialog::SelectDriveDialog(QWidget* owner) : CenteredDialog(owner) {
    setObjectName("SelectDrive");
    setWindowTitle(tr("Select CD-ROM Drive"));
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(tr("Available CD-ROM Drives"), this);
    layout->addWidget(caption);
    list_ = new QListWidget(this);
    list_->setObjectName("driveList");
    caption->setBuddy(list_);
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setObjectName("ok");
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName("cancel");
    // Offered as on the program's other dialogs; the drive choice has no
    // help topic of its own.
    buttons->addButton(QDialogButtonBox::Help)->setObjectName("help");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &SelectDriveDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SelectDriveDialog::reject);
    // A double click goes through accept too, so it meets the same check for an empty selection as
    // OK.
    connect(list_, &QListWidget::itemDoubleClicked, this, &SelectDriveDialog::accept);

    CdDevice* current = CurrentDevice();
    for (const std::unique_ptr<CdDevice>& device : Devices()) {
        auto* item = new QListWidgetItem(QString::fromStdString(DeviceLine(*device)), list_);
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(device.get())));
        if (device.get() == current) {
            list_->setCurrentItem(item);
        }
    }
    // Connected after the current device's line was selected: only the
    // user's choice is checked for readiness.
    connect(list_, &QListWidget::itemSelectionChanged, this, &SelectDriveDialog::selectionChanged);
}

int SelectDriveDialog::exec() {
    if (list_->count() == 0) {
        ShowMessageTo(this, 103);
        return 0;
    }
    return QDialog::exec();
}

void SelectDriveDialog::selectionChanged() {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    CdDevice* device = selected.isEmpty() ? nullptr : deviceOf(selected.first());
    if (device != nullptr && !device->TestUnitReady()) {
        ShowMessageTo(this, 108, device->DeviceDescription());
        // Signals are blocked so that clearing the selection does not call this slot again.
        const QSignalBlocker quiet(list_);
        list_->clearSelection();
        list_->setCurrentItem(nullptr);
    }
}

void SelectDriveDialog::accept() {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    CdDevice* device = selected.isEmpty() ? nullptr : deviceOf(selected.first());
    // Nothing is selected, also after a drive that was not ready was deselected: the message is
    // shown and the dialog stays open.
    if (device == nullptr) {
        ShowMessageTo(this, 102);
        return;
    }
    ChooseDevice(*device);
    // The result 1 is what exec, and so RunSelectDrive, returns for a chosen device.
    done(1);
}

int RunSelectDrive(QWidget* owner) {
    SelectDriveDialog dialog(owner);
    return dialog.exec();
}

}  // namespace kel::diag
