// One line of diagnostics on standard error, for input that the platform layer
// skips (a garbage frame, a malformed INI line, a bad drive entry): nothing is
// dropped without a trace.
#pragma once

#include <cstdint>
#include <string_view>

namespace kel::log {

// Control characters in `text` are written as \xNN: a line quotes what
// came from outside, and a terminal showing the log must not obey it.
void warning(std::string_view component, std::string_view text);

// When standard error is a regular file (a log of its own), keeps it at
// about `limit` bytes: a log that has grown past it, now or later, is moved
// aside as the file's name + ".1" (replacing the one before) and begun anew.
void capStandardError(std::uintmax_t limit);

}  // namespace kel::log
