/*
 * Runs the error summary command: it checks that the disc has something to scan and that the drive
 * is ready, writes the scan's recovery setting to the drive, allocates the read-time map and opens
 * the dialog that runs the scans. Afterwards it calls SetSpeed(-1) when a speed was given and
 * stores the error history if a scan changed it. A process-wide help hook, set by
 * SetErrorSummaryHelp and read by OpenErrorSummaryHelp, lets the dialog open help through whatever
 * function was last set. RecoveryPageRestore writes back the page it read during apply() when the
 * function returns, so every return after page.apply() restores the drive.
 */
#include "diag/tools/errscan/error_summary.h"

#include <algorithm>
#include <mutex>

#include "diag/device/device_access.h"
#include "diag/services/guides.h"
#include "diag/services/message_context.h"
#include "diag/services/messages.h"
#include "diag/services/tracked_alloc.h"
#include "diag/state/options.h"
#include "diag/tools/errscan/disc_end.h"
#include "diag/tools/errscan/error_history.h"
#include "diag/tools/errscan/error_scan.h"
#include "diag/tools/errscan/error_summary_dialog.h"
#include "diag/tools/errscan/recovery_setting.h"

namespace kel::diag {
namespace {

// The lock lets SetErrorSummaryHelp replace the function while OpenErrorSummaryHelp copies it.
struct HelpHook {
    std::mutex lock;
    std::function<void(int)> open;
};

HelpHook& helpHook() {
    static HelpHook hook;
    return hook;
}

// Walks the list from first through next; an empty list gives false.
bool anyTrack(const TrackList& tracks, auto predicate) {
    for (const TrackInfo* t = tracks.first; t != nullptr; t = t->next) {
        if (predicate(*t)) {
            return true;
        }
    }
    return false;
}

// The drive's error-recovery page as the command found it, put back however
// the command ends.
class RecoveryPageRestore {
public:
    explicit RecoveryPageRestore(CdDevice& device) : device_(device) {}
    // Writes back only when apply() got the drive to accept its setting; nullptr asks for no copy
    // of the page being replaced.
    ~RecoveryPageRestore() {
        if (restore_) {
            device_.SetErrorRecovery(before_, nullptr);
        }
    }
    RecoveryPageRestore(const RecoveryPageRestore&) = delete;
    RecoveryPageRestore& operator=(const RecoveryPageRestore&) = delete;

    // Writes ErrScan with no retries. A drive that refuses it scans with no
    // setting at all, so that nothing later takes the refused one for the
    // one in use.
    void apply() {
        if (device_.ErrScan() == 0) {
            return;
        }
        // The code puts ErrScan in the high byte and 0xFF retries in the low byte, e.g. ErrScan
        // 0x05 gives 0x05FF; before_ receives the page as it stood.
        if (device_.SetErrorRecovery(device_.ErrScan() << 8 | 0xFF, &before_)) {
            restore_ = true;
        } else {
            device_.SetErrScan(0);
        }
    }

private:
    CdDevice& device_;
    bool restore_ = false;
    std::uint16_t before_ = 0;
};

struct FreeMap {
    // Frees with TrackedFree to pair with the TrackedAlloc that made the read-time map.
    void operator()(std::uint32_t* map) const { TrackedFree(map, __FILE__, __LINE__); }
};

}  // namespace

void SetErrorSummaryHelp(std::function<void(int context)> openHelp) {
    std::lock_guard guard(helpHook().lock);
    helpHook().open = std::move(openHelp);
}

void OpenErrorSummaryHelp(int context) {
    // The function is copied under the lock and called outside it, so the help code runs without
    // holding the lock.
    std::function<void(int)> open;
    {
        std::lock_guard guard(helpHook().lock);
        open = helpHook().open;
    }
    if (open) {
        open(context);
    }
}

void RunErrorSummary() {
    const TrackList& tracks = Tracks();
    // Nothing to scan: no tracks, or a single track flagged blank.
    if (tracks.first == nullptr ||
        (tracks.first == tracks.last && (tracks.first->flags & track_flags::kBlank) != 0)) {
        ShowMessage(170);
        return;
    }
    CdDevice* device = CurrentDevice();
    if (device == nullptr) {
        return;
    }
    CdDevice& d = *device;
    auto isData = [](const TrackInfo& t) { return t.track != kLeadOutTrack && IsDataTrack(t); };
    // Without CDDA scanning, a data track other than the lead-out is needed.
    if (!d.CDDAScan() && !anyTrack(tracks, isData)) {
        ShowMessage(167);
        return;
    }
    // A UDF track only brings up the guide; the command goes on.
    if (anyTrack(tracks, [](const TrackInfo& t) { return (t.flags & track_flags::kUdf) != 0; })) {
        ShowGuide(255, kGuideErrorSummary);
    }
    if (!d.TestUnitReady()) {
        ShowMessage(108, d.DeviceDescription());
        return;
    }
    // Without DevReg, the device takes the setting found by the last probe, which may be 0.
    if (!d.DevReg()) {
        d.SetErrScan(ProbedRecoverySetting());
    }
    RecoveryPageRestore page(d);
    page.apply();
    // A refused speed ends the command; the recovery page is still written back by page's
    // destructor.
    if (d.SpeedGiven() && !d.SetSpeed(d.SpeedOverride())) {
        return;
    }
    // Cleared so a stop left over from earlier does not end the first scan at once.
    d.cancelled = 0;
    ErrorHistory history = ReadErrorHistory();
    // Kept unchanged so that a change to history by any scan can be detected after the dialog
    // closes.
    const ErrorHistory before = history;
    ScanState state;
    state.discEnd = DiscEndBlock(tracks);
    // The byte count is cast to int32 for TrackedAlloc.
    const int slotCount = TimeSlotCount(state.discEnd);
    std::unique_ptr<std::uint32_t, FreeMap> map(static_cast<std::uint32_t*>(TrackedAlloc(
        static_cast<std::int32_t>(slotCount * sizeof(std::uint32_t)), __FILE__, __LINE__)));
    // A failed allocation returns quietly; page still restores the drive.
    if (!map) {
        return;
    }
    state.readTimes = std::span<std::uint32_t>(map.get(), static_cast<std::size_t>(slotCount));
    std::fill(state.readTimes.begin(), state.readTimes.end(), 0u);
    {
        // The scope ends the dialog, whose destructor waits for a running worker, before the map
        // it writes to is freed below.
        ErrorSummaryDialog dialog(CurrentMessageContext().owner, state, history);
        dialog.exec();
    }
    map.reset();
    if (d.SpeedGiven()) {
        d.SetSpeed(-1);
    }
    // Only a scan that ran to its end joins the history; the dialog clears
    // the stop request of the last one, so the history itself tells.
    if (history != before && !Options().thresholdsEnabled) {
        // With thresholds enabled the changed history is not written and is dropped with this
        // function's local copy.
        WriteErrorHistory(history);
    }
}

}  // namespace kel::diag
