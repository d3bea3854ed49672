#include <gtest/gtest.h>
#include <signal.h>

#include <QByteArray>
#include <QProcess>

#include "platform/base/paths.h"

namespace kel::frontend {
namespace {

// A stop signal ends a front end whose box is open in a loop of its own:
// its close handler runs (which lets its drive server go) and it exits.
TEST(QuitSignals, EndTheProgramWhateverBoxIsOpen) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        QProcess probe;
        probe.start(QString::fromStdString((paths::programDir() / "quit_signal_probe").string()),
                    {});
        ASSERT_TRUE(probe.waitForStarted());
        QByteArray output;
        while (!output.contains("box open\n") && probe.waitForReadyRead(30000)) {
            output += probe.readAllStandardOutput();
        }
        ASSERT_TRUE(output.contains("box open\n")) << output.toStdString();
        ::kill(static_cast<pid_t>(probe.processId()), signal);
        const bool ended = probe.waitForFinished(30000);
        if (!ended) {
            probe.kill();
            probe.waitForFinished();
        }
        EXPECT_TRUE(ended) << "the program ran on with its box open";
        EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(probe.exitCode(), 0);
        output += probe.readAllStandardOutput();
        EXPECT_TRUE(output.contains("closed\n")) << output.toStdString();
    }
}

}  // namespace
}  // namespace kel::frontend
