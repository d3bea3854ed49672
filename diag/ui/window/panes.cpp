/*
 * Joins the directory tree and the entry list: choosing a tree item fills the list with that
 * directory's entries, activating a list entry or pressing Backspace moves through the tree, and
 * list selections write counts and sizes to the status line. Between the panes lies a strip
 * kSplitterWidth pixels wide that this widget owns; dragging it moves a rubber-band bar and, on
 * release, sets and saves the tree width. Column widths are kept in columnWidths_ while the list
 * is in Details style and written only when they change. sortState_ holds the current sort as
 * column + 1, negative for descending.
 */
#include "diag/ui/window/panes.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QRubberBand>
#include <algorithm>

#include "diag/fs/readers.h"
#include "diag/state/options.h"
#include "diag/state/pane_hooks.h"
#include "diag/ui/window/list_texts.h"

namespace kel::diag {

Panes::Panes(QWidget* parent) : QWidget(parent) {
    setObjectName("panes");
    const PaneSettings settings = ReadPaneSettings();
    treeWidth_ = settings.treeWidth;
    columnWidths_ = settings.columnWidths;
    tree_ = new TreePane(this);
    list_ = new ListPane(this);
    list_->applyColumnWidths(columnWidths_);
    list_->setListStyle(settings.listStyle);
    bar_ = new QRubberBand(QRubberBand::Line, this);
    setCursor(Qt::SplitHCursor);

    // Every change of the tree's current item empties the list first, so a null current item
    // leaves the list empty.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        ClearListPane();
        if (FileNode* node = TreePane::nodeOf(current)) {
            showDirectory(*node);
        }
    });
    connect(tree_, &TreePane::tabPressed, this, [this] { list_->currentWidget()->setFocus(); });
    connect(tree_, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        // Through the QPointer, a right click does nothing when the main window never set a menu
        // or has since deleted it.
        if (directoryMenu_) {
            directoryMenu_->exec(tree_->viewport()->mapToGlobal(at));
        }
    });
    connect(list_, &ListPane::columnClicked, this, &Panes::columnClicked);
    connect(list_->selection(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected) { listSelectionChanged(selected); });
    connect(list_, &ListPane::nodeActivated, this, &Panes::listNodeActivated);
    connect(list_, &ListPane::backspacePressed, this, &Panes::selectTreeParent);
    connect(list_, &ListPane::tabPressed, this, [this] { tree_->setFocus(); });
    connect(list_, &ListPane::contextMenuAt, this, [this](QPoint at) {
        if (fileMenu_) {
            fileMenu_->exec(at);
        }
    });
}

Panes::~Panes() {
    saveColumnWidths();
}

void Panes::AddTreeNode(FileNode& node) {
    tree_->addNode(node);
}

void Panes::AddListItem(FileNode& node) {
    list_->model().appendNode(node);
}

void Panes::SelectTreeNode(FileNode& node) {
    if (auto* item = static_cast<QTreeWidgetItem*>(node.treeItem)) {
        tree_->setCurrentItem(item);
    }
}

FileNode* Panes::SelectedTreeNode() const {
    return TreePane::nodeOf(tree_->currentItem());
}

// Walks the selection in list order. With a, b and c selected, null gives a, a gives b and c gives
// null. A `previous` that is no longer selected also gives null, since find then returns end.
FileNode* Panes::NextSelectedListNode(const FileNode* previous) const {
    const std::vector<FileNode*> selected = list_->selectedNodes();
    auto next = selected.begin();
    if (previous != nullptr) {
        next = std::find(selected.begin(), selected.end(), previous);
        if (next != selected.end()) {
            ++next;
        }
    }
    return next == selected.end() ? nullptr : *next;
}

void Panes::saveColumnWidths() {
    // The widths are only read from the Details view; in the other styles the last saved ones stay
    // as they are.
    if (list_->listStyle() != ListStyle::Details) {
        return;
    }
    const ColumnWidths widths = list_->readColumnWidths();
    // Writes only when a column was actually resized, keeping the style as it is.
    if (widths != columnWidths_) {
        columnWidths_ = widths;
        WriteListSettings(list_->listStyle(), columnWidths_);
    }
}

void Panes::SetListStyle(int index) {
    // When leaving Details, its widths are captured first, so switching back restores them.
    if (list_->listStyle() == ListStyle::Details) {
        columnWidths_ = list_->readColumnWidths();
    }
    const ListStyle style = ListStyleOfIndex(index);
    list_->setListStyle(style);
    if (style == ListStyle::Details) {
        list_->applyColumnWidths(columnWidths_);
    }
    RepaintPanes();
    // The style is saved even when the widths did not change.
    WriteListSettings(style, columnWidths_);
    // The index is computed again from the style, so the menu and the button follow the style that
    // was actually set.
    emit listStyleChanged(IndexOfListStyle(style));
}

void Panes::ClearListPane() {
    saveColumnWidths();
    list_->model().clear();
}

void Panes::ClearTree() {
    ClearListPane();
    // Signals are blocked so that removing the items does not fire currentItemChanged and run the
    // handler connected in the constructor.
    const QSignalBlocker quiet(tree_);
    tree_->clear();
}

void Panes::showDirectory(FileNode& directory) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::vector<FileNode*> entries;
    // Follows the chain of children in the reader's order, leaving out the entries IsDotEntry
    // accepts.
    for (FileNode* entry = directory.firstChild; entry != nullptr; entry = entry->next) {
        if (!IsDotEntry(*entry)) {
            entries.push_back(entry);
        }
    }
    list_->model().setNodes(std::move(entries));
    // With sortInitial set, each directory opens sorted by name ascending (state 1), and the next
    // click on the name column makes it descending. Otherwise the entries keep the reader's order
    // and sortState_ keeps the previous directory's value.
    if (Options().sortInitial != 0) {
        sortState_ = kColumnName + 1;
        list_->model().sortByState(sortState_);
    }
    // The count comes from DirectEntryCount: the entries the directory holds itself, not what its
    // subdirectories hold.
    StatusCountText(125, {10051}, Counted(DirectEntryCount(directory)));
    QApplication::restoreOverrideCursor();
}

void Panes::columnClicked(int column) {
    // Clicking the same column twice flips the direction, and a new column starts ascending. The
    // size column (2) gives 3, then -3, then 3 again; from -3, a click on the name column gives 1.
    sortState_ = sortState_ == column + 1 ? -(column + 1) : column + 1;
    list_->model().sortByState(sortState_);
}

void Panes::listSelectionChanged(const QItemSelection& selected) {
    if (selected.isEmpty()) {
        return;
    }
    // Only the first index that this change added is looked at; `selected` is not the whole
    // selection.
    const FileNode* node = list_->model().nodeAt(selected.indexes().first().row());
    if (node == nullptr) {
        return;
    }
    // A directory reports its own entry count, whatever else is selected.
    if (IsDirectory(*node)) {
        StatusCountText(125, {10051}, Counted(DirectEntryCount(*node)));
        return;
    }
    const std::vector<FileNode*> nodes = list_->selectedNodes();
    if (nodes.size() == 1) {
        StatusCountText(123, {10052}, Counted(node->size),
                        FormatRecordingDate(node->recordingDate));
        return;
    }
    // Adds up the size of every node in the whole selection, not only the ones this change added.
    std::uint64_t bytes = 0;
    for (const FileNode* entry : nodes) {
        bytes += entry->size;
    }
    // Two entries at least: one alone is described by its size and date.
    StatusCountText(149, {10053}, nodes.size(), Counted(bytes));
}

void Panes::listNodeActivated() {
    const std::vector<FileNode*> nodes = list_->selectedNodes();
    // Only a single directory with a start block of 0 or more is followed. Entries beyond the
    // volume (-1) and duplicates (-2) get no tree item from TreePane::addNode.
    if (nodes.size() == 1 && IsDirectory(*nodes.front()) && nodes.front()->startBlock >= 0) {
        SelectTreeNode(*nodes.front());
    }
}

void Panes::selectTreeParent() {
    QTreeWidgetItem* current = tree_->currentItem();
    // At the root, or with no current item, there is no parent to move to.
    if (current == nullptr || current->parent() == nullptr) {
        QApplication::beep();
        return;
    }
    tree_->setCurrentItem(current->parent());
}

void Panes::OnMainKeyDown(int key) {
    if (key == Qt::Key_Backspace) {
        selectTreeParent();
    }
}

void Panes::LayoutPanes(int width, int height) {
    // For example, a width of 600 with a tree 200 wide puts the list at x 205 with a width of 395.
    // A width of 150 gives a tree 150 wide and a list 0 wide.
    const int treeWidth = std::min(treeWidth_, width);
    const int listWidth = std::max(0, width - treeWidth - kSplitterWidth);
    tree_->setGeometry(0, 0, treeWidth, height);
    list_->setGeometry(treeWidth + kSplitterWidth, 0, listWidth, height);
    emit laidOut();
}

void Panes::RepaintPanes() {
    tree_->viewport()->update();
    // The view caches its items' sizes: a repaint of the widget alone would
    // show the old names until another directory is opened.
    list_->model().refreshRows();
}

void Panes::drawBar(int x) {
    // The bar starts at x - 2 and is 5 pixels wide, so it is centred on the pointer.
    bar_->setGeometry(x - 2, 0, kSplitterWidth, height());
    bar_->show();
    bar_->raise();
    // End takes the tree width from this last drawn position, not from where the button was
    // released.
    lastBar_ = x;
}

void Panes::TrackSplitter(int x, SplitterStep step) {
    switch (step) {
        case SplitterStep::Start:
            // Not while the hourglass (or another drag) holds the cursor.
            if (dragging_ || QApplication::overrideCursor() != nullptr) {
                return;
            }
            dragging_ = true;
            QApplication::setOverrideCursor(Qt::SplitHCursor);
            drawBar(x);
            return;
        case SplitterStep::Move:
            // Moves are ignored when no drag is running or the pointer is within kDragMargin (50)
            // pixels of either edge. On an 800-pixel widget the bar stays between 51 and 749, and
            // a release beyond those keeps the last bar.
            if (!dragging_ || x <= kDragMargin || x >= width() - kDragMargin) {
                return;
            }
            drawBar(x);
            return;
        case SplitterStep::End:
            if (!dragging_) {
                return;
            }
            QApplication::restoreOverrideCursor();
            bar_->hide();
            dragging_ = false;
            // A bar last drawn at 240 gives a tree 240 wide and a list starting at 245.
            treeWidth_ = lastBar_;
            WriteTreeWidth(treeWidth_);
            LayoutPanes(width(), height());
            return;
    }
}

void Panes::resizeEvent(QResizeEvent*) {
    LayoutPanes(width(), height());
}

// The panes cover everything but the strip between them, so the mouse
// reaches this widget only there (or while a drag holds it).
void Panes::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        TrackSplitter(event->position().toPoint().x(), SplitterStep::Start);
    }
}

void Panes::mouseMoveEvent(QMouseEvent* event) {
    TrackSplitter(event->position().toPoint().x(), SplitterStep::Move);
}

void Panes::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        TrackSplitter(event->position().toPoint().x(), SplitterStep::End);
    }
}

}  // namespace kel::diag
