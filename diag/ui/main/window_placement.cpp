/*
 * Saves and restores the main window's position as one text value, "SavedWindowPosition", in the
 * program's settings key. PlacementOf captures the show state and the normal rectangle, and
 * PlacementText formats them. ParsePlacement reads the text back with PlacementReader and rejects
 * text that is malformed or a rectangle that is empty. RestoreWindowPlacement sets the geometry
 * first and then adds the maximized or minimized state.
 */
#include "diag/ui/main/window_placement.h"

#include <QWidget>
#include <charconv>

#include "diag/device/registry_key.h"
#include "diag/services/messages.h"
#include "diag/ui/options/options_store.h"

namespace kel::diag {
namespace {

// This one value name is used both to write the text and to read it back.
constexpr std::string_view kValueName = "SavedWindowPosition";

// Reads "%d" then the literal `after` (empty at the end of the text).
class PlacementReader {
public:
    explicit PlacementReader(std::string_view text) : text_(text) {}

    // Skips leading spaces and reads an int with from_chars, which accepts a '-' sign but not '+'.
    // It then requires `after` to follow. Example: with "3,1,(" and after ",", value becomes 3 and
    // the text left is "1,(". On failure the text is not advanced.
    bool number(int& value, std::string_view after) {
        std::size_t at = 0;
        while (at < text_.size() && text_[at] == ' ') {
            ++at;
        }
        const char* first = text_.data() + at;
        const char* last = text_.data() + text_.size();
        const auto [end, error] = std::from_chars(first, last, value);
        // An empty `after` matches anything. Text after the final ")" is never checked, so it is
        // ignored.
        if (error != std::errc() || !std::string_view(end, last).starts_with(after)) {
            return false;
        }
        text_ = std::string_view(end + after.size(), last);
        return true;
    }

private:
    std::string_view text_;
};

}  // namespace

std::string PlacementText(const WindowPlacement& p) {
    const FormatArg args[] = {p.flags, p.showCmd, p.minX, p.minY,  p.maxX,
                              p.maxY,  p.left,    p.top,  p.right, p.bottom};
    // The rectangle is preceded by "." and not ",". The parser expects exactly this, as ").(".
    return FormatText("%d,%d,(%d,%d),(%d,%d).(%d,%d,%d,%d)", args, 200);
}

std::optional<WindowPlacement> ParsePlacement(std::string_view text) {
    WindowPlacement p;
    PlacementReader reader(text);
    const bool read = reader.number(p.flags, ",") && reader.number(p.showCmd, ",(") &&
                      reader.number(p.minX, ",") && reader.number(p.minY, "),(") &&
                      reader.number(p.maxX, ",") && reader.number(p.maxY, ").(") &&
                      reader.number(p.left, ",") && reader.number(p.top, ",") &&
                      reader.number(p.right, ",") && reader.number(p.bottom, ")");
    // Example: left 100 and right 100 gives a rectangle of width zero, which is rejected, so the
    // window keeps its default size.
    if (!read || p.right <= p.left || p.bottom <= p.top) {
        return std::nullopt;
    }
    return p;
}

WindowPlacement PlacementOf(const QWidget& window) {
    WindowPlacement p;
    // Only showCmd and the rectangle are set here. flags and the minimum and maximum points keep
    // the defaults of WindowPlacement.
    p.showCmd = window.isMaximized()   ? kShowMaximized
                : window.isMinimized() ? kShowMinimized
                                       : kShowNormal;
    // normalGeometry keeps the restored size of a maximized window. When it is not valid, the
    // current geometry is used.
    const QRect normal =
        window.normalGeometry().isValid() ? window.normalGeometry() : window.geometry();
    p.left = normal.left();
    p.top = normal.top();
    // right and bottom are exclusive. Example: left 10 and width 800 give right 810, and restoring
    // computes 810 - 10 = 800.
    p.right = normal.left() + normal.width();
    p.bottom = normal.top() + normal.height();
    return p;
}

void SaveWindowPlacement(const QWidget& window) {
    RegistryKey key;
    if (OpenProgramKey(key)) {
        key.WriteString(kValueName, PlacementText(PlacementOf(window)));
    }
}

bool RestoreWindowPlacement(QWidget& window) {
    RegistryKey key;
    // The result of OpenProgramKey is ignored. If nothing is read, the parse fails and the
    // function returns false.
    OpenProgramKey(key);
    const std::optional<WindowPlacement> p = ParsePlacement(key.ReadString(kValueName, ""));
    if (!p) {
        return false;
    }
    // The geometry is set before the state, so leaving the maximized state later returns the
    // window to the saved rectangle.
    window.setGeometry(p->left, p->top, p->right - p->left, p->bottom - p->top);
    if (p->showCmd == kShowMaximized) {
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
    } else if (p->showCmd == kShowMinimized) {
        window.setWindowState(window.windowState() | Qt::WindowMinimized);
    }
    return true;
}

}  // namespace kel::diag
