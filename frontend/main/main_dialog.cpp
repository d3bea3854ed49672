/*
 * Runs the main window: a row of 26 drive tiles, panels describing the selected drive, and buttons
 * that act on it. At startup the constructor builds tiles and timers, and the first show hands a
 * reply buffer to the shared KelCdData. A 100 ms timer then polls until the server reports a
 * connection, and StartApp then scans every drive and removes the splash. Selecting a drive fills
 * the panels by drive type; CD-ROM drives are queried through SendForSelected, which briefly swaps
 * KelCdData.DriveNumber from the letter index to the server's device number. A one-second auto
 * scan polls CD-ROM drives for media changes, and handlers that block pause it through ScanPause.
 */
#include "frontend/main/main_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScrollBar>
#include <chrono>
#include <exception>
#include <fstream>
#include <vector>

#include "frontend/common/disc_classification.h"
#include "frontend/common/drive_ready.h"
#include "frontend/common/kel_cd_data.h"
#include "frontend/common/msf.h"
#include "frontend/common/version_text.h"
#include "frontend/main/autorun.h"
#include "frontend/main/file_dlg.h"
#include "frontend/main/player_form.h"
#include "frontend/main/tools_form.h"
#include "platform/base/log.h"
#include "platform/drives/path_translation.h"
#include "server/request_codes.h"
#include "ui_main_dialog.h"

namespace kel::frontend {
namespace {

// One tile per drive letter A to Z.
constexpr int kLetters = 26;
// Launcher results below this count as a failed start in SetupButtonClick.
constexpr int kLaunchSucceeded = 32;
// Added to the dialog's position to place the tools form.
constexpr int kToolsTopOffset = 154;
constexpr int kToolsLeftOffset = 332;
// mbText divides by this, so 2,048,000 bytes shows as "2 Mb".
constexpr std::int64_t kMegabyte = 1024000;
constexpr std::int64_t kKilobyte = 1024;
// Longest wait for a drive to become ready after its tray is closed.
constexpr std::chrono::milliseconds kLoadReadyLimit{5000};

const QColor kYellow(255, 255, 0);
const QString kNoServerText = QStringLiteral("Drive Server Not Running");

// Stops the auto scan for the life of a handler and restores it from the
// menu's check mark however the handler ends; a handler called from another
// leaves the restoring to the outer one.
class ScanPause {
public:
    // The depth counter is shared by every pause. Only the outermost pause stops the timer, and
    // only the last to end restarts it. For example, RunButtonClick followed by RunProgramDialog
    // takes the depth 0→1→2; the inner destructor brings it to 1 and leaves the timer stopped.
    ScanPause(QTimer& timer, const QAction& autoScan, int& depth)
        : timer_(timer), autoScan_(autoScan), depth_(depth) {
        if (depth_++ == 0) {
            timer_.stop();
        }
    }
    ~ScanPause() {
        // The timer restarts only if Auto Scan is still checked when the outermost handler ends.
        if (--depth_ == 0 && autoScan_.isChecked()) {
            timer_.start();
        }
    }
    ScanPause(const ScanPause&) = delete;
    ScanPause& operator=(const ScanPause&) = delete;

private:
    QTimer& timer_;
    const QAction& autoScan_;
    int& depth_;
};

// No colour: the ordinary face colour again.
void setPanelColour(QWidget& panel, const QColor* colour) {
    // The palette starts from the application's default for the widget, so a null colour resets
    // the background.
    QPalette colours = QApplication::palette(&panel);
    if (colour) {
        colours.setColor(QPalette::Window, *colour);
    }
    panel.setPalette(colours);
}

QString mbText(std::int64_t bytes) {
    // Integer division truncates: 1,500,000 bytes shows "1 Mb".
    return QString::number(bytes / kMegabyte) + " Mb";
}

}  // namespace

TCDTolvarMainDialogBox::TCDTolvarMainDialogBox(MainDialogParts parts, QWidget* parent)
    : QWidget(parent),
      parts_(std::move(parts)),
      ui_(std::make_unique<Ui::TCDTolvarMainDialogBox>()),
      popupMenu_(this) {
    ui_->setupUi(this);
    setFixedSize(size());
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    // Tile n (1 to 26) is stored at index n-1 and starts at x = (n-1) tile widths.
    // ArrangeDrivePanels later packs the visible tiles.
    for (int n = 1; n <= kLetters; ++n) {
        auto* tile = new DriveTile(n, ui_->DriveIconContents);
        tile->move((n - 1) * DriveTile::kWidth, 0);
        connect(tile, &DriveTile::Clicked, this, &TCDTolvarMainDialogBox::PanelDriveAClick);
        connect(tile, &DriveTile::DoubleClicked, this,
                &TCDTolvarMainDialogBox::PanelDriveADblClick);
        tiles_[static_cast<std::size_t>(n - 1)] = tile;
    }
    // One scroll step moves exactly one tile.
    ui_->DriveIconScrollBox->horizontalScrollBar()->setSingleStep(DriveTile::kWidth);
    // A single space rather than an empty caption is used as the blank throughout.
    driveCaptions_.fill(QStringLiteral(" "));
    Bucket = parts_.Icons.MakeOtherIcon(kIconReading);
    CDunknown = parts_.Icons.CdImage(kClassNone);

    connect(ui_->RunButton, &QPushButton::clicked, this, &TCDTolvarMainDialogBox::RunButtonClick);
    connect(ui_->PlayButton, &QPushButton::clicked, this, &TCDTolvarMainDialogBox::PlayButtonClick);
    connect(ui_->SetupButton, &QPushButton::clicked, this,
            &TCDTolvarMainDialogBox::SetupButtonClick);
    connect(ui_->OpenLoadButton, &QPushButton::clicked, this,
            &TCDTolvarMainDialogBox::OpenLoadButtonClick);
    connect(ui_->ToolsButton, &QPushButton::clicked, this,
            &TCDTolvarMainDialogBox::ToolsButtonClick);
    connect(ui_->ScanButton, &QToolButton::clicked, this, &TCDTolvarMainDialogBox::ScanButtonClick);
    // Double clicks on these two widgets are caught in eventFilter.
    ui_->ScanButton->installEventFilter(this);
    ui_->LabelVersion->installEventFilter(this);

    autoScan_ = popupMenu_.addAction(QStringLiteral("Enable Auto Scan"));
    autoScan_->setObjectName(QStringLiteral("AutoScan"));
    autoScan_->setCheckable(true);
    connect(autoScan_, &QAction::triggered, this, &TCDTolvarMainDialogBox::AutoScanClick);
    // A right click on either the drive row or the info box opens the menu holding Auto Scan.
    for (QWidget* area :
         {static_cast<QWidget*>(ui_->DriveIconPanel), static_cast<QWidget*>(ui_->DriveInfo)}) {
        area->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(area, &QWidget::customContextMenuRequested, this,
                [this, area](const QPoint& at) { popupMenu_.popup(area->mapToGlobal(at)); });
    }

    // Neither timer starts here. testkel16 starts in FormActivate, and scanTimer_ starts only
    // through RestoreScanTimer after a scan.
    testkel16.setInterval(100);
    connect(&testkel16, &QTimer::timeout, this, &TCDTolvarMainDialogBox::testkel16Timer);
    scanTimer_.setInterval(1000);
    connect(&scanTimer_, &QTimer::timeout, this, &TCDTolvarMainDialogBox::ScanTimerTimer);
    // Clearing ServerConnected makes the startup poll wait for a fresh handshake.
    FormCreate();
}

TCDTolvarMainDialogBox::~TCDTolvarMainDialogBox() = default;

void TCDTolvarMainDialogBox::FormCreate() {
    setCursor(Qt::WaitCursor);
    KelCdData.ServerConnected = 0;
}

void TCDTolvarMainDialogBox::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormActivate();
}

void TCDTolvarMainDialogBox::FormActivate() {
    // showEvent fires again after a hide or minimise, so the guard keeps this to a single run.
    if (activated_) {
        return;
    }
    activated_ = true;
    // The buffer is sized for the largest reply and given to KelCdData; closeEvent clears it
    // again.
    replyBuffer_.assign(kSectorBufferCapacity, 0);
    KelCdData.ServerReplyBuffer = replyBuffer_;
    selected_ = -1;
    KelCdData.DriveNumber = -1;
    testkel16.start();
}

void TCDTolvarMainDialogBox::testkel16Timer() {
    // started_ keeps StartApp to one call even if a tick is already queued.
    if (!KelCdData.ServerConnected || started_) {
        return;
    }
    testkel16.stop();
    started_ = true;
    StartApp();
}

void TCDTolvarMainDialogBox::ServerNotFound(const QString& message) {
    // Polling stops so StartApp never runs. exit(1) makes QApplication::exec in main return 1.
    testkel16.stop();
    if (splash_) {
        splash_->hide();
        splash_->deleteLater();
    }
    unsetCursor();
    QMessageBox::critical(this, windowTitle(), message);
    QCoreApplication::exit(1);
}

void TCDTolvarMainDialogBox::StopPlay() {
    // Stop is sent only while audio is playing.
    if (KelCdData.ChannelInfo.AudioStatus == kAudioStatusPlaying) {
        SendForSelected(kAudioStop);
    }
}

void TCDTolvarMainDialogBox::Send(std::uint16_t code) {
    // Splits the code into three fields: top nibble, second nibble and low byte. For example,
    // 0x1203 is sent as 0x1000, 0x0200 and 0x03.
    parts_.Client._Send(code & 0xF000u, code & 0x0F00u, code & 0x00FFu);
}

bool TCDTolvarMainDialogBox::SendForSelected(std::uint16_t code) {
    // Nothing is sent when no drive is selected or the letter maps to no device; the result is
    // then false. A true result says only that the request went out, so callers check
    // KelCdData.ReplyError themselves.
    if (selected_ < 0 || selected_ >= kLetters) {
        return false;
    }
    const std::uint8_t device = KelCdData.DriveLetterMap[static_cast<std::size_t>(selected_)];
    if (device == kNoDevice) {
        return false;
    }
    KelCdData.DriveNumber = device;
    Send(code);
    // DriveNumber holds the letter index everywhere else, so it is restored right after the send.
    KelCdData.DriveNumber = static_cast<std::int16_t>(selected_);
    return true;
}

void TCDTolvarMainDialogBox::StartApp() {
    Send(kSystemDeviceList);
    // Records are read up to LastDriveIndex, capped at kDriveRecords. Each CD-ROM record is
    // addressed by its own device number.
    const int records = std::min<int>(KelCdData.LastDriveIndex + 1, kDriveRecords);
    for (int i = 0; i < records; ++i) {
        const CdDriveRecord& record = KelCdData.DriveTable[static_cast<std::size_t>(i)];
        if (record.DeviceType == kCdRomDeviceType) {
            KelCdData.DriveNumber = record.DeviceNumber;
            Send(kDriveMediaChanged);
        }
    }
    // selected_ is still -1 here, because FormActivate set it.
    KelCdData.DriveNumber = static_cast<std::int16_t>(selected_);
    ui_->LabelVersion->setText(QString::fromStdString(GetWindowsVersionText()));
    ui_->PlayButton->setEnabled(false);
    ui_->RunButton->setEnabled(false);
    ui_->SetupButton->setEnabled(false);
    ClearDriveCaptions();
    // The buttons stay disabled until the scan has selected and filled each drive.
    ScanAllDrives();
    ArrangeDrivePanels();
    // The splash leaves only after the first full scan, as the constructor's caller expects.
    if (splash_) {
        splash_->hide();
        splash_->deleteLater();
    }
    unsetCursor();
    emit StartedUp();
}

void TCDTolvarMainDialogBox::RestoreScanTimer() {
    if (autoScan_->isChecked()) {
        scanTimer_.start();
    } else {
        scanTimer_.stop();
    }
}

void TCDTolvarMainDialogBox::ScanAllDrives() {
    ui_->ScanButton->setText(QStringLiteral("Scanning"));
    ui_->ScanButton->repaint();
    // Walks Z down to A, so the scan ends with drive A selected.
    for (int n = kLetters; n >= 1; --n) {
        SelectDrive(n);
        ShowDriveCaption();
    }
    ui_->ScanButton->setText(QStringLiteral("Scan"));
    // This may restart the timer even inside a ScanPause; the pause's destructor then restarts it
    // again only if Auto Scan is checked.
    RestoreScanTimer();
}

void TCDTolvarMainDialogBox::ArrangeDrivePanels() {
    int rank = 0;
    // Tiles hidden by SelectDrive take no space. The strip is always at least one tile wide.
    for (DriveTile* tile : tiles_) {
        if (!tile->isHidden()) {
            tile->move(rank * DriveTile::kWidth, 0);
            ++rank;
        }
    }
    ui_->DriveIconContents->resize(std::max(rank, 1) * DriveTile::kWidth, DriveTile::kHeight);
}

void TCDTolvarMainDialogBox::ClearDriveCaptions() {
    driveCaptions_.fill(QStringLiteral(" "));
}

void TCDTolvarMainDialogBox::ShowDriveCaption() {
    // Does nothing when no drive is selected.
    if (selected_ >= 0 && selected_ < kLetters) {
        tiles_[static_cast<std::size_t>(selected_)]->SetCaption(
            driveCaptions_[static_cast<std::size_t>(selected_)]);
    }
}

void TCDTolvarMainDialogBox::ClearDriveTile() {
    // Assumes a valid selection; callers check selected_ first.
    DriveTile* tile = tiles_[static_cast<std::size_t>(selected_)];
    tile->SetCaption(QStringLiteral(" "));
    tile->SetPicture(parts_.Icons.MakeOtherIcon(kIconCdDrive));
}

QString TCDTolvarMainDialogBox::Letter() const {
    // With no selection, -1 is clamped to 0 and the letter shown is "A".
    return QString(QLatin1Char(static_cast<char>('A' + std::max(selected_, 0))));
}

bool TCDTolvarMainDialogBox::DoorOpen(int letterIndex) const {
    return letterIndex >= 0 && letterIndex < kLetters &&
           doorOpen_[static_cast<std::size_t>(letterIndex)];
}

DriveTile* TCDTolvarMainDialogBox::Tile(int letterNumber) const {
    // letterNumber is 1-based; anything outside 1 to 26 gives null.
    if (letterNumber < 1 || letterNumber > kLetters) {
        return nullptr;
    }
    return tiles_[static_cast<std::size_t>(letterNumber - 1)];
}

void TCDTolvarMainDialogBox::ShowOpenLoadCaption() {
    // Reads the tool's own record of the tray, not the drive's state.
    ui_->OpenLoadButton->setText(DoorOpen(selected_) ? QStringLiteral("Close")
                                                     : QStringLiteral("Open"));
}

void TCDTolvarMainDialogBox::SaveScroll() {
    savedScroll_ = ui_->DriveIconScrollBox->horizontalScrollBar()->value();
}

void TCDTolvarMainDialogBox::RestoreScroll() {
    ui_->DriveIconScrollBox->horizontalScrollBar()->setValue(savedScroll_);
}

void TCDTolvarMainDialogBox::SetFunctionButtons(bool play, bool autoRun, bool setup, bool open) {
    ui_->PlayButton->setEnabled(play);
    ui_->RunButton->setEnabled(autoRun);
    ui_->SetupButton->setEnabled(setup);
    ui_->OpenLoadButton->setEnabled(open);
}

void TCDTolvarMainDialogBox::SelectDrive(int letterNumber) {
    if (letterNumber < 1 || letterNumber > kLetters) {
        return;
    }
    // The loading state is shown and repainted before querying the drive, because the query below
    // may block.
    setCursor(Qt::WaitCursor);
    // The argument is 1-based, while selected_ and DriveNumber are 0-based.
    selected_ = letterNumber - 1;
    KelCdData.DriveNumber = static_cast<std::int16_t>(selected_);
    SaveScroll();
    for (DriveTile* tile : tiles_) {
        tile->SetSelected(tile->Tag() == letterNumber);
    }
    ShowOpenLoadCaption();
    ui_->DriveInfo->setTitle(QStringLiteral("Drive ") + Letter() + QLatin1Char(':'));
    Bucket = parts_.Icons.MakeOtherIcon(kIconReading);
    setPanelColour(*ui_->PanelDiscType, &kYellow);
    ui_->PanelDiscType->setText(QStringLiteral("<<< Loading CD. Please Wait.>>>"));
    ui_->PanelTracks->clear();
    ui_->PanelDiscSize->clear();
    ui_->PanelDiscLength->clear();
    ui_->PanelDiscVolumeID->clear();
    SetFunctionButtons(false, false, false, false);
    ui_->ToolsButton->setEnabled(false);
    repaint();

    try {
        const char letter = static_cast<char>('A' + selected_);
        const drives::DriveType type = parts_.Drives.type(letter);
        setPanelColour(*ui_->PanelDiscType, nullptr);
        auto& caption = driveCaptions_[static_cast<std::size_t>(selected_)];
        switch (type) {
            case drives::DriveType::Removable:
                // A removable drive at A or B is shown as a floppy.
                if (letter >= 'C') {
                    ui_->PanelDiscType->setText(QStringLiteral("Removable Media"));
                    Bucket = parts_.Icons.MakeOtherIcon(kIconRemovable);
                } else {
                    ui_->PanelDiscType->setText(QStringLiteral("Floppy Disk"));
                    Bucket = parts_.Icons.MakeOtherIcon(kIconFloppy);
                }
                ShowDriveCaption();
                ui_->PanelDiscLength->clear();
                SetFunctionButtons(false, true, true, false);
                break;
            case drives::DriveType::Fixed:
            case drives::DriveType::Remote: {
                const bool fixed = type == drives::DriveType::Fixed;
                Bucket = parts_.Icons.MakeOtherIcon(fixed ? kIconHardDisk : kIconNetwork);
                ui_->PanelDiscType->setText(fixed ? QStringLiteral("Hard Disk")
                                                  : QStringLiteral("Network Drive"));
                const auto volume = parts_.Drives.volume(letter);
                // A drive with no volume information shows "0 Mb".
                ui_->PanelDiscSize->setText(
                    mbText(volume ? static_cast<std::int64_t>(volume->totalBytes) : 0));
                ui_->PanelDiscLength->clear();
                ui_->PanelDiscVolumeID->setText(caption);
                SetFunctionButtons(false, true, true, false);
                break;
            }
            case drives::DriveType::CdRom:
                SelectCdRom(selected_);
                break;
            default:
                ui_->PanelDiscType->setText(QStringLiteral("Drive Not Available"));
                // An unavailable drive's tile is hidden; ArrangeDrivePanels then closes the gap.
                tiles_[static_cast<std::size_t>(selected_)]->hide();
                break;
        }
    } catch (const std::exception& error) {
        log::warning("kel", std::string("selecting a drive failed: ") + error.what());
        ui_->PanelDiscSize->setText(QStringLiteral("Error"));
        // On failure the buttons come from whatever disc class was last stored.
        CDButtonSet();
    }
    // Bucket holds the picture chosen by whichever branch ran, or the reading icon if none changed
    // it.
    tiles_[static_cast<std::size_t>(selected_)]->SetPicture(Bucket);
    RestoreScroll();
    unsetCursor();
}

void TCDTolvarMainDialogBox::SelectCdRom(int letterIndex) {
    auto& caption = driveCaptions_[static_cast<std::size_t>(letterIndex)];
    ui_->ToolsButton->setEnabled(true);
    audioTracks_ = 0;
    Bucket = parts_.Icons.MakeOtherIcon(kIconCdDrive);
    ui_->OpenLoadButton->setEnabled(true);
    const std::uint8_t device = KelCdData.DriveLetterMap[static_cast<std::size_t>(letterIndex)];
    if (!SendForSelected(kDiscVolumeInfo) || KelCdData.ReplyError) {
        // No reply at all says nothing of the drive: the server has ended.
        const bool noServer = KelCdData.ReplyErrorCode == kNoServerReply && device != kNoDevice;
        ui_->PanelDiscType->setText(noServer ? kNoServerText : QStringLiteral("Drive Not Ready"));
        ui_->PanelDiscSize->setText(noServer ? QString() : QStringLiteral("No Disc"));
        ui_->PanelDiscLength->clear();
        caption = noServer ? QStringLiteral("No Server") : QStringLiteral("No Disc");
        // Open stays enabled so the tray can still be operated.
        SetFunctionButtons(false, false, false, true);
        discClass_ = kDriveNotAnswering;
        ShowDriveCaption();
        return;
    }
    // A disc that answers sits in a closed tray, however the tray was closed.
    doorOpen_[static_cast<std::size_t>(letterIndex)] = false;
    ShowOpenLoadCaption();
    std::int32_t minute = 0;
    std::int32_t second = 0;
    std::int32_t frame = 0;
    // Only minutes and seconds of the lead-out position are shown; frames are dropped.
    FramesToMsfParts(KelCdData.TocLeadOut, minute, second, frame);
    ui_->PanelDiscLength->setText(
        QString::fromStdString(ZeroPad(minute, 2) + "min " + ZeroPad(second, 2) + "sec"));
    Bucket = parts_.Icons.MakeDriveIcon(device);
    KelCdData.DriveNumber = static_cast<std::int16_t>(letterIndex);
    const DiscClassification& disc = parts_.Icons.Disc();
    discClass_ = disc.DiscClass;
    audioTracks_ = disc.AudioTracks;
    // The class is clamped to 0 to kClassNone so it always indexes DiscTypeNames.
    const auto name = static_cast<std::size_t>(std::clamp<int>(disc.DiscClass, 0, kClassNone));
    ui_->PanelDiscType->setText(QString::fromUtf8(DiscTypeNames[name].data(),
                                                  static_cast<int>(DiscTypeNames[name].size())));
    caption = QString::fromStdString(disc.VolumeLabel);
    ui_->PanelTracks->setText(QString::number(disc.AudioTracks + disc.DataTracks));
    ui_->PanelDiscVolumeID->setText(caption);
    // DataSize is a sector count and is multiplied by the cooked sector size; zero shows a blank.
    ui_->PanelDiscSize->setText(disc.DataSize != 0
                                    ? mbText(std::int64_t{disc.DataSize} * kCookedSectorSize)
                                    : QStringLiteral(" "));
    CDButtonSet();
    ShowDriveCaption();
}

void TCDTolvarMainDialogBox::CDButtonSet() {
    if (selected_ < 0) {
        return;
    }
    // The button arguments are play, autorun, setup and open, in that order. Autorun is never
    // offered on Win32s.
    const bool autoRun = !PlatformIsWin32s;
    const bool anyAudio = audioTracks_ >= 1;
    auto& caption = driveCaptions_[static_cast<std::size_t>(selected_)];
    switch (discClass_) {
        case kClassAudio:
            SetFunctionButtons(true, false, false, true);
            caption = QStringLiteral("Audio CD");
            break;
        case kClassCdRom:
            SetFunctionButtons(false, autoRun, true, true);
            break;
        case kClassEnhanced:
        case kClassMixedMode:
        case kClassCdExtra:
            SetFunctionButtons(true, autoRun, true, true);
            break;
        case kClassPhoto:
        case kClassKaraoke:
        case kClassVideo:
            SetFunctionButtons(anyAudio, autoRun, true, true);
            break;
        default:
            // Unknown classes, including kDriveNotAnswering, allow play only when audio tracks
            // exist and the platform is not Windows 95. They also get the unknown-CD picture and
            // caption.
            SetFunctionButtons(anyAudio && !PlatformIsWin95, false, false, true);
            Bucket = CDunknown;
            caption = QStringLiteral("Unknown CD");
            break;
    }
}

void TCDTolvarMainDialogBox::PanelDriveAClick(int letterNumber) {
    // If the current drive's tray is recorded as open, it is closed before the selection moves.
    if (ui_->OpenLoadButton->isEnabled() && DoorOpen(selected_)) {
        OpenLoadButtonClick();
    }
    SelectDrive(letterNumber);
}

void TCDTolvarMainDialogBox::PanelDriveADblClick(int letterNumber) {
    PanelDriveAClick(letterNumber);
    DriveDoubleClickAction();
}

void TCDTolvarMainDialogBox::DriveDoubleClickAction() {
    if (selected_ < 0) {
        return;
    }
    ScanPause pause(scanTimer_, *autoScan_, pauseDepth_);
    // Dispatch is on the text in the disc type panel, so these strings must match the ones
    // SelectDrive and SelectCdRom set.
    const QString kind = ui_->PanelDiscType->text();
    if (kind == QLatin1String("Floppy Disk") || kind == QLatin1String("Removable Media")) {
        ui_->PanelDiscSize->clear();
        const auto volume = parts_.Drives.volume(static_cast<char>('A' + selected_));
        const auto bytes = volume ? static_cast<std::int64_t>(volume->totalBytes) : 0;
        if (bytes < 1) {
            QMessageBox::information(this, windowTitle(), QStringLiteral("No disk in the drive."));
            return;
        }
        // Floppies show kilobytes (1,440,000 bytes gives 1406 Kb); removable media show Mb.
        ui_->PanelDiscSize->setText(kind == QLatin1String("Floppy Disk")
                                        ? QString::number(bytes / kKilobyte) + " Kb"
                                        : mbText(bytes));
        RunProgramDialog();
    } else if (kind == QLatin1String("Drive Not Ready") || kind == kNoServerText) {
        QMessageBox::information(this, windowTitle(), kind);
    } else if (kind == QLatin1String("Audio")) {
        PlayButtonClick();
    } else {
        RunProgramDialog();
    }
}

void TCDTolvarMainDialogBox::RunProgramDialog() {
    ScanPause pause(scanTimer_, *autoScan_, pauseDepth_);
    SaveScroll();
    const QString root = Letter() + QStringLiteral(":\\");
    QString name = root;
    // The program runs only if the prompt is confirmed with a path other than the bare root.
    if (parts_.FileDlg.RunProgramPrompt(name) && name != root) {
        parts_.Launch.ShellExec(name.toStdString(), "", "");
    }
    RestoreScroll();
}

void TCDTolvarMainDialogBox::OpenLoadButtonClick() {
    if (selected_ < 0) {
        return;
    }
    ScanPause pause(scanTimer_, *autoScan_, pauseDepth_);
    setCursor(Qt::WaitCursor);
    SendForSelected(kDriveDeviceStatus);
    ClearDriveTile();
    // doorOpen_ is the tool's own record, so the button toggles it rather than asking the drive.
    auto& door = doorOpen_[static_cast<std::size_t>(selected_)];
    if (door) {
        door = false;
        ShowOpenLoadCaption();
        if (SendForSelected(kDriveClose)) {
            // The drive answers NOT READY, then UNIT ATTENTION, while the
            // disc spins up; the tile would show no disc until clicked again.
            WaitUntilDriveReady(parts_.Client,
                                KelCdData.DriveLetterMap[static_cast<std::size_t>(selected_)],
                                kLoadReadyLimit);
        }
        // SelectDrive takes a 1-based number, hence +1. Selecting again refreshes the panels once
        // the disc is ready.
        SelectDrive(selected_ + 1);
    } else {
        // The panels show no disc before the eject is sent.
        ui_->PanelDiscType->setText(QStringLiteral("Drive Not Ready"));
        ui_->PanelDiscSize->setText(QStringLiteral("No Disc"));
        driveCaptions_[static_cast<std::size_t>(selected_)] = QStringLiteral("No Disc");
        ui_->PanelDiscLength->setText(QStringLiteral(" "));
        ui_->PanelTracks->setText(QStringLiteral(" "));
        ui_->PanelDiscVolumeID->setText(QStringLiteral(" "));
        door = true;
        ShowOpenLoadCaption();
        ui_->PlayButton->setEnabled(false);
        ui_->RunButton->setEnabled(false);
        ui_->SetupButton->setEnabled(false);
        SendForSelected(kDriveEject);
    }
    unsetCursor();
}

void TCDTolvarMainDialogBox::RunButtonClick() {
    if (selected_ < 0) {
        return;
    }
    ScanPause pause(scanTimer_, *autoScan_, pauseDepth_);
    const std::string root = Letter().toStdString() + ":\\";
    const char letter = static_cast<char>('A' + selected_);
    const drives::Translation inf = drives::translatePath(root + "Autorun.inf", parts_.Drives);
    std::ifstream file;
    // A missing Autorun.inf falls back to the run-program prompt; a file that is not an autorun
    // entry does nothing.
    if (inf.status == drives::Lookup::Found) {
        file.open(inf.path);
    }
    if (!file.is_open()) {
        RunProgramDialog();
        return;
    }
    const AutorunEntry entry = ParseAutorun(file);
    file.close();
    if (!entry.IsAutorun) {
        return;
    }
    const auto folder = parts_.Drives.root(letter);
    const std::string directory = folder ? folder->string() : std::string();
    if (!entry.Program) {
        // With no program named, the inf file itself is handed to the shell, working in the
        // drive's root folder, or in no folder if that is unknown.
        parts_.Launch.ShellExec(inf.path.string(), "", directory);
        return;
    }
    // Only files on the disc itself: ".." stops at its root, and a link that
    // leads off the disc is refused.
    const drives::Translation program = drives::translatePath(root + *entry.Program, parts_.Drives);
    if (program.status != drives::Lookup::Found) {
        log::warning("kel", "autorun program \"" + *entry.Program + "\": " + program.error);
        return;
    }
    parts_.Launch.ShellExec(program.path.string(), entry.Parameters, directory);
}

void TCDTolvarMainDialogBox::SetupButtonClick() {
    if (selected_ < 0) {
        return;
    }
    ScanPause pause(scanTimer_, *autoScan_, pauseDepth_);
    const std::string root = Letter().toStdString() + ":\\";
    // install.exe is tried only when setup.exe fails; the warning appears only when both fail.
    if (parts_.Launch.WinExec(root + "setup.exe") < kLaunchSucceeded &&
        parts_.Launch.WinExec(root + "install.exe") < kLaunchSucceeded) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("Setup/Install program does not exist in Root "
                                            "Directory."));
    }
}

void TCDTolvarMainDialogBox::ScanTimerTimer() {
    std::vector<int> changed;
    const int records = std::min<int>(KelCdData.LastDriveIndex + 1, kDriveRecords);
    for (int i = 0; i < records; ++i) {
        const CdDriveRecord& record = KelCdData.DriveTable[static_cast<std::size_t>(i)];
        // Only CD-ROM records with a letter A to Z are polled.
        if (record.DeviceType != kCdRomDeviceType || record.LetterIndex >= kLetters) {
            continue;
        }
        KelCdData.DriveNumber = record.DeviceNumber;
        Send(kDriveMediaChanged);
        if (KelCdData.MediaChanged) {
            changed.push_back(record.LetterIndex + 1);
        }
    }
    // DriveNumber is restored before SelectDrive runs. Every change is collected first, so polling
    // ends before the slow selections, and the last changed drive stays selected.
    KelCdData.DriveNumber = static_cast<std::int16_t>(selected_);
    // The selection follows a changed drive, so that the buttons act on the
    // drive the information box shows.
    for (int letterNumber : changed) {
        SelectDrive(letterNumber);
    }
}

void TCDTolvarMainDialogBox::ScanButtonClick() {
    ScanPause pause(scanTimer_, *autoScan_, pauseDepth_);
    ScanAllDrives();
}

void TCDTolvarMainDialogBox::ScanButtonDblClick() {
    // ScanAllDrives restarts the timer when Auto Scan is checked. The second stop leaves it
    // stopped anyway, while the menu check mark keeps its state.
    scanTimer_.stop();
    ScanAllDrives();
    scanTimer_.stop();
}

void TCDTolvarMainDialogBox::AutoScanClick() {
    // triggered fires after the check mark has toggled, so the timer follows the new state.
    RestoreScanTimer();
}

void TCDTolvarMainDialogBox::PlayButtonClick() {
    if (selected_ < 0) {
        return;
    }
    ScanPause pause(scanTimer_, *autoScan_, pauseDepth_);
    SaveScroll();
    // exec blocks until the player closes; Play stays disabled meanwhile.
    ui_->PlayButton->setEnabled(false);
    KelCdData.DriveNumber = static_cast<std::int16_t>(selected_);
    parts_.Player.SetAudioExtent(parts_.Icons.Disc().AudioExtent);
    parts_.Player.exec();
    ui_->PlayButton->setEnabled(true);
    RestoreScroll();
}

void TCDTolvarMainDialogBox::ToolsButtonClick() {
    if (selected_ < 0) {
        return;
    }
    ScanPause pause(scanTimer_, *autoScan_, pauseDepth_);
    // The tools form gets the disc class, the device number and a position relative to this
    // dialog.
    parts_.Tools.Prepare(discClass_, KelCdData.DriveLetterMap[static_cast<std::size_t>(selected_)],
                         QPoint(x() + kToolsLeftOffset, y() + kToolsTopOffset));
    ui_->ToolsButton->setEnabled(false);
    parts_.Tools.exec();
    ui_->ToolsButton->setEnabled(true);
    RestoreScroll();
}

void TCDTolvarMainDialogBox::LabelMSCDEXDblClick() {
    // A double click on the version label sends a reset to the selected drive.
    SendForSelected(kDriveReset);
}

bool TCDTolvarMainDialogBox::eventFilter(QObject* watched, QEvent* event) {
    // Only double clicks on these two widgets are consumed; every other event takes the default
    // path.
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == ui_->ScanButton) {
            ScanButtonDblClick();
            return true;
        }
        if (watched == ui_->LabelVersion) {
            LabelMSCDEXDblClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TCDTolvarMainDialogBox::closeEvent(QCloseEvent* event) {
    // Both timers stop first so no request goes out after Exit.
    scanTimer_.stop();
    testkel16.stop();
    if (KelCdData.ServerConnected) {
        Send(kExit);
    }
    // The shared reference is dropped before this dialog's buffer is destroyed.
    KelCdData.ServerReplyBuffer = {};
    QWidget::closeEvent(event);
}

}  // namespace kel::frontend
