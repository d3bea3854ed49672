/*
 * Keeps the list of drives and which one is current. InitDevices enumerates the drives with one
 * probe object, cloning it before each step so that every drive that opened stays in Devices().
 * When auto-start is on, it then makes the drive saved as LastDevice current. ChooseDevice runs
 * the installed selection hooks and then UseSelectedDevice, which writes the choice back as
 * LastDevice. FreeDevices clears the current drive before destroying the list.
 */
#include "diag/ui/options/device_list.h"

#include "diag/device/device_access.h"
#include "diag/device/device_database.h"
#include "diag/device/program_callbacks.h"
#include "diag/device/registry_key.h"
#include "diag/services/debug_log.h"
#include "diag/state/options.h"
#include "diag/ui/options/options_store.h"
#include "platform/base/paths.h"

namespace kel::diag {
namespace {

// A function-local static keeps the hooks from SetDeviceSelectionHooks until they are replaced. An
// empty set clears them.
DeviceSelectionHooks& hooks() {
    static DeviceSelectionHooks installed;
    return installed;
}

}  // namespace

void SetDeviceSelectionHooks(DeviceSelectionHooks selectionHooks) {
    hooks() = std::move(selectionHooks);
}

const DeviceSelectionHooks& SelectionHooks() {
    return hooks();
}

std::vector<std::unique_ptr<CdDevice>>& Devices() {
    static std::vector<std::unique_ptr<CdDevice>> devices;
    return devices;
}

std::string DeviceLine(const CdDevice& device) {
    return device.AddressName() + "  " + device.DeviceDescription();
}

bool InitDevices() {
    std::unique_ptr<CdDevice> probe = CreateDevice();
    // With no probe object, nothing is enumerated and no scan starts.
    if (!probe) {
        return false;
    }
    attachProgramCallbacks(*probe);
    probe->SetDebugLevel(DeviceDebugLevel(Options()));
    // Tests give their own database before enumerating.
    if (DatabaseFileName().empty()) {
        // A program folder the user cannot write keeps the installed
        // database; the user's own copy is then kept elsewhere.
        SetDatabaseFileName(paths::besideProgram(kDeviceDatabaseName),
                            paths::programDir() / kDeviceDatabaseName);
    }
    // When FindFirst finds no drive, the list and the current drive are left unchanged.
    if (!probe->FindFirst()) {
        return false;
    }
    // The current drive is cleared before the list is filled.
    SetCurrentDevice(nullptr);
    std::vector<std::unique_ptr<CdDevice>>& devices = Devices();
    for (;;) {
        // Example with drives A and B: A opens and is kept, and its clone moves on to B. If B
        // fails to open, B's object is dropped when `probe` is reassigned or goes out of scope.
        // Its clone then finds no next drive, and the loop ends.
        const bool opened = probe->Open();
        // The clone keeps the enumeration position; a drive that did not
        // open is dropped with its object.
        std::unique_ptr<CdDevice> next = CloneDevice(*probe);
        if (opened) {
            devices.push_back(std::move(probe));
        }
        // The clone that found no further drive is dropped at the end of the loop.
        if (!next->FindNext()) {
            break;
        }
        probe = std::move(next);
    }

    // With auto-start off, the drives are listed but none is chosen, and the caller starts no
    // scan.
    if (Options().autoStart == 0) {
        return false;
    }
    RegistryKey key;
    OpenProgramKey(key);
    const std::string last = key.ReadString("LastDevice", "");
    // The match is by AddressName. With no match, no drive becomes current and the function
    // returns false.
    if (!last.empty()) {
        for (const std::unique_ptr<CdDevice>& device : devices) {
            if (device->AddressName() == last) {
                SetCurrentDevice(device.get());
                break;
            }
        }
    }
    CdDevice* current = CurrentDevice();
    // A saved drive that is not ready stays current, but it is not chosen and no scan starts.
    if (current == nullptr || !current->TestUnitReady()) {
        return false;
    }
    ChooseDevice(*current);
    return true;
}

void ChooseDevice(CdDevice& device) {
    SetCurrentDevice(&device);
    // Any hook that is not installed is skipped.
    const DeviceSelectionHooks& selection = hooks();
    if (selection.showDevice) {
        selection.showDevice(&device);
    }
    if (selection.enableDeviceCommands) {
        selection.enableDeviceCommands();
    }
    if (selection.prepareRecovery) {
        selection.prepareRecovery(device);
    }
    UseSelectedDevice();
}

void UseSelectedDevice() {
    CdDevice* device = CurrentDevice();
    if (device == nullptr) {
        return;
    }
    if (logSwitches().debugMode) {
        DebugLog("Selecting %s for use at %s, sector size set to %d", device->DeviceDescription(),
                 device->AddressName(), device->blockLength);
    }
    // The quiet-reads option is copied to the drive each time a drive is selected.
    device->noReadErrorMessage = Options().quietReads;
    RegistryKey key;
    // LastDevice is written only when the settings key opens.
    if (OpenProgramKey(key)) {
        key.WriteString("LastDevice", device->AddressName());
    }
}

void FreeDevices() {
    // The current drive is cleared first, so CurrentDevice never returns an object that the
    // clear() has destroyed.
    SetCurrentDevice(nullptr);
    Devices().clear();
}

}  // namespace kel::diag
