// Which processor a thread runs on, and a way to leave it.
//
// Two threads that hand messages back and forth through a lane answer each
// other within microseconds while each has a processor of its own. The
// kernel tends to put a woken thread on the processor of the thread that
// woke it, so on a busy machine the two ends of a hop can end up sharing one
// processor, with other work besides: then a spin waits for a peer that
// cannot run until the spin ends, and every hop costs a time slice.
#pragma once

namespace kel::link {

// The processor the calling thread runs on now; -1 when the system cannot
// tell.
int currentProcessor();

// Moves the calling thread to another of the processors it may run on, and
// leaves it free to run on all of them again (the kernel keeps a thread where
// it is while its processor stays allowed). Nothing happens when it may run
// on one processor only.
void moveOffProcessor();

}  // namespace kel::link
