/*
 * Reports why a drive could not be used. reportUnansweredInquiry reads lastEnd_, the end of the
 * last command sent. It turns a missing errno into EBUSY when the drive said another initiator
 * holds it and into EIO otherwise, and reportAccessFailure picks the message by that code.
 */
#include <cerrno>
#include <system_error>

#include "diag/device/command_device.h"

namespace kel::diag {

namespace {

constexpr std::uint8_t kAbortedCommand = 0x0B;
constexpr std::uint8_t kLogicalUnitTimeout = 0x3E;
constexpr std::uint8_t kTimeoutOnLogicalUnit = 0x02;

// The drive said that another initiator has it: busy, reserved, or it gave
// up on the command while waiting for the other one's.
bool heldByAnother(const CommandEnd& end) {
    // Status and sense count only when the drive itself answered.
    if (!end.reachedDrive) {
        return false;
    }
    if (end.scsiStatus == scsi::status::kBusy ||
        end.scsiStatus == scsi::status::kReservationConflict) {
        return true;
    }
    // Only the low four bits of the stored byte 2 are the sense key.
    return end.hasSense && (end.senseKey & 0x0F) == kAbortedCommand &&
           end.senseAsc == kLogicalUnitTimeout && end.senseAscq == kTimeoutOnLogicalUnit;
}

}  // namespace

void CommandDevice::reportAccessFailure(const std::string& name, int code,
                                        const std::string& text) {
    if (code == EACCES || code == EPERM) {
        show(3012, {name});
    } else {
        show(3011, {name, text, std::int64_t{code}});
    }
}

void CommandDevice::reportUnansweredInquiry(const std::string& name) {
    int code = lastEnd_.errorCode;
    if (code == 0) {
        code = heldByAnother(lastEnd_) ? EBUSY : EIO;
    }
    // The transport's own text is used first; otherwise the generic errno text, such as that of
    // EBUSY.
    const std::string text = lastEnd_.errorText.empty()
                                 ? std::error_code(code, std::generic_category()).message()
                                 : lastEnd_.errorText;
    reportAccessFailure(name, code, text);
}

}  // namespace kel::diag
