/*
 * Builds the About dialog and, when splash is set, the start-up splash from the same widgets: an
 * icon, the product line, the version text and two buttons. The splash variant deletes itself on
 * close, stays on top, centres itself on the primary screen's available area and closes on a
 * single-shot timer. Tests can change the timer's length through setSplashDuration. The plain
 * variant returns before that setup and is centred by CenteredDialog.
 */
#include "diag/ui/main/about_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "diag/device/device_access.h"
#include "diag/services/debug_log.h"
#include "diag/services/messages.h"
#include "diag/ui/main/program_version.h"
#include "diag/ui/main/shell_address.h"

namespace kel::diag {
namespace {

std::chrono::milliseconds& splashDuration() {
    // A function-local static shared by every dialog; it starts at 5000 ms until a test changes
    // it.
    static std::chrono::milliseconds duration{5000};
    return duration;
}

std::string currentInterfaceName() {
    const CdDevice* device = CurrentDevice();
    return device != nullptr ? device->InterfaceName() : std::string("???");
}

}  // namespace

void AboutDialog::setSplashDuration(std::chrono::milliseconds duration) {
    splashDuration() = duration;
}

std::string AboutVersionText(std::string_view interfaceName) {
    const std::string version = GetVersionText();
    // The build date and time come from the compiler's __DATE__ and __TIME__ macros, so they
    // change only when this file is rebuilt.
    const FormatArg args[] = {version, __DATE__, __TIME__, interfaceName};
    // The filled-in text is limited to kMaxMessageText.
    return FormatText(LoadResString(122), args, kMaxMessageText);
}

AboutDialog::AboutDialog(QWidget* owner, bool splash) : CenteredDialog(owner) {
    setObjectName(splash ? "splash" : "about");
    setWindowTitle(QStringLiteral("About Quillon"));

    auto* picture = new QLabel(this);
    picture->setPixmap(QApplication::style()->standardIcon(QStyle::SP_DriveCDIcon).pixmap(48, 48));
    auto* product = new QLabel(QStringLiteral("Quillon disc and drive diagnostics"), this);
    // Read once, when the dialog is built; a device change later does not update the text.
    const std::string interfaceName = currentInterfaceName();
    auto* version = new QLabel(QString::fromStdString(AboutVersionText(interfaceName)), this);
    version->setObjectName("versionText");

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName("ok");
    ok->setDefault(true);
    auto* mail = new QPushButton(QStringLiteral("E-Mail Tech Support"), this);
    mail->setObjectName("mailButton");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(mail, &QPushButton::clicked, this, &AboutDialog::mailSupport);

    auto* texts = new QVBoxLayout;
    texts->addWidget(product);
    texts->addWidget(version);
    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(mail);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    if (!splash) {
        return;
    }
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // adjustSize runs first, so that rect() has the final size when the frame is centred on the
    // screen.
    adjustSize();
    if (const QScreen* screen = QApplication::primaryScreen()) {
        QRect frame = rect();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    if (logSwitches().debugMode) {
        // Written only in debug mode, with the same version and interface the dialog shows.
        DebugLog("MORVALE version: %s, %s", GetVersionText(), interfaceName);
    }
    QTimer::singleShot(splashDuration(), this, &QDialog::close);
}

QString AboutDialog::versionText() const {
    // Looked up by object name; the result is an empty string if the label is missing.
    const auto* label = findChild<QLabel*>("versionText");
    return label != nullptr ? label->text() : QString();
}

void AboutDialog::mailSupport() {
    // The address comes from a resource string and is opened as a mailto link.
    const std::string address = LoadResString(9072);
    OpenShellAddress("mailto:" + address, address);
}

}  // namespace kel::diag
