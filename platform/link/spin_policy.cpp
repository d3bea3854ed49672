#include "spin_policy.h"

namespace kel::link {
namespace {

// A sleeping thread tries a spin once in so many waits.
constexpr unsigned kWaitsPerTrialSpin = 16;
// Looks at the clock during a spin come microseconds apart. A gap this long
// is a time slice of other work on the thread's processor.
constexpr std::chrono::microseconds kOffProcessorGap{100};

// A spin that runs out after this many waits without a failed spin is
// forgiven: its peer was held up once (a window drawn, a page read).
// Sleeping then would make the peer's next spin run out as well, as it now
// waits for a wake-up, and leave both ends asleep, every hop paying a full
// wake-up. Spins that fail often, on a busy machine or for a slow peer, put
// the thread to sleep at once.
constexpr unsigned kWaitsToForgiveARanOutSpin = 8;

}  // namespace

bool SpinPolicy::shouldSpin() {
    ++waitsSinceSpinFailed_;
    return !sleeping_ || ++waitsWithoutSpin_ % kWaitsPerTrialSpin == 0;
}

void SpinPolicy::ranOut() {
    if (waitsSinceSpinFailed_ < kWaitsToForgiveARanOutSpin) {
        sleeping_ = true;
    }
    waitsSinceSpinFailed_ = 0;
}

bool SpinPolicy::keptProcessor(Clock::time_point now) {
    const bool kept = now - lastLook_ < kOffProcessorGap;
    lastLook_ = now;
    if (!kept) {
        sleeping_ = true;
        waitsSinceSpinFailed_ = 0;
    }
    return kept;
}

bool SpinPolicy::found(Clock::time_point now) {
    const bool kept = keptProcessor(now);
    if (kept) {
        sleeping_ = false;
    }
    return kept;
}

}  // namespace kel::link
