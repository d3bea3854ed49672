/*
 * Finds which error-recovery byte from a resource list the current drive accepts for error scans,
 * and can move on to the next one in the list. Candidates are parsed from resource string 159 once
 * and kept; PrepareErrorRecovery either reuses a nonzero setting the device already has with
 * DevReg, or tries the candidates, limited to the drive's change mask when one is read, records
 * the accepted one in the device and in the process-wide Search, and sets a reason code. A setting
 * is written as candidate << 8 | retries, so the recovery byte is the high byte.
 * NextRecoverySetting writes the candidates after the device's current one, in list order, until
 * the drive accepts one.
 */
#include "diag/tools/errscan/recovery_setting.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <utility>

#include "diag/device/device_access.h"
#include "diag/services/debug_log.h"
#include "diag/services/messages.h"
#include "diag/services/setting_text.h"

namespace kel::diag {
namespace {

// Passed to SetErrorRecovery to read the change mask into its out value instead of writing a
// setting.
constexpr int kReadChangeable = -1;
// Retry count 0xFF is written as 0: the candidate alone decides how the
// drive treats a bad block.
constexpr int kNoRetries = 0xFF;
// As a code this is recovery byte 0 with 10 retries.
constexpr int kParkedRetries = 10;

struct Search {
    std::atomic<std::uint8_t> probed{0};
    std::atomic<int> reason{0};
};

Search& search() {
    static Search state;
    return state;
}

// E.g. candidate 0x25 gives 0x25FF.
int candidateCode(std::uint8_t candidate) {
    return candidate << 8 | kNoRetries;
}

}  // namespace

std::vector<std::uint8_t> ParseRecoveryCandidates(std::string_view text) {
    std::vector<std::uint8_t> values;
    bool first = true;
    // At most kMaxRecoveryCandidates values are kept.
    while (!text.empty() && values.size() < kMaxRecoveryCandidates) {
        // The text is split at ';' into "label,value" pairs; a pair with no ';' after it is the
        // last.
        std::size_t semicolon = text.find(';');
        std::string_view pair = text.substr(0, semicolon);
        text =
            semicolon == std::string_view::npos ? std::string_view() : text.substr(semicolon + 1);
        if (std::exchange(first, false)) {
            continue;  // "*Auto*": the probe itself, not a value to try
        }
        std::size_t comma = pair.find(',');
        // A pair without a comma adds nothing.
        if (comma == std::string_view::npos) {
            continue;
        }
        std::optional<std::uint32_t> value = ParseCNumber(TrimBlanks(pair.substr(comma + 1)));
        // 0 ends the list, as the byte that terminates it.
        if (value == 0u) {
            break;
        }
        // Unparsable values and those above 0xFF are skipped; e.g. "A,0;B,32;C,300;D,0" gives just
        // 32: A is skipped as first, 300 is too big and D's 0 ends the list.
        if (value && *value <= 0xFF) {
            values.push_back(static_cast<std::uint8_t>(*value));
        }
    }
    return values;
}

std::span<const std::uint8_t> RecoveryCandidates() {
    // Parsed on the first call only and kept for the process.
    static const std::vector<std::uint8_t> candidates = ParseRecoveryCandidates(LoadResString(159));
    return candidates;
}

std::uint8_t ProbedRecoverySetting() {
    return search().probed;
}

int RecoveryReasonCode() {
    return search().reason;
}

void PrepareErrorRecovery() {
    CdDevice* device = CurrentDevice();
    if (device == nullptr) {
        return;
    }
    CdDevice& d = *device;
    std::span<const std::uint8_t> candidates = RecoveryCandidates();
    const bool debug = logSwitches().debugMode;
    d.ResetBlockSize(2048);
    // A nonzero ErrScan with DevReg is reused without probing, unless debug mode asks for the
    // probe.
    if (d.ErrScan() != 0 && d.DevReg() && !debug) {
        d.SetDevReg(true);
        search().probed = d.ErrScan();
    } else {
        // quiet is held at 1 for the probe and set back to 0 after it.
        d.quiet = 1;
        std::uint16_t changeable = 0;
        const bool maskRead = d.SetErrorRecovery(kReadChangeable, &changeable);
        if (debug) {
            DebugLog("Read Error Recovery change mask = %04x", changeable);
        }
        // Only the high byte of the mask, the recovery-byte part, limits the candidates.
        const std::uint8_t mask = static_cast<std::uint8_t>(changeable >> 8);
        // Holds the page as it was before the accepted write, to be written back after the probe.
        std::optional<std::uint16_t> restore;
        auto tryCandidate = [&](std::uint8_t candidate) {
            std::uint16_t before = 0;
            if (!d.SetErrorRecovery(candidateCode(candidate), &before)) {
                return false;
            }
            d.SetErrScan(candidate);
            search().probed = candidate;
            restore = before;
            return true;
        };
        if (maskRead && mask != 0) {
            // If neither the PER nor the DCR bit can change, no candidate is tried.
            if ((mask & (recovery_bits::kPer | recovery_bits::kDcr)) == 0) {
                search().reason = recovery_reason::kMaskWithoutPerOrDcr;
            } else {
                bool accepted = false;
                for (std::uint8_t candidate : candidates) {
                    // A candidate may set only changeable bits: with mask 0x05, 0x04 passes and
                    // 0x02 does not.
                    if ((candidate & ~mask) == 0 && tryCandidate(candidate)) {
                        accepted = true;
                        break;
                    }
                }
                // The reason is set only when nothing was accepted and ErrScan is still 0.
                if (!accepted && d.ErrScan() == 0) {
                    search().reason = recovery_reason::kNoneInMaskAccepted;
                }
            }
        } else {
            // Set first and replaced only when a candidate is accepted.
            search().reason = recovery_reason::kNoneAcceptedWithoutMask;
            for (std::uint8_t candidate : candidates) {
                if (tryCandidate(candidate)) {
                    search().reason = recovery_reason::kAcceptedWithoutMask;
                    break;
                }
            }
        }
        // Writes back the page read before the accepted candidate's write.
        if (d.ErrScan() != 0 && restore) {
            d.SetErrorRecovery(*restore, nullptr);
        }
        d.quiet = 0;
        if (debug) {
            DebugLog("Read Error Recovery mask result = %04x, reason code = %d", d.ErrScan(),
                     search().reason.load());
        }
    }
    if (d.ErrScan() != 0) {
        // Leave the drive correcting and retrying as usual until a scan asks
        // otherwise.
        d.quiet = 1;
        std::uint16_t before = 0;
        // Writes recovery byte 0 with 10 retries; if the page before had a nonzero recovery byte,
        // its own retry count goes back with byte 0, e.g. before 0x2005 gives 0x0005.
        if (d.SetErrorRecovery(kParkedRetries, &before) && (before >> 8) != 0) {
            d.SetErrorRecovery(before & 0xFF, nullptr);
        }
        d.quiet = 0;
    }
    // Reached on every path once a device exists, probe or not.
    d.UpdateDatabase();
}

bool NextRecoverySetting() {
    CdDevice* device = CurrentDevice();
    if (device == nullptr) {
        return false;
    }
    std::span<const std::uint8_t> candidates = RecoveryCandidates();
    // An ErrScan not in the list, such as 0, has no next setting.
    auto current = std::find(candidates.begin(), candidates.end(), device->ErrScan());
    if (current == candidates.end()) {
        return false;
    }
    // The first later candidate the drive accepts becomes ErrScan; if none does, ErrScan stays as
    // it was and the result is false.
    for (auto it = current + 1; it != candidates.end(); ++it) {
        if (device->SetErrorRecovery(candidateCode(*it), nullptr)) {
            device->SetErrScan(*it);
            return true;
        }
    }
    return false;
}

}  // namespace kel::diag
