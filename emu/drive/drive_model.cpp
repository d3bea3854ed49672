/*
 * Runs each command for one DriveModel inside a transaction on the drive's state, which is either
 * the in-process copy or the shared state file under its lock. Inside the transaction, noteDisc
 * turns a changed disc identity into a media change once per model, and settlePlay brings audio
 * play up to the clock. run then gates the command before its handler: held opcodes first, then a
 * pending unit attention, then unknown or rejected opcodes, then medium readiness. The outcome
 * becomes a scsi::Result outside the transaction, and its sense is kept as this process's last
 * sense. A reset rebuilds the state the same way and keeps only the tray, the poll count and the
 * disc identity.
 */
#include "emu/drive/drive_model.h"

#include <algorithm>
#include <cerrno>

#include "emu/drive/audio_play.h"
#include "emu/drive/command_table.h"
#include "emu/drive/medium.h"
#include "platform/base/log.h"

namespace kel::emu {

namespace {

bool listed(std::uint8_t opcode, const std::vector<std::uint8_t>& list) {
    return std::find(list.begin(), list.end(), opcode) != list.end();
}

// The central gate: a drive held by another initiator first (it takes no
// command at all), then unit attention (a drive reports it before anything
// else), then the opcode, then the medium; only then the handler.
Outcome run(const CommandEntry* entry, DriveContext& context, const CommandData& command) {
    const FaultSet& faults = context.drive.faults;
    // An opcode in both lists answers BUSY. The held outcome carries no sense, so execute returns
    // its status as it is.
    const bool busy = listed(command.cdb[0], faults.busyOpcodes);
    if (busy || listed(command.cdb[0], faults.reservedOpcodes)) {
        Outcome held;
        held.status = busy ? scsi::status::kBusy : scsi::status::kReservationConflict;
        return held;
    }
    // An unknown opcode (null entry) never ignores attention, so a pending unit attention is
    // reported before INVALID OPCODE.
    const bool ignoresAttention =
        entry != nullptr && (entry->flags & command_flag::kIgnoresAttention) != 0;
    if (!ignoresAttention) {
        if (auto attention = takeAttention(context.state)) {
            return fail(*attention);
        }
    }
    // A rejected opcode fails as unknown even though the table has a handler for it.
    if (entry == nullptr || listed(command.cdb[0], faults.rejectedOpcodes)) {
        return fail(sense::kInvalidOpcode);
    }
    if ((entry->flags & command_flag::kNeedsMedium) != 0) {
        if (auto notReady = admitToMedium(context)) {
            return fail(*notReady);
        }
    }
    return entry->handler(context, command);
}

// Hand-made discs (tests, tools) may leave the sessions to their tracks.
LoadedDrive withSessions(LoadedDrive loaded) {
    // Sessions are derived from the tracks only when none are given.
    if (loaded.disc.sessions.empty()) {
        describeSessions(loaded.disc);
    }
    return loaded;
}

bool directionsConflict(scsi::Direction expected, scsi::Direction given) {
    // Direction None conflicts with nothing; only In against Out, or Out against In, is a
    // conflict.
    return (expected == scsi::Direction::In && given == scsi::Direction::Out) ||
           (expected == scsi::Direction::Out && given == scsi::Direction::In);
}

}  // namespace

DriveModel::DriveModel(LoadedDrive loaded, std::string discIdentity,
                       std::optional<StateFile> stateFile, const Clock& clock)
    : loaded_(withSessions(std::move(loaded))),
      discIdentity_(std::move(discIdentity)),
      reader_(std::make_unique<SectorReader>(loaded_.disc)),
      stateFile_(std::move(stateFile)),
      ownState_(freshState(discIdentity_)),
      clock_(clock) {
    // Opening must not wait for a drive that another process holds (a
    // program that opens every drive at start would freeze on one): the
    // disc is then noted by this process's first command, which its own
    // time-out bounds.
    bool held = false;
    // With a zero wait, a state held by another process makes the constructor return at once, and
    // that held case is not logged.
    auto error = transact([this](DriveState& state) { noteDisc(state); },
                          std::chrono::milliseconds::zero(), &held);
    if (error && !held) {
        log::warning("emu", *error);
    }
}

void DriveModel::noteDisc(DriveState& state) {
    if (discNoted_) {
        return;
    }
    discNoted_ = true;
    if (state.discIdentity != discIdentity_) {
        // A stored identity that is empty, or a disc that is absent, is adopted without a media
        // change. For example, a state naming "100:5;" opened on "200:7;" with a disc present
        // begins one.
        if (!state.discIdentity.empty() && discPresent(loaded_.disc)) {
            beginMediaChange(state, loaded_.drive);
        }
        state.discIdentity = discIdentity_;
    }
}

scsi::Result heldTooLong() {
    scsi::Result result;
    result.status = scsi::status::kCheckCondition;
    const SenseCode code = sense::kLogicalUnitTimeout;
    result.sense = scsi::Sense::make(code.key, code.asc, code.ascq);
    return result;
}

std::optional<std::string> DriveModel::transact(const std::function<void(DriveState&)>& change,
                                                std::optional<std::chrono::milliseconds> lockWait,
                                                bool* timedOut) {
    // Without a state file the change runs on ownState_ directly, with no lock, wait or time-out.
    if (!stateFile_) {
        change(ownState_);
        return std::nullopt;
    }
    // The fresh state is what the change sees when the file holds no state yet.
    return stateFile_->transact(freshState(discIdentity_), change, lockWait, timedOut);
}

DriveState DriveModel::freshState(const std::string& discIdentity) {
    DriveState state;
    state.discIdentity = discIdentity;
    return state;
}

scsi::Result DriveModel::execute(std::span<const std::uint8_t> cdb, scsi::Direction direction,
                                 std::span<std::uint8_t> buffer,
                                 std::chrono::milliseconds timeout) {
    scsi::Result result;
    // Checked before any state is touched, so a malformed CDB leaves the drive unchanged.
    if (cdb.empty() || cdb.size() > 16) {
        result.error = {EINVAL, "a CDB is 1 to 16 bytes long"};
        return result;
    }
    const CommandEntry* entry = findCommand(cdb[0], loaded_.drive);
    // A mismatch only matters when data would move: an empty buffer passes with any direction.
    if (entry != nullptr && directionsConflict(entry->direction, direction) && !buffer.empty()) {
        result.error = {EINVAL, "the data direction does not match the command"};
        return result;
    }
    CommandData command{cdb, {}, {}};
    // Direction None leaves both spans empty.
    if (direction == scsi::Direction::In) {
        command.in = buffer;
    } else if (direction == scsi::Direction::Out) {
        command.out = buffer;
    }
    Outcome outcome;
    bool timedOut = false;
    auto error = transact(
        [&](DriveState& state) {
            noteDisc(state);
            DriveContext context{loaded_.drive, loaded_.disc, *reader_, state, clock_, lastSense_};
            // Play is settled before the command runs, so the command sees the current play
            // position.
            settlePlay(context);
            // A CDB shorter than the table's length fails before run, so not even a pending unit
            // attention is reported for it.
            if (entry != nullptr && cdb.size() < entry->cdbLength) {
                outcome = fail(sense::kInvalidField);
            } else {
                outcome = run(entry, context, command);
            }
        },
        timeout, &timedOut);
    // A time-out leaves lastSense_ as it was.
    if (timedOut) {
        return heldTooLong();
    }
    if (error) {
        result.error = {EIO, *error};
        return result;
    }
    // A command without sense clears the last sense.
    lastSense_ = outcome.sense;
    result.status = outcome.sense ? scsi::status::kCheckCondition : outcome.status;
    if (outcome.sense) {
        result.sense = *outcome.sense;
    }
    result.transferred = outcome.transferred;
    result.overrun = outcome.overrun;
    return result;
}

std::optional<std::string> DriveModel::reset(std::chrono::milliseconds wait) {
    // Cleared before the transaction, so this process's last sense is lost even when the drive
    // turns out to be held.
    lastSense_.reset();
    bool held = false;
    auto error = transact(
        [this](DriveState& state) {
            noteDisc(state);
            // Starting from a default state drops the lock, the mode values and play. Only the
            // tray, the becoming-ready count and the disc identity carry over.
            DriveState after;
            after.trayOpen = state.trayOpen;
            after.becomingReadyPolls = state.becomingReadyPolls;
            after.discIdentity = state.discIdentity;
            after.attention = Attention::Reset;
            state = after;
        },
        wait, &held);
    // A held drive is reported as such rather than through transact's error.
    return held ? std::optional<std::string>("the drive is held by another process") : error;
}

}  // namespace kel::emu
