// kel and kel_comp against the reference set: every disc kind a user brings
// (tests/support/reference_discs.h) through every path below, each answer
// held against what mkdisc built.
//
// Adding a path: a value in Path, its name in kPathNames, and a case in
// FrontendReferenceSet::run(); the table then runs it over every recipe.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <tuple>

#include "emu/disc/disc.h"
#include "frontend/common/disc_classification.h"
#include "frontend/common/icons.h"
#include "frontend/common/kel_cd_data.h"
#include "frontend/compare/tfcompare.h"
#include "tests/frontend/common/live_server.h"
#include "tests/frontend/compare/compare_fixture.h"
#include "tests/support/reference_discs.h"

namespace kel::compare::testing {
namespace {

using frontend::KelCdData;
using kel::test::ReferenceDisc;
using kel::test::ReferenceRecipe;
using kel::test::ReferenceTrack;

enum class Path { KelTrackTable, CompareCopies, CompareChangedCopies };
constexpr const char* kPathNames[] = {"KelTrackTable", "CompareCopies", "CompareChangedCopies"};
constexpr Path kPaths[] = {Path::KelTrackTable, Path::CompareCopies, Path::CompareChangedCopies};

constexpr std::size_t kVolumeIdAt = 40;
constexpr std::size_t kVolumeIdLength = 32;
constexpr std::size_t kRawSector = 2352;
// A byte in the data field of every data sector's mode and form alike.
constexpr std::size_t kChangedByte = 1000;
// How far in front of its track a changed pregap block lies.
constexpr std::int32_t kChangedPregapBlock = 50;

struct LbaRange {
    std::int32_t from;
    std::int32_t to;  // exclusive
};

// A block of the copy with a byte changed, the track it belongs to, and
// the line naming its difference.
struct ChangedBlock {
    std::int32_t lba;
    std::size_t track;
    std::string named;
};

class FrontendReferenceSet : public LiveCompare,
                             public ::testing::WithParamInterface<std::tuple<std::size_t, Path>> {
protected:
    void SetUp() override {
        LiveCompare::SetUp();
        if (IsSkipped()) {
            return;
        }
        recipe_ = &kel::test::ReferenceRecipes().at(std::get<0>(GetParam()));
        disc_ = kel::test::BuildReferenceDisc(*recipe_);
        ASSERT_NE(disc_, nullptr);
        for (const ReferenceTrack& track : disc_->tracks) {
            // A session still open has no lead-in: the TOC does not list it.
            if (track.start < disc_->leadOut) {
                listed_.push_back(track);
            }
        }
    }

    void TearDown() override {
        if (form_) {
            kel::test::CloseAndAwaitServerEnd(*client_, [this] { form_.reset(); });
        }
        icons_.reset();
        LiveCompare::TearDown();
    }

    void run() {
        switch (std::get<1>(GetParam())) {
            case Path::KelTrackTable:
                return trackTable();
            case Path::CompareCopies:
                return compareCopies({});
            case Path::CompareChangedCopies:
                return compareCopies(changedBlocks());
        }
    }

    // The volume identifier that the last listed data track's file system
    // was built with.
    std::string lastVolumeId() const {
        std::string label;
        for (const ReferenceTrack& track : listed_) {
            if (track.audio) {
                continue;
            }
            const std::vector<std::uint8_t> pvd = disc_->blockBytes(track.start + 16);
            if (pvd.size() < kVolumeIdAt + kVolumeIdLength) {
                continue;
            }
            label.assign(pvd.begin() + kVolumeIdAt, pvd.begin() + kVolumeIdAt + kVolumeIdLength);
            label.erase(label.find_last_not_of(' ') + 1);
        }
        return label;
    }

    std::int16_t expectedClass() const {
        if (listed_.empty()) {
            return frontend::kClassNone;
        }
        const bool anyAudio = std::any_of(listed_.begin(), listed_.end(),
                                          [](const ReferenceTrack& t) { return t.audio; });
        const bool anyData = std::any_of(listed_.begin(), listed_.end(),
                                         [](const ReferenceTrack& t) { return !t.audio; });
        if (!anyData) {
            return frontend::kClassAudio;
        }
        if (!anyAudio) {
            return frontend::kClassCdRom;
        }
        return listed_.front().audio ? frontend::kClassCdExtra : frontend::kClassMixedMode;
    }

    // kel's track table and what it makes of the disc: each listed track's
    // start, end and length, the class and the volume label.
    void trackTable() {
        ASSERT_TRUE(start({{'D', disc_->built.descriptor}}));
        frontend::DiscClassification disc;
        const std::int16_t found = frontend::ClassifyDisc(*client_, 0, disc);
        EXPECT_EQ(found, expectedClass()) << disc.TypeText;
        ASSERT_EQ(KelCdData.TocTrackCount, listed_.size());
        for (std::size_t i = 0; i < listed_.size(); ++i) {
            const ReferenceTrack& built = listed_[i];
            const frontend::CdTrackRecord& record = KelCdData.TrackTable[i];
            SCOPED_TRACE("track " + std::to_string(built.number));
            EXPECT_EQ(record.TrackNumber, built.number);
            EXPECT_EQ(record.StartLba, built.start);
            EXPECT_EQ(record.EndLba, built.end);
            EXPECT_EQ(record.Length, built.blocks());
            EXPECT_EQ(record.DataTrack, built.audio ? 0 : 1);
        }
        if (found == frontend::kClassAudio) {
            EXPECT_EQ(disc.VolumeLabel, "Audio CD");
        } else if (!listed_.empty()) {
            EXPECT_EQ(disc.VolumeLabel, lastVolumeId());
        }
    }

    // The blocks a compare passes over, as mkdisc built them: the gaps
    // between sessions, a track-at-once track's run-out, and the link and
    // run-in blocks that open the pregap of a track written so (the first
    // one's included).
    std::vector<LbaRange> passedOver() const {
        std::vector<LbaRange> over;
        if (listed_.empty()) {
            return over;
        }
        if (listed_.front().writtenEnd < listed_.front().end) {
            over.push_back(
                {0, std::min(listed_.front().start, emu::kLinkBlocks + emu::kRunInBlocks)});
        }
        for (std::size_t i = 0; i < listed_.size(); ++i) {
            const ReferenceTrack& track = listed_[i];
            const bool last = i + 1 == listed_.size();
            const std::int32_t next = last ? disc_->leadOut : listed_[i + 1].start;
            const bool sessionGoesOn = !last && listed_[i + 1].session == track.session;
            if (track.writtenEnd < track.end && sessionGoesOn) {
                const std::int32_t pregap = disc_->built.plan.tracks[i + 1].pregapStart;
                over.push_back({track.writtenEnd,
                                std::min(next, pregap + emu::kLinkBlocks + emu::kRunInBlocks)});
            } else if (track.writtenEnd < track.end) {
                over.push_back({track.writtenEnd, next});
            } else if (!last && !sessionGoesOn) {
                over.push_back({track.end, next});
            }
        }
        return over;
    }

    // One block per listed track that the compare reads and the BIN holds:
    // in the track's pregap where it has one in its session, else amid its
    // written blocks; with the line its difference is named by.
    std::vector<ChangedBlock> changedBlocks() const {
        const std::vector<LbaRange> over = passedOver();
        auto read = [&over](std::int32_t lba) {
            return std::none_of(over.begin(), over.end(), [lba](const LbaRange& range) {
                return range.from <= lba && lba < range.to;
            });
        };
        std::vector<ChangedBlock> blocks;
        for (std::size_t i = 0; i < listed_.size(); ++i) {
            const ReferenceTrack& track = listed_[i];
            const mkdisc::TrackPlacement& placed = disc_->built.plan.tracks[i];
            const bool pregapInSession = i == 0 || listed_[i - 1].session == track.session;
            std::int32_t lba = track.start - kChangedPregapBlock;
            if (!pregapInSession || lba < placed.storedFrom || lba < placed.pregapStart ||
                !read(lba)) {
                lba = track.start + track.writtenBlocks() / 2;
            }
            blocks.push_back({lba, i,
                              track.audio ? "     ERROR Audio data difference"
                                          : "     ERROR Data field difference"});
        }
        return blocks;
    }

    // Changes a byte of each block in the copy's BIN.
    void change(const fs::path& copy, const std::vector<ChangedBlock>& blocks) const {
        for (const ChangedBlock& block : blocks) {
            const mkdisc::TrackPlacement& placed = disc_->built.plan.tracks.at(block.track);
            const fs::path bin = copy / disc_->built.bins.at(placed.binFile).filename();
            std::fstream file(bin, std::ios::in | std::ios::out | std::ios::binary);
            const auto at =
                static_cast<std::streamoff>((placed.binFrame + block.lba - placed.storedFrom) *
                                                static_cast<std::int64_t>(kRawSector) +
                                            static_cast<std::int64_t>(kChangedByte));
            char byte = 0;
            file.seekg(at);
            file.get(byte);
            file.seekp(at);
            file.put(static_cast<char>(~byte));
            ASSERT_TRUE(file.good()) << bin << " block " << block.lba;
        }
    }

    // Two copies over the range the window offers, the copy changed in
    // `changed` blocks: each of them named as a difference of its track's
    // kind, no other difference and no error, every listed block of every
    // session compared and nothing between sessions.
    void compareCopies(const std::vector<ChangedBlock>& changed) {
        const fs::path copy = discs_ / (recipe_->name + "-copy");
        fs::remove_all(copy);
        fs::copy(disc_->built.descriptor.parent_path(), copy, fs::copy_options::recursive);
        ASSERT_NO_FATAL_FAILURE(change(copy, changed));
        ASSERT_TRUE(start(
            {{'D', disc_->built.descriptor}, {'E', copy / disc_->built.descriptor.filename()}}));
        icons_ = std::make_unique<frontend::Ticons>(*client_);
        TFcompareOptions options;
        options.IniPath = copy / "KEL.INI";
        options.AskYesNo = [this](const QString& question) {
            ADD_FAILURE() << question.toStdString();
            return false;
        };
        options.Tell = [this](const QString& message) { told_.push_back(message.toStdString()); };
        form_ = std::make_unique<TFcompare>(*client_, *icons_, options);
        form_->show();
        auto* masterList = form_->findChild<QComboBox*>("DR_c0");
        ASSERT_TRUE(waitFor([&] { return masterList->count() > 0 || !told_.empty(); }));
        if (listed_.empty()) {
            QTest::mouseClick(form_->findChild<QPushButton*>("comparecd"), Qt::LeftButton);
            EXPECT_EQ(told_, std::vector<std::string>{"Master Disc: No track on the disc"});
            return;
        }
        EXPECT_EQ(form_->findChild<QLineEdit*>("setmax")->text().toInt(), disc_->leadOut);
        QTest::mouseClick(form_->findChild<QPushButton*>("comparecd"), Qt::LeftButton);
        ASSERT_TRUE(waitFor([this] { return !form_->Running(); }, std::chrono::seconds(120)));
        const std::string text = form_->Results().toPlainText().toStdString();
        std::vector<std::string> differences;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            if (line.find("ERROR") != std::string::npos ||
                line.find("FRAME") != std::string::npos) {
                differences.push_back(line);
            }
        }
        std::vector<std::string> expected;
        for (const ChangedBlock& block : changed) {
            expected.push_back(block.named);
            expected.push_back("  FRAME: " + std::to_string(block.lba));
        }
        EXPECT_EQ(differences, expected) << text;
        std::int32_t compared = disc_->leadOut;
        for (const LbaRange& range : passedOver()) {
            compared -= range.to - range.from;
        }
        EXPECT_NE(text.find("Total sectors compared: " + std::to_string(compared)),
                  std::string::npos)
            << text;
    }

    const ReferenceRecipe* recipe_ = nullptr;
    const ReferenceDisc* disc_ = nullptr;
    std::vector<ReferenceTrack> listed_;
    std::unique_ptr<frontend::Ticons> icons_;
    std::unique_ptr<TFcompare> form_;
    std::vector<std::string> told_;
};

TEST_P(FrontendReferenceSet, HealthyAnswer) {
    run();
}

INSTANTIATE_TEST_SUITE_P(
    Discs, FrontendReferenceSet,
    ::testing::Combine(::testing::Range<std::size_t>(0, kel::test::ReferenceRecipes().size()),
                       ::testing::ValuesIn(kPaths)),
    [](const ::testing::TestParamInfo<std::tuple<std::size_t, Path>>& info) {
        return kel::test::ReferenceName(kel::test::ReferenceRecipes().at(std::get<0>(info.param))) +
               "_" + kPathNames[static_cast<int>(std::get<1>(info.param))];
    });

}  // namespace
}  // namespace kel::compare::testing
