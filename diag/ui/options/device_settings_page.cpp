/*
 * Lets the user pick a read-error recovery method for each device, one row per entry of Devices()
 * in order, and changes the drives only after OK. Each time the page is shown, it names each row's
 * device, trims that row's method list to what the drive accepts, and selects either the pending
 * pick or the drive's ErrScan value. Leaving the page keeps in Row::chosen only the picks that
 * differ from the drive's value. apply() writes those picks to the devices. Rows past the device
 * count are disabled, and devices past kRows get no row.
 */
#include "diag/ui/options/device_settings_page.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "diag/services/messages.h"
#include "diag/ui/options/device_list.h"
#include "diag/ui/options/recovery_methods.h"

namespace kel::diag {
namespace {

// Row i shows Devices()[i]. A row without a device yields null, which the callers use to disable
// the row and skip it.
CdDevice* deviceInRow(int row) {
    const auto& devices = Devices();
    return row < static_cast<int>(devices.size()) ? devices[static_cast<std::size_t>(row)].get()
                                                  : nullptr;
}

// Tries every method but the first ("*Auto*", which sets nothing) on the
// drive and drops those it refuses; the drive's own setting is put back.
void dropRefusedMethods(CdDevice& device, QComboBox& methods) {
    device.quiet = 1;
    bool haveOriginal = false;
    std::uint16_t original = 0;
    // Walks from the last item down, so removing an item never shifts the index of one still to be
    // tried. Item 0 is never tried.
    for (int index = methods.count() - 1; index >= 1; --index) {
        std::uint16_t out = 0;
        const int value = methods.itemData(index).toInt();
        // The method value goes in the high byte and the low byte is all ones. The setting
        // reported through out by the first accepted trial is the one written back below.
        if (!device.SetErrorRecovery((value << 8) | 0xFF, &out)) {
            methods.removeItem(index);
        } else if (!haveOriginal) {
            original = out;
            haveOriginal = true;
        }
    }
    // If every trial is refused, nothing is written back and the list keeps only item 0.
    if (haveOriginal) {
        device.SetErrorRecovery(original, nullptr);
    }
    device.quiet = 0;
}

// Every row's name and methods share the row topics.
constexpr ControlHelp kControlHelp[] = {
    {"deviceName0", 114},      {"deviceName1", 114},      {"deviceName2", 114},
    {"deviceName3", 114},      {"recoveryMethods0", 115}, {"recoveryMethods1", 115},
    {"recoveryMethods2", 115}, {"recoveryMethods3", 115}, {"resetStatisticsRequest", 116},
};

}  // namespace

std::span<const ControlHelp> DeviceSettingsPage::controlHelp() const {
    return kControlHelp;
}

DeviceSettingsPage::DeviceSettingsPage(QWidget* parent, OptionsBlock& copy)
    : PreferencesPage(parent, copy) {
    setObjectName("deviceSettingsPage");
    auto* grid = new QGridLayout(this);
    const std::vector<RecoveryMethod> methods = ParseRecoveryMethods(LoadResString(159));
    for (int row = 0; row < kRows; ++row) {
        Row& r = rows_[static_cast<std::size_t>(row)];
        r.name = new QLabel(this);
        r.name->setObjectName(QString("deviceName%1").arg(row));
        r.methods = new QComboBox(this);
        r.methods->setObjectName(QString("recoveryMethods%1").arg(row));
        for (const RecoveryMethod& method : methods) {
            r.methods->addItem(QString::fromStdString(method.name), method.value);
        }
        grid->addWidget(r.name, row, 0);
        grid->addWidget(r.methods, row, 1);
    }
    auto* reset = new QPushButton(tr("&Reset"), this);
    reset->setObjectName("resetStatisticsRequest");
    // Only marks the copy. The statistics are reset in ApplyPreferences after OK, and Cancel drops
    // the request.
    connect(reset, &QPushButton::clicked, this, [this] { copy_.resetStatisticsRequest = 1; });
    grid->addWidget(reset, kRows, 0, 1, 2, Qt::AlignLeft);
}

void DeviceSettingsPage::setActive() {
    for (int row = 0; row < kRows; ++row) {
        Row& r = rows_[static_cast<std::size_t>(row)];
        CdDevice* device = deviceInRow(row);
        r.name->setEnabled(device != nullptr);
        r.methods->setEnabled(device != nullptr);
        if (device == nullptr) {
            continue;
        }
        // The description alone names two drives of one model alike.
        r.name->setText(QString::fromStdString(DeviceLine(*device)));
        // Runs on every showing, so a row's list can only shrink while the sheet is open.
        dropRefusedMethods(*device, *r.methods);
        // Example: if the pending pick or the ErrScan value was removed as refused, findData gives
        // -1 and the combo shows no selection; killActive then skips that row.
        const int chosen =
            r.methods->findData(static_cast<int>(r.chosen.value_or(device->ErrScan())));
        r.methods->setCurrentIndex(chosen);
    }
}

bool DeviceSettingsPage::killActive() {
    for (int row = 0; row < kRows; ++row) {
        Row& r = rows_[static_cast<std::size_t>(row)];
        const CdDevice* device = deviceInRow(row);
        if (device == nullptr || r.methods->currentIndex() < 0) {
            continue;
        }
        const auto value = static_cast<std::uint8_t>(r.methods->currentData().toInt());
        // Example: with the drive at 2, leaving 2 selected gives nullopt, so apply() leaves the
        // drive alone; picking 3 keeps 3.
        r.chosen = value != device->ErrScan() ? std::optional(value) : std::nullopt;
    }
    return true;
}

void DeviceSettingsPage::apply() {
    for (int row = 0; row < kRows; ++row) {
        const std::optional<std::uint8_t> value = rows_[static_cast<std::size_t>(row)].chosen;
        CdDevice* device = deviceInRow(row);
        if (device == nullptr || !value) {
            continue;
        }
        // A pick of 0 also turns off the device's DevReg setting before the new ErrScan value is
        // set and saved to the database.
        if (*value == 0) {
            device->SetDevReg(false);
        }
        device->SetErrScan(*value);
        device->UpdateDatabase();
    }
}

}  // namespace kel::diag
