/*
 * Runs the three-page preferences dialog on a copy of the options and commits the copy only on OK.
 * ShowPreferences builds the copy from the live options, the live guide flags and the stored
 * thresholds. The sheet calls killActive on the page being left and setActive on the page entered;
 * on OK it checks the shown page and then calls every page's apply. ApplyPreferences then pushes
 * the copy into the live options, the guides, the log switches, the current device and the store,
 * and asks for a repaint.
 */
#include "diag/ui/options/preferences_sheet.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStringList>
#include <QTabWidget>
#include <QVBoxLayout>

#include "diag/device/device_access.h"
#include "diag/device/registry_key.h"
#include "diag/dialogs/help_file.h"
#include "diag/services/debug_log.h"
#include "diag/services/guides.h"
#include "diag/services/messages.h"
#include "diag/ui/options/device_list.h"
#include "diag/ui/options/device_settings_page.h"
#include "diag/ui/options/error_summary_page.h"
#include "diag/ui/options/options_page.h"
#include "diag/ui/options/options_store.h"

namespace kel::diag {
namespace {

// A threshold kept as text; anything that is not a number reads as 0.
std::int32_t storedThreshold(const RegistryKey& key, const char* name) {
    bool ok = false;
    // Example: "12" gives 12, " 7 " gives 7 after trimming, and "abc" gives 0.
    const int value = QString::fromStdString(key.ReadString(name, "0")).trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

}  // namespace

PreferencesSheet::PreferencesSheet(QWidget* owner, OptionsBlock& copy) : CenteredDialog(owner) {
    setObjectName("UserPreferences");
    // The caption and the three page titles in one text.
    QStringList titles = QString::fromStdString(LoadResString(194)).split(';');
    // Pads a short resource text so that titles[1] to titles[3] can always be indexed; missing
    // titles come out blank.
    while (titles.size() < 4) {
        titles << QString();
    }
    setWindowTitle(titles[0]);
    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("pages");
    pages_ = {new OptionsPage(tabs_, copy), new ErrorSummaryPage(tabs_, copy),
              new DeviceSettingsPage(tabs_, copy)};
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        tabs_->addTab(pages_[i], titles[static_cast<qsizetype>(i) + 1]);
    }
    layout->addWidget(tabs_);
    // The controls explain themselves when the help file can be read; the
    // Help button says what is wrong with it when it can't.
    if (const HelpParse help = ReadProgramHelp(); help.document) {
        for (PreferencesPage* page : pages_) {
            AttachControlHelp(*page, page->controlHelp(), *help.document);
        }
    }
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QDialogButtonBox::Ok)->setObjectName("ok");
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName("cancel");
    QPushButton* helpButton = buttons->addButton(QDialogButtonBox::Help);
    helpButton->setObjectName("help");
    connect(helpButton, &QPushButton::clicked, this, &PreferencesSheet::help);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &PreferencesSheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PreferencesSheet::reject);
    connect(tabs_, &QTabWidget::currentChanged, this, &PreferencesSheet::pageChanged);
    // The tabs were added before currentChanged was connected, so the first page is filled here.
    pages_[0]->setActive();
}

void PreferencesSheet::pageChanged(int index) {
    if (index == shown_) {
        return;
    }
    // A refusing page is put back with signals blocked, so this handler is not re-entered for the
    // revert.
    if (!pages_[static_cast<std::size_t>(shown_)]->killActive()) {
        const QSignalBlocker quiet(tabs_);
        tabs_->setCurrentIndex(shown_);
        return;
    }
    shown_ = index;
    pages_[static_cast<std::size_t>(shown_)]->setActive();
}

void PreferencesSheet::help() {
    OpenProgramHelp(pages_[static_cast<std::size_t>(shown_)]->helpContext());
}

void PreferencesSheet::keyPressEvent(QKeyEvent* event) {
    // Only plain F1 is handled here; every other key keeps the dialog's usual handling.
    if (event->key() != Qt::Key_F1 || event->modifiers() != Qt::NoModifier) {
        QDialog::keyPressEvent(event);
        return;
    }
    const PreferencesPage* page = pages_[static_cast<std::size_t>(shown_)];
    QWidget* control = focusWidget();
    const int topic = ControlHelpTopic(page->controlHelp(), control);
    // Topic 0 means the focused control has no entry, so the page's own topic opens instead.
    if (topic == 0) {
        help();
        return;
    }
    const QRect area = control->rect();
    ShowPopupHelp(topic, control->mapToGlobal(QPoint(area.center().x(), area.bottom())));
}

void PreferencesSheet::accept() {
    // Pages left earlier already stored their values, so only the shown page needs checking; a
    // refusal keeps the dialog open.
    if (!pages_[static_cast<std::size_t>(shown_)]->killActive()) {
        return;
    }
    // apply runs before the dialog closes, so the device picks reach the drives although
    // ApplyPreferences runs only after exec returns.
    for (PreferencesPage* page : pages_) {
        page->apply();
    }
    QDialog::accept();
}

void ApplyPreferences(const OptionsBlock& edited) {
    OptionsBlock& options = Options();
    options = edited;
    std::uint32_t guides = 0;
    for (std::size_t i = 0; i < options.guideFlags.size(); ++i) {
        // Bit i is set when guide i is on; for example, flags 1,0,1 give 0b101.
        guides |= options.guideFlags[i] != 0 ? 1u << i : 0u;
    }
    SetGuideFlags(guides);
    logSwitches().debugMode = options.debugMode != 0;

    RegistryKey key;
    OpenProgramKey(key);
    // The reset goes first: thresholds entered in the same OK are new ones
    // and stay.
    if (options.resetStatisticsRequest != 0) {
        ResetErrorStatistics();
        options.resetStatisticsRequest = 0;
    }
    // With thresholds off nothing is written here, so after a reset in the same OK both stored
    // thresholds stay deleted.
    if (options.thresholdsEnabled != 0) {
        key.WriteString("ErrorRecovered", std::to_string(options.recoverableThreshold));
        key.WriteString("ErrorUnrecovered", std::to_string(options.unrecoverableThreshold));
    }
    if (CdDevice* device = CurrentDevice()) {
        device->noReadErrorMessage = options.quietReads;
        device->SetDebugLevel(DeviceDebugLevel(options));
    }
    SaveOptions();
    if (SelectionHooks().repaintPanes) {
        SelectionHooks().repaintPanes();
    }
}

bool ShowPreferences(QWidget* owner) {
    OptionsBlock copy = Options();
    for (std::size_t i = 0; i < copy.guideFlags.size(); ++i) {
        // Taken from the live guides, which keep their own flags while the program runs, rather
        // than from the options block.
        copy.guideFlags[i] = (GuideFlags() >> i) & 1u;
    }
    {
        RegistryKey key;
        OpenProgramKey(key);
        // The thresholds are read from the store, where they are kept as text, rather than from
        // the options block.
        copy.recoverableThreshold = storedThreshold(key, "ErrorRecovered");
        copy.unrecoverableThreshold = storedThreshold(key, "ErrorUnrecovered");
    }
    PreferencesSheet sheet(owner, copy);
    if (sheet.exec() != QDialog::Accepted) {
        return false;
    }
    ApplyPreferences(copy);
    return true;
}

}  // namespace kel::diag
