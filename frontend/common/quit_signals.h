// The desktop's requests to end a program (SIGTERM, SIGINT, SIGHUP) close it
// as its user would: its close handler runs, so the drive server is told to
// close instead of being left behind. They end it whatever box is open.
#pragma once

#include <QObject>
#include <functional>

namespace kel::frontend {

// Whenever one of the signals comes, for as long as `owner` lives: closes
// the open modal windows, calls `close` from the event loop of `owner`'s
// thread and ends the application's event loops.
void CloseOnQuitSignals(QObject& owner, std::function<void()> close);

}  // namespace kel::frontend
