#include "diag/device/spti_device.h"

namespace kel::diag {

namespace {

constexpr std::size_t kInquiryBytes = 255;

}  // namespace

bool SptiDevice::Open() {
    OpenFailure failure;
    transport_ = access_->openLetter(static_cast<char>(driveLetter), failure);
    if (!transport_) {
        reportAccessFailure(failure.devicePath, failure.code, failure.text);
        return false;
    }
    std::array<std::uint8_t, kInquiryBytes> inquiry{};
    if (!Inquiry(inquiry)) {
        // A node that opened may still refuse the command (opened
        // read-only), or its drive be held by another program.
        reportUnansweredInquiry(failure.devicePath);
        return false;
    }
    return openWithInquiry(inquiry);
}

void SptiDevice::useSpeedPage(std::uint8_t code, std::span<const std::uint8_t> page) {
    // The current speed is read from the one page the profile's way of
    // setting it names.
    std::uint8_t speedCode = profile->SpeedCode;
    bool matches = (code == 0x0F && speedCode == 4) || (code == 0x20 && speedCode == 2) ||
                   (code == 0x23 && speedCode == 5) ||
                   (code == 0x31 && (speedCode == 1 || speedCode == 3 || speedCode == 6));
    std::size_t at = code == 0x23 ? 4 : 2;
    if (matches && at < page.size()) {
        defaultSpeed = page[at];
    }
}

void SptiDevice::applyProfileDefaults() {
    bool vendorDrive = profile->TrkInfo == 0xFF && !profile->mmcCdda;
    CommandDevice::applyProfileDefaults();
    if (vendorDrive) {
        profile->SpeedCode = 1;
    } else if (profile->mmcCdda && profile->SpeedCode == 0xFF) {
        // An MMC drive takes SET CD SPEED; without it no speed could be set
        // on a drive that the database does not name.
        profile->SpeedCode = 0;
    }
}

}  // namespace kel::diag
