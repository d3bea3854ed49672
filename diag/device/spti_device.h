// The drive object over SCSI pass-through: drives found by letter, each
// command block sent with its sense area through the drive's transport.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "diag/device/command_device.h"
#include "diag/device/drive_access.h"
#include "platform/scsi/transport.h"

namespace kel::diag {

// Sends each command through transport_, which exists only after Open has obtained it from the
// DriveAccess for driveLetter; without it sendOnce fails with ENODEV.
class SptiDevice final : public CommandDevice {
public:
    explicit SptiDevice(std::shared_ptr<const DriveAccess> access);

    bool FindFirst() override;
    bool FindNext() override;
    std::string AddressName() const override;
    bool Open() override;
    bool SetSpeed(int factor) override;
    std::string InterfaceName() const override { return "SPT 1.0"; }
    std::unique_ptr<CdDevice> Clone() const override;

    bool ExecuteCommand(DeviceCommand& command, bool handleErrors) override;

    // Fills registryName with the first hard disk's name.
    bool ScanRegistryName();

    // True only once Open has got a transport for the letter.
    bool isOpen() const { return transport_ != nullptr; }

    // Must be set before Open, which opens the drive by this letter; logAddress shows it as one
    // character.
    std::uint8_t driveLetter = 0;

    // How long the transport waits for each command: 30 seconds.
    static constexpr std::chrono::milliseconds kTimeout{30000};

private:
    SptiDevice(const SptiDevice& source, CloneTag);

    // Reports an overrun as a failure even when the drive answered GOOD.
    bool sendOnce(DeviceCommand& command) override;
    // Pauses between resends go through the access object's clock.
    void wait(std::chrono::milliseconds duration) const override { access_->clock->wait(duration); }
    const StringSource& senseTexts() const override { return access_->strings; }
    std::string messageName() const override { return DeviceDescription(); }
    std::string logAddress() const override {
        return std::string(1, static_cast<char>(driveLetter));
    }
    void useSpeedPage(std::uint8_t code, std::span<const std::uint8_t> page) override;
    void applyProfileDefaults() override;

    std::shared_ptr<const DriveAccess> access_;
    std::unique_ptr<scsi::Transport> transport_;
};

}  // namespace kel::diag
