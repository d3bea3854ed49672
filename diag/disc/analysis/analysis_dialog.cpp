/*
 * Lists the analysis lines and explains a clicked line with pop-up help. The constructor runs the
 * analysis and fills the list from AnalysisLines, keeping each line's id in its item and its text
 * in lines_ for Copy. AnalysisLineDelegate draws rules, bold lines and TAB columns itself at fixed
 * pixel stops. lineSelected turns a selection into popupHelpRequested at the line's bottom middle,
 * while F1 and Help emit helpRequested. ShowAnalysisDialog refuses a track list with no first or
 * last track; otherwise it runs the dialog modally.
 */
#include "diag/disc/analysis/analysis_dialog.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "diag/dialogs/list_clipboard.h"
#include "diag/dialogs/list_dialog.h"
#include "diag/disc/analysis/analysis.h"
#include "diag/disc/analysis/analysis_lines.h"
#include "diag/model/track_info.h"
#include "diag/services/messages.h"

namespace kel::diag {
namespace {

// The same numbers serve twice: as pixel positions when painting, and as dialog units through
// ListTabStops when measuring.
constexpr std::array<int, 6> kTabStops = {20, 30, 40, 50, 60, 80};
constexpr int kLineHeight = 14;
constexpr int kTextIndent = 3;
constexpr int kRuleWidth = 3;
constexpr int kExtentMargin = 5;
constexpr int kFontPixels = 13;
// Item data role holding the line's id; an id of 0 gets no pop-up.
constexpr int kIdRole = Qt::UserRole;

QFont lineFont(bool bold) {
    QFont font("Arial");
    font.setPixelSize(kFontPixels);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

// Lines are drawn as the list's owner lays them out: a fixed height, TABs at
// fixed pixel positions, the two line codes for bold text and rules.
class AnalysisLineDelegate : public QStyledItemDelegate {
public:
    explicit AnalysisLineDelegate(QObject* parent)
        : QStyledItemDelegate(parent),
          normal_(lineFont(false)),
          bold_(lineFont(true)),
          // Where Arial is missing, the font that stands in for it may be
          // taller than the line: the line grows so that no text is cut.
          lineHeight_(std::max(
              {kLineHeight, QFontMetrics(normal_).height(), QFontMetrics(bold_).height()})),
          measureStops_(ListTabStops::At({kTabStops.begin(), kTabStops.end()})) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        painter->save();
        if (selected) {
            painter->fillRect(option.rect, option.palette.highlight());
        }
        const QString text = index.data().toString();
        const std::string utf8 = text.toStdString();
        // A rule is drawn as a line across the whole row at its vertical centre; the code text
        // itself is never shown.
        if (IsRuleLine(utf8)) {
            const int y = option.rect.top() + option.rect.height() / 2;
            painter->setPen(QPen(option.palette.color(QPalette::WindowText), kRuleWidth));
            painter->drawLine(option.rect.left(), y, option.rect.right(), y);
            painter->restore();
            return;
        }
        const bool bold = IsBoldLine(utf8);
        painter->setFont(bold ? bold_ : normal_);
        painter->setPen(
            option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        QTextOption layout(Qt::AlignLeft | Qt::AlignTop);
        layout.setWrapMode(QTextOption::NoWrap);
        QList<QTextOption::Tab> tabs;
        // Here the stops are pixels, so the first tab lands 20 pixels after the indent.
        for (const int stop : kTabStops) {
            tabs.append(QTextOption::Tab(stop, QTextOption::LeftTab));
        }
        layout.setTabs(tabs);
        QRectF area(option.rect);
        area.setLeft(area.left() + kTextIndent);
        // mid(1) drops the bold code character, which would otherwise be drawn.
        painter->drawText(area, bold ? text.mid(1) : text, layout);
        painter->restore();
    }

    // The width measurement takes the tab table as dialog units, so the
    // list scrolls a little further than the drawn text reaches.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        // Example: at a 7-pixel average width, the last stop, 80, is measured at 80 * 7 / 4 = 140
        // pixels, though it is drawn at 80.
        return {
            measureStops_.textWidth(QFontMetrics(normal_), index.data().toString()) + kExtentMargin,
            lineHeight_};
    }

private:
    QFont normal_;
    QFont bold_;
    int lineHeight_;
    ListTabStops measureStops_;
};

}  // namespace

AnalysisDialog::AnalysisDialog(QWidget* parent) : CenteredDialog(parent) {
    setObjectName("ANALYSIS");
    setWindowTitle(tr("Results of Analysis"));
    RunAnalysis();
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName("list");
    list_->setItemDelegate(new AnalysisLineDelegate(list_));
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    for (const AnalysisLine& line : AnalysisLines()) {
        auto* item = new QListWidgetItem(QString::fromStdString(line.text), list_);
        // lineSelected reads the id back from this role.
        item->setData(kIdRole, line.id);
        // The raw text, codes included, is kept for Copy, which turns rules into dashes and drops
        // bold codes.
        lines_.push_back(line.text);
    }
    connect(list_, &QListWidget::itemSelectionChanged, this, &AnalysisDialog::lineSelected);
    layout->addWidget(list_);

    auto* note = new QLabel(tr("Click on any line to see an explanation of it."), this);
    note->setObjectName("note");
    layout->addWidget(note);

    layout->addWidget(NewListButtons(
        this, [this] { emit helpRequested(kHelpContext); },
        [this] { CopyListToClipboard(lines_, kAnalysisTextColumns, 0); }));
    resize(560, 420);
}

void AnalysisDialog::lineSelected() {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    // Only the first selected item is explained.
    const int id = selected.front()->data(kIdRole).toInt();
    // A rule line explains nothing.
    if (id == 0) {
        return;
    }
    const QRect rect = list_->visualItemRect(selected.front());
    // The bottom middle of the line, mapped from viewport to screen coordinates, so a pop-up
    // placed there starts just below the line.
    const QPoint bottomMiddle(rect.left() + rect.width() / 2, rect.bottom());
    emit popupHelpRequested(id, list_->viewport()->mapToGlobal(bottomMiddle));
}

void AnalysisDialog::keyPressEvent(QKeyEvent* event) {
    // F1 opens the dialog's own help topic; every other key goes to QDialog, which keeps Escape
    // and Enter working.
    if (event->key() == Qt::Key_F1) {
        emit helpRequested(kHelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}

void ShowAnalysisDialog(QWidget* owner, const std::function<void(AnalysisDialog&)>& configure) {
    const TrackList& tracks = Tracks();
    // Without a first and a last track there is nothing to analyse: message 170 is shown and no
    // dialog is created.
    if (tracks.first == nullptr || tracks.last == nullptr) {
        ShowMessage(170);
        return;
    }
    AnalysisDialog dialog(owner);
    // The caller can connect signals or adjust the dialog before exec makes it modal.
    if (configure) {
        configure(dialog);
    }
    dialog.exec();
}

}  // namespace kel::diag
