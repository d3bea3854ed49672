#include "processor.h"

#include <sched.h>

namespace kel::link {

int currentProcessor() {
    return ::sched_getcpu();
}

void moveOffProcessor() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        return;
    }
    const int here = ::sched_getcpu();
    if (here < 0 || here >= CPU_SETSIZE || !CPU_ISSET(here, &allowed)) {
        return;
    }
    cpu_set_t others = allowed;
    CPU_CLR(here, &others);
    if (CPU_COUNT(&others) == 0) {
        return;
    }
    // The first call moves the thread before it returns; the second gives
    // the scheduler back its whole choice.
    if (::sched_setaffinity(0, sizeof others, &others) == 0) {
        ::sched_setaffinity(0, sizeof allowed, &allowed);
    }
}

}  // namespace kel::link
