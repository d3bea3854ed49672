/*
 * Runs the compare program's main window. The constructor reads the INI settings, builds the
 * pop-up menus, wires the controls and starts the media poll. The first show allocates the buffers
 * and waits for the server connection, then StartApp lists the CD-ROM drives, and ChooseDrive and
 * enable read each chosen disc and keep the master's tracks. _comparecds checks the drives, sizes
 * and range, then starts a tcompare thread that reports back through the CompareView methods on
 * this thread. Every server request goes to the drive last written into the shared
 * KelCdData.DriveNumber, so each _Send is preceded by setting it.
 */
#include "frontend/compare/tfcompare.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QScreen>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QThread>

#include "frontend/common/drive_ready.h"
#include "frontend/common/kel_cd_data.h"
#include "frontend/common/version_text.h"
#include "frontend/compare/results_print.h"
#include "frontend/compare/rtf_writer.h"
#include "frontend/compare/time_texts.h"
#include "platform/base/paths.h"
#include "server/request_codes.h"
#include "ui_tfcompare.h"

namespace kel::compare {
namespace {

using frontend::KelCdData;
namespace fe = frontend;

// Height the results box is given on first activation, whatever the designed form says.
constexpr int kMessageHeight = 197;
// Interval of both the media-change poll and the wait for the server connection.
constexpr int kPollMs = 100;
// Delay between a progress report and its drawing; 40 ms gives at most 25 draws a second.
constexpr int kProgressDrawMs = 40;
// Only the low byte of a request code goes to _Send as its command, as with every other request in
// this file.
constexpr std::uint32_t kEjectCommand = kDriveEject & 0xFF;
constexpr std::uint32_t kLoadCommand = kDriveClose & 0xFF;
constexpr const char* kResultsFont = "Times New Roman";
constexpr int kResultsPointSize = 10;
// Built from the same text the classification reports for an empty drive, so enable can pick this
// message by comparing TypeText with it.
const QString kNoDisc = QString::fromLatin1(fe::kNoDiscTypeText.data(),
                                            static_cast<qsizetype>(fe::kNoDiscTypeText.size()));
const QString kNoTrack = QStringLiteral("No track on the disc");

QString trimmedText(const std::string& text) {
    return QString::fromStdString(text).trimmed();
}

// "%3s %s %s %d" of a drive record.
QString driveLine(const fe::CdDriveRecord& record) {
    return QStringLiteral("%1 %2 %3 %4")
        .arg(QString::fromStdString(record.LetterText.str()), 3)
        .arg(trimmedText(record.Vendor.str()), trimmedText(record.Product.str()))
        .arg(record.InquiryValue3);
}

}  // namespace

TFcompareOptions DefaultCompareOptions() {
    TFcompareOptions options;
    options.IniPath = paths::besideProgram("KEL.INI");
    // Anything but the Yes button, including closing the box, counts as No.
    options.AskYesNo = [](const QString& question) {
        return QMessageBox::critical(nullptr, QApplication::applicationDisplayName(), question,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    options.Tell = [](const QString& message) {
        QMessageBox::information(nullptr, QApplication::applicationDisplayName(), message);
    };
    // The dialog opens in the given folder with the name preselected; "rtf" is added when the user
    // types no suffix, and cancelling gives an empty string.
    options.ChooseSaveFile = [](QWidget& parent, const QString& folder, const QString& name) {
        QFileDialog Savelog(&parent);
        Savelog.setAcceptMode(QFileDialog::AcceptSave);
        Savelog.setDefaultSuffix(QStringLiteral("rtf"));
        Savelog.setNameFilter(QStringLiteral("Rich Text Format (*.rtf)"));
        Savelog.setDirectory(folder);
        Savelog.selectFile(name);
        if (Savelog.exec() != QDialog::Accepted || Savelog.selectedFiles().isEmpty()) {
            return QString();
        }
        return Savelog.selectedFiles().front();
    };
    // True only when the user accepts the dialog, which has then configured the printer passed in.
    options.ChoosePrinter = [](QPrinter& printer, QWidget& parent) {
        QPrintDialog dialog(&printer, &parent);
        return dialog.exec() == QDialog::Accepted;
    };
    return options;
}

TFcompare::TFcompare(fe::DriveServerClient& client, fe::Ticons& icons, TFcompareOptions options,
                     QWidget* parent)
    : QMainWindow(parent),
      ui(std::make_unique<Ui::TFcompare>()),
      client_(client),
      icons_(icons),
      options_(std::move(options)),
      ini_(options_.IniPath) {
    ui->setupUi(this);
    ui->StatusBar1->addWidget(&statusText_, 1);
    ui->StatusBar1->addWidget(&statusCount_, 1);
    statusText_.setAlignment(Qt::AlignCenter);
    statusText_.setText(QStringLiteral("Kelvane CD-Rom Disc Compare"));

    // FormCreate: a missing file is created with the defaults.
    settings_.DriveCount = 1;
    // Existence is checked before reading, so only a first run writes the defaults back.
    bool existed = std::filesystem::exists(ini_.path());
    getini(ini_, settings_);
    if (!existed) {
        saveini(ini_, settings_);
    }
    ui->HintsOff1->setChecked(settings_.ShowHints);
    ui->IgnoreSync1->setChecked(settings_.IgnoreSync);

    // The pop-up menus belong to the form so that their actions are found
    // among its children, like those of the designed menus.
    for (QMenu* menu : {&pm_s, &pm_1, &EditMenu1}) {
        // Passing the menu's own window flags keeps it a pop-up; plain setParent would turn it
        // into a child widget drawn inside the form.
        menu->setParent(this, menu->windowFlags());
    }
    // The object names let these actions be looked up by name among the form's children.
    pm_s.addAction(QStringLiteral("open drive"), this, &TFcompare::open_sClick)
        ->setObjectName(QStringLiteral("open_s"));
    pm_s.addAction(QStringLiteral("close drive"), this, &TFcompare::close_sClick)
        ->setObjectName(QStringLiteral("close_s"));
    pm_1.addAction(QStringLiteral("open drive"), this, &TFcompare::opendrive1Click)
        ->setObjectName(QStringLiteral("opendrive1"));
    pm_1.addAction(QStringLiteral("close drive"), this, &TFcompare::closedrive1Click)
        ->setObjectName(QStringLiteral("closedrive1"));
    EditMenu1.addAction(QStringLiteral("Normal"), this, &TFcompare::Normal1Click);
    EditMenu1.addAction(QStringLiteral("Bold"), this, &TFcompare::SBFontBoldClick);
    EditMenu1.addAction(QStringLiteral("Italic"), this, &TFcompare::SBFontItalicsClick);
    // A right click on each drive list opens that side's menu at the click point, mapped to screen
    // coordinates.
    connect(ui->DR_c0, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pm_s.popup(ui->DR_c0->mapToGlobal(at)); });
    connect(ui->DR_c1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pm_1.popup(ui->DR_c1->mapToGlobal(at)); });
    connect(ui->Message1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { EditMenu1.popup(ui->Message1->mapToGlobal(at)); });

    connect(ui->comparecd, &QPushButton::clicked, this, &TFcompare::_comparecds);
    connect(ui->CompareDiscs1, &QAction::triggered, this, &TFcompare::_comparecds);
    connect(ui->StopButton, &QToolButton::clicked, this, &TFcompare::StopButtonClick);
    connect(ui->SaveButton, &QToolButton::clicked, this, &TFcompare::SaveButtonClick);
    connect(ui->SaveCompareResults1, &QAction::triggered, this, &TFcompare::SaveButtonClick);
    connect(ui->PrintButton, &QToolButton::clicked, this, &TFcompare::PrintTestResults1Click);
    connect(ui->PrintTestResults1, &QAction::triggered, this, &TFcompare::PrintTestResults1Click);
    connect(ui->HintsOff1, &QAction::triggered, this, &TFcompare::HintsOff1Click);
    connect(ui->IgnoreSync1, &QAction::triggered, this, &TFcompare::IgnoreSync1Click);
    // activated fires only on a user's choice, not on setCurrentIndex, so ChooseDrive's own
    // selection does not call back into these handlers.
    connect(ui->DR_c0, &QComboBox::activated, this, &TFcompare::DR_c0Change);
    connect(ui->DR_c1, &QComboBox::activated, this, &TFcompare::DR_c1Change);

    // The poll starts at once, but TmediaTimer does nothing until StartApp has filled cdroms_.
    Tmedia.setInterval(kPollMs);
    connect(&Tmedia, &QTimer::timeout, this, &TFcompare::TmediaTimer);
    // Single-shot: ShowProgress starts it only when idle, so one draw follows a burst of reports.
    progressDraw_.setSingleShot(true);
    progressDraw_.setInterval(kProgressDrawMs);
    connect(&progressDraw_, &QTimer::timeout, this, &TFcompare::DrawProgress);
    Tmedia.start();
    // Started by FormActivate, not here, so the connection wait begins only after the buffers
    // exist.
    testkel16.setInterval(kPollMs);
    connect(&testkel16, &QTimer::timeout, this, &TFcompare::testkel16Timer);
    applyHints();

    // Centres the window on the primary screen's free area.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

// closeEvent may already have run FormClose; closing_ makes this call do nothing then.
TFcompare::~TFcompare() {
    FormClose();
}

const QTextDocument& TFcompare::Results() const {
    return *ui->Message1->document();
}

// FormActivate runs only on the first show; showing the window again does not reallocate the
// buffers or restart the connection wait.
void TFcompare::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!activated_) {
        activated_ = true;
        FormActivate();
    }
}

// The reply buffer is handed to the shared client data before any request is sent, and the current
// drive is cleared to -1 until one is chosen.
void TFcompare::FormActivate() {
    ui->Message1->resize(ui->Message1->width(), kMessageHeight);
    data_.AllocateBuffers();
    KelCdData.ServerReplyBuffer = data_.ReplyBuffer;
    KelCdData.DriveNumber = -1;
    testkel16.start();
}

// Polls until the server is connected, then stops itself so StartApp runs exactly once.
void TFcompare::testkel16Timer() {
    if (KelCdData.ServerConnected) {
        testkel16.stop();
        StartApp();
    }
}

// The device list reply fills KelCdData.DriveTable; only CD-ROM records are kept, in the same
// order in cdroms_ and both lists, so a list index is an index into cdroms_.
void TFcompare::StartApp() {
    fe::GetWindowsVersionText();
    client_._Send(kGroupSystem, kSubGet, kSystemDeviceList & 0xFF);
    ui->DR_c0->clear();
    ui->DR_c1->clear();
    cdroms_.clear();
    // The loop is bounded both by the server's last index and by the table's size.
    for (int k = 0; k <= KelCdData.LastDriveIndex && k < static_cast<int>(fe::kDriveRecords); ++k) {
        const fe::CdDriveRecord& record = KelCdData.DriveTable[static_cast<std::size_t>(k)];
        if (record.DeviceType == fe::kCdRomDeviceType) {
            cdroms_.push_back(record);
            ui->DR_c0->addItem(driveLine(record));
            ui->DR_c1->addItem(driveLine(record));
        }
    }
    data_.Sync = kStandardSync;
    // With no drive there is nothing to compare: the copy side, progress bar and results are
    // hidden before the user is told.
    if (cdroms_.empty()) {
        ui->DR_c1->hide();
        ui->g0->hide();
        ui->Message1->hide();
        options_.Tell(QStringLiteral("No CD-ROM drive was found."));
        return;
    }
    // The master takes the first drive; the copy takes the second only when DriveCount is 1 and
    // there are at least two drives, otherwise the compare controls stay off and the copy side is
    // hidden.
    ChooseDrive(0, 0);
    if (settings_.DriveCount == 1 && cdroms_.size() >= 2) {
        ChooseDrive(1, 1);
        ui->comparecd->setEnabled(true);
        ui->Setmin->setEnabled(true);
        ui->setmax->setEnabled(true);
    } else {
        ui->DR_c1->hide();
        ui->g0->hide();
        ui->Message1->hide();
    }
}

// An index outside cdroms_, such as -1 from an empty list, is ignored. Otherwise the list shows
// the choice, its device number becomes the side's tag, and enable reads that disc.
void TFcompare::ChooseDrive(int side, int index) {
    if (index < 0 || index >= static_cast<int>(cdroms_.size())) {
        return;
    }
    QComboBox* list = side == 0 ? ui->DR_c0 : ui->DR_c1;
    list->setCurrentIndex(index);
    listTag_[static_cast<std::size_t>(side)] =
        cdroms_[static_cast<std::size_t>(index)].DeviceNumber;
    enable(side == 0 ? *ui->Icon0 : *ui->Icon1, listTag_[static_cast<std::size_t>(side)], side);
}

// Draws the side's icon and reads the classification that Disc() then holds. Only classes up to 7
// get a volume-info request; any other class leaves the size at 0 and the label empty.
void TFcompare::enable(QLabel& image, int device, int side) {
    KelCdData.DriveNumber = static_cast<std::int16_t>(device);
    image.setPixmap(icons_.MakeDriveIcon(device));
    const fe::DiscClassification& disc = icons_.Disc();
    const bool known = disc.DiscClass <= 7;
    const auto at = static_cast<std::size_t>(side);
    // Empty when the disc has any track; with none, the no-disc message is chosen if TypeText is
    // the no-disc text, the no-track message otherwise.
    noTracks_[at] = disc.AudioTracks + disc.DataTracks == 0
                        ? (disc.TypeText == fe::kNoDiscTypeText ? kNoDisc : kNoTrack)
                        : QString();
    std::int32_t size = 0;
    if (known) {
        // Set again just before the request, so the volume info is this device's.
        KelCdData.DriveNumber = static_cast<std::int16_t>(device);
        client_._Send(kGroupDisc, kSubGet, kDiscVolumeInfo & 0xFF);
        size = KelCdData.TocLeadOut;
        if (side == 0) {
            // Bounded by the table's size, so a track count larger than the table reads no
            // further.
            const std::size_t count =
                std::min<std::size_t>(KelCdData.TocTrackCount, KelCdData.TrackTable.size());
            masterTracks_.clear();
            for (std::size_t k = 0; k < count; ++k) {
                // Only the master's tracks are kept, each paired with its written end, because the
                // unreadable and audio spans of a run come from them.
                masterTracks_.push_back({KelCdData.TrackTable[k], KelCdData.TrackWrittenEnd[k]});
            }
        }
    } else if (side == 0) {
        masterTracks_.clear();
    }
    settings_.Sides[at].Size = size;
    const QString label = known ? QString::fromStdString(disc.VolumeLabel) : QString();
    (side == 0 ? ui->LabelMDV : ui->LabelCDV)->setText(label);
    // Either disc changing starts the range afresh at the master's size: a
    // "to" left from the disc before could end the compare short of a track.
    ui->setmax->setText(QString::number(settings_.Sides[0].Size));
    ui->Setmin->setText(QStringLiteral("0"));
    updatesizes(true);
}

// With clear set, the box is wiped before the two size lines are added; without it, they go below
// what is there, as checksize needs.
void TFcompare::updatesizes(bool clear) {
    // The results of a run are the report the user may still save or print.
    if (resultsPresent_) {
        return;
    }
    if (clear) {
        ui->Message1->clear();
    }
    AppendLine(QStringLiteral("Master Size: %1").arg(settings_.Sides[0].Size), false, Qt::black);
    AppendLine(QStringLiteral("  Copy Size: %1").arg(settings_.Sides[1].Size), false, Qt::black);
}

// Choosing a drive drops the kept results, so the next size display may replace the report.
void TFcompare::DR_c0Change(int index) {
    resultsPresent_ = false;
    ChooseDrive(0, index);
    Tmedia.start();
}

void TFcompare::DR_c1Change(int index) {
    resultsPresent_ = false;
    ChooseDrive(1, index);
    Tmedia.start();
}

// No polling while there are no drives or a run is going. The copy side is polled only when it is
// shown, and gets a device-status request before its media-change request.
void TFcompare::TmediaTimer() {
    if (cdroms_.empty() || Running()) {
        return;
    }
    auto poll = [this](int side, bool statusFirst) {
        QComboBox* list = side == 0 ? ui->DR_c0 : ui->DR_c1;
        int device = listTag_[static_cast<std::size_t>(side)];
        KelCdData.DriveNumber = static_cast<std::int16_t>(device);
        if (statusFirst) {
            client_._Send(kGroupDrive, kSubGet, kDriveDeviceStatus & 0xFF);
        }
        client_._Send(kGroupDrive, kSubGet, kDriveMediaChanged & 0xFF);
        // MediaChanged is the reply to the request just sent; on a change the list is greyed and
        // repainted while enable reads the new disc.
        if (KelCdData.MediaChanged) {
            list->setEnabled(false);
            list->repaint();
            enable(side == 0 ? *ui->Icon0 : *ui->Icon1, device, side);
            updatesizes(true);
            list->setEnabled(true);
        }
    };
    poll(0, false);
    if (ui->DR_c1->isVisible()) {
        poll(1, true);
    }
}

void TFcompare::open_sClick() {
    OpenDrive(0);
}
void TFcompare::opendrive1Click() {
    OpenDrive(1);
}
void TFcompare::close_sClick() {
    CloseDrive(0);
}
void TFcompare::closedrive1Click() {
    CloseDrive(1);
}

// Ejects the side's drive, then reopens its menu under the list so "close drive" is one click
// away.
void TFcompare::OpenDrive(int side) {
    if (Running()) {
        return;
    }
    KelCdData.DriveNumber = static_cast<std::int16_t>(listTag_[static_cast<std::size_t>(side)]);
    client_._Send(kGroupDrive, kSubRun, kEjectCommand);
    QComboBox* list = side == 0 ? ui->DR_c0 : ui->DR_c1;
    QMenu& menu = side == 0 ? pm_s : pm_1;
    menu.popup(list->mapToGlobal(QPoint(list->width() / 2, list->height())));
}

// The poll is paused so no media request is sent during the ready wait, and it is restarted only
// if it was running before.
void TFcompare::CloseDrive(int side) {
    if (Running()) {
        return;
    }
    const bool polling = Tmedia.isActive();
    Tmedia.stop();
    const int device = listTag_[static_cast<std::size_t>(side)];
    KelCdData.DriveNumber = static_cast<std::int16_t>(device);
    client_._Send(kGroupDrive, kSubRun, kLoadCommand);
    // A drive needs a while to spin up after loading: look at the disc once
    // it reports ready.
    fe::WaitUntilDriveReady(client_, device, options_.CloseDriveLimit);
    // The drive may have taken its media change in while spinning up, so no
    // poll would see the disc: look at it here, sizes and range included.
    enable(side == 0 ? *ui->Icon0 : *ui->Icon1, device, side);
    // The grey-and-repaint shows the list as busy for the moment of the repaint.
    QComboBox* list = side == 0 ? ui->DR_c0 : ui->DR_c1;
    list->setEnabled(false);
    list->repaint();
    list->setEnabled(true);
    if (polling) {
        Tmedia.start();
    }
}

// Starts a new report with the date line, centred. The master is the first Sides entry marked
// Master, with size 0 if none is marked. For each enabled side of a different size, "to" is
// lowered to the smaller size; for example 300000 against 299000 sets it to 299000. A No aborts.
// The result is true only when at least one side is enabled.
bool TFcompare::checksize() {
    resultsPresent_ = false;
    ui->Message1->clear();
    paragraphAlign_ = Qt::AlignHCenter;
    AppendLine(QStringLiteral("Tested on: ") + DateText(QDate::currentDate()), false, Qt::black);
    int master = 0;
    while (master < kSideEntries && !settings_.Sides[static_cast<std::size_t>(master)].Master) {
        ++master;
    }
    const std::int32_t masterSize =
        master < kSideEntries ? settings_.Sides[static_cast<std::size_t>(master)].Size : 0;
    bool result = false;
    for (const SideEntry& entry : settings_.Sides) {
        if (!entry.Enable) {
            continue;
        }
        if (entry.Size != masterSize) {
            AppendLine(QStringLiteral("Size of discs are not the same!"), true, Qt::black);
            AppendLine(QStringLiteral("Will use smaller size"), true, Qt::black);
            if (entry.Size < ui->setmax->text().toLongLong()) {
                ui->setmax->setText(QString::number(entry.Size));
            }
            if (!options_.AskYesNo(QStringLiteral(
                    "Size of discs are not the same! Do you want to continue testing"))) {
                return false;
            }
        }
        result = true;
    }
    // The size lines go under the date, without clearing.
    updatesizes(false);
    return result;
}

// Both fields must parse as whole numbers; when one fails, the message quotes that field. Polling
// stops and the controls grey out only after both are valid, so a bad value leaves the window
// usable.
bool TFcompare::valuesetup() {
    bool startOk = false;
    bool endOk = false;
    const int start = ui->Setmin->text().trimmed().toInt(&startOk);
    const int end = ui->setmax->text().trimmed().toInt(&endOk);
    if (!startOk || !endOk) {
        const QString bad = startOk ? ui->setmax->text() : ui->Setmin->text();
        options_.Tell(QStringLiteral("'%1' is not a valid integer value").arg(bad));
        return false;
    }
    Tmedia.stop();
    SetRunControls(false);
    data_.StartLba = start;
    data_.EndLba = end;
    // The bar is reset only when it is enabled.
    if (ui->g0->isEnabled()) {
        ui->g0->setRange(0, 100);
        ui->g0->setValue(0);
    }
    // A run that fails at its first block draws no progress: the count must
    // not be the previous run's.
    statusCount_.setText(QStringLiteral("0 sectors compared"));
    data_.IgnoreSync = ui->IgnoreSync1->isChecked();
    return true;
}

// Applies one enabled state to every control that could change the drives, the range or the report
// during a run.
void TFcompare::SetRunControls(bool enabled) {
    // Focus leaving a control as it greys out would land in the report, where
    // typing during a run edits it: it goes to the button that takes over.
    if (!enabled) {
        ui->StopButton->setEnabled(true);
        ui->StopButton->setFocus();
    } else if (focusWidget() == ui->StopButton) {
        ui->comparecd->setEnabled(true);
        ui->comparecd->setFocus();
    }
    for (QWidget* control :
         std::initializer_list<QWidget*>{ui->DR_c0, ui->DR_c1, ui->comparecd, ui->Setmin,
                                         ui->setmax, ui->SaveButton, ui->PrintButton}) {
        control->setEnabled(enabled);
    }
    for (QAction* action : std::initializer_list<QAction*>{
             ui->CompareDiscs1, ui->SaveCompareResults1, ui->PrintTestResults1}) {
        action->setEnabled(enabled);
    }
    pm_s.setEnabled(enabled);
    pm_1.setEnabled(enabled);
    // Stop is always the opposite of the other controls.
    ui->StopButton->setEnabled(!enabled);
    // Stop's hint depends on its enabled state, so the hints are refreshed after each change.
    applyHints();
}

// Needs two drives with different devices and a disc with tracks on each. checksize runs before
// valuesetup because it writes the report's first lines and may lower "to" before the range is
// read.
void TFcompare::_comparecds() {
    if (Running() || cdroms_.size() < 2) {
        return;
    }
    if (listTag_[0] == listTag_[1]) {
        options_.Tell(QStringLiteral(
            "The master disc and the copy disc are in the same drive. Choose two drives."));
        return;
    }
    for (int side : {0, 1}) {
        if (const QString& none = noTracks_[static_cast<std::size_t>(side)]; !none.isEmpty()) {
            options_.Tell(
                (side == 0 ? QStringLiteral("Master Disc: ") : QStringLiteral("Copy Disc: ")) +
                none);
            return;
        }
    }
    if (!checksize() || !valuesetup()) {
        return;
    }
    // The worker reads the spans it skips or treats as audio from data_, computed from the
    // master's table of contents.
    data_.Gaps = UnreadableSpans(masterTracks_);
    data_.Audio = AudioSpans(masterTracks_);
    data_.CurrentLba = data_.StartLba;
    data_.StartTime = QDateTime::currentDateTime();
    data_.MasterDevice = static_cast<std::int16_t>(listTag_[0]);
    data_.CopyDevice = static_cast<std::int16_t>(listTag_[1]);
    // Set before the run, so a media change seen later leaves the report in place.
    resultsPresent_ = true;
    stuff_copyright();
    paragraphAlign_ = Qt::AlignLeft;
    AppendLine(QStringLiteral("Testing from %1 to %2").arg(data_.StartLba).arg(data_.EndLba), false,
               Qt::black);
    AppendLine(QStringLiteral("Start time:   ") + TimeText(data_.StartTime.time()), false,
               Qt::black);
    // The worker is parented to the window, and worker_ keeps Running() true until WorkerFinished
    // clears it.
    worker_ = new tcompare(client_, data_, *this, this);
    connect(worker_, &QThread::finished, this, &TFcompare::WorkerFinished);
    worker_->start();
}

// Inserts two empty centred paragraphs at the start, then fills them with the two bold headings,
// pushing the date and size lines down. The default font applies to the whole report.
void TFcompare::stuff_copyright() {
    // The size check's lines stay below the heading: they belong to the report.
    QTextDocument* document = ui->Message1->document();
    document->setDefaultFont(QFont(QString::fromLatin1(kResultsFont), kResultsPointSize));
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    QTextCharFormat heading;
    heading.setFontWeight(QFont::Bold);
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::Start);
    cursor.insertBlock(centred);
    cursor.insertBlock(centred);
    cursor.movePosition(QTextCursor::Start);
    cursor.setBlockFormat(centred);
    cursor.insertText(QStringLiteral("Kelvane CD-Rom Disc Compare V5.0"), heading);
    cursor.movePosition(QTextCursor::NextBlock);
    cursor.insertText(QStringLiteral("Disc compare test results"), heading);
}

// This only asks the thread to stop; Running() stays true until its finished signal is handled.
void TFcompare::StopButtonClick() {
    if (worker_) {
        worker_->requestInterruption();
    }
}

// Deleted later rather than here, because this runs from the thread object's own finished signal.
void TFcompare::WorkerFinished() {
    if (worker_) {
        worker_->deleteLater();
        worker_ = nullptr;
    }
}

void TFcompare::SaveButtonClick() {
    // The suggested file name is the day number of today's date.
    const QString name = QString::number(DayNumber(QDate::currentDate()));
    // An installed program's folder is seldom the user's to write.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists()) {
        folder = QDir::homePath();
    }
    const QString file = options_.ChooseSaveFile(*this, folder, name);
    // Cancelling is silent; only a chosen file that cannot be written is reported.
    if (!file.isEmpty() && !SaveResults(file)) {
        options_.Tell(QStringLiteral("Cannot write the results to %1").arg(file));
    }
}

bool TFcompare::SaveResults(const QString& file) {
    return SaveRtf(*ui->Message1->document(), std::filesystem::path(file.toStdString()));
}

void TFcompare::PrintTestResults1Click() {
    QPrinter printer;
    if (options_.ChoosePrinter(printer, *this)) {
        PrintResults(printer);
    }
}

void TFcompare::PrintResults(QPrinter& printer) {
    compare::PrintResults(*ui->Message1->document(), printer);
}

void TFcompare::HintsOff1Click() {
    // The check state is stored as ShowHints, and applyHints reads it at once.
    settings_.ShowHints = ui->HintsOff1->isChecked();
    applyHints();
}

void TFcompare::IgnoreSync1Click() {
    settings_.IgnoreSync = ui->IgnoreSync1->isChecked();
}

// An empty tooltip removes a hint; Stop gets its hint only while it is enabled.
void TFcompare::applyHints() {
    const bool show = settings_.ShowHints;
    auto hint = [show](QWidget* control, const char* text) {
        control->setToolTip(show ? QString::fromLatin1(text) : QString());
    };
    hint(ui->StopButton, ui->StopButton->isEnabled() ? "Click To Stop Comparison" : "");
    hint(ui->SaveButton, "Save Compare Results");
    hint(ui->PrintButton, "Print Compare Results");
    hint(ui->Message1, "Right Mouse click for editing attributes");
}

// The format is merged into the text under the report's cursor, changing only the weight and
// italic state.
void TFcompare::Normal1Click() {
    QTextCharFormat format;
    format.setFontWeight(QFont::Normal);
    format.setFontItalic(false);
    ui->Message1->textCursor().mergeCharFormat(format);
}

void TFcompare::SBFontBoldClick() {
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    ui->Message1->textCursor().mergeCharFormat(format);
}

void TFcompare::SBFontItalicsClick() {
    QTextCharFormat format;
    format.setFontItalic(true);
    ui->Message1->textCursor().mergeCharFormat(format);
}

// Each call adds one paragraph at the end, with the current paragraphAlign_. On an empty document
// the existing first block is formatted instead, so the report never starts with a blank line.
void TFcompare::AppendLine(const QString& text, bool bold, const QColor& colour) {
    QTextDocument* document = ui->Message1->document();
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    QTextBlockFormat paragraph;
    paragraph.setAlignment(paragraphAlign_);
    QTextCharFormat format;
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    format.setForeground(colour);
    if (document->isEmpty()) {
        cursor.setBlockFormat(paragraph);
        cursor.setBlockCharFormat(format);
    } else {
        cursor.insertBlock(paragraph, format);
    }
    cursor.insertText(text, format);
}

// BoldRed lines are drawn bold in red; every other style is plain black.
void TFcompare::AddResultLine(const ResultLine& line) {
    const bool error = line.style == LineStyle::BoldRed;
    AppendLine(QString::fromStdString(line.text), error, error ? Qt::red : Qt::black);
}

void TFcompare::AddResultLines(const std::vector<ResultLine>& lines) {
    // Laid out once for the step, not once a line: on a disc that differs
    // throughout, the box would otherwise take several times longer than the
    // compare itself.
    QTextCursor step(ui->Message1->document());
    // Grouping the lines in one edit block also makes them a single undo step.
    step.beginEditBlock();
    for (const ResultLine& line : lines) {
        AddResultLine(line);
    }
    step.endEditBlock();
}

// The newest progress is drawn at once, so the bar and count are final before the summary lines
// follow.
void TFcompare::StartSummary() {
    DrawProgress();
    paragraphAlign_ = Qt::AlignLeft;
}

// Progress comes up to fifty times a second. Drawing the bar and the status
// text that often would keep the main thread, which also takes the server's
// replies to the worker's requests, busier than it need be; the newest values
// are drawn a few dozen times a second instead, and at once when the run ends.
void TFcompare::ShowProgress(int position, std::int32_t sectorsDone) {
    // A newer report replaces an undrawn one: three reports within 40 ms draw only the third.
    pendingProgress_ = {position, sectorsDone};
    if (!progressDraw_.isActive()) {
        progressDraw_.start();
    }
}

void TFcompare::DrawProgress() {
    // Stopped so that a direct call, as from StartSummary, cancels the pending shot.
    progressDraw_.stop();
    if (!pendingProgress_) {
        return;
    }
    const auto [position, sectorsDone] = *pendingProgress_;
    pendingProgress_.reset();
    ui->g0->setValue(position);
    statusCount_.setText(QStringLiteral("%1 sectors compared").arg(sectorsDone));
}

// Whether polling resumes after the run is the worker's choice.
void TFcompare::RunFinished(bool restartPolling) {
    SetRunControls(true);
    if (restartPolling) {
        Tmedia.start();
    }
}

void TFcompare::closeEvent(QCloseEvent* event) {
    FormClose();
    QMainWindow::closeEvent(event);
}

// Runs from closeEvent and from the destructor; closing_ makes the second call return at once.
void TFcompare::FormClose() {
    if (closing_) {
        return;
    }
    closing_ = true;
    Tmedia.stop();
    testkel16.stop();
    // The worker shows its last steps through this thread: keep serving
    // events until it has ended, never block on it.
    if (worker_) {
        worker_->requestInterruption();
        // running turns null if the worker is deleted while the nested loop runs, so it is checked
        // before the wait and the delete.
        QPointer<tcompare> running = worker_;
        QEventLoop untilEnded;
        connect(running, &QThread::finished, &untilEnded, &QEventLoop::quit);
        // If the thread has already finished, its signal has already been sent, and entering the
        // loop would never return.
        if (!running->isFinished()) {
            // User input is held back while waiting, so no control can start or change anything
            // mid-close.
            untilEnded.exec(QEventLoop::ExcludeUserInputEvents);
        }
        if (running) {
            // Waits until the thread has returned before deleting its object.
            running->wait();
            delete running.data();
        }
    }
    settings_.DriveCount = 1;
    saveini(ini_, settings_);
    // The reply buffer is taken back from the shared client data before the buffers are freed.
    KelCdData.ServerReplyBuffer = {};
    data_.FreeBuffers();
    // The exit request goes out only when the server is connected.
    if (KelCdData.ServerConnected) {
        client_._Send(kGroupExit, 0, 0);
    }
}

}  // namespace kel::compare
