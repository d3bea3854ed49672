/*
 * Builds the emulated drive's entry points from a source path. The image is loaded, its shared
 * state file is opened at the path derived from the source, and an identity string of file sizes
 * and times is computed; all three go to construct a DriveModel. EmulatedTransport wraps the model
 * behind a timed mutex so that one process's threads take turns, and it hands the model whatever
 * is left of the command's time-out. emulatedMedium and resetEmulatedDrive repeat the loading
 * steps on their own: the first only reads the state, and the second opens a model and resets it.
 */
#include "emu/drive/emulated_drive.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <system_error>

#include "emu/disc/loader.h"
#include "emu/drive/drive_model.h"
#include "emu/drive/medium.h"
#include "emu/drive/state_file.h"

namespace kel::emu {

namespace {

const Clock& systemClock() {
    // One clock shared by every model in the process.
    static const SystemClock clock;
    return clock;
}

// Size and modification time of each file the disc comes from: a different
// image under the same name is a different disc.
std::string discIdentity(const std::filesystem::path& source, const Disc& disc) {
    // Each file adds "size:time;", the source first and then the disc's files in order, for
    // example "2048:1234;4096:5678;".
    std::string identity;
    auto add = [&identity](const std::filesystem::path& file) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(file, ec);
        const auto time = std::filesystem::last_write_time(file, ec);
        identity += std::to_string(ec ? 0 : size) + ":" +
                    std::to_string(time.time_since_epoch().count()) + ";";
    };
    add(source);
    for (const auto& file : disc.files) {
        add(file);
    }
    return identity;
}

std::optional<LoadedDrive> load(const std::filesystem::path& source, std::string& error) {
    auto loaded = loadDrive(source);
    // On failure the loader's text goes to `error` and nothing is returned.
    if (auto* failure = std::get_if<LoadError>(&loaded)) {
        error = failure->text();
        return std::nullopt;
    }
    return std::move(std::get<LoadedDrive>(loaded));
}

// Serialises the threads of one process; the state file's lock serialises
// the processes. Neither wait outlasts the command's time-out.
class EmulatedTransport final : public scsi::Transport {
public:
    explicit EmulatedTransport(std::unique_ptr<DriveModel> model) : model_(std::move(model)) {}

    scsi::Result execute(std::span<const std::uint8_t> cdb, scsi::Direction direction,
                         std::span<std::uint8_t> buffer,
                         std::chrono::milliseconds timeout) override {
        // A lock nobody holds is taken without reading the clock: the drive's
        // fastest commands are cheap enough for the clock to show.
        std::unique_lock lock(mutex_, std::try_to_lock);
        // The uncontended path hands the full time-out on.
        if (lock.owns_lock()) {
            return model_->execute(cdb, direction, buffer, timeout);
        }
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        // Waiting for another thread counts against the same time-out; running out of it ends the
        // command as held too long.
        if (!lock.try_lock_for(timeout)) {
            return heldTooLong();
        }
        // The model gets only what the wait left over: a 1000 ms time-out after a 400 ms wait
        // leaves 600 ms, and an overshoot is clamped to zero.
        const auto left =
            timeout - std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        return model_->execute(cdb, direction, buffer,
                               std::max(left, std::chrono::milliseconds::zero()));
    }

private:
    std::timed_mutex mutex_;
    std::unique_ptr<DriveModel> model_;
};

std::unique_ptr<DriveModel> openModel(const std::filesystem::path& source, std::string& error) {
    std::optional<LoadedDrive> loaded = load(source, error);
    if (!loaded) {
        return nullptr;
    }
    // Each failure here returns nullptr with `error` already set by the step that failed.
    std::optional<StateFile> stateFile = StateFile::open(StateFile::pathFor(source), error);
    if (!stateFile) {
        return nullptr;
    }
    std::string identity = discIdentity(source, loaded->disc);
    // The model's constructor notes the disc without waiting for the state.
    return std::make_unique<DriveModel>(std::move(*loaded), std::move(identity),
                                        std::move(*stateFile), systemClock());
}

std::uint64_t dataBytes(const Disc& disc) {
    std::uint64_t sectors = 0;
    for (const Track& track : disc.tracks) {
        // Only data tracks count, at 2048 user bytes per sector. A data track from 0 to 1000 adds
        // 2,048,000 bytes, and audio tracks add nothing.
        if (track.isData() && track.end > track.start) {
            sectors += static_cast<std::uint64_t>(track.end - track.start);
        }
    }
    return sectors * 2048;
}

}  // namespace

std::unique_ptr<scsi::Transport> openEmulatedDrive(const std::filesystem::path& source,
                                                   std::string& error) {
    std::unique_ptr<DriveModel> model = openModel(source, error);
    if (!model) {
        return nullptr;
    }
    return std::make_unique<EmulatedTransport>(std::move(model));
}

std::unique_ptr<scsi::Transport> openEmptyDrive(const std::optional<std::string>& product) {
    // A default LoadedDrive has no disc. With an empty identity and no state file, the model keeps
    // its state within the process.
    LoadedDrive empty;
    if (product) {
        empty.drive.vendor.clear();
        empty.drive.product = *product;
        empty.drive.revision.clear();
    }
    return std::make_unique<EmulatedTransport>(
        std::make_unique<DriveModel>(std::move(empty), std::string(), std::nullopt, systemClock()));
}

std::optional<MediumView> emulatedMedium(const std::filesystem::path& source, std::string& error,
                                         std::chrono::milliseconds wait) {
    std::optional<LoadedDrive> loaded = load(source, error);
    if (!loaded) {
        return std::nullopt;
    }
    std::optional<StateFile> stateFile = StateFile::open(StateFile::pathFor(source), error);
    if (!stateFile) {
        return std::nullopt;
    }
    std::optional<DriveState> state =
        stateFile->read(DriveModel::freshState(discIdentity(source, loaded->disc)), error, wait);
    if (!state) {
        return std::nullopt;
    }
    MediumView view;
    view.trayOpen = state->trayOpen;
    view.discPresent = discPresent(loaded->disc);
    // Folder, label and size are filled in only for a disc in a closed tray; otherwise they stay
    // empty and zero.
    if (view.discPresent && !view.trayOpen) {
        const DriveDescription& drive = loaded->drive;
        if (!drive.mountedFolder.empty()) {
            std::error_code ec;
            // A relative folder is taken from the source's directory. If making it absolute fails,
            // the error is dropped and the path is empty.
            view.mountedFolder = std::filesystem::absolute(
                drive.mountedFolder.is_relative() ? source.parent_path() / drive.mountedFolder
                                                  : drive.mountedFolder,
                ec);
        }
        view.volumeLabel = drive.volumeLabel;
        view.totalBytes = dataBytes(loaded->disc);
    }
    return view;
}

std::optional<std::string> resetEmulatedDrive(const std::filesystem::path& source,
                                              std::chrono::milliseconds wait) {
    std::string error;
    // A model of its own is opened just for the reset, so the disc is noted before the reset waits
    // for the state.
    std::unique_ptr<DriveModel> model = openModel(source, error);
    if (!model) {
        return error;
    }
    return model->reset(wait);
}

}  // namespace kel::emu
