/*
 * Turns a packed id-and-style argument into an answer. The id selects a string-table format that
 * FormatText fills and cuts to a byte limit. A responder, a logged warning, or a dialog run on the
 * main thread then produces the answer. ShowMessageArgs also logs the text in debug mode;
 * ShowMessageToArgs uses a shorter limit and an explicit owner.
 */
#include "diag/services/messages.h"

#include "diag/services/debug_log.h"
#include "diag/services/main_thread.h"
#include "diag/services/message_context.h"
#include "diag/services/message_dialog.h"
#include "diag/services/string_table.h"
#include "platform/base/log.h"

namespace kel::diag {
namespace {

int idOf(std::uint32_t idAndStyle) {
    // MessageArg(253, kOkCancel | kSecondDefault) is 0x010100FD: idOf gives 253 and styleOf gives
    // 0x0101.
    return static_cast<int>(idAndStyle & 0xFFFF);
}
std::uint16_t styleOf(std::uint32_t idAndStyle) {
    return static_cast<std::uint16_t>(idAndStyle >> 16);
}

std::string formatMessage(int id, std::span<const FormatArg> args, std::size_t maxBytes) {
    const std::optional<std::string_view> format = StringTableEntry(id);
    if (!format) {
        // A missing entry still shows a visible placeholder text.
        log::warning("MORVALE", "message " + std::to_string(id) + " is not in the string table");
        return "Message " + std::to_string(id);
    }
    return FormatText(*format, args, maxBytes);
}

// Shows a ready message on the main thread; a worker waits for the answer.
int showOnMainThread(QWidget* owner, int id, std::uint16_t styleWord, const std::string& text) {
    // A responder answers first, even when an application exists, so under a responder no dialog
    // appears.
    if (std::optional<int> answered = AskResponder(id, styleWord, text)) {
        return *answered;
    }
    if (!HaveApplication()) {
        log::warning("MORVALE", text);
        return UnseenMessageAnswer(styleWord);
    }
    // The lambda captures by reference, which holds because RunOnMainThread returns only after the
    // lambda has run. The context is read at show time, on the main thread.
    return RunOnMainThread([&] {
        const MessageContext context = CurrentMessageContext();
        // An explicit owner wins. A destroyed context owner reads as null through QPointer, giving
        // an unowned dialog.
        return MessageDialog(owner != nullptr ? owner : context.owner.data(), text, context.caption,
                             styleWord);
    });
}

}  // namespace

int ShowMessageArgs(std::uint32_t idAndStyle, std::span<const FormatArg> args) {
    const int id = idOf(idAndStyle);
    const std::string text = formatMessage(id, args, kMaxMessageText);
    if (logSwitches().debugMode) {
        DebugLog("%s", text);
    }
    return showOnMainThread(nullptr, id, styleOf(idAndStyle), text);
}

int ShowMessageToArgs(QWidget* owner, std::uint32_t idAndStyle, std::span<const FormatArg> args) {
    const int id = idOf(idAndStyle);
    return showOnMainThread(owner, id, styleOf(idAndStyle),
                            formatMessage(id, args, kMaxOwnedMessageText));
}

int MessageDialog(QWidget* owner, std::string_view text, std::string_view caption,
                  std::uint32_t styleWord) {
    MessageDialogWindow dialog(owner, QString::fromUtf8(text.data(), qsizetype(text.size())),
                               QString::fromUtf8(caption.data(), qsizetype(caption.size())),
                               styleWord, MessageDialogWindow::Kind::Message);
    // exec returns the value finish passed to done, that is, the pressed button's answer.
    return dialog.exec();
}

std::string LoadResString(int id) {
    return std::string(StringTableEntry(id).value_or(""));
}

std::string LoadFilterString(int id) {
    std::string text = LoadResString(id);
    for (char& c : text) {
        if (c == '!') {
            // Each '!' is replaced in place, so the size stays the same and the returned string
            // holds embedded NULs.
            c = '\0';
        }
    }
    return text;
}

}  // namespace kel::diag
