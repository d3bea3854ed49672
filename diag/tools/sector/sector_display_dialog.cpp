/*
 * Shows one disc sector as lines of hex and characters in a dialog of fixed width, and lets the
 * user move between sectors by typing a block number or MSF address, or with a negated scroll bar
 * that acts as a spin control. The constructor builds the widgets from the SectorDisplaySetup,
 * sizes the width to the font and calls ShowSector. ShowSector reads current_ into the caller's
 * buffer and rebuilds the list. EnterPressed and SpinAction both check the wanted block against
 * the half-open range from the first track's start to the disc end before they change current_.
 * Resizing keeps the width and refits the list's height only once the resizing pauses.
 */
#include "diag/tools/sector/sector_display_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "diag/device/device_access.h"
#include "diag/model/track_info.h"
#include "diag/state/pane_hooks.h"
#include "diag/tools/errscan/disc_end.h"
#include "diag/tools/sector/sector_text.h"

namespace kel::diag {
namespace {

constexpr int kMargin = 8;
constexpr int kRowHeight = 24;
// The list starts below the top row, 8 + 24 + 8 = 40 pixels from the top.
constexpr int kListTop = kMargin + kRowHeight + kMargin;
constexpr int kInitialListHeight = 360;
constexpr int kNarrowestDialog = 480;
// Each resize restarts a timer with this interval, so the list is refitted once, after the resizes
// pause.
constexpr std::chrono::milliseconds kResizeSettle{110};
constexpr std::size_t kCookedBytes = 2048;
// Where the user data begins in a raw 2352-byte sector; userDataStart picks the larger offset for
// mode 2 tracks.
constexpr std::size_t kUserDataOffset = 16;
constexpr std::size_t kXaUserDataOffset = 24;

// Each line drawn as the program draws its own list: window text on the
// window background, at the bottom of its item.
class SectorLineDelegate : public QStyledItemDelegate {
public:
    SectorLineDelegate(QFont font, int lineHeight, QObject* parent)
        : QStyledItemDelegate(parent), font_(std::move(font)), lineHeight_(lineHeight) {}

    // Uses the window colours rather than the style's selection or alternating colours, and
    // restores the painter so this item's font and pen do not carry over to the next item.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QPalette& palette = option.palette;
        painter->save();
        painter->fillRect(option.rect, palette.color(QPalette::Window));
        painter->setPen(palette.color(QPalette::WindowText));
        painter->setFont(font_);
        painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignBottom,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

    // Every item is as wide as a full line of kSectorLineLength zeros and as tall as the setup's
    // line height; the list is set to uniform item sizes and relies on this.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {QFontMetrics(font_).horizontalAdvance(QString(kSectorLineLength, '0')),
                lineHeight_};
    }

private:
    QFont font_;
    int lineHeight_;
};

// Walks the list from the first track and returns the first track whose start..end covers the
// sector while the next track starts after it. Where one track's end reaches into the next one's
// start, the later track wins. Returns nullptr before the first track or past the last track's
// end.
const TrackInfo* trackOf(const TrackList& tracks, std::int32_t sector) {
    for (const TrackInfo* t = tracks.first; t != nullptr; t = t->next) {
        if (t->start <= sector && sector <= t->end &&
            (t->next == nullptr || t->next->start > sector)) {
            return t;
        }
    }
    return nullptr;
}

// Where the user data of a sector of that track begins in a raw sector: after
// the sub-header too on mode 2 (XA and packet-written) tracks.
std::size_t userDataStart(const TrackInfo* track) {
    const bool mode2 =
        track != nullptr && (track->flags & (track_flags::kCdRomXa | track_flags::kPacket)) != 0;
    // A null track counts as not mode 2 and gives 16.
    return mode2 ? kXaUserDataOffset : kUserDataOffset;
}

}  // namespace

SectorDisplayDialog::SectorDisplayDialog(QWidget* owner, const SectorDisplaySetup& setup)
    : CenteredDialog(owner),
      current_(setup.current),
      buffer_(setup.buffer),
      cddaReads_(setup.cddaReads) {
    setObjectName("SectorDisplay");
    setWindowTitle(tr("Sector Display"));
    const TrackList& tracks = Tracks();
    CdDevice* device = CurrentDevice();
    // Valid blocks run from the first track's start (0 with no tracks) up to DiscEndBlock, which
    // is not included, as inValidRange checks.
    validFirst_ = tracks.first ? tracks.first->start : 0;
    validEnd_ = DiscEndBlock(tracks);

    auto* sectorLabel = new QLabel(tr("Sector"), this);
    sectorLabel->setGeometry(kMargin, kMargin, 45, kRowHeight);
    sector_ = new QLineEdit(this);
    sector_->setObjectName("sector");
    sector_->setGeometry(55, kMargin, 80, kRowHeight);
    spin_ = new QScrollBar(Qt::Vertical, this);
    spin_->setObjectName("spin");
    spin_->setGeometry(136, kMargin, 16, kRowHeight);
    // Negated, so that the upper arrow goes to the next sector, as a spin
    // control's does.
    spin_->setRange(-(tracks.last ? tracks.last->start : validFirst_), -validFirst_);
    // The bar holds -current_; every later update keeps this negation.
    spin_->setValue(-current_);
    auto* msfLabel = new QLabel(tr("MSF:"), this);
    msfLabel->setGeometry(162, kMargin, 35, kRowHeight);
    msf_ = new QLabel(this);
    msf_->setObjectName("msf");
    msf_->setGeometry(197, kMargin, 80, kRowHeight);
    rawMode_ = new QCheckBox(tr("Raw mode"), this);
    rawMode_->setObjectName("rawMode");
    rawMode_->setGeometry(282, kMargin, 100, kRowHeight);
    const bool cdda = device != nullptr && device->cddaMode;
    // Raw mode starts checked in CD-DA mode or when the first track is not a data track. It can be
    // changed only on a raw-capable drive outside CD-DA mode; in CD-DA mode ShowSector shows the
    // whole sector anyway.
    rawMode_->setChecked(cdda || (tracks.first != nullptr && !IsDataTrack(*tracks.first)));
    rawMode_->setEnabled(device != nullptr && device->rawMode && !cdda);
    close_ = new QPushButton(tr("Close"), this);
    close_->setObjectName("close");
    // Not auto-default, so Enter does not click Close; keyPressEvent sends it to EnterPressed.
    close_->setAutoDefault(false);

    lines_ = new QListWidget(this);
    lines_->setObjectName("lines");
    lines_->setFont(setup.font);
    lines_->setUniformItemSizes(true);
    lines_->setSelectionMode(QAbstractItemView::NoSelection);
    lines_->setItemDelegate(new SectorLineDelegate(setup.font, setup.lineHeight, lines_));
    // One character wider than a line, plus the vertical scroll bar and both frame edges, so that
    // a full line has room.
    const int listWidth =
        QFontMetrics(setup.font).horizontalAdvance(QString(kSectorLineLength + 1, '0')) +
        lines_->verticalScrollBar()->sizeHint().width() + 2 * lines_->frameWidth();
    // Never narrower than 480 pixels; Close is then placed against the right edge of that width.
    const int width = std::max(listWidth + 2 * kMargin, kNarrowestDialog);
    lines_->setGeometry(kMargin, kListTop, width - 2 * kMargin, kInitialListHeight);
    close_->setGeometry(width - kMargin - 75, kMargin, 75, kRowHeight);
    resize(width, kListTop + kInitialListHeight + kMargin);
    // resizeEvent forces every later resize back to this width.
    rememberedWidth_ = width;
    listBottomMargin_ = kMargin;

    resizeTimer_.setSingleShot(true);
    resizeTimer_.setInterval(kResizeSettle);
    connect(&resizeTimer_, &QTimer::timeout, this, &SectorDisplayDialog::fitListToHeight);
    connect(close_, &QPushButton::clicked, this, &SectorDisplayDialog::reject);
    connect(sector_, &QLineEdit::returnPressed, this, &SectorDisplayDialog::EnterPressed);
    connect(rawMode_, &QCheckBox::toggled, this, &SectorDisplayDialog::ShowSector);
    connect(spin_, &QScrollBar::actionTriggered, this, &SectorDisplayDialog::SpinAction);
    // While the slider is dragged, SpinAction only updates the number; releasing the slider reads
    // the sector.
    connect(spin_, &QScrollBar::sliderReleased, this, &SectorDisplayDialog::ShowSector);
    ShowSector();
}

bool SectorDisplayDialog::inValidRange(std::int64_t block) const {
    // Half-open, so validEnd_ itself is rejected. The 64-bit argument lets typed values beyond
    // int32 be rejected before callers narrow them.
    return block >= validFirst_ && block < validEnd_;
}

void SectorDisplayDialog::ShowSector() {
    sector_->setText(QString::number(current_));
    msf_->setText(QString::fromStdString(MsfText(current_)));
    CdDevice* device = CurrentDevice();
    // Updates stay off during the clear and refill, so the list repaints once rather than for each
    // added line.
    lines_->setUpdatesEnabled(false);
    lines_->clear();
    // With no device or a failed read, the list stays empty while the number and MSF still show
    // the new sector.
    if (device != nullptr && readCurrentSector(*device)) {
        // Only a raw read fills the whole buffer; a cooked one leaves the
        // bytes after 2048 as they were, which are no part of this sector.
        const bool rawRead = device->cddaMode || device->rawMode;
        std::size_t offset = 0;
        std::size_t length = kCookedBytes;
        // Three cases. In CD-DA mode, or on a raw read with Raw mode checked, all 2352 bytes are
        // shown from offset 0. On a raw drive with Raw mode off, 2048 bytes are shown from the
        // track's user data. A cooked read shows 2048 bytes from 0. Example: a mode 2 track read
        // raw with Raw mode off gives offset 24, so the lines show bytes 24 to 2071.
        if (device->cddaMode || (rawRead && rawMode_->isChecked())) {
            length = kSectorBufferBytes;
        } else if (device->rawMode) {
            offset = userDataStart(trackOf(Tracks(), current_));
        }
        for (std::size_t at = 0; at < length; at += kBytesPerLine) {
            // Line offsets count from the shown start, so the first user-data byte sits on line
            // offset 0000.
            const auto bytes = buffer_.subspan(offset + at).first<kBytesPerLine>();
            lines_->addItem(QString::fromStdString(
                SectorLineText(bytes, static_cast<int>(at / kBytesPerLine))));
        }
    }
    lines_->setUpdatesEnabled(true);
}

// CD-DA reads serve the audio sectors alone: a data sector read in that mode
// brings only its 2048 user bytes, so a data sector is read as data.
bool SectorDisplayDialog::readCurrentSector(CdDevice& device) {
    // Negative blocks are never read; ShowSector then leaves the list empty.
    if (current_ < 0) {
        return false;
    }
    // The drive's mode is switched only when it differs from what the track needs. A sector
    // outside every track is read as audio.
    if (cddaReads_) {
        const TrackInfo* track = trackOf(Tracks(), current_);
        const bool audio = track == nullptr || !IsDataTrack(*track);
        if (device.cddaMode != audio) {
            // The device's quiet value is set to 1 only for the mode switch and is put back right
            // after it.
            const std::uint8_t quiet = device.quiet;
            device.quiet = 1;
            device.SetCddaMode(audio);
            device.quiet = quiet;
        }
    }
    // current_ is non-negative here, so the unsigned cast keeps its value; one sector is read into
    // the shared buffer.
    return device.ReadSectors(static_cast<std::uint32_t>(current_), buffer_, 1);
}

void SectorDisplayDialog::restoreInput() {
    QApplication::beep();
    sector_->setText(QString::number(current_));
}

void SectorDisplayDialog::EnterPressed() {
    const QString text = sector_->text();
    // Takes a plain block number or an M.S.F address; see SectorFromInput.
    const std::optional<std::int64_t> block = SectorFromInput(text.toStdString());
    if (!block) {
        StatusText(196, text.toStdString());
        restoreInput();
        return;
    }
    if (!inValidRange(*block)) {
        StatusText(197, *block);
        restoreInput();
        return;
    }
    // An in-range block lies between two int32 values, so the cast keeps its value.
    current_ = static_cast<std::int32_t>(*block);
    spin_->setValue(-current_);
    ShowSector();
}

void SectorDisplayDialog::SpinAction(int action) {
    std::int64_t wanted = 0;
    // The bar is negated, so SingleStepSub (the upper arrow) means the next sector and
    // SingleStepAdd the previous one. Page steps and drags are read from the slider position.
    // Example: at sector 100, the upper arrow wants 101.
    if (action == QAbstractSlider::SliderSingleStepSub) {
        wanted = std::int64_t{current_} + 1;
    } else if (action == QAbstractSlider::SliderSingleStepAdd) {
        wanted = std::int64_t{current_} - 1;
    } else {
        wanted = -std::int64_t{spin_->sliderPosition()};
    }
    if (inValidRange(wanted)) {
        current_ = static_cast<std::int32_t>(wanted);
        sector_->setText(QString::number(current_));
        if (!spin_->isSliderDown()) {
            ShowSector();
        }
    }
    // Done in every case, so a step that was out of range leaves the slider on the sector that is
    // shown.
    spin_->setSliderPosition(-current_);
}

void SectorDisplayDialog::keyPressEvent(QKeyEvent* event) {
    // Enter anywhere in the dialog takes the typed sector, as the dialog's
    // default button; in the edit field it has already been taken.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter is consumed in both branches and never reaches QDialog::keyPressEvent.
        if (focusWidget() != sector_) {
            EnterPressed();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

void SectorDisplayDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The width goes back to the remembered one while the new height stays; rememberedWidth_ is 0
    // only until the constructor sets it.
    if (rememberedWidth_ != 0 && event->size().width() != rememberedWidth_) {
        resize(rememberedWidth_, event->size().height());
    }
    resizeTimer_.start();
}

void SectorDisplayDialog::fitListToHeight() {
    // The list fills the height below its top, less the bottom margin, and is at least one row
    // tall. Example: a 408-pixel dialog gives 408 - 40 - 8 = 360.
    const int height = std::max(kRowHeight, this->height() - kListTop - listBottomMargin_);
    lines_->resize(lines_->width(), height);
}

}  // namespace kel::diag
