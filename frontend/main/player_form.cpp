/*
 * Drives an audio CD through the drive server: each button or timer tick fills KelCdData's
 * parameters, sends a request code through Send, and reads the reply back from KelCdData, whose
 * ChannelInfo, TrackTable and TOC fields all the methods share. Showing the dialog runs
 * FormCreate, which swaps KelCdData.DriveNumber from the chosen letter to the server's device
 * number, sets the track range, and then either follows or starts playback. Hiding it runs
 * FormClose, which stops the poll and puts the letter back. A one-second timer refreshes the
 * position labels and gauges, and it stays off once a request gets no reply at all, until a track
 * or control button is pressed.
 */
#include "frontend/main/player_form.h"

#include <QEvent>
#include <QGridLayout>
#include <algorithm>

#include "frontend/common/drive_letters.h"
#include "frontend/common/kel_cd_data.h"
#include "frontend/common/msf.h"
#include "server/request_codes.h"
#include "ui_player_form.h"

namespace kel::frontend {
namespace {

// These are the AudioStatus values the player tells apart; for any other status ActOnNewTrack does
// nothing.
constexpr std::int16_t kStatusPlaying = 17;
constexpr std::int16_t kStatusPaused = 18;
constexpr std::int16_t kStatusNone = 21;
// A CurrentTrack equal to kNoTrack makes the poll skip the position display.
constexpr std::int32_t kNoTrack = 255;
// FormCreate reads a TOC first track of this value as track 1.
constexpr std::int32_t kFirstTrack170 = 170;

// These are matched against the "tag" property that the constructor reads from each of the seven
// control buttons, and SpeedButtonPlayClick dispatches on them.
constexpr int kTagPlay = 100;
constexpr int kTagPause = 101;
constexpr int kTagStop = 102;
constexpr int kTagBack = 103;
constexpr int kTagStep = 104;
constexpr int kTagPrev = 105;
constexpr int kTagNext = 106;

// These are the step sizes for Back and Step, in frames: kStepFrames on a click, kLongStepFrames
// on a double-click.
constexpr std::int32_t kStepFrames = 5 * kFramesPerSecond;
constexpr std::int32_t kLongStepFrames = 30 * kFramesPerSecond;
// Closer than this to a track's start, "Previous Track" goes to the track
// before instead of restarting this one.
constexpr std::int32_t kRestartWindow = 32;
// When the drive is neither playing nor paused and the disc gauge is within this many seconds of
// its maximum, the poll shows Stopped: with a maximum of 2700 this triggers from 2696 up.
constexpr int kGaugeEndMargin = 4;
// The track buttons sit 20 to a row, so track 21 lands at row 1, column 0, and track 99 at row 4,
// column 18.
constexpr int kButtonColumns = 20;
constexpr int kButtonWidth = 18;
constexpr int kButtonHeight = 16;

// This text is shown when polling stops because a request got no reply.
const QString kNoServerText = QStringLiteral("Drive Server Not Running");

// Formats a frame count as minutes and zero-padded seconds and drops the frame part, so 3 minutes
// 7 seconds gives "3:07".
QString minutesSeconds(std::int32_t frames) {
    std::int32_t minute = 0;
    std::int32_t second = 0;
    std::int32_t frame = 0;
    FramesToMsfParts(frames, minute, second, frame);
    return QString::number(minute) + ":" + QString::fromStdString(ZeroPad(second, 2));
}

// Gives the whole seconds for a gauge, so 3 minutes 7 seconds gives 187; a negative result becomes
// 0.
int gaugeSeconds(std::int32_t frames) {
    std::int32_t minute = 0;
    std::int32_t second = 0;
    std::int32_t frame = 0;
    FramesToMsfParts(frames, minute, second, frame);
    return std::max(minute * 60 + second, 0);
}

// The value is clamped into the gauge's own range, so a position past the length taken from the
// TOC cannot run the bar past its ends.
void setGauge(QProgressBar& gauge, int value) {
    gauge.setValue(std::clamp(value, gauge.minimum(), gauge.maximum()));
}

}  // namespace

// The track buttons are built at run time and stay disabled until FormCreate enables the drive's
// audio tracks; each button passes its track number to SpeedButton1Click.
TCDPlayerForm::TCDPlayerForm(DriveServerClient& client, QWidget* parent)
    : QDialog(parent), client_(client), ui_(std::make_unique<Ui::TCDPlayerForm>()) {
    ui_->setupUi(this);
    setFixedSize(size());
    auto* grid = new QGridLayout(ui_->TrackButtonPanel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    QFont small = font();
    small.setPointSize(7);
    for (int t = 1; t <= kTrackButtons; ++t) {
        auto* button = new QToolButton(ui_->TrackButtonPanel);
        button->setObjectName(QStringLiteral("SpeedButton%1").arg(t));
        button->setText(QString::number(t));
        button->setToolTip(QStringLiteral("Select Track"));
        button->setProperty("tag", t);
        button->setFont(small);
        button->setFixedSize(kButtonWidth, kButtonHeight);
        button->setEnabled(false);
        connect(button, &QToolButton::clicked, this, [this, t] { SpeedButton1Click(t); });
        grid->addWidget(button, (t - 1) / kButtonColumns, (t - 1) % kButtonColumns);
        trackButtons_[static_cast<std::size_t>(t - 1)] = button;
    }
    // The seven control buttons share one handler and are told apart by their "tag" property.
    for (QToolButton* button :
         {ui_->SpeedButtonPlay, ui_->SpeedButtonPause, ui_->SpeedButtonStop, ui_->SpeedButtonBack,
          ui_->SpeedButtonStep, ui_->SpeedButtonPrev, ui_->SpeedButtonNext}) {
        const int tag = button->property("tag").toInt();
        connect(button, &QToolButton::clicked, this, [this, tag] { SpeedButtonPlayClick(tag); });
    }
    // Step and Back receive their double-clicks through eventFilter.
    ui_->SpeedButtonStep->installEventFilter(this);
    ui_->SpeedButtonBack->installEventFilter(this);
    updateTimer_.setInterval(1000);
    connect(&updateTimer_, &QTimer::timeout, this, &TCDPlayerForm::UpdateTimerTimer);
}

TCDPlayerForm::~TCDPlayerForm() = default;

// Returns null for a track outside 1..kTrackButtons.
QToolButton* TCDPlayerForm::TrackButton(int track) const {
    if (track < 1 || track > kTrackButtons) {
        return nullptr;
    }
    return trackButtons_[static_cast<std::size_t>(track - 1)];
}

void TCDPlayerForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Once per showing: activating the open window again changes nothing.
    if (!open_) {
        open_ = true;
        FormCreate();
    }
}

// FormClose runs only after a showing has run FormCreate, which keeps the two paired.
void TCDPlayerForm::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (open_) {
        FormClose();
    }
}

// Puts back the letter that FormCreate replaced with the device number, so that outside the player
// DriveNumber holds a letter again.
void TCDPlayerForm::FormClose() {
    updateTimer_.stop();
    open_ = false;
    KelCdData.DriveNumber = savedLetter_;
}

// All three read the status held in KelCdData.ChannelInfo, as the last query left it.
bool TCDPlayerForm::IsPlaying() const {
    return KelCdData.ChannelInfo.AudioStatus == kStatusPlaying;
}
bool TCDPlayerForm::IsPaused() const {
    return KelCdData.ChannelInfo.AudioStatus == kStatusPaused;
}
bool TCDPlayerForm::IsNoStatus() const {
    return KelCdData.ChannelInfo.AudioStatus == kStatusNone;
}

// Splits one request code into its three fields, so 0x1234 goes out as 0x1000, 0x0200 and 0x34.
// Only a reply error of kNoServerReply marks the server gone; any other error leaves polling on.
void TCDPlayerForm::Send(std::uint16_t code) {
    client_._Send(code & 0xF000u, code & 0x0F00u, code & 0x00FFu);
    if (KelCdData.ReplyError && KelCdData.ReplyErrorCode == kNoServerReply) {
        serverGone_ = true;
    }
}

// A request without any reply means the server has ended: this program does
// not find a new one, and polling on would only log the same loss each second.
void TCDPlayerForm::PollWhileServerAnswers() {
    if (!serverGone_) {
        updateTimer_.start();
        return;
    }
    updateTimer_.stop();
    SetDown(nullptr);
    ui_->StatusLabel->setText(kNoServerText);
}

// A track is valid only inside both the TOC range and 1..99, so a valid track always indexes
// trackButtons_ within bounds.
bool TCDPlayerForm::ValidTrack(std::int32_t track) const {
    return track >= firstTrack_ && track <= lastTrack_ && track >= 1 && track <= kTrackButtons;
}

// There is no range check here; every caller tests ValidTrack first.
std::int32_t TCDPlayerForm::TrackStart(std::int32_t track) const {
    return KelCdData.TrackTable[static_cast<std::size_t>(track - 1)].StartLba;
}

// A track counts as audio only if it is valid and its TrackTable entry has DataTrack zero.
bool TCDPlayerForm::IsAudioTrack(std::int32_t track) const {
    return ValidTrack(track) &&
           KelCdData.TrackTable[static_cast<std::size_t>(track - 1)].DataTrack == 0;
}

// Falls back to lastTrack_ when no track is audio; that is 0 after FormCreate found no device.
std::int32_t TCDPlayerForm::FirstAudioTrack() const {
    for (std::int32_t t = firstTrack_; t <= lastTrack_; ++t) {
        if (IsAudioTrack(t)) {
            return t;
        }
    }
    return lastTrack_;
}

// Checks only the given button among Play, Pause and Stop; a null argument clears all three.
void TCDPlayerForm::SetDown(QToolButton* button) {
    for (QToolButton* each : {ui_->SpeedButtonPlay, ui_->SpeedButtonPause, ui_->SpeedButtonStop}) {
        each->setChecked(each == button);
    }
}

// Every play request starts at 00:02:00 or later: below it lies the lead-in.
void TCDPlayerForm::Play(std::int32_t from) {
    KelCdData.ParamA = std::max(from, playOffset_);
    // The end is always the end of the disc's audio, so play runs on through the following tracks.
    KelCdData.ParamB = audioExtent_ + playOffset_;
    Send(kAudioPlay);
}

void TCDPlayerForm::Stop() {
    Send(kAudioStop);
    SetDown(ui_->SpeedButtonStop);
    ui_->StatusLabel->setText(QStringLiteral("Stopped"));
}

// This only updates the display and sends no request.
void TCDPlayerForm::ShowStopped() {
    ShowTrack();
    ui_->TrackTimeLabel->setText(QStringLiteral("0:00"));
    ui_->TrackDoneGauge->setValue(0);
    ui_->StatusLabel->setText(QStringLiteral("Stopped"));
}

// An invalid selection sends nothing and leaves the buttons as they were.
void TCDPlayerForm::PlayFromTrack() {
    if (!ValidTrack(KelCdData.SelectedTrack)) {
        return;
    }
    Play(TrackStart(KelCdData.SelectedTrack) + playOffset_);
    SetDown(ui_->SpeedButtonPlay);
    ui_->StatusLabel->setText(QStringLiteral("Playing"));
    // The display follows the choice at once, not a poll later.
    ShowTrack();
}

void TCDPlayerForm::ShowTrack() {
    const std::int32_t track = KelCdData.SelectedTrack;
    if (!ValidTrack(track)) {
        return;
    }
    const std::int32_t length = KelCdData.TrackTable[static_cast<std::size_t>(track - 1)].Length;
    ui_->TrackDoneGauge->setMaximum(gaugeSeconds(length));
    ui_->TrackLenLabel->setText(minutesSeconds(length));
    ui_->CurTrkLabel->setText(QString::number(track));
    // Every button gets a style, which clears the previous track's red; the rule applies only
    // while a button is enabled.
    for (int t = 1; t <= kTrackButtons; ++t) {
        trackButtons_[static_cast<std::size_t>(t - 1)]->setStyleSheet(
            t == track ? QStringLiteral("QToolButton:enabled { color: red; }")
                       : QStringLiteral("QToolButton:enabled { color: navy; }"));
    }
}

void TCDPlayerForm::FormCreate() {
    // Every showing starts from a clean state: the server is tried again, and no track is enabled
    // until the TOC has been read.
    playOffset_ = kLbaOffsetFrames;
    savedLetter_ = KelCdData.DriveNumber;
    lastTrack_ = 0;
    serverGone_ = false;
    for (QToolButton* button : trackButtons_) {
        button->setEnabled(false);
    }
    // A letter the server did not pair has no device: nothing is sent.
    if (savedLetter_ < 0 || savedLetter_ >= static_cast<int>(kDriveLetters) ||
        KelCdData.DriveLetterMap[static_cast<std::size_t>(savedLetter_)] == kNoDevice) {
        ui_->LabelDriveLetter->clear();
        ui_->StatusLabel->setText(QStringLiteral("Stopped"));
        return;
    }
    // From here until FormClose, DriveNumber holds the device number the server paired with the
    // letter, not the letter itself.
    const std::uint8_t device = KelCdData.DriveLetterMap[static_cast<std::size_t>(savedLetter_)];
    KelCdData.DriveNumber = device;
    KelCdData.SelectedTrack = 1;
    // A device whose letter index is 26 or above leaves the label empty.
    const int letter = DriveLetterOfDevice(device);
    ui_->LabelDriveLetter->setText(
        letter < 26 ? QString(QLatin1Char(static_cast<char>('A' + letter))) + ":" : QString());

    // The track range is the TOC's, cut to the buttons: TocLastTrack 12 with TocTrackCount 12
    // gives a lastTrack_ of 12, and the first track is at least 1.
    firstTrack_ = KelCdData.TocFirstTrack == kFirstTrack170 ? 1 : KelCdData.TocFirstTrack;
    firstTrack_ = std::max(firstTrack_, 1);
    lastTrack_ =
        std::min<std::int32_t>({KelCdData.TocLastTrack, KelCdData.TocTrackCount, kTrackButtons});
    // An empty range shows 0 instead of a negative count.
    ui_->TotTrkLabel->setText(QString::number(std::max(lastTrack_ - firstTrack_ + 1, 0)));
    ui_->TotalLenLabel->setText(minutesSeconds(audioExtent_));
    ui_->DiskDoneGauge->setMaximum(gaugeSeconds(audioExtent_));
    // Data tracks stay disabled, so a click can never start one.
    for (std::int32_t t = firstTrack_; t <= lastTrack_; ++t) {
        trackButtons_[static_cast<std::size_t>(t - 1)]->setEnabled(IsAudioTrack(t));
    }

    // Opening the player follows a drive that is already playing; otherwise it starts the first
    // audio track at once.
    Send(kAudioQueryChannel);
    if (!KelCdData.ReplyError && IsPlaying()) {
        SetDown(ui_->SpeedButtonPlay);
        ui_->StatusLabel->setText(QStringLiteral("Playing"));
        if (ValidTrack(KelCdData.ChannelInfo.CurrentTrack)) {
            KelCdData.SelectedTrack = KelCdData.ChannelInfo.CurrentTrack;
        }
    } else {
        KelCdData.SelectedTrack = FirstAudioTrack();
        PlayFromTrack();
    }
    ShowTrack();
    // The first poll starts here, or not at all if the query got no reply.
    PollWhileServerAnswers();
}

void TCDPlayerForm::UpdateTimerTimer() {
    Send(kAudioQueryChannel);
    if (serverGone_) {
        PollWhileServerAnswers();
        return;
    }
    if (KelCdData.ReplyError) {
        return;
    }
    const ChannelInfoRecord& info = KelCdData.ChannelInfo;
    // The labels and gauges move only while the drive plays or pauses on a known track; a track
    // outside the range keeps the last display.
    if ((IsPlaying() || IsPaused()) && info.CurrentTrack != kNoTrack) {
        if (!ValidTrack(info.CurrentTrack)) {
            return;
        }
        KelCdData.SelectedTrack = info.CurrentTrack;
        ShowTrack();
        ui_->TrackTimeLabel->setText(QString::number(info.TrackMinute) + ":" +
                                     QString::fromStdString(ZeroPad(info.TrackSecond, 2)));
        // The +1 counts the second under way, so a track position of 1:05 sets 66.
        setGauge(*ui_->TrackDoneGauge, info.TrackMinute * 60 + info.TrackSecond + 1);
        setGauge(*ui_->DiskDoneGauge, info.DiscMinute * 60 + info.DiscSecond + 1);
    } else if (ui_->DiskDoneGauge->value() >= ui_->DiskDoneGauge->maximum() - kGaugeEndMargin) {
        ui_->SpeedButtonPlay->setChecked(false);
        ui_->SpeedButtonPause->setChecked(false);
        ui_->SpeedButtonStop->setChecked(true);
        ui_->StatusLabel->setText(QStringLiteral("Stopped"));
    }
}

// A track button seeks to the track's start and plays from there; clearing serverGone_ lets the
// press try a lost server again.
void TCDPlayerForm::SpeedButton1Click(int tag) {
    if (!ValidTrack(tag)) {
        return;
    }
    serverGone_ = false;
    KelCdData.SelectedTrack = tag;
    KelCdData.ParamA = TrackStart(tag) + playOffset_;
    Send(kAudioSeek);
    PlayFromTrack();
    PollWhileServerAnswers();
}

// Moves back to the nearest audio track below the selection and wraps from the first track to the
// last: with tracks 1 to 12 and track 1 selected, the search starts at 12. If there is no audio
// track at all, the first track is selected.
void TCDPlayerForm::MoveToPreviousTrack() {
    std::int32_t track = KelCdData.SelectedTrack - 1;
    if (!ValidTrack(track)) {
        track = lastTrack_;
    }
    for (; track >= firstTrack_; --track) {
        if (IsAudioTrack(track)) {
            KelCdData.SelectedTrack = track;
            return;
        }
    }
    for (track = lastTrack_; track >= firstTrack_; --track) {
        if (IsAudioTrack(track)) {
            KelCdData.SelectedTrack = track;
            return;
        }
    }
    KelCdData.SelectedTrack = firstTrack_;
}

// Moves forward to the next audio track and wraps past lastTrack_ to the start of the range.
void TCDPlayerForm::MoveToNextTrack() {
    std::int32_t track = KelCdData.SelectedTrack + 1;
    if (!ValidTrack(track)) {
        track = firstTrack_;
    }
    for (; track <= lastTrack_; ++track) {
        if (IsAudioTrack(track)) {
            KelCdData.SelectedTrack = track;
            return;
        }
    }
    // Past the last audio track (a CD Extra's data track follows it): round
    // to the first, never onto a track the drive cannot play.
    KelCdData.SelectedTrack = FirstAudioTrack();
}

// After Previous or Next: the drive's state decides what the new track does.
void TCDPlayerForm::ActOnNewTrack() {
    // While playing, play restarts at the new track's start.
    if (IsPlaying()) {
        Send(kAudioStop);
        PlayFromTrack();
    } else if (IsPaused()) {
        if (ValidTrack(KelCdData.SelectedTrack)) {
            Play(TrackStart(KelCdData.SelectedTrack) + playOffset_);
            Send(kAudioPause);
        }
        ShowTrack();
    } else if (IsNoStatus()) {
        ShowStopped();
    }
}

void TCDPlayerForm::SpeedButtonPlayClick(int tag) {
    // The poll stays off while a press sends its requests, so no timer query lands between them.
    updateTimer_.stop();
    // A press asks the server again, whatever an earlier request met.
    serverGone_ = false;
    // This is a reference, so after each kAudioQueryChannel below, info reads whatever the query
    // left in KelCdData.ChannelInfo.
    const ChannelInfoRecord& info = KelCdData.ChannelInfo;
    switch (tag) {
        case kTagPlay:
            Send(kAudioStop);
            PlayFromTrack();
            break;
        case kTagPause:
            // Pause toggles on the label's text: a second press resumes, and if the drive then
            // does not report playing, play restarts from the selected track's start.
            if (ui_->StatusLabel->text() == QLatin1String("Paused")) {
                Send(kAudioResume);
                Send(kAudioQueryChannel);
                SetDown(ui_->SpeedButtonPlay);
                ui_->StatusLabel->setText(QStringLiteral("Playing"));
                if (!IsPlaying()) {
                    PlayFromTrack();
                }
            } else {
                Send(kAudioPause);
                SetDown(ui_->SpeedButtonPause);
                ui_->StatusLabel->setText(QStringLiteral("Paused"));
            }
            break;
        case kTagStop: {
            // This is read before ShowStopped sets the label: a press while already stopped also
            // rewinds to the first audio track and empties the disc gauge.
            const bool wasStopped = ui_->StatusLabel->text() == QLatin1String("Stopped");
            Send(kAudioStop);
            SetDown(ui_->SpeedButtonStop);
            if (wasStopped) {
                KelCdData.SelectedTrack = FirstAudioTrack();
                ui_->DiskDoneGauge->setValue(0);
            }
            ShowStopped();
            break;
        }
        case kTagBack:
            Send(kAudioQueryChannel);
            if (!KelCdData.ReplyError && IsPlaying()) {
                // Back moves kStepFrames before the disc position; near the start of the disc,
                // Play raises the start to playOffset_.
                Play(MsfToLba(info.DiscMinute, info.DiscSecond, info.DiscFrame) - kStepFrames +
                     playOffset_);
            }
            break;
        case kTagStep:
            Send(kAudioQueryChannel);
            if (!KelCdData.ReplyError && IsPlaying()) {
                // A step that would reach the end of the audio stops instead.
                const std::int32_t to = info.DiscLba + kStepFrames;
                if (to < audioExtent_) {
                    Play(to + playOffset_);
                } else {
                    Stop();
                }
            }
            break;
        case kTagPrev:
            Send(kAudioQueryChannel);
            if (KelCdData.ReplyError) {
                break;
            }
            // With track 3 starting at 20000, a position of 20010 (below 20032) goes to track 2,
            // while 20100 restarts track 3 through ActOnNewTrack.
            if (IsNoStatus() || !ValidTrack(KelCdData.SelectedTrack) ||
                info.DiscLba < TrackStart(KelCdData.SelectedTrack) + kRestartWindow) {
                MoveToPreviousTrack();
            }
            ActOnNewTrack();
            break;
        case kTagNext:
            Send(kAudioQueryChannel);
            if (KelCdData.ReplyError) {
                break;
            }
            // Next always moves one track on; ActOnNewTrack then acts on the drive's state.
            MoveToNextTrack();
            ActOnNewTrack();
            break;
        default:
            break;
    }
    // A press while the dialog is hidden leaves the timer off.
    if (open_) {
        PollWhileServerAnswers();
    }
}

// Steps kLongStepFrames forward, and only while playing; the button's state is not checked.
void TCDPlayerForm::SpeedButtonStepDblClick() {
    Send(kAudioQueryChannel);
    if (KelCdData.ReplyError || !IsPlaying()) {
        return;
    }
    // The audio ends before a CD Extra disc's data session: stepping stops there.
    const std::int32_t to = KelCdData.ChannelInfo.DiscLba + kLongStepFrames;
    if (to >= audioExtent_) {
        Stop();
    } else {
        Play(to + playOffset_);
    }
}

// Steps back kLongStepFrames; a result before the start is raised to playOffset_ by Play.
void TCDPlayerForm::SpeedButtonBackDblClick() {
    Send(kAudioQueryChannel);
    if (KelCdData.ReplyError || !IsPlaying()) {
        return;
    }
    Play(KelCdData.ChannelInfo.DiscLba - kLongStepFrames + playOffset_);
}

// Returning true keeps the double-click from reaching the button itself.
bool TCDPlayerForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == ui_->SpeedButtonStep) {
            SpeedButtonStepDblClick();
            return true;
        }
        if (watched == ui_->SpeedButtonBack) {
            SpeedButtonBackDblClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace kel::frontend
