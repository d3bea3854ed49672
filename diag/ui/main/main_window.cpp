/*
 * Builds the main window from a status bar, a menu, accelerators, a toolbar and two panes, and
 * sends every command from any of them down one path. command() shows the command's help in the
 * status bar and calls OnMainCommand. OnMainCommand refuses the command with a beep while the busy
 * flag is set, and otherwise hands it to runCommand. While the flag is set, closeEvent only
 * records CloseRequested; OnMainCommand then finishes the close after the next command that runs.
 * DestroyMainWindow does its work at most once, guarded by destroyed_, and ends with windowEnded.
 */
#include "diag/ui/main/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <functional>
#include <initializer_list>
#include <utility>

#include "diag/device/device_access.h"
#include "diag/dialogs/help_file.h"
#include "diag/services/messages.h"
#include "diag/state/options.h"
#include "diag/state/program_flags.h"
#include "diag/ui/main/window_placement.h"

namespace kel::diag {
namespace {

// A context menu of (string id, command) items, each giving its command.
QMenu* contextMenu(QWidget* owner, std::initializer_list<std::pair<int, int>> items,
                   const std::function<void(int)>& give) {
    // The menu is parented to `owner`, which deletes it. Each action is named "menu" followed by
    // its command id, so command 42 gets "menu42". Each action's lambda holds its own copy of
    // `give` and of the id.
    auto* menu = new QMenu(owner);
    for (const auto& [text, id] : items) {
        QAction* action = menu->addAction(QString::fromStdString(LoadResString(text)));
        action->setObjectName(QString("menu%1").arg(id));
        QObject::connect(action, &QAction::triggered, menu, [give, id = id] { give(id); });
    }
    return menu;
}

}  // namespace

// Qt keeps override cursors on a stack, so each call with true needs one matching call with false,
// or the wait cursor stays.
void SetBusyCursor(bool on) {
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

MainWindow::MainWindow() {
    setObjectName("MORVALE");
    setWindowTitle(kWindowTitle);
    // Without a saved placement the window opens large enough to show the
    // toolbar, both panes and the status bar.
    resize(kDefaultSize);
    // Menu, accelerators, toolbar and context menus all go through this lambda, so every source
    // reaches the status-bar help and the busy check in the same way.
    const auto give = [this](int id) { command(id); };
    statusBar_ = new MainStatusBar(this);
    setStatusBar(statusBar_);
    // The second callback receives the id of the menu item under the pointer. Only id 0 is passed
    // with the flag set to true.
    menu_ = std::make_unique<MainMenu>(*menuBar(), give,
                                       [this](int id) { statusBar_->MenuHelpSelect(id, id == 0); });
    InstallAccelerators(*this, give);

    toolbar_ = new MainToolbar(this);
    addToolBar(Qt::TopToolBarArea, toolbar_);
    connect(toolbar_, &MainToolbar::commandTriggered, this, give);
    // This needs menu_ and toolbar_ to exist already, because it reads menu items and sets toolbar
    // buttons.
    followMenuItems();
    // The tray needs a drive.
    toolbar_->EnableToolbarButton(command::kOpenTray, false);
    toolbar_->EnableToolbarButton(command::kCloseTray, false);

    panes_ = new Panes(this);
    setCentralWidget(panes_);
    panes_->setFileMenu(contextMenu(this, {{10000, command::kCopyFile}}, give));
    panes_->setDirectoryMenu(contextMenu(
        this, {{11000, command::kCopyDirectory}, {11001, command::kCopyTrackImage}}, give));
    connect(panes_, &Panes::laidOut, this,
            [this] { statusBar_->ShowDeviceInStatusBar(CurrentDevice()); });
    connect(panes_, &Panes::listStyleChanged, this, [this](int index) {
        menu_->CheckListStyle(index);
        toolbar_->CheckToolbarButton(MainToolbar::kFirstListStyleButton + index, true);
    });
    // Menu and toolbar are checked from the panes' current style before any listStyleChanged
    // arrives, so both agree with the list from the start.
    const int style = IndexOfListStyle(panes_->list()->listStyle());
    menu_->CheckListStyle(style);
    toolbar_->CheckToolbarButton(MainToolbar::kFirstListStyleButton + style, true);
    statusBar_->ShowDeviceInStatusBar(CurrentDevice());
    SetHeldCloseHandler([this] { DestroyMainWindow(); });
}

MainWindow::~MainWindow() {
    SetHeldCloseHandler({});
}

// A button that repeats a menu command is usable exactly when its menu item
// is, whoever enables or disables the item.
void MainWindow::followMenuItems() {
    using namespace command;
    // For each pair, the button first copies the item's current state, and then follows each
    // enabledChanged signal of the item.
    for (const auto& [item, button] :
         {std::pair{kSectorDisplay, kToolSectorDisplay}, std::pair{kRefresh, kToolRefresh},
          std::pair{kAnalysis, kToolAnalysis}, std::pair{kTableOfContents, kToolTableOfContents},
          std::pair{kVolume, kToolVolume}, std::pair{kErrorSummary, kToolErrorSummary}}) {
        QAction* action = menu_->item(item);
        const int id = button;
        toolbar_->EnableToolbarButton(id, action->isEnabled());
        connect(action, &QAction::enabledChanged, toolbar_,
                [this, id](bool on) { toolbar_->EnableToolbarButton(id, on); });
    }
}

void MainWindow::command(int id) {
    statusBar_->MenuHelpCommand(id);
    OnMainCommand(id);
}

int MainWindow::OnMainCommand(int id) {
    // The return is 1 whether the command ran or was refused.
    if (BusyFlag()) {
        QApplication::beep();
        return 1;
    }
    runCommand(id);
    // A close that was held because a command was running is carried out here, once runCommand has
    // returned.
    if (CloseRequested() && !destroyed_) {
        DestroyMainWindow();
    }
    return 1;
}

void MainWindow::EnableDeviceCommands() {
    // The sector display needs nothing else than a drive either; without
    // this its menu item would never become usable.
    for (int id : {command::kRefresh, command::kHardwareInfo, command::kAnalysis,
                   command::kTableOfContents, command::kVolume, command::kErrorSummary,
                   command::kDiscReport, command::kWriteSubQ, command::kSectorDisplay}) {
        menu_->EnableMenuItem(id, true);
    }
    const CdDevice* device = CurrentDevice();
    toolbar_->EnableToolbarButton(command::kOpenTray, true);
    // Open Tray is always enabled here. Close Tray is enabled only when a drive exists and its
    // LoadDisc() returns true.
    toolbar_->EnableToolbarButton(command::kCloseTray, device != nullptr && device->LoadDisc());
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The placement is saved even when the close is then held. A later close saves it again.
    if (Options().savePosition != 0) {
        SaveWindowPlacement(*this);
    }
    if (BusyFlag()) {
        // The event is ignored, so the window stays open. The close is finished later by
        // OnMainCommand or by the held-close handler.
        CloseRequested() = true;
        event->ignore();
        return;
    }
    event->accept();
    DestroyMainWindow();
}

void MainWindow::DestroyMainWindow() {
    // This can be reached from closeEvent, from OnMainCommand and from the held-close handler. The
    // flag makes the second and later calls do nothing.
    if (destroyed_) {
        return;
    }
    destroyed_ = true;
    CloseProgramHelp();
    hide();
    // Other code checks panes_ against null before using it, for example selectedTrack and
    // keyPressEvent.
    delete panes_.data();
    emit windowEnded();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // Only Backspace goes to the panes, and only while they exist. Every other key gets the
    // default QMainWindow handling.
    if (event->key() == Qt::Key_Backspace && panes_) {
        panes_->OnMainKeyDown(event->key());
        return;
    }
    QMainWindow::keyPressEvent(event);
}

}  // namespace kel::diag
