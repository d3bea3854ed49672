// The player against a scripted drive: which requests each button sends, and
// what the window shows of the drive's answers.
#include "frontend/main/player_form.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTest>
#include <functional>

#include "frontend/common/disc_classification.h"
#include "frontend/common/kel_cd_data.h"
#include "frontend/common/msf.h"
#include "tests/frontend/common/scripted_client.h"
#include "ui_player_form.h"
#include "widget_environment.h"

namespace kel::frontend {
namespace {

using Lines = std::vector<std::string>;
using testing::Record;
using testing::TextReply;

// The device number that drive letter index kLetterD maps to. The tests expect it as the second
// line of each request the player sends.
constexpr int kDevice = 2;
constexpr int kLetterD = 3;
constexpr std::int32_t kLeadOut = 4500;

// A drive whose audio plays only when told and stands still otherwise.
struct ScriptedAudioDrive {
    // Drive status as the player reads it. 21 is what stop sets, 17 is what play and resume set,
    // and 18 is what pause sets; openPlaying and NextWhilePausedWaitsPausedOnTheNewTrack set these
    // values directly to stand the drive in a state.
    int status = 21;
    std::int32_t lba = 0;
    // Track reported in the position reply. It starts at 255, which the player must treat as no
    // usable track until a test sets one.
    std::int32_t track = 255;
    // The table of contents' reply lines; none: the request only succeeds.
    Lines toc;

    // Requests arrive with their code as a decimal string in the first line, so 0x151C arrives as
    // "5404". Position requests are answered from the fields, and the play, stop, pause and resume
    // codes change them. Every other request gets a plain success reply.
    std::optional<Record> answer(const Lines& request) {
        const int code = std::stoi(request[0]);
        if (code == 0x212A && !toc.empty()) {
            return TextReply(toc);
        }
        if (code == 0x1307) {
            std::int32_t m = 0, s = 0, f = 0;
            // The reply gives the position twice: as minutes, seconds and frames of lba + 150, and
            // as the plain lba. For lba 1525, the parts come from frame 1675.
            FramesToMsfParts(lba + 150, m, s, f);
            return TextReply({request[0], "0", "0", "0", "0", "5", "0", "0", std::to_string(m),
                              std::to_string(s), std::to_string(f), std::to_string(lba), "0",
                              std::to_string(track), std::to_string(status), "16"});
        }
        if (code == 0x151C) {
            status = 17;
            // The start address of a play request is lba + 150. "1150" therefore leaves lba at
            // 1000, track 2's first block, and later polls report that position.
            lba = std::stoi(request[2]) - 150;
        } else if (code == 0x1523) {
            status = 21;
        } else if (code == 0x1531) {
            status = 18;
        } else if (code == 0x151F) {
            status = 17;
        }
        return TextReply({request[0], "2"});
    }
};

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Creates the one QApplication before any widget is built.
        testing::WidgetEnvironment::get();
        testing::ResetKelCdData();
        KelCdData.DriveLetterMap[kLetterD] = kDevice;
        KelCdData.DriveNumber = kLetterD;
        KelCdData.TocFirstTrack = 1;
        KelCdData.TocLastTrack = 3;
        KelCdData.TocTrackCount = 3;
        KelCdData.TocLeadOut = kLeadOut;
        // Track 1 is a data track and tracks 2 and 3 are audio. The player's first audio track is
        // therefore 2, and next/previous wrap over 2 and 3 only.
        setTrack(1, 0, 1000, true);
        setTrack(2, 1000, 2000, false);
        setTrack(3, 3000, 1500, false);
        // Every request the player sends goes through the scripted drive unless a test replaces
        // this answer.
        client_.answer = [this](const Lines& request) { return drive_.answer(request); };
        player_ = std::make_unique<TCDPlayerForm>(client_);
        // The audio ends at the lead-out here. Tests of CD Extra discs narrow it.
        player_->SetAudioExtent(kLeadOut);
    }
    void TearDown() override {
        // Destroys the window before the shared data is reset, so its close handling still sees
        // this test's state.
        player_.reset();
        testing::ResetKelCdData();
    }

    static void setTrack(int number, std::int32_t start, std::int32_t length, bool data) {
        CdTrackRecord& track = KelCdData.TrackTable[static_cast<std::size_t>(number - 1)];
        track.TrackNumber = number;
        track.StartLba = start;
        track.Length = length;
        track.DataTrack = data ? 1 : 0;
    }

    // The requests with `code` since the last call of sent().
    std::vector<Lines> sent(int code) {
        std::vector<Lines> found;
        // Looks only at requests after seen_, so each check counts what the last action sent.
        for (std::size_t i = seen_; i < client_.requests.size(); ++i) {
            if (std::stoi(client_.requests[i][0]) == code) {
                found.push_back(client_.requests[i]);
            }
        }
        return found;
    }
    void forget() { seen_ = client_.requests.size(); }

    void click(QToolButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // Opens the player with the drive playing `track` at `lba`.
    void openPlaying(int track, std::int32_t lba) {
        // Sets status 17 before show, so the player finds the drive already playing and sends no
        // play of its own.
        drive_.status = 17;
        drive_.track = track;
        drive_.lba = lba;
        player_->show();
        // Opening traffic is forgotten, so later sent() calls see only the action under test.
        forget();
    }

    Ui::TCDPlayerForm& form() { return player_->Form(); }

    testing::ScriptedClient client_;
    ScriptedAudioDrive drive_;
    std::unique_ptr<TCDPlayerForm> player_;
    std::size_t seen_ = 0;
};

TEST_F(PlayerTest, OpensOnTheFirstAudioTrackOfTheDrivesDevice) {
    player_->show();
    auto plays = sent(0x151C);
    ASSERT_EQ(plays.size(), 1u);
    // Code 5404, device 2, start 1150 (track 2 at 1000, plus 150) and end 4650 (lead-out 4500,
    // plus 150).
    EXPECT_EQ(plays[0], (Lines{"5404", "2", "1150", "4650"}));
    EXPECT_EQ(form().StatusLabel->text(), "Playing");
    EXPECT_EQ(form().CurTrkLabel->text(), "2");
    EXPECT_EQ(form().TotTrkLabel->text(), "3");
    EXPECT_EQ(form().LabelDriveLetter->text(), "D:");
    // The lead-out of 4500 frames at 75 per second is 60 seconds, shown as "1:00".
    EXPECT_EQ(form().TotalLenLabel->text(), "1:00");
    // Button 1 is off because track 1 is data. Button 4 is off because the disc's last track is 3.
    EXPECT_FALSE(player_->TrackButton(1)->isEnabled());
    EXPECT_TRUE(player_->TrackButton(2)->isEnabled());
    EXPECT_TRUE(player_->TrackButton(3)->isEnabled());
    EXPECT_FALSE(player_->TrackButton(4)->isEnabled());
    EXPECT_TRUE(player_->UpdateTimer().isActive());
    // While open, the player holds the device number in DriveNumber in place of the letter index.
    EXPECT_EQ(KelCdData.DriveNumber, kDevice);
}

// No reply at all: the server has ended. Whatever met that, the player says
// so and stops polling; a press that is answered again polls again.
TEST_F(PlayerTest, AServerThatNoLongerAnswersIsNamedAndNotPolled) {
    bool serverUp = true;
    // A reply of nullopt is the client seeing no answer at all.
    client_.answer = [&](const Lines& request) -> std::optional<testing::Record> {
        if (!serverUp) {
            return std::nullopt;
        }
        return drive_.answer(request);
    };
    // Each entry is a point where the server can first go silent. A null entry means the opening
    // itself meets it.
    const std::vector<std::pair<const char*, std::function<void()>>> meetings = {
        {"opening", nullptr},
        {"poll", [&] { player_->UpdateTimerTimer(); }},
        {"play", [&] { click(form().SpeedButtonPlay); }},
        {"pause", [&] { click(form().SpeedButtonPause); }},
        {"next", [&] { click(form().SpeedButtonNext); }},
        {"track", [&] { click(player_->TrackButton(3)); }},
    };
    for (const auto& [name, meet] : meetings) {
        SCOPED_TRACE(name);
        player_->close();
        // The server answers the opening in every case except "opening", where it is already gone.
        serverUp = meet != nullptr;
        player_->show();
        // From here on, whatever `meet` triggers meets the dead server.
        serverUp = false;
        if (meet) {
            meet();
        }
        EXPECT_EQ(form().StatusLabel->text(), "Drive Server Not Running");
        EXPECT_FALSE(player_->UpdateTimer().isActive());
        EXPECT_FALSE(form().SpeedButtonPlay->isChecked());
        EXPECT_FALSE(form().SpeedButtonPause->isChecked());
    }
    serverUp = true;
    // Once the server answers again, one press must bring back the playing status and restart the
    // poll timer.
    click(form().SpeedButtonPlay);
    EXPECT_EQ(form().StatusLabel->text(), "Playing");
    EXPECT_TRUE(player_->UpdateTimer().isActive());
}

TEST_F(PlayerTest, ClosingStopsTheTimerAndGivesTheLetterBack) {
    player_->show();
    player_->close();
    EXPECT_FALSE(player_->UpdateTimer().isActive());
    // Closing puts the letter index back where the device number was.
    EXPECT_EQ(KelCdData.DriveNumber, kLetterD);
}

TEST_F(PlayerTest, ReopeningWhileTheDrivePlaysKeepsItPlaying) {
    openPlaying(3, 3200);
    // The drive already reported playing, so reopening must not restart it.
    EXPECT_TRUE(sent(0x151C).empty());
    EXPECT_EQ(form().StatusLabel->text(), "Playing");
    EXPECT_EQ(form().CurTrkLabel->text(), "3");
}

TEST_F(PlayerTest, ActivatingTheOpenWindowAgainSendsNothing) {
    player_->show();
    forget();
    QEvent activate(QEvent::WindowActivate);
    // Activating the window a second time, then showing it again, must not repeat the opening
    // requests.
    QApplication::sendEvent(player_.get(), &activate);
    player_->show();
    EXPECT_TRUE(client_.requests.size() == seen_);
    EXPECT_EQ(KelCdData.DriveNumber, kDevice);
}

TEST_F(PlayerTest, ALetterWithoutADeviceSendsNothing) {
    // The letter maps to no device: no request is sent, no track button is usable, and the letter
    // index still comes back on close.
    KelCdData.DriveLetterMap[kLetterD] = kNoDevice;
    player_->show();
    EXPECT_TRUE(client_.requests.empty());
    EXPECT_FALSE(player_->TrackButton(2)->isEnabled());
    player_->close();
    EXPECT_EQ(KelCdData.DriveNumber, kLetterD);
}

TEST_F(PlayerTest, TheTimerFollowsTheDrivesPosition) {
    openPlaying(2, 1000 + 75 * 5);
    drive_.lba = 1000 + 75 * 7;
    player_->UpdateTimerTimer();
    EXPECT_EQ(form().TrackTimeLabel->text(), "0:05");
    EXPECT_EQ(form().TrackDoneGauge->value(), 6);
    // 1525 + 150 = 1675 frames, which is 22 seconds; the gauge is expected one higher, at 23.
    EXPECT_EQ(form().DiskDoneGauge->value(), (1000 + 75 * 7 + 150) / 75 + 1);
}

TEST_F(PlayerTest, AReportedTrackOutsideTheDiscChangesNothing) {
    openPlaying(2, 1100);
    // 0 lies below the first track and 4 above the last; the other values lie far outside the
    // disc's track range.
    for (int bad : {0, 4, 99, 100, 254, -7}) {
        drive_.track = bad;
        player_->UpdateTimerTimer();
        EXPECT_EQ(KelCdData.SelectedTrack, 2) << bad;
        EXPECT_EQ(form().CurTrkLabel->text(), "2") << bad;
    }
}

TEST_F(PlayerTest, TrackButtonSeeksAndPlaysThatTrack) {
    player_->show();
    forget();
    click(player_->TrackButton(3));
    // Seeks to 3150, track 3's start of 3000 plus 150, then plays from there to the lead-out.
    EXPECT_EQ(sent(0x1521), (std::vector<Lines>{{"5409", "2", "3150"}}));
    EXPECT_EQ(sent(0x151C), (std::vector<Lines>{{"5404", "2", "3150", "4650"}}));
    EXPECT_EQ(form().CurTrkLabel->text(), "3");
}

TEST_F(PlayerTest, PauseThenPauseAgainResumes) {
    player_->show();
    forget();
    click(form().SpeedButtonPause);
    EXPECT_EQ(sent(0x1531).size(), 1u);
    EXPECT_EQ(form().StatusLabel->text(), "Paused");
    EXPECT_TRUE(form().SpeedButtonPause->isChecked());
    forget();
    click(form().SpeedButtonPause);
    // The second press of pause sends the resume code instead of pause.
    EXPECT_EQ(sent(0x151F).size(), 1u);
    // Because the drive reported playing after the resume, the player must not issue a play of its
    // own.
    EXPECT_TRUE(sent(0x151C).empty()) << "the drive reported playing: no new play";
    EXPECT_EQ(form().StatusLabel->text(), "Playing");
}

TEST_F(PlayerTest, StopTwiceGoesBackToTheFirstAudioTrack) {
    openPlaying(3, 3300);
    click(form().SpeedButtonStop);
    EXPECT_EQ(sent(0x1523).size(), 1u);
    EXPECT_EQ(form().StatusLabel->text(), "Stopped");
    // The first stop keeps the current track. The second goes back to track 2, the first audio
    // track, and clears the time.
    EXPECT_EQ(form().CurTrkLabel->text(), "3");
    click(form().SpeedButtonStop);
    EXPECT_EQ(form().CurTrkLabel->text(), "2");
    EXPECT_EQ(form().TrackTimeLabel->text(), "0:00");
}

TEST_F(PlayerTest, StepBackSetsBothAddressesAndNeverGoesBelowTwoSeconds) {
    openPlaying(2, 1500);
    click(form().SpeedButtonBack);
    // 1500 + 150 - 375 = 1275, five seconds (375 frames) back.
    EXPECT_EQ(sent(0x151C), (std::vector<Lines>{{"5404", "2", "1275", "4650"}}));
    forget();
    drive_.lba = 100;
    click(form().SpeedButtonBack);
    // 100 + 150 - 375 is below 150, so the start clamps at 150.
    EXPECT_EQ(sent(0x151C), (std::vector<Lines>{{"5404", "2", "150", "4650"}}));
    forget();
    drive_.lba = 1000;
    player_->SpeedButtonBackDblClick();
    // A double click on back from 1000 would also fall below 150 and clamps the same way.
    EXPECT_EQ(sent(0x151C), (std::vector<Lines>{{"5404", "2", "150", "4650"}}));
}

TEST_F(PlayerTest, StepForwardFiveThenThirtySeconds) {
    openPlaying(2, 1500);
    // A double click is a click, then the double-click event.
    click(form().SpeedButtonStep);
    const QPointF at(form().SpeedButtonStep->rect().center());
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, at,
                            form().SpeedButtonStep->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                            Qt::NoModifier);
    QApplication::sendEvent(form().SpeedButtonStep, &doubleClick);
    auto plays = sent(0x151C);
    ASSERT_EQ(plays.size(), 2u);
    // First step: 1500 + 375 + 150 = 2025. The scripted drive then sits at 1875.
    EXPECT_EQ(plays[0], (Lines{"5404", "2", std::to_string(1500 + 375 + 150), "4650"}));
    // The double click steps 2250 frames (30 s) from 1875, giving 4275 + 150 after the 150 is
    // added.
    EXPECT_EQ(plays[1], (Lines{"5404", "2", std::to_string(1875 + 2250 + 150), "4650"}));
}

TEST_F(PlayerTest, StepsPastTheAudioStopInsteadOfPlaying) {
    // A CD Extra disc: the audio ends well before the lead-out, and the
    // steps land between the two.
    player_->SetAudioExtent(3000);
    openPlaying(2, 1200);
    // The 30-second step lands at 3450: past the audio extent of 3000 but still before the
    // lead-out.
    ASSERT_LT(1200 + 2250, kLeadOut);
    player_->SpeedButtonStepDblClick();
    EXPECT_TRUE(sent(0x151C).empty());
    EXPECT_EQ(sent(0x1523).size(), 1u);
    EXPECT_EQ(form().StatusLabel->text(), "Stopped");
    forget();
    drive_.status = 17;
    drive_.lba = 2700;
    // From 2700, five seconds on is 3075, also past the audio, so the player stops instead of
    // playing.
    click(form().SpeedButtonStep);
    EXPECT_TRUE(sent(0x151C).empty());
    EXPECT_EQ(sent(0x1523).size(), 1u);
}

TEST_F(PlayerTest, CdExtraPlaysAndStepsOnlyOverItsAudioSession) {
    // 20 s and 40 s of audio; the data session starts after the first
    // session's lead-out at 4500 and the gap of 11400 blocks.
    drive_.toc = {"8490", "1",    "3", "3", "20000", "1",     "0", "0", "1",
                  "2",    "1500", "0", "1", "3",     "15900", "4", "1", "18"};
    DiscClassification disc;
    // The directory callback answers false for every directory. The TOC alone then makes the disc
    // CD Extra, and the track table is replaced from that TOC.
    ASSERT_EQ(ClassifyDisc(client_, kDevice, disc, [](int, DiscDirectory) { return false; }),
              kClassCdExtra);
    // Puts the letter index back in DriveNumber before the player opens from the letter.
    KelCdData.DriveNumber = kLetterD;
    player_->SetAudioExtent(disc.AudioExtent);
    player_->show();
    // Plays from 150, the first audio track's start, up to the session's lead-out of 4500 plus
    // 150.
    EXPECT_EQ(sent(0x151C).back(), (Lines{"5404", "2", "150", "4650"}));
    EXPECT_EQ(form().TotalLenLabel->text().toStdString(), "1:00");
    player_->close();

    openPlaying(2, 3000);
    // Track 2's 3000 frames at 75 per second make 40 seconds.
    EXPECT_EQ(form().TrackLenLabel->text().toStdString(), "0:40");
    player_->SpeedButtonStepDblClick();
    EXPECT_TRUE(sent(0x151C).empty()) << "30 s on is past the audio";
    EXPECT_EQ(sent(0x1523).size(), 1u);
    EXPECT_EQ(form().StatusLabel->text().toStdString(), "Stopped");

    // Next on the last audio track goes round to the first, not onto the data.
    drive_.status = 17;
    drive_.track = 2;
    forget();
    click(form().SpeedButtonNext);
    EXPECT_EQ(form().CurTrkLabel->text().toStdString(), "1");
    EXPECT_EQ(sent(0x151C).back(), (Lines{"5404", "2", "150", "4650"}));
}

TEST_F(PlayerTest, NextAndPreviousWrapOverTheAudioTracks) {
    // The drive sits 200 frames into track 3, the last audio track.
    openPlaying(3, 3000 + 200);
    click(form().SpeedButtonNext);
    EXPECT_EQ(form().CurTrkLabel->text(), "2") << "next on the last wraps to the first audio";
    EXPECT_EQ(sent(0x151C).back()[2], "1150");
    forget();
    drive_.lba = 1000 + 10;
    // Only 10 frames into track 2, previous goes back a track, wrapping from the first audio track
    // to the last.
    click(form().SpeedButtonPrev);
    EXPECT_EQ(form().CurTrkLabel->text(), "3") << "previous on the first audio wraps to the last";
    forget();
    drive_.lba = 3000 + 100;
    // 100 frames into track 3 is past the 32-frame limit, so previous restarts the track at 3150.
    click(form().SpeedButtonPrev);
    EXPECT_EQ(form().CurTrkLabel->text(), "3") << "more than 32 frames in: restart";
    EXPECT_EQ(sent(0x151C).back()[2], "3150");
}

TEST_F(PlayerTest, NextWhilePausedWaitsPausedOnTheNewTrack) {
    openPlaying(2, 1200);
    // The drive reports paused before next is pressed.
    drive_.status = 18;
    click(form().SpeedButtonNext);
    auto plays = sent(0x151C);
    ASSERT_EQ(plays.size(), 1u);
    // Next while paused plays from track 3's start and then sends one pause, so the drive waits on
    // the new track.
    EXPECT_EQ(plays[0][2], "3150");
    EXPECT_EQ(sent(0x1531).size(), 1u);
}

}  // namespace
}  // namespace kel::frontend
