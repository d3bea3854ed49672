// The passes over the file trees stop when the user stops the drive's work.
#pragma once

#include "diag/device/device_access.h"

namespace kel::diag {

// The current device's cancelled flag; never set without a device.
inline bool PassCancelled() {
    const CdDevice* device = CurrentDevice();
    return device != nullptr && device->cancelled != 0;
}

}  // namespace kel::diag
