#include "platform/link/processor.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <thread>
#include <vector>

namespace kel::link {
namespace {

std::vector<int> allowedProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    EXPECT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
    std::vector<int> list;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set)) {
            list.push_back(cpu);
        }
    }
    return list;
}

void allow(const std::vector<int>& processors) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int cpu : processors) {
        CPU_SET(cpu, &set);
    }
    ASSERT_EQ(::sched_setaffinity(0, sizeof set, &set), 0);
}

// Each case runs on a thread of its own, whose processors it may narrow.
template <typename Body>
void onOwnThread(Body body) {
    std::thread(body).join();
}

TEST(Processor, MovingOffLeavesTheProcessorAndAllowsAllItDidBefore) {
    onOwnThread([] {
        const std::vector<int> all = allowedProcessors();
        if (all.size() < 2) {
            // Nowhere to go: the thread stays and keeps its one processor.
            moveOffProcessor();
            EXPECT_EQ(allowedProcessors(), all);
            return;
        }
        // Held to one processor first, then allowed two: the kernel leaves
        // it where it is until something moves it.
        allow({all[0]});
        ASSERT_EQ(currentProcessor(), all[0]);
        allow({all[0], all[1]});
        moveOffProcessor();
        EXPECT_EQ(currentProcessor(), all[1]);
        EXPECT_EQ(allowedProcessors(), (std::vector<int>{all[0], all[1]}));
    });
}

TEST(Processor, AThreadHeldToOneProcessorStaysOnIt) {
    onOwnThread([] {
        const int here = allowedProcessors().front();
        allow({here});
        moveOffProcessor();
        EXPECT_EQ(currentProcessor(), here);
        EXPECT_EQ(allowedProcessors(), std::vector<int>{here});
    });
}

}  // namespace
}  // namespace kel::link
