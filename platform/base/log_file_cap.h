// The bound on a log that standard error is written to. The caller holds the
// log's lock, so that no line is written while the file is moved aside.
#pragma once

#include <cstdint>

namespace kel::log {

// Notes standard error's file (nothing when it is no regular file) and
// moves it aside at once when it already holds `limit` bytes or more.
void startLogFileCap(std::uintmax_t limit);

// Moves the noted file aside once it holds `limit` bytes or more. Nothing
// when standard error has since been pointed elsewhere.
void keepLogFileCapped();

}  // namespace kel::log
