/*
 * Connects the lower layers to the main window. These are the disc scan, the release of the track
 * list, the drive selection, cancelling progress, help from the error summary, and the message
 * context. Each callback that reaches the window or the panes holds a QPointer and does nothing
 * once that object is deleted. RemoveProgramHooks installs empty callbacks in the place of each
 * hook, so no layer is left calling into a window that no longer exists.
 */
#include "diag/ui/main/program_hooks.h"

#include <QPointer>

#include "diag/device/device_access.h"
#include "diag/dialogs/help_file.h"
#include "diag/dialogs/progress_dialog.h"
#include "diag/disc/scan/scan_hooks.h"
#include "diag/model/disc_info.h"
#include "diag/report/fault_handler.h"
#include "diag/services/main_thread.h"
#include "diag/services/messages.h"
#include "diag/tools/errscan/error_summary.h"
#include "diag/tools/errscan/recovery_setting.h"
#include "diag/ui/main/main_window.h"
#include "diag/ui/main/program_version.h"
#include "diag/ui/options/device_list.h"
#include "diag/ui/window/window_hooks.h"
#include "platform/base/log.h"

namespace kel::diag {

void InstallProgramHooks(MainWindow& window) {
    // QPointer becomes null when the object is deleted. The lambdas below test it, so a hook that
    // fires after DestroyMainWindow does no harm.
    QPointer<MainWindow> main(&window);
    QPointer<Panes> panes(window.panes());
    SetMessageContext(&window, kWindowTitle);
    InstallPaneHooks(window.panes(), window.mainStatusBar());

    ScanHooks scan;
    scan.selectTreeNode = [panes](FileNode& node) {
        if (panes) {
            panes->SelectTreeNode(node);
        }
    };
    scan.setWindowTitle = [main](const std::string& title) {
        if (main) {
            main->setWindowTitle(QString::fromStdString(title));
        }
    };
    // A fault in the scan is logged and then reported, without touching the window.
    scan.reportFault = [](const std::string& what) {
        log::warning("MORVALE", "disc scan stopped by an exception: " + what);
        ReportCaughtException();
    };
    scan.programVersion = GetVersionText();
    SetScanHooks(std::move(scan));

    // The scan releases the list on its own thread; the panes' items point
    // into it, so they go first, on the main thread, before it goes on.
    SetTrackListReleaseHook([panes] {
        // ClearTree runs on the main thread, because the panes are Qt widgets.
        RunOnMainThread([&panes] {
            if (panes) {
                panes->ClearTree();
            }
            return 0;
        });
    });

    // In order, these hooks show the drive in the status bar, enable the drive commands, prepare
    // error recovery and repaint the panes. ChooseDevice calls the first three in that order.
    SetDeviceSelectionHooks({
        [main](CdDevice* device) {
            if (main) {
                main->mainStatusBar()->ShowDeviceInStatusBar(device);
            }
        },
        [main] {
            if (main) {
                main->EnableDeviceCommands();
            }
        },
        [](CdDevice&) { PrepareErrorRecovery(); },
        [panes] {
            if (panes) {
                panes->RepaintPanes();
            }
        },
    });

    // Cancelling a progress window sets the cancel mark on the current drive. When no drive is
    // current, it does nothing.
    SetProgressCancelHandler([] {
        if (CdDevice* device = CurrentDevice()) {
            device->SetCancel();
        }
    });
    SetErrorSummaryHelp(&OpenProgramHelp);
}

// The hooks are cleared in the reverse order of InstallProgramHooks.
void RemoveProgramHooks() {
    SetErrorSummaryHelp({});
    SetProgressCancelHandler({});
    SetDeviceSelectionHooks({});
    SetTrackListReleaseHook({});
    SetScanHooks({});
    InstallPaneHooks(nullptr, nullptr);
    SetMessageContext(nullptr, kWindowTitle);
}

}  // namespace kel::diag
