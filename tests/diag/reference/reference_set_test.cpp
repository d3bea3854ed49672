// The diagnostic program against the reference set: every disc kind a user
// brings (tests/support/reference_discs.h) through every path below, each
// answer held against what mkdisc built or what a third-party reader says.
//
// Adding a path: a value in Path, its name in kPathNames, and a case in
// ReferenceSet::run(); the table then runs it over every recipe.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "diag/disc/analysis/analysis.h"
#include "diag/disc/analysis/analysis_lines.h"
#include "diag/disc/analysis/manufacturer_file.h"
#include "diag/model/disc_info.h"
#include "diag/model/track_list.h"
#include "diag/tools/errscan/disc_end.h"
#include "diag/tools/errscan/error_history.h"
#include "diag/tools/errscan/error_scan.h"
#include "diag/tools/errscan/read_time_map.h"
#include "diag/tools/errscan/scan_result.h"
#include "diag/ui/copy/copy_dialogs.h"
#include "tests/diag/disc/scan/emulated_scan.h"
#include "tests/diag/tools/errscan/scan_clocks.h"
#include "tests/support/have_program.h"
#include "tests/support/reference_discs.h"

namespace kel::diag::testing {
namespace {

namespace fs = std::filesystem;
using kel::test::ReferenceDisc;
using kel::test::ReferenceRecipe;
using kel::test::ReferenceTrack;

enum class Path { TrackList, Analysis, ErrorScan, TrackCopy, Listing };
constexpr const char* kPathNames[] = {"TrackList", "Analysis", "ErrorScan", "TrackCopy", "Listing"};
constexpr Path kPaths[] = {Path::TrackList, Path::Analysis, Path::ErrorScan, Path::TrackCopy,
                           Path::Listing};

// Analysis lines: two that no healthy disc gets, a track's size and the
// verdict of a disc fit for replication.
constexpr int kSuspiciousVolumeSize = 15009;
constexpr int kPostGapMissing = 15068;
constexpr int kTrackSize = 15001;
constexpr int kPassed = 15069;

std::string Quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// The tracks of the scanned list that stand for recorded tracks: no
// lead-out, no HFS twin, no implicit track from block 0.
std::vector<const TrackInfo*> RecordedTracks() {
    constexpr std::uint32_t kNotATrack =
        track_flags::kHfsTwin | track_flags::kImplicitFromBlockZero;
    std::vector<const TrackInfo*> list;
    for (const TrackInfo* r = Tracks().first; r != nullptr; r = r->next) {
        if (!IsLeadOut(*r) && (r->flags & kNotATrack) == 0) {
            list.push_back(r);
        }
    }
    return list;
}

// Files and folders with their sizes (folders 0), by path from the root.
using Listing = std::map<std::string, std::uint64_t>;

class Answers : public CopyQuestions {
public:
    bool overwrite(const fs::path&) override { return true; }
    ReadErrorChoice readError(const std::string& what, std::int64_t block) override {
        ADD_FAILURE() << "read error in " << what << " at " << block;
        return ReadErrorChoice::Skip;
    }
    bool progress(std::uint64_t, std::uint64_t) override { return true; }
};

class ReferenceSet : public EmulatedScan,
                     public ::testing::WithParamInterface<std::tuple<std::size_t, Path>> {
protected:
    void SetUp() override {
        EmulatedScan::SetUp();
        if (IsSkipped()) {
            return;
        }
        std::ofstream(folder_ / "TEST.mandb", std::ios::binary) << "Test Media Works\t26.6\r\n";
        SetManufacturerFilePath(folder_ / "TEST.mandb");
        recipe_ = &kel::test::ReferenceRecipes().at(std::get<0>(GetParam()));
        disc_ = kel::test::BuildReferenceDisc(*recipe_);
        ASSERT_NE(disc_, nullptr);
    }
    void TearDown() override {
        SetManufacturerFilePath({});
        EmulatedScan::TearDown();
    }

    void run() {
        switch (std::get<1>(GetParam())) {
            case Path::TrackList:
                return trackList();
            case Path::Analysis:
                return analysis();
            case Path::ErrorScan:
                return errorScan();
            case Path::TrackCopy:
                return trackCopy();
            case Path::Listing:
                return listing();
        }
    }

    void scanDisc() {
        ASSERT_NO_FATAL_FAILURE(insertImage(disc_->built.descriptor));
        scan();
        ASSERT_TRUE(faults_.empty()) << faults_.front();
    }

    // Starts, ends and sessions of every track, and nothing more.
    void trackList() {
        ASSERT_NO_FATAL_FAILURE(scanDisc());
        const std::vector<const TrackInfo*> list = RecordedTracks();
        if (disc_->blank) {
            ASSERT_EQ(list.size(), 1u);
            EXPECT_NE(list[0]->flags & track_flags::kBlank, 0u);
            return;
        }
        ASSERT_EQ(list.size(), disc_->tracks.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            const ReferenceTrack& built = disc_->tracks[i];
            SCOPED_TRACE("track " + std::to_string(built.number));
            EXPECT_EQ(list[i]->track, built.number);
            EXPECT_EQ(list[i]->session, built.session);
            EXPECT_EQ(list[i]->start, built.start);
            if (!EndKnown(*list[i])) {
                // Nothing tells this drive where an open track ends: its
                // files at least are the track's.
                EXPECT_FALSE(recipe_->trackInformation);
                EXPECT_GT(WrittenEnd(*list[i]), built.start);
                EXPECT_LE(WrittenEnd(*list[i]), built.writtenEnd);
                continue;
            }
            EXPECT_EQ(list[i]->end, built.end) << "the track's recorded end";
            EXPECT_EQ(WrittenEnd(*list[i]), built.writtenEnd);
            EXPECT_EQ(IsDataTrack(*list[i]), !built.audio);
        }
        // The last data session's tree is named after its volume.
        const auto lastData = std::find_if(list.rbegin(), list.rend(),
                                           [](const TrackInfo* r) { return IsDataTrack(*r); });
        if (!disc_->volumeLabel.empty()) {
            ASSERT_NE(lastData, list.rend());
            ASSERT_NE((*lastData)->root, nullptr);
            EXPECT_TRUE(
                std::string((*lastData)->root->name).starts_with("\\ " + disc_->volumeLabel))
                << (*lastData)->root->name;
        }
    }

    // No suspicious line, a post-gap behind every data track, each track's
    // size its own, and the verdict of a disc fit (or not) for replication.
    void analysis() {
        ASSERT_NO_FATAL_FAILURE(scanDisc());
        RunAnalysis();
        std::string all;
        std::map<int, std::string> sizes;  // by track number
        const std::regex trackSize(R"(^Track (\d+) occupies)");
        for (const AnalysisLine& line : AnalysisLines()) {
            all += std::to_string(line.id) + " " + line.text + "\n";
            std::smatch m;
            if (line.id == kTrackSize && std::regex_search(line.text, m, trackSize)) {
                sizes[std::stoi(m[1].str())] = line.text;
            }
        }
        SCOPED_TRACE(all);
        for (const AnalysisLine& line : AnalysisLines()) {
            EXPECT_NE(line.id, kSuspiciousVolumeSize);
            // A track still being written has no post-gap yet.
            EXPECT_TRUE(line.id != kPostGapMissing || !recipe_->replicable);
        }
        if (disc_->blank) {
            return;
        }
        const std::vector<const TrackInfo*> list = RecordedTracks();
        ASSERT_EQ(list.size(), disc_->tracks.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            const ReferenceTrack& built = disc_->tracks[i];
            // A track whose end nothing told is as long as its files.
            const std::int32_t blocks =
                EndKnown(*list[i]) ? built.blocks() : WrittenEnd(*list[i]) - built.start;
            const std::string expected = "Track " + std::to_string(built.number) + " occupies " +
                                         std::to_string(blocks) + " blocks";
            if ((list[i]->flags & track_flags::kOpen) != 0 && !sizes.contains(built.number)) {
                continue;  // named as the open session's track instead
            }
            EXPECT_TRUE(sizes[built.number].starts_with(expected))
                << sizes[built.number] << "\nwanted: " << expected;
        }
        const bool passed =
            std::any_of(AnalysisLines().begin(), AnalysisLines().end(),
                        [](const AnalysisLine& line) { return line.id == kPassed; });
        EXPECT_EQ(passed, recipe_->replicable);
    }

    // A complete scan of the clean disc, judged as the dialog judges it.
    void errorScan() {
        ASSERT_NO_FATAL_FAILURE(scanDisc());
        if (disc_->blank) {
            EXPECT_EQ(RecordedTracks().size(), 1u) << "the command refuses a blank disc";
            return;
        }
        CdDevice& d = *device_;
        d.SetErrScan(0x06);
        d.SetDevReg(true);
        d.SetCDDAScan(true);
        SetScanClock(std::make_shared<EvenClock>());
        ScanState state;
        state.clock = CurrentScanClock();
        state.discEnd = DiscEndBlock(Tracks());
        std::vector<std::uint32_t> times(static_cast<std::size_t>(TimeSlotCount(state.discEnd)));
        state.readTimes = times;
        ErrorScanThread(kCompleteScan, state);
        SetScanClock(nullptr);
        const ScanCounts counts = ScanCountsOf(state, &d);
        ErrorHistory history;
        const ScanResult result = BuildScanResult(counts, history, false);
        EXPECT_TRUE(result.text.starts_with("Disc appears OK")) << result.text;
        EXPECT_EQ(counts.unreadable, 0);
        EXPECT_GT(state.samplesRead, 0);
    }

    // Each track as the image dialog offers it, held against the BIN.
    void trackCopy() {
        ASSERT_NO_FATAL_FAILURE(scanDisc());
        const std::vector<const TrackInfo*> list = RecordedTracks();
        if (disc_->blank) {
            return;
        }
        ASSERT_EQ(list.size(), disc_->tracks.size());
        // As the drive setup has it for a drive that reads CD-DA.
        device_->SetCDDAScan(true);
        Answers answers;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const ReferenceTrack& built = disc_->tracks[i];
            SCOPED_TRACE("track " + std::to_string(built.number));
            const ImageRange range = TrackImageDialog(nullptr, *list[i]).range();
            EXPECT_EQ(range.first, built.start);
            const std::int32_t blocks =
                EndKnown(*list[i]) ? built.writtenBlocks() : WrittenEnd(*list[i]) - built.start;
            ASSERT_EQ(range.count, blocks) << "the whole track, no more";
            const fs::path image = folder_ / ("track" + std::to_string(built.number) + ".img");
            const CopyOutcome outcome = CopyBlocksToImage(*device_, range, image, {}, answers);
            EXPECT_TRUE(outcome.lost.empty());
            EXPECT_TRUE(outcome.problems.empty()) << outcome.problems.front();
            std::ifstream copied(image, std::ios::binary);
            for (std::int32_t lba = built.start; lba < built.start + blocks; ++lba) {
                const std::vector<std::uint8_t> wanted = disc_->blockBytes(lba);
                std::vector<std::uint8_t> got(wanted.size());
                copied.read(reinterpret_cast<char*>(got.data()),
                            static_cast<std::streamsize>(got.size()));
                ASSERT_EQ(got, wanted) << "block " << lba;
            }
            EXPECT_EQ(copied.peek(), EOF) << "nothing behind the track";
        }
    }

    // morvale-scan's tree of the last session against xorriso's listing of
    // the same user blocks.
    void listing() {
        const Listing ours = morvaleScan();
        if (!recipe_->isoListing) {
            EXPECT_TRUE(ours.empty()) << "no file system, no tree";
            return;
        }
        if (!kel::test::haveProgram("xorriso")) {
            GTEST_SKIP() << "xorriso (Debian package xorriso) lists the image";
        }
        const Listing theirs = xorrisoListing();
        ASSERT_FALSE(theirs.empty());
        EXPECT_EQ(ours, theirs);
    }

    // The tree morvale-scan lists last among those that hold what xorriso
    // would list: its ISO 9660 tree of the last session (an HFS tree of the
    // same track follows it).
    Listing morvaleScan() {
        const fs::path out = folder_ / "scan.out";
        const fs::path err = folder_ / "scan.err";
        fs::create_directories(folder_ / "scan-runtime");
        const std::string command = "KEL_DRIVES='D:=" + disc_->built.descriptor.string() +
                                    "' KEL_RUNTIME_DIR=" + Quoted(folder_ / "scan-runtime") +
                                    " KEL_REGISTRY_DIR=" + Quoted(folder_ / "scan-registry") +
                                    " XDG_CONFIG_HOME=" + Quoted(folder_ / "config") +
                                    " " KEL_MORVALE_SCAN " D: > " + Quoted(out) + " 2> " +
                                    Quoted(err);
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::vector<Listing> trees;
        std::ifstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            std::string path, start, size;
            std::getline(fields, path, '\t');
            std::getline(fields, start, '\t');
            std::getline(fields, size, '\t');
            if (path == "/") {
                trees.emplace_back();
            } else if (path == "/boot/boot.cat") {
                continue;  // xorriso keeps the boot catalogue out of its tree
            } else if (!trees.empty()) {
                // Other readers hide an ISO 9660 name's version.
                static const std::regex version(R"(;\d+$)");
                trees.back()[std::regex_replace(path, version, "")] =
                    path.back() == '/' ? 0 : std::stoull(size);
            }
        }
        if (recipe_->hfsTwin && trees.size() > 1) {
            trees.pop_back();
        }
        return trees.empty() ? Listing{} : trees.back();
    }

    // The last session's file system, where mkdisc made it. Where no file
    // system starts at block 0 (behind audio, as on a CD Extra, or behind a
    // pregap the recorder wrote) the image starts with that session, which
    // is then displaced.
    Listing xorrisoListing() {
        std::int32_t session = 0;
        std::optional<std::int32_t> first;
        for (const mkdisc::TrackPlacement& placed : disc_->built.plan.tracks) {
            if (placed.dataEnd > 0) {
                session = placed.dataStart;
                first = first.value_or(session);
            }
        }
        const bool displaced = first.value_or(0) > 0;
        const fs::path image = folder_ / "user.img";
        EXPECT_TRUE(disc_->writeUserImage(image, displaced ? session : 0));
        const std::string load = displaced ? "-displacement -" + std::to_string(session)
                                           : "-load sbsector " + std::to_string(session);
        const fs::path out = folder_ / "xorriso.out";
        const std::string command = "xorriso " + load + " -indev " + Quoted(image) +
                                    " -find / -exec lsdl > " + Quoted(out) + " 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
        Listing theirs;
        std::ifstream lines(out);
        const std::regex line(R"(^([d-])\S+\s+\d+\s+\S+\s+\S+\s+(\d+)\s+.*?'(/.*)'$)");
        for (std::string text; std::getline(lines, text);) {
            std::smatch m;
            if (std::regex_match(text, m, line) && m[3] != "/") {
                const bool directory = m[1] == "d";
                theirs[m[3].str() + (directory ? "/" : "")] =
                    directory ? 0 : std::stoull(m[2].str());
            }
        }
        return theirs;
    }

    const ReferenceRecipe* recipe_ = nullptr;
    const ReferenceDisc* disc_ = nullptr;
};

TEST_P(ReferenceSet, GivesTheHealthyAnswer) {
    run();
}

INSTANTIATE_TEST_SUITE_P(
    Discs, ReferenceSet,
    ::testing::Combine(::testing::Range<std::size_t>(0, kel::test::ReferenceRecipes().size()),
                       ::testing::ValuesIn(kPaths)),
    [](const ::testing::TestParamInfo<std::tuple<std::size_t, Path>>& info) {
        return kel::test::ReferenceRecipes().at(std::get<0>(info.param)).name + "_" +
               kPathNames[static_cast<int>(std::get<1>(info.param))];
    });

}  // namespace
}  // namespace kel::diag::testing
