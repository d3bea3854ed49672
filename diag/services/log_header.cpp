/*
 * Writes two header lines to the debug log: the program version, and a control-library version.
 * That second value is the Qt runtime version, packed by GetDllVersion and split back into major
 * and minor for formatting.
 */
#include <QVersionNumber>
#include <QtGlobal>
#include <cctype>

#include "diag/services/debug_log.h"
#include "diag/services/log_cycle.h"

namespace kel::diag {
namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    // Compares byte by byte under std::tolower. The unsigned char cast keeps bytes above 127 from
    // reaching tolower as negative values, which is undefined.
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::uint32_t GetDllVersion(std::string_view libraryName) {
    if (!sameIgnoringCase(libraryName, "comctl32.dll")) {
        return 0;
    }
    // The version of the toolkit actually loaded, not the one compiled against.
    const QVersionNumber version = QVersionNumber::fromString(QString::fromLatin1(qVersion()));
    // Major goes in the high 16 bits and minor in the low 16. Major 3, minor 1 gives 0x00030001,
    // which WriteLogHeader prints as 3.1.
    return (static_cast<std::uint32_t>(version.majorVersion() & 0xFFFF) << 16) |
           static_cast<std::uint32_t>(version.minorVersion() & 0xFFFF);
}

void WriteLogHeader(std::string_view programVersion) {
    const std::uint32_t controls = GetDllVersion("comctl32.dll");
    // An empty version is replaced by a visible error text rather than logged as blank.
    const FormatArg versionArg[] = {programVersion.empty() ? "*** Error ***" : programVersion};
    const FormatArg controlsArgs[] = {controls >> 16, controls & 0xFFFF};
    const std::string first = FormatText("Program Version: %s", versionArg, kMaxLogLine);
    const std::string second = FormatText("COMCTL32 version = %d.%d", controlsArgs, kMaxLogLine);
    // Both lines are formatted before the cycle takes the log lock, and the one cycle keeps them
    // adjacent in the file.
    LogCycle cycle;
    cycle.writeLine(first);
    cycle.writeLine(second);
}

}  // namespace kel::diag
