/*
 * The shared command path of every drive object. send clears a command's end, calls the
 * interface's sendOnce, clamps the byte count and keeps a copy in lastEnd_ for later reports. The
 * sense helpers write senseKey, senseAsc and senseAscq, which retryAfterSense, ModeSelect and
 * SenseString read afterwards, so the order of calls matters. The retry rules wait through the
 * interface's wait, and ModeSelect changes the profile's length-prefix and 10-byte flags as the
 * drive rejects forms.
 */
#include <cstdio>

#include "diag/device/command_device.h"
#include "diag/device/sense_text.h"

namespace kel::diag {

namespace {

using namespace std::chrono_literals;

// Twelve polls 250 ms apart give a not-ready drive about 3 seconds.
constexpr int kReadyPolls = 12;
constexpr int kTestUnitReadyAttempts = 3;

}  // namespace

bool CommandDevice::send(DeviceCommand& command) {
    // Cleared first, so fields a failing sendOnce leaves unset cannot carry over from an earlier
    // send of the same command.
    command.end = CommandEnd{};
    bool ok = sendOnce(command);
    // Keeps returned() within the buffer even if the transport reports more.
    command.end.returned = std::min(command.end.returned, command.buffer.size());
    lastEnd_ = command.end;
    return ok;
}

void CommandDevice::storeSense(const CommandEnd& end) {
    // A command that never reached the drive leaves a zeroed sense area.
    senseKey = end.hasSense ? end.senseKey : 0;
    senseAsc = end.hasSense ? end.senseAsc : 0;
    senseAscq = end.hasSense ? end.senseAscq : 0;
}

bool CommandDevice::noDriveSense(std::uint8_t code) {
    senseKey = 0xFF;
    senseAsc = 0xFF;
    senseAscq = code;
    return false;
}

bool CommandDevice::commandNotSupported() {
    senseKey = 5;
    senseAsc = 0x20;
    senseAscq = 0;
    return false;
}

void CommandDevice::logCdb(const char* prefix, const CommandBlock& cdb) const {
    std::string bytes;
    // Each byte prints as three characters plus the terminator, which exactly fills hex.
    char hex[4];
    for (std::uint8_t byte : cdb.view()) {
        std::snprintf(hex, sizeof hex, "%02x ", byte);
        bytes += hex;
    }
    log("%s%s", prefix, bytes.c_str());
}

bool CommandDevice::retryAfterSense(const DeviceCommand& command, int& retriesLeft) {
    if (debugLevel > 0 && senseAsc == 0x24) {
        logCdb("Failing SCSI Cmd CDB: ", command.cdb);
    }
    // Unit attention with these ASCs waits half a second, then resends while counted retries
    // remain.
    if (senseKeyCode() == 6 && (senseAsc == 0x28 || senseAsc == 0x29)) {
        wait(500ms);
        return retriesLeft-- > 0;
    }
    // Polls until the drive is ready or 12 polls pass, then resends either way while retries
    // remain. A failing TestUnitReady overwrites the stored sense and lastEnd_.
    if (senseAsc == 0x04) {
        for (int poll = 0; poll < kReadyPolls; ++poll) {
            wait(250ms);
            if (TestUnitReady()) {
                break;
            }
        }
        return retriesLeft-- > 0;
    }
    if (senseAsc == 0x3A && !quiet) {
        // Every OK sends the command again without counting a retry: the
        // user decides how long to keep trying.
        if (show(3010, {DeviceDescription()}, MessageButtons::OkCancel) == MessageAnswer::Cancel) {
            cancelled = 1;
            return false;
        }
        return true;
    }
    return false;
}

bool CommandDevice::TestUnitReady() {
    DeviceCommand command{testUnitReadyCommand(), scsi::Direction::None, {}, {}};
    // Three sends 100 ms apart. Only the last failure's sense is stored, and a success leaves the
    // stored sense untouched.
    for (int attempt = 1;; ++attempt) {
        if (send(command)) {
            return true;
        }
        if (attempt == kTestUnitReadyAttempts) {
            storeSense(command.end);
            return false;
        }
        wait(100ms);
    }
}

// Resends up to kRetries times on an empty sense. Until a MODE SELECT has succeeded on this
// device, it first drops the length prefix and then switches to the 10-byte command, marking the
// profile modified each time.
ModeSelectOutcome CommandDevice::ModeSelect(const ModeParameters& parameters) {
    DeviceProfile& p = *profile;
    int retriesLeft = kRetries;
    bool lengthPrefixSwitchedOff = false;
    for (;;) {
        // Built afresh on every attempt: a switch to the 10-byte command
        // needs the list in the 10-byte form.
        std::vector<std::uint8_t> list = buildModeParameterList(parameters, p.Mode10 != 0);
        if (debugLevel > 0) {
            dump(list, "Mode Select Command Data");
        }
        // Without the length prefix, the list's first two bytes go out as zero.
        if (!p.ModeLen) {
            list[0] = 0;
            list[1] = 0;
        }
        DeviceCommand command{
            modeSelectCommand(p.Mode10 != 0, static_cast<std::uint16_t>(list.size())),
            scsi::Direction::Out,
            list,
            {}};
        if (ExecuteCommand(command, true)) {
            if (debugLevel > 0) {
                log("Mode Select succeeded.");
            }
            modeSelectDone = 1;
            return ModeSelectOutcome::Accepted;
        }
        // A transport failure is not retried here; ExecuteCommand has already applied its own
        // retries.
        if (!command.end.reachedDrive) {
            return ModeSelectOutcome::Failed;
        }
        std::uint8_t key = senseKeyCode();
        if (key == 0 && senseAsc == 0) {
            if (retriesLeft-- > 0) {
                continue;
            }
            return ModeSelectOutcome::Failed;
        }
        // With ModeLen set, the first 5/26 clears ModeLen and resends. A second 5/26 restores
        // ModeLen and ends as Rejected, since 0x26 does not trigger the 10-byte switch.
        if (key == 5 && senseAsc == 0x26 && !modeSelectDone) {
            if (p.ModeLen) {
                if (debugLevel > 0) {
                    log("Received failure from mode select, turning length prefix off");
                }
                p.ModeLen = 0;
                p.modified = 1;
                lengthPrefixSwitchedOff = true;
                continue;
            }
            if (lengthPrefixSwitchedOff) {
                p.ModeLen = 1;
            }
            if (debugLevel > 0) {
                dump(list, "Failed Mode Select");
            }
        }
        if (key == 5 && (senseAsc == 0x20 || senseAsc == 0x1A) && !p.Mode10 && !modeSelectDone) {
            if (debugLevel > 0) {
                log("Mode select command %x failed, changing to 10-byte cmd", command.cdb.opcode());
            }
            p.Mode10 = 1;
            p.modified = 1;
            continue;
        }
        // When quiet, only a debug log line remains.
        if (!quiet) {
            show(3008, {messageName(), std::int64_t{command.cdb.opcode()}, SenseString()});
        } else if (debugLevel > 0) {
            log("Error from Mode Select (%02x): %x %s", command.cdb.opcode(), command.end.status,
                SenseString().c_str());
        }
        return ModeSelectOutcome::Rejected;
    }
}

std::string CommandDevice::senseStringOf(std::uint8_t asc, std::uint8_t ascq) const {
    return senseString(senseTexts(), asc, ascq);
}

std::string CommandDevice::SenseString() const {
    return senseStringOf(senseAsc, senseAscq);
}

}  // namespace kel::diag
