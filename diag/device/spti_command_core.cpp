#include <cerrno>

#include "diag/device/spti_device.h"
#include "platform/aspi/aspi_requests.h"

namespace kel::diag {

bool SptiDevice::sendOnce(DeviceCommand& command) {
    CommandEnd& end = command.end;
    if (!transport_) {
        end.errorCode = ENODEV;
        return false;
    }
    scsi::Result result =
        transport_->execute(command.cdb.view(), command.direction, command.buffer, kTimeout);
    end.errorCode = result.error.code;
    end.errorText = result.error.text;
    end.reachedDrive = !result.transportFailed();
    end.status = result.status;
    end.scsiStatus = result.status;
    if (result.checkCondition()) {
        end.hasSense = true;
        end.senseKey = result.sense.bytes[2];
        end.senseAsc = result.sense.asc();
        end.senseAscq = result.sense.ascq();
    }
    end.returned = end.reachedDrive ? result.transferred : 0;
    end.overrun = result.overrun;
    // A drive that had more than the buffer holds answered another question
    // than the one asked: what did fit is laid out otherwise than the caller
    // reads it.
    return result.ok() && !result.overrun;
}

bool SptiDevice::ExecuteCommand(DeviceCommand& command, bool handleErrors) {
    if (debugLevel > 1) {
        logCdb("SCSI Cmd: ", command.cdb);
    }
    int retriesLeft = kRetries;
    for (;;) {
        if (send(command)) {
            return true;
        }
        if (cancelled) {
            retriesLeft = 0;
        }
        if (!handleErrors) {
            return false;
        }
        if (command.end.overrun) {
            // Said as the ASPI interface says it: a drive that answered GOOD
            // without sense would read as "no error".
            return noDriveSense(aspi::HASTAT_DO_DU);
        }
        storeSense(command.end);
        if (debugLevel > 1) {
            log("Command error: cmd=%x, block=%d, Status=%x, Sense=%x %x", command.cdb.opcode(),
                command.cdb.blockField(), command.end.status, senseAsc, senseAscq);
        }
        if (!retryAfterSense(command, retriesLeft)) {
            return false;
        }
    }
}

}  // namespace kel::diag
