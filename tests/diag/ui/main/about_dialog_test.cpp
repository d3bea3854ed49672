// The About dialog's version text and the splash that goes by itself.
#include "diag/ui/main/about_dialog.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>

#include "main_fixture.h"
#include "tests/support/search_path.h"

namespace kel::diag {
namespace {

using AboutDialogTest = test::MainFixture;

TEST_F(AboutDialogTest, NamesVersionBuildAndInterface) {
    AboutDialog dialog(nullptr, false);
    const QStringList lines = dialog.versionText().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "Quillon Version 2.1.0.0");
    EXPECT_TRUE(lines[1].startsWith("Compiled ")) << lines[1].toStdString();
    EXPECT_EQ(lines[2], "Interface: ???") << "no drive yet";
}

TEST_F(AboutDialogTest, TheSplashGoesByItselfAndLogsInDebugMode) {
    logSwitches().debugMode = true;
    QPointer<AboutDialog> splash = new AboutDialog(nullptr, true);
    splash->show();
    EXPECT_TRUE(splash->windowFlags() & Qt::WindowStaysOnTopHint);
    QElapsedTimer waited;
    waited.start();
    while (splash && waited.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(splash.isNull()) << "closed and deleted by its timer";
    std::ifstream log(folder_ / "MORVALE.DBG");
    std::string line;
    std::getline(log, line);
    EXPECT_EQ(line, "MORVALE version: 2.1.0.0, ???\r");
}

// Where nothing opens mail links the user is shown the address to write to:
// no opener at all, or one that starts and then finds no mail program (the
// opener's status 3 or 4); where something opens it, no message gets in the
// way.
TEST_F(AboutDialogTest, SupportMailWithoutAMailProgramShowsTheAddress) {
    const kel::test::ScopedSearchPath path(folder_ / "bin");
    AboutDialog dialog(nullptr, false);
    auto* mail = dialog.findChild<QPushButton*>("mailButton");
    const std::pair<const char*, bool> openers[] = {
        {nullptr, true}, {"exit 0", false}, {"exit 3", true}, {"exit 4", true}};
    for (const auto& [script, told] : openers) {
        messages_.clear();
        texts_.clear();
        if (script != nullptr) {
            const auto opener =
                folder_.write("bin/xdg-open", std::string("#!/bin/sh\n") + script + "\n");
            std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
        }
        mail->click();
        // The opener's end arrives through the event loop.
        QElapsedTimer waited;
        waited.start();
        while (QCoreApplication::instance()->findChild<QObject*>("addressOpener") != nullptr &&
               waited.elapsed() < 10000) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        const std::string opener = script != nullptr ? script : "no opener";
        if (!told) {
            EXPECT_TRUE(messages_.empty()) << opener;
            continue;
        }
        ASSERT_EQ(messages_, std::vector<int>{9074}) << opener;
        EXPECT_NE(texts_[0].find("\n\nsupport@quillon.example\n\n"), std::string::npos)
            << texts_[0];
        EXPECT_EQ(texts_[0].find("mailto:"), std::string::npos) << "the address, not the link";
    }
}

}  // namespace
}  // namespace kel::diag
