/*
 * Keeps the guide flags in one process-wide atomic word, all ten bits set at start, and shows a
 * guide only while its bit is set. The answer comes from AskResponder when it gives one; otherwise
 * it comes from the guide dialog run on the main thread, or is 0 with a logged warning when there
 * is no application. A tick clears the bit, then calls the saver set by SetGuideSaver.
 */
#include "diag/services/guides.h"

#include <atomic>
#include <mutex>

#include "diag/services/main_thread.h"
#include "diag/services/message_context.h"
#include "diag/services/message_dialog.h"
#include "platform/base/log.h"

namespace kel::diag {
namespace {

// With kGuideCount 10 this is 0x3FF; SetGuideFlags masks with it, so bits beyond the ten from
// stored settings are dropped.
constexpr std::uint32_t kAllGuides = (1u << kGuideCount) - 1;

std::atomic<std::uint32_t>& flags() {
    static std::atomic<std::uint32_t> bits{kAllGuides};
    return bits;
}

struct Saver {
    std::mutex mutex;
    std::function<void()> save;
};

Saver& saver() {
    static Saver shared;
    return shared;
}

int askUser(int stringId, const std::string& text) {
    if (std::optional<int> answered = AskResponder(stringId, style::kOk, text)) {
        // Any nonzero answer from the responder counts as ticked.
        return *answered != 0 ? 1 : 0;
    }
    if (!HaveApplication()) {
        log::warning("MORVALE", text);
        return 0;
    }
    return RunOnMainThread([&] {
        const MessageContext context = CurrentMessageContext();
        MessageDialogWindow dialog(context.owner, QString::fromStdString(text),
                                   QString::fromStdString(context.caption), style::kOk,
                                   MessageDialogWindow::Kind::Guide);
        return dialog.exec();
    });
}

}  // namespace

std::uint32_t GuideFlags() {
    return flags().load();
}

void SetGuideFlags(std::uint32_t bits) {
    flags().store(bits & kAllGuides);
}

void SetGuideSaver(std::function<void()> saveOptions) {
    std::lock_guard lock(saver().mutex);
    saver().save = std::move(saveOptions);
}

int ShowGuide(int stringId, int guideFlag) {
    if (guideFlag < 0 || guideFlag >= kGuideCount || (GuideFlags() & (1u << guideFlag)) == 0) {
        return 0;
    }
    const int ticked = askUser(stringId, LoadResString(stringId).substr(0, kMaxMessageText));
    if (ticked == 1) {
        // fetch_and clears only this guide's bit in one atomic step, so a guide cleared at the
        // same time on another thread keeps its cleared bit.
        flags().fetch_and(~(1u << guideFlag));
        std::function<void()> save;
        {
            std::lock_guard lock(saver().mutex);
            // The saver is copied under the lock and called after the lock is released, so saving
            // does not hold the lock and a saver that calls SetGuideSaver does not deadlock.
            save = saver().save;
        }
        if (save) {
            save();
        }
    }
    return ticked;
}

}  // namespace kel::diag
