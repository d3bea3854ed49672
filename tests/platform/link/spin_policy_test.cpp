/*
 * Tests SpinPolicy, which decides for each wait whether to spin. Each spin is driven with made-up
 * time points: shouldSpin comes first, then started, and then one of found, keptProcessor or
 * ranOut at a later time. A look 2 or 5 µs after the start counts as staying on the processor, and
 * one 3 ms after it counts as a time slice spent elsewhere. After a bad spin only trial spins
 * happen, and a trial that finds work brings spinning back.
 */
#include "platform/link/spin_policy.h"

#include <gtest/gtest.h>

#include <vector>

namespace kel::link {
namespace {

using namespace std::chrono_literals;
using Clock = SpinPolicy::Clock;

// How many of the next `waits` waits the policy would spin in.
int spinsIn(SpinPolicy& policy, int waits) {
    // Only shouldSpin is called, so each call uses up one wait, without a spin being started.
    int spins = 0;
    for (int i = 0; i < waits; ++i) {
        spins += policy.shouldSpin() ? 1 : 0;
    }
    return spins;
}

TEST(SpinPolicy, SpinsWhileItsSpinsFindWorkOnTheirProcessor) {
    SpinPolicy policy;
    // Only the offsets from this time point matter to the policy.
    Clock::time_point now{};
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(policy.shouldSpin());
        policy.started(now);
        EXPECT_TRUE(policy.keptProcessor(now + 2us));
        EXPECT_TRUE(policy.found(now + 5us));
        now += 1ms;
    }
}

// Each case ends one spin in a different bad way, then checks the rate of trial spins and the
// recovery.
TEST(SpinPolicy, ASpinOffItsProcessorOrRunningOutSleepsAllButTrialWaits) {
    struct Case {
        const char* name;
        void (*end)(SpinPolicy&, Clock::time_point);
    };
    const Case cases[] = {
        {"work found after a time slice elsewhere",
         [](SpinPolicy& policy, Clock::time_point start) {
             EXPECT_FALSE(policy.found(start + 3ms));
         }},
        {"a look after a time slice elsewhere",
         [](SpinPolicy& policy, Clock::time_point start) {
             EXPECT_FALSE(policy.keptProcessor(start + 3ms));
         }},
        {"nothing came",
         [](SpinPolicy& policy, Clock::time_point start) {
             EXPECT_TRUE(policy.keptProcessor(start + 50us));
             policy.ranOut();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpinPolicy policy;
        ASSERT_TRUE(policy.shouldSpin());
        const Clock::time_point start{};
        policy.started(start);
        c.end(policy, start);
        // 64 waits at one trial in every 16 gives 4 spins.
        EXPECT_EQ(spinsIn(policy, 64), 4) << "one trial spin in 16 waits";

        // A trial spin that pays brings the spinning back.
        while (!policy.shouldSpin()) {
        }
        // Starts one second later, so this spin comes after the bad one.
        policy.started(start + 1s);
        EXPECT_TRUE(policy.found(start + 1s + 10us));
        EXPECT_EQ(spinsIn(policy, 16), 16);
    }
}

// A spin that runs out once in a long run of spins that paid is a peer held
// up once, and the thread keeps spinning; one that runs out again soon, or
// soon after a spin lost its processor, sends it to sleep.
TEST(SpinPolicy, ARareRanOutSpinIsForgivenAFrequentOneSleeps) {
    enum Step { Paid, RanOut, LostProcessor };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool spinsAfter;
    };
    const std::vector<Step> longRun(64, Paid);
    // Adds the tail after 64 paid spins; nested, it gives two long runs around a ran-out spin.
    auto after = [&longRun](std::vector<Step> tail) {
        std::vector<Step> steps = longRun;
        steps.insert(steps.end(), tail.begin(), tail.end());
        return steps;
    };
    const Case cases[] = {
        {"the first wait runs out", {RanOut}, false},
        {"one ran out after a long run", after({RanOut}), true},
        {"it runs out again soon after", after({RanOut, Paid, Paid, RanOut}), false},
        {"it runs out again after another long run", after(after({RanOut})), true},
        {"it runs out right after a lost processor", after({LostProcessor, RanOut}), false},
        {"a lost processor after a long run", after({LostProcessor}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpinPolicy policy;
        Clock::time_point now{};
        for (const Step step : c.steps) {
            // Each step must be a spin the policy allows, possibly a trial spin while it is
            // sleeping.
            while (!policy.shouldSpin()) {
            }
            policy.started(now);
            switch (step) {
                case Paid:
                    ASSERT_TRUE(policy.found(now + 5us));
                    break;
                case RanOut:
                    ASSERT_TRUE(policy.keptProcessor(now + 50us));
                    policy.ranOut();
                    break;
                case LostProcessor:
                    ASSERT_FALSE(policy.keptProcessor(now + 3ms));
                    break;
            }
            // Spins are 1 ms apart, so "soon" is counted in spins here.
            now += 1ms;
        }
        // spinsAfter means all 16 following waits spin; false only needs at least one of them to
        // sleep.
        EXPECT_EQ(spinsIn(policy, 16) == 16, c.spinsAfter);
    }
}

}  // namespace
}  // namespace kel::link
