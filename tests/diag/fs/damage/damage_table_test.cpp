// The damage table: every volume kind with every damage that applies to it,
// read as the disc scan reads a track, must list each entry it holds or
// account for it in a message the user sees (loss_accounting.cpp says how a
// message accounts for an entry), and must list nothing it does not hold.
//
// To add a volume kind: write a file beside iso_volumes.cpp that builds the
// volume (image, failing blocks, track flags, and its known entries with the
// block holding each one's record) and gives a DamageCase for each damage
// that applies to it, the undamaged volume ("Intact") among them; declare
// its case function in damage_table.h, append its cases in allCases() below,
// and add the file (and the builder library it uses) to CMakeLists.txt.
// To add a damage: add it to the damages of every volume kind it applies
// to, under the same name where it is the same damage. A reader that counts
// losses in a new message adds that message to kCountingMessages; a message
// that names the lost folder in double quotes needs nothing more.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "diag/device/device_access.h"
#include "diag/fs/readers.h"
#include "diag/services/messages.h"
#include "diag/services/tracked_alloc.h"
#include "diag/state/options.h"
#include "diag/state/pane_hooks.h"
#include "diag/state/program_flags.h"
#include "tests/diag/fs/damage/damage_table.h"
#include "tests/diag/support/memory_device.h"
#include "tests/support/temp_folder.h"

namespace kel::diag::testing {
namespace {

std::vector<DamageCase> allCases() {
    std::vector<DamageCase> cases = IsoDamageCases();
    for (auto more : {UdfDamageCases, HfsDamageCases}) {
        const std::vector<DamageCase> added = more();
        cases.insert(cases.end(), added.begin(), added.end());
    }
    return cases;
}

}  // namespace

// Names a case in failure lines instead of dumping its bytes.
void PrintTo(const DamageCase& damageCase, std::ostream* out) {
    *out << damageCase.volume << " / " << damageCase.damage;
}

namespace {

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += "\n  " + line;
    }
    return text;
}

class DamageTable : public ::testing::TestWithParam<DamageCase> {
protected:
    void SetUp() override {
        Options() = OptionsBlock{};
        // The UDF block scan's overlap pass keeps its work file there.
        Options().tempPath = folder_.path().string() + "/";
        CloseRequested() = false;
        StopScan() = false;
        SetCurrentDevice(&device_);
        SetMessageResponder([this](int id, std::uint16_t, const std::string& text) {
            messages_.push_back({id, text});
            return answer::kOk;
        });
        SetPaneHooks({});
        // Each case is a scan of its own: the HFS reader's damage is told
        // once a scan.
        AllowHfsDamageReport();
    }
    void TearDown() override {
        Tracks() = TrackList{};
        TrackedFree(track_.extentTable, __FILE__, __LINE__);
        track_.extentTable = nullptr;
        FreeFileTree(track_.root);
        track_.root = nullptr;
        SetCurrentDevice(nullptr);
        SetMessageResponder({});
    }

    void read(const DamagedDisc& disc) {
        device_.setImage(disc.image);
        device_.failing = disc.failing;
        track_.session = 1;
        track_.track = 1;
        track_.control = 0x14;
        track_.flags = disc.trackFlags;
        track_.end = static_cast<std::int32_t>(device_.blockCount());
        track_.next = &leadOut_;
        leadOut_.prev = &track_;
        leadOut_.track = kLeadOutTrack;
        leadOut_.session = 1;
        leadOut_.start = track_.end;
        // The passes that end the UDF block scan work on the track list.
        Tracks() = TrackList{&track_, &leadOut_};
        ReadTrackFileSystem(track_);
    }

    // An entry listed without where its data lies and without a date (its
    // file entry could not be read) tells the user only its name: it counts
    // as lost unless a message says so. Entries listed as files go to
    // `files`, so that a folder shown as a file is caught.
    static void list(const FileNode* directory, const std::string& path,
                     std::set<std::string>& listed, std::set<std::string>& files) {
        static constexpr std::array<std::uint8_t, 7> kNoDate{};
        for (const FileNode* node = directory->firstChild; node != nullptr; node = node->next) {
            if (IsDotEntry(*node)) {
                continue;
            }
            const std::string at = path.empty() ? node->name : path + "/" + node->name;
            if (!IsDirectory(*node)) {
                files.insert(at);
            }
            if (node->startBlock != -1 || node->recordingDate != kNoDate) {
                listed.insert(at);
            }
            list(node, at, listed, files);
        }
    }

    test::TempFolder folder_;
    MemoryDevice device_;
    TrackInfo track_;
    TrackInfo leadOut_;
    std::vector<ShownMessage> messages_;
};

TEST_P(DamageTable, EveryEntryListedOrAccountedFor) {
    const DamagedDisc disc = GetParam().make();
    read(disc);
    std::set<std::string> listed;
    std::set<std::string> files;
    if (track_.root != nullptr) {
        list(track_.root, "", listed, files);
    }
    const LossAccount account =
        AccountForLosses(disc.known, WithScanFindsMatched(listed, disc.known), messages_);
    std::vector<std::string> shown;
    for (const ShownMessage& message : messages_) {
        shown.push_back(std::to_string(message.id) + ": " + message.text);
    }
    EXPECT_TRUE(account.unaccounted.empty())
        << account.unaccounted.size() << " of " << disc.known.size()
        << " entries lost without a word:" << joined(account.unaccounted)
        << "\nmessages shown:" << joined(shown);
    EXPECT_TRUE(account.phantoms.empty())
        << "listed but not on the volume:" << joined(account.phantoms);
    std::vector<std::string> foldersAsFiles;
    for (const KnownEntry& entry : disc.known) {
        const std::string folder = entry.path.substr(0, entry.path.rfind('/'));
        if (folder != entry.path && files.count(folder) != 0 &&
            std::find(foldersAsFiles.begin(), foldersAsFiles.end(), folder) ==
                foldersAsFiles.end()) {
            foldersAsFiles.push_back(folder);
        }
    }
    EXPECT_TRUE(foldersAsFiles.empty()) << "folders listed as files:" << joined(foldersAsFiles);
}

INSTANTIATE_TEST_SUITE_P(Volumes, DamageTable, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<DamageCase>& info) {
                             return info.param.volume + "_" + info.param.damage;
                         });

}  // namespace
}  // namespace kel::diag::testing
