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

enum class Path { KelTrackTable, CompareCopies };
constexpr const char* kPathNames[] = {"KelTrackTable", "CompareCopies"};
constexpr Path kPaths[] = {Path::KelTrackTable, Path::CompareCopies};

constexpr std::size_t kVolumeIdAt = 40;
constexpr std::size_t kVolumeIdLength = 32;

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
                return compareCopies();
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

    // Two identical copies over the range the window offers: no difference,
    // no error, every listed block of every session compared and nothing
    // between sessions.
    void compareCopies() {
        const fs::path copy = discs_ / (recipe_->name + "-copy");
        fs::remove_all(copy);
        fs::copy(disc_->built.descriptor.parent_path(), copy, fs::copy_options::recursive);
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
        EXPECT_EQ(text.find("ERROR"), std::string::npos) << text;
        EXPECT_EQ(text.find("FRAME"), std::string::npos) << text;
        // From the first block to the lead-out, less what no drive reads:
        // the gaps between sessions, a track-at-once track's run-out, and
        // the link and run-in blocks that open the pregap of a track written
        // so (the first one's included).
        std::int32_t compared = disc_->leadOut;
        if (listed_.front().writtenEnd < listed_.front().end) {
            compared -= std::min(listed_.front().start, emu::kLinkBlocks + emu::kRunInBlocks);
        }
        for (std::size_t i = 0; i < listed_.size(); ++i) {
            const bool last = i + 1 == listed_.size();
            const std::int32_t next = last ? disc_->leadOut : listed_[i + 1].start;
            const bool sessionGoesOn = !last && listed_[i + 1].session == listed_[i].session;
            if (listed_[i].writtenEnd < listed_[i].end && sessionGoesOn) {
                compared -= listed_[i].end - listed_[i].writtenEnd +
                            std::min(next - listed_[i].end, emu::kLinkBlocks + emu::kRunInBlocks);
            } else if (listed_[i].writtenEnd < listed_[i].end) {
                compared -= next - listed_[i].writtenEnd;
            } else if (!last && listed_[i + 1].session != listed_[i].session) {
                compared -= next - listed_[i].end;
            }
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
