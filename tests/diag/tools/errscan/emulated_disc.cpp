/*
 * Builds mkdisc images once per process and puts them into an emulated drive for each test.
 * BuildImage caches each image by name in a process-wide map guarded by a mutex, so only the first
 * test that asks for DataDisc, MixedDisc or AudioDisc builds the image, and later tests share the
 * same BuiltImage. SetUp points the runtime and registry folders, the options, the debug log and
 * the message responder at the test's folder. insert writes a drive descriptor, opens the emulated
 * device, makes it current and builds the track list from the image's plan, and TearDown clears
 * these again.
 */
#include "emulated_disc.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

#include "diag/device/device_access.h"
#include "diag/device/device_database.h"
#include "diag/device/registry_key.h"
#include "diag/services/debug_log.h"
#include "diag/services/messages.h"
#include "diag/state/options.h"
#include "diag/state/program_flags.h"
#include "tests/diag/support/emulated_disc.h"
#include "tests/support/have_program.h"

namespace kel::diag::testing {
namespace {

// One folder for the images and the runtime state of the whole process.
const kel::test::TempFolder& processFolder() {
    // A function-local static, created on first use and kept until the process ends, so built
    // images outlive the test that built them.
    static kel::test::TempFolder folder;
    return folder;
}

}  // namespace

const BuiltImage* BuildImage(const std::string& name, const std::string& recipe) {
    static std::mutex lock;
    static std::map<std::string, std::unique_ptr<BuiltImage>> built;
    std::lock_guard guard(lock);
    // The name alone is the key: a later call with the same name but another recipe gets the first
    // image.
    if (auto it = built.find(name); it != built.end()) {
        return it->second.get();
    }
    const std::filesystem::path dir = processFolder() / "discs";
    std::filesystem::create_directories(dir);
    auto parsed = ParseRecipe("[disc]\nname = " + name + "\n" + recipe, dir / name);
    // Nothing is cached on failure, so a later call tries the build again.
    if (!parsed) {
        return nullptr;
    }
    auto made = BuildDisc(*parsed, dir);
    if (!made) {
        return nullptr;
    }
    auto image = std::make_unique<BuiltImage>(BuiltImage{made->cue, *parsed, made->plan});
    return built.emplace(name, std::move(image)).first->second.get();
}

const BuiltImage* DataDisc() {
    return BuildImage("errdata",
                      "layout = cd-rom\n[data]\nvolume-id = ERRSCAN\n"
                      "file = README.TXT text=read me\nfile = BIG.BIN size=18000000\n");
}

const BuiltImage* MixedDisc() {
    return BuildImage("errmixed",
                      "layout = mixed\n[data]\nvolume-id = MIXED\nfile = A.TXT text=a\n"
                      "[audio]\npregap = 150\nlength = 30s\n");
}

const BuiltImage* AudioDisc() {
    return BuildImage("erraudio", "layout = audio\n[audio]\nlength = 20s\n");
}

void EmulatedDiscTest::SetUp() {
    // Subclasses must check IsSkipped after calling this SetUp, since the skip only ends this
    // function.
    if (!kel::test::haveProgram("xorriso")) {
        GTEST_SKIP() << "xorriso (Debian package xorriso) is needed to build data discs";
    }
    ::setenv("KEL_RUNTIME_DIR", (folder_ / "runtime").c_str(), 1);
    ::setenv("KEL_REGISTRY_DIR", (folder_ / "registry").c_str(), 1);
    std::filesystem::create_directories(folder_ / "runtime");
    // The settings key is named after the product the program gives first.
    RegistryKey().Open("MORVALE");
    SetDatabaseFileName({});
    Options() = OptionsBlock{};
    Options().errorLogFile = (folder_ / "ERRORLOG.TXT").string();
    // Tests that switch debug mode on must not leave a log beside the program.
    SetDebugLogPath(folder_ / "MORVALE.DBG");
    // Clears stop and close requests that an earlier test may have left set.
    StopScan() = false;
    CloseRequested() = false;
    SetMessageResponder([this](int id, std::uint16_t, const std::string&) {
        messages.push_back(id);
        return answer::kOk;
    });
}

void EmulatedDiscTest::TearDown() {
    SetDebugLogPath({});
    // The current device is cleared before device_.reset destroys it, so no global still points at
    // a freed device.
    SetCurrentDevice(nullptr);
    clearTrackList();
    SetMessageResponder({});
    device_.reset();
}

void EmulatedDiscTest::insert(const BuiltImage& image, const std::string& sections) {
    const std::filesystem::path descriptor = folder_ / "drive.emu";
    std::ofstream(descriptor) << "[disc]\nimage = " << image.cue.string()
                              << "\n[inquiry]\nvendor = ACME\nproduct = CDROM-4000\n"
                              << sections;
    // A second insert in one test rewrites the descriptor and replaces the earlier device.
    device_ = EmulatedDevice(descriptor);
    device_->messageCallback = [this](const DeviceMessage& message) {
        messages.push_back(message.id);
        return MessageAnswer::Ok;
    };
    // Errors from the drive profile are counted in the same messages list.
    device_->profile->errorCallback = device_->messageCallback;
    ASSERT_TRUE(device_->FindFirst());
    ASSERT_TRUE(device_->Open());
    device_->TestUnitReady();  // a fresh drive reports the disc's arrival once
    SetCurrentDevice(device_.get());
    buildTrackList(image);
}

void EmulatedDiscTest::buildTrackList(const BuiltImage& image) {
    clearTrackList();
    for (std::size_t i = 0; i < image.plan.tracks.size(); ++i) {
        const mkdisc::TrackPlacement& placed = image.plan.tracks[i];
        auto record = std::make_unique<TrackInfo>();
        record->start = placed.start;
        record->end = placed.end;
        record->track = static_cast<std::uint8_t>(placed.number);
        record->session = static_cast<std::uint8_t>(placed.session);
        // recipe.tracks and plan.tracks are read with one index, taking them to be in the same
        // order; data tracks get control 0x14 and audio tracks 0x10.
        record->control = image.recipe.tracks[i].kind == mkdisc::TrackKind::Data ? 0x14 : 0x10;
        records_.push_back(std::move(record));
    }
    // The lead-out record starts at the plan's lead-out block; its end is left at its default.
    auto leadOut = std::make_unique<TrackInfo>();
    leadOut->start = image.plan.leadOut;
    leadOut->track = kLeadOutTrack;
    leadOut->control = 0x14;
    records_.push_back(std::move(leadOut));
    for (std::size_t i = 0; i < records_.size(); ++i) {
        // Links the records both ways; the first has no prev and the lead-out has no next.
        records_[i]->prev = i > 0 ? records_[i - 1].get() : nullptr;
        records_[i]->next = i + 1 < records_.size() ? records_[i + 1].get() : nullptr;
    }
    Tracks() = TrackList{records_.front().get(), records_.back().get()};
}

void EmulatedDiscTest::clearTrackList() {
    // The global list is emptied before the records it points into are freed.
    Tracks() = TrackList{};
    records_.clear();
}

}  // namespace kel::diag::testing
