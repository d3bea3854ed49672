/*
 * Turns tab stops given in dialog units into pixels for the list's font, and uses the same stops
 * to draw tabbed lines and to measure them, so the list's horizontal extent matches what is drawn.
 * ListTabStops holds either fixed positions or one repeating distance. TabStopDelegate paints the
 * item frame through the style, then the text with those stops, and reports the measured width as
 * its size hint. FitListToItsLines reads those hints back through the list, so the delegate must
 * be set first.
 */
#include "diag/dialogs/list_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>

namespace kel::diag {
namespace {

// Pixels added to every measured line width in sizeHint.
constexpr int kExtentMargin = 5;

}  // namespace

// Each factory leaves the other form empty; applyTo and textWidth choose the form by every_ alone,
// so At is any list with every_ 0.
ListTabStops ListTabStops::At(std::vector<int> units) {
    ListTabStops stops;
    stops.units_ = std::move(units);
    return stops;
}

ListTabStops ListTabStops::Every(int units) {
    ListTabStops stops;
    stops.every_ = units;
    return stops;
}

std::vector<int> ListTabStops::pixels(const QFontMetrics& metrics) const {
    std::vector<int> pixels;
    for (const int units : units_) {
        // The font metrics read positions up to a 0, so a stop that a tiny
        // font puts at 0 is left out rather than ending the others.
        if (const int stop = units * metrics.averageCharWidth() / kDialogUnitsPerCharacter;
            stop != 0) {
            pixels.push_back(stop);
        }
    }
    return pixels;
}

void ListTabStops::applyTo(QTextOption& layout, const QFontMetrics& metrics) const {
    if (every_ != 0) {
        // Same conversion as pixels(): Every(16) at a 7-pixel average width puts a tab every 28
        // pixels.
        layout.setTabStopDistance(every_ * metrics.averageCharWidth() / kDialogUnitsPerCharacter);
        return;
    }
    QList<QTextOption::Tab> tabs;
    for (const int stop : pixels(metrics)) {
        tabs.append(QTextOption::Tab(stop, QTextOption::LeftTab));
    }
    layout.setTabs(tabs);
}

int ListTabStops::textWidth(const QFontMetrics& metrics, const QString& text) const {
    if (every_ != 0) {
        // The repeating distance is passed as the tab-stop argument, and Qt::TextExpandTabs makes
        // the measurement expand TABs instead of counting each as one glyph.
        return metrics
            .boundingRect(QRect(), Qt::TextExpandTabs, text,
                          every_ * metrics.averageCharWidth() / kDialogUnitsPerCharacter)
            .width();
    }
    // The positions are read up to their end marker, a 0.
    std::vector<int> stops = pixels(metrics);
    stops.push_back(0);
    return metrics.boundingRect(QRect(), Qt::TextExpandTabs, text, 0, stops.data()).width();
}

TabStopDelegate::TabStopDelegate(ListTabStops stops, int indent, QObject* parent)
    : QStyledItemDelegate(parent), stops_(std::move(stops)), indent_(indent) {}

void TabStopDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    const QString text = item.text;
    // With the text cleared, the style draws only the item's background, selection and focus. The
    // text is then drawn by hand with the tab stops.
    item.text.clear();
    QStyle* style = item.widget ? item.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
    QTextOption layout(Qt::AlignLeft | Qt::AlignVCenter);
    layout.setWrapMode(QTextOption::NoWrap);
    stops_.applyTo(layout, item.fontMetrics);
    painter->save();
    painter->setPen(item.palette.color(
        item.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    // The indent moves only the text; the frame drawn above still fills the whole item rect.
    painter->drawText(QRectF(item.rect.adjusted(indent_, 0, 0, 0)), text, layout);
    painter->restore();
}

QSize TabStopDelegate::sizeHint(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Only the width is replaced; the height stays as the base delegate gives it.
    size.setWidth(stops_.textWidth(option.fontMetrics, index.data().toString()) + kExtentMargin);
    return size;
}

QListWidget* NewLineList(QWidget* dialog, const std::vector<std::string>& lines) {
    auto* list = new QListWidget(dialog);
    list->setObjectName("list");
    for (const std::string& line : lines) {
        list->addItem(QString::fromStdString(line));
    }
    return list;
}

void FitListToItsLines(QListWidget& list) {
    const QScreen* screen = list.screen();
    // The cap is three quarters of the available screen width, or 1024 pixels without a screen. On
    // a 1920-pixel screen, a 2000-pixel line gives a minimum width of 1440.
    const int most = screen != nullptr ? screen->availableGeometry().width() * 3 / 4 : 1024;
    // This asks the delegate's sizeHint for the items, so it is the widest tabbed line plus
    // kExtentMargin.
    const int lines = list.sizeHintForColumn(0);
    // Room for both frame edges and a vertical scroll bar, so the scroll bar does not cover the
    // end of the longest line.
    const int frame = 2 * list.frameWidth() + list.verticalScrollBar()->sizeHint().width();
    list.setMinimumWidth(std::min(lines + frame, most));
}

QDialogButtonBox* NewListButtons(QDialog* dialog, const std::function<void()>& help,
                                 const std::function<void()>& copy) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("ok");
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    // An empty function means the dialog gets no Help button.
    if (help) {
        QPushButton* button = buttons->addButton(QObject::tr("&Help"), QDialogButtonBox::HelpRole);
        button->setObjectName("help");
        QObject::connect(button, &QPushButton::clicked, dialog, help);
    }
    // Copy is always added, and its action is connected as given.
    QPushButton* button = buttons->addButton(QObject::tr("&Copy"), QDialogButtonBox::ActionRole);
    button->setObjectName("copy");
    QObject::connect(button, &QPushButton::clicked, dialog, copy);
    return buttons;
}

}  // namespace kel::diag
