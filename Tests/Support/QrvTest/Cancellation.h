#pragma once
// A wait that only the calling thread's cancellation ends, for the tests of
// what a cancelled thread gives back. The cancellation lands at the explicit
// cancellation point only: the thread checker loses track of a thread
// cancelled inside its own wrapper of a blocking call (the sleep's), and
// would then miss the unlocks of the unwind and report the next holder.
#include <pthread.h>
#include <time.h>

namespace QrvTest {

inline void WaitForCancellation()
{
    for (;;) {
        int state = 0;
        pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &state);
        const timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
        pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, &state);
        pthread_testcancel();
    }
}

} // namespace QrvTest
