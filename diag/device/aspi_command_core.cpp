/*
 * Sends SCSI commands and bus device resets to one adapter:target through the ASPI manager, and
 * turns each block's outcome into a CommandEnd. Each request block lives on the heap and goes
 * through submit. Submit resets this device's completion event, calls SendASPI32Command and, when
 * the manager answers pending, waits in awaitCompletion until that block's own status leaves
 * pending or the command time-out runs out. A block that times out moves into a process-wide
 * HeldBlocks list together with its event, and the next submit by any device drops the entries
 * that have finished. ExecuteCommand adds the retry and error rules on top of send, which ends in
 * sendOnce.
 */
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <vector>

#include "diag/device/aspi_device.h"

namespace kel::diag {

namespace {

// sendOnce reads bytes 2, 12 and 13 of the sense area, all within these 14.
constexpr std::uint8_t kSenseBytes = 14;  // through the ASC and ASCQ

// The acquire load makes the fields the manager wrote before the status visible once a non-pending
// status is seen.
std::uint8_t statusOf(const aspi::SrbHead& head) {
    // The manager's thread writes the status last, just before it signals.
    return std::atomic_ref<const std::uint8_t>(head.SRB_Status).load(std::memory_order_acquire);
}

// Blocks whose wait gave up while the manager still held them: they and
// their completion event stay alive until the manager has written their
// status, so that its late signal never reaches a descriptor that was
// closed and given to another event.
class HeldBlocks {
public:
    // The entry shares ownership of the block and the event; head points into the block, so it
    // stays valid as long as the entry does.
    void keep(std::shared_ptr<void> block, const aspi::SrbHead& head,
              std::shared_ptr<aspi::CompletionEvent> event) {
        std::lock_guard lock(mutex_);
        blocks_.push_back({std::move(block), &head, std::move(event)});
    }
    // Called at the start of every submit. An entry whose status is still SS_PENDING stays, so a
    // block the manager never finishes is never released.
    void releaseFinished() {
        std::lock_guard lock(mutex_);
        std::erase_if(blocks_,
                      [](const Held& held) { return statusOf(*held.head) != aspi::SS_PENDING; });
    }

private:
    struct Held {
        std::shared_ptr<void> block;
        // Points into block and is only read, through statusOf.
        const aspi::SrbHead* head;
        std::shared_ptr<aspi::CompletionEvent> event;
    };
    std::mutex mutex_;
    std::vector<Held> blocks_;
};

// A function-local static: one list for all devices and threads, built on first use, with its
// mutex guarding concurrent submits.
HeldBlocks& heldBlocks() {
    static HeldBlocks held;
    return held;
}

}  // namespace

// Waits on this device's event until head's status leaves SS_PENDING, and returns false as soon as
// a wait reports no signal. Without a timeout each round waits unbounded. With one, each round
// waits only for what is left of the deadline, clamped at zero, so a passed deadline gives one
// last zero-length wait instead of a negative one.
bool AspiDevice::awaitCompletion(aspi::SrbHead& head,
                                 std::optional<std::chrono::milliseconds> timeout) {
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once before the loop, so repeated stray signals never stretch the
    // total wait; with no timeout its value is unused.
    Clock::time_point deadline = Clock::now() + timeout.value_or(std::chrono::milliseconds{0});
    aspi::CompletionEvent& event = *completion_;
    for (;;) {
        std::optional<std::chrono::milliseconds> left;
        if (timeout) {
            left = std::max(
                std::chrono::milliseconds{0},
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
        }
        if (!event.wait(left)) {
            return false;
        }
        // A block of this device that completed late (after its own wait
        // gave up) may have signalled the event, so only this block's
        // status says that this block is done.
        event.reset();
        // Resetting before the status check loses no completion. If this block's signal came
        // before the reset, its status was already written and the check sees it; if it came
        // after, the event stays set for the next round.
        if (statusOf(head) != aspi::SS_PENDING) {
            return true;
        }
    }
}

// Returns Completed when the manager finished at once with SS_COMP or the wait saw a non-pending
// status, TimedOut when the wait gave up, and Refused for any other immediate result. Completed
// does not mean success: callers still read the block's status. lastSendResult_ keeps the
// manager's raw return.
AspiDevice::Submission AspiDevice::submit(std::shared_ptr<void> block, aspi::SrbHead& head) {
    heldBlocks().releaseFinished();
    // Reset before sending, so a signal left by an earlier block of this device does not end this
    // wait at once; a later stray one is tolerated by awaitCompletion.
    completion_->reset();
    lastSendResult_ = access_->manager.SendASPI32Command(block.get());
    if (lastSendResult_ == aspi::SS_PENDING) {
        if (awaitCompletion(head, access_->commandTimeout)) {
            return Submission::Completed;
        }
        // completion_ is copied into the entry, so the event outlives this device if the device is
        // destroyed first.
        heldBlocks().keep(std::move(block), head, completion_);
        return Submission::TimedOut;
    }
    return lastSendResult_ == aspi::SS_COMP ? Submission::Completed : Submission::Refused;
}

// Builds an SC_EXEC_SCSI_CMD block for adapter:target, logical unit 0, that signals this device's
// completion event. The data pointer refers to command.buffer itself, not a copy. Direction flags
// and buffer are set only when the command moves data.
std::shared_ptr<aspi::SrbExecScsiCmd> AspiDevice::execBlock(const DeviceCommand& command) const {
    auto block = std::make_shared<aspi::SrbExecScsiCmd>(aspi::makeRequest<aspi::SrbExecScsiCmd>(
        aspi::SC_EXEC_SCSI_CMD, static_cast<std::uint8_t>(adapter)));
    aspi::SrbExecScsiCmd& srb = *block;
    srb.SRB_Target = static_cast<std::uint8_t>(target);
    srb.SRB_Lun = 0;
    srb.head.SRB_Flags = aspi::SRB_EVENT_NOTIFY;
    if (command.direction == scsi::Direction::In) {
        srb.head.SRB_Flags |= aspi::SRB_DIR_IN;
    } else if (command.direction == scsi::Direction::Out) {
        srb.head.SRB_Flags |= aspi::SRB_DIR_OUT;
    }
    if (command.direction != scsi::Direction::None) {
        srb.SRB_BufLen = static_cast<std::uint32_t>(command.buffer.size());
        srb.SRB_BufPointer = command.buffer.data();
    }
    srb.SRB_SenseLen = kSenseBytes;
    srb.SRB_CDBLen = static_cast<std::uint8_t>(command.cdb.length);
    srb.SRB_PostProc = completion_->handle();
    std::copy_n(command.cdb.bytes.begin(), command.cdb.length, srb.CDBByte);
    return block;
}

// Fills command.end from one submission. A time-out gives ETIMEDOUT and a bus device reset, and a
// refusal gives EIO. Otherwise status, target status, sense and byte count come from the finished
// block.
bool AspiDevice::sendOnce(DeviceCommand& command) {
    std::shared_ptr<aspi::SrbExecScsiCmd> block = execBlock(command);
    const aspi::SrbExecScsiCmd& srb = *block;
    // Cleared first, so a time-out or refusal leaves no host adapter status from an earlier
    // command for ExecuteCommand to read.
    lastHaStat_ = 0;
    lastSubmission_ = submit(block, block->head);
    CommandEnd& end = command.end;
    if (lastSubmission_ == Submission::TimedOut) {
        end.errorCode = ETIMEDOUT;
        // The manager still holds the block, which is kept until it is done.
        ResetDevice();
        return false;
    }
    if (lastSubmission_ == Submission::Refused) {
        end.errorCode = EIO;
        return false;
    }
    std::uint8_t status = srb.head.SRB_Status;
    // Replies are shorter than the allocation length as a rule: the drive
    // answered in full, with fewer bytes than the buffer holds.
    if (status == aspi::SS_ERR && srb.SRB_HaStat == aspi::HASTAT_DO_DU && srb.SRB_TargStat == 0 &&
        srb.SRB_Transferred < srb.SRB_BufLen) {
        // For example, a 2048-byte buffer answered with 36 bytes, SS_ERR, HASTAT_DO_DU and target
        // status 0 ends as SS_COMP with 36 returned.
        status = aspi::SS_COMP;
    }
    // Every completed command reports HASTAT_OK here, including the underrun case just turned into
    // success.
    lastHaStat_ = status == aspi::SS_COMP ? aspi::HASTAT_OK : srb.SRB_HaStat;
    end.status = status;
    end.scsiStatus = srb.SRB_TargStat;
    // Only SS_ERR with a non-OK host adapter status counts as not reaching the drive; SS_ABORTED
    // and other statuses count as reached.
    end.reachedDrive = !(status == aspi::SS_ERR && srb.SRB_HaStat != aspi::HASTAT_OK);
    if (!end.reachedDrive) {
        end.errorCode =
            lastHaStat_ == aspi::HASTAT_TIMEOUT || lastHaStat_ == aspi::HASTAT_COMMAND_TIMEOUT
                ? ETIMEDOUT
                : EIO;
    }
    // Sense is taken only for SS_ERR with HASTAT_OK.
    end.hasSense = status == aspi::SS_ERR && srb.SRB_HaStat == aspi::HASTAT_OK;
    if (end.hasSense) {
        // Byte 2 is stored whole; heldByAnother masks its low four bits.
        end.senseKey = srb.SenseArea[2];
        end.senseAsc = srb.SenseArea[12];
        end.senseAscq = srb.SenseArea[13];
    }
    // send clamps this to the buffer size afterwards.
    end.returned = srb.SRB_Transferred;
    return status == aspi::SS_COMP;
}

// Logs the ASPI status from debug level 1, then fails with that status as the sense ASCQ through
// noDriveSense.
bool AspiDevice::statusFailure(std::uint8_t status) {
    if (debugLevel > 0) {
        log("Status returned from ASPI: %02x", status);
    }
    return noDriveSense(status);
}

// Loops over send. SS_ABORTED and host adapter errors other than time-outs draw on one shared
// counter, so a command aborted every time is sent 6 times: retriesLeft runs 5 down to 0 with a
// resend, then statusFailure. Target errors go through storeSense and retryAfterSense, which may
// also resend. With handleErrors false, an SS_ERR returns false at once and leaves the sense bytes
// as they were.
bool AspiDevice::ExecuteCommand(DeviceCommand& command, bool handleErrors) {
    if (debugLevel > 1) {
        logCdb("SCSI Cmd: ", command.cdb);
    }
    int retriesLeft = kRetries;
    for (;;) {
        if (send(command)) {
            return true;
        }
        // The sense of a command the drive never answered says so; the
        // previous command's sense would tell of something else.
        if (lastSubmission_ == Submission::TimedOut) {
            if (debugLevel > 0) {
                log("Timeout on ASPI request after 2 minutes for %d:%d", adapter, target);
            }
            return noDriveSense(aspi::HASTAT_COMMAND_TIMEOUT);
        }
        if (lastSubmission_ == Submission::Refused) {
            if (debugLevel > 0) {
                log("Initial failure returned by %02x command, error=%x", command.cdb.opcode(),
                    lastSendResult_);
            }
            return noDriveSense(static_cast<std::uint8_t>(lastSendResult_));
        }
        // Once cancelled is set, every counted resend below is refused, but the failure is still
        // classified and reported.
        if (cancelled) {
            retriesLeft = 0;
        }
        // This status is never SS_COMP here, since send would have returned true.
        auto status = static_cast<std::uint8_t>(command.end.status);
        if (status == aspi::SS_ABORTED) {
            if (retriesLeft-- > 0) {
                continue;
            }
            return statusFailure(status);
        }
        if (status != aspi::SS_ERR) {
            return statusFailure(status);
        }
        if (!handleErrors) {
            return false;
        }
        // lastHaStat_ is non-OK here only for SS_ERR with a host adapter failure, the same case in
        // which end.reachedDrive is false.
        if (lastHaStat_ != aspi::HASTAT_OK) {
            if (lastHaStat_ == aspi::HASTAT_TIMEOUT ||
                lastHaStat_ == aspi::HASTAT_COMMAND_TIMEOUT) {
                return noDriveSense(lastHaStat_);
            }
            if (retriesLeft-- > 0) {
                continue;
            }
            if (debugLevel > 0) {
                log("Host Adapter status error: %02x", lastHaStat_);
            }
            // With the retries spent, the target is reset before failing, and the host adapter
            // status becomes the sense ASCQ.
            ResetDevice();
            return noDriveSense(lastHaStat_);
        }
        // Only an error the target reported gets here, so the stored sense is the drive's own.
        storeSense(command.end);
        if (debugLevel > 1) {
            log("Command error: cmd=%x, block=%d, status=%x, Sense=%x %x", command.cdb.opcode(),
                command.cdb.blockField(), status, senseAsc, senseAscq);
        }
        if (!retryAfterSense(command, retriesLeft)) {
            return false;
        }
    }
}

// Sends SC_RESET_DEV to adapter:target through submit, with the same time-out and held-block
// handling as commands. When sendOnce calls it after a time-out, it overwrites lastSendResult_ but
// not lastSubmission_.
bool AspiDevice::ResetDevice() {
    auto block = std::make_shared<aspi::SrbResetDev>(aspi::makeRequest<aspi::SrbResetDev>(
        aspi::SC_RESET_DEV, static_cast<std::uint8_t>(adapter)));
    aspi::SrbResetDev& srb = *block;
    srb.SRB_Target = static_cast<std::uint8_t>(target);
    srb.head.SRB_Flags = aspi::SRB_EVENT_NOTIFY;
    srb.SRB_PostProc = completion_->handle();
    const Submission submission = submit(block, srb.head);
    if (submission == Submission::Refused && debugLevel > 0) {
        log("Initial failure returned by ResetDevice command, error=%x", lastSendResult_);
    }
    // True only when the block finished and both the adapter status and the ASPI status report
    // success; a time-out or refusal gives false.
    return submission == Submission::Completed && srb.SRB_HaStat == aspi::HASTAT_OK &&
           srb.head.SRB_Status == aspi::SS_COMP;
}

// Seek names the data-in direction without a buffer.
bool AspiDevice::Seek(std::uint32_t block) {
    // Runs under the full error and retry rules; the empty span gives a zero buffer length.
    DeviceCommand request{seekCommand(block), scsi::Direction::In, {}, {}};
    return ExecuteCommand(request, true);
}

// Reads byte 3 of HA_Unique straight after the call, with no wait; any value other than 8 or 16
// gives 8.
int AspiDevice::MaxTargets() {
    auto srb = aspi::makeRequest<aspi::SrbHaInquiry>(aspi::SC_HA_INQUIRY,
                                                     static_cast<std::uint8_t>(adapter));
    access_->manager.SendASPI32Command(&srb);
    std::uint8_t targets = srb.HA_Unique[3];
    return targets == 8 || targets == 16 ? targets : 8;
}

}  // namespace kel::diag
