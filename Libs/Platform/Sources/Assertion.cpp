/*
 * Holds the assertion state of the whole process in separate atomics, so no call here takes a
 * lock. A failed check runs the installed handler on the failing thread and then returns to it.
 * The enable flag, the counter and the acknowledgement are plain shared values that the failure
 * path doesn't consult.
 */
#include "Assertion.h"

#include <atomic>
#include <ctime>

namespace {
std::atomic<ASSERTION_FAILED_HANDLER> S_pAssertionFailedHandler{nullptr};
std::atomic<std::uintptr_t> S_pAssertionFailedHandlerContext{0};
std::atomic<int> S_AssertionEnabled_B{0};
std::atomic<unsigned int> S_AssertionCounter_U32{0};
std::atomic<int> S_AssertionACK_B{0};
} // namespace

extern "C" {

void AssertionFailed(const char* file, int line)
{
    // Loaded once, so the null test and the call use the same pointer even if another thread swaps
    // the handler in between.
    const ASSERTION_FAILED_HANDLER handler = S_pAssertionFailedHandler.load();
    if (handler != nullptr)
        handler(S_pAssertionFailedHandlerContext.load(), file, line);
}

void AssertionFailedHandlerSet(ASSERTION_FAILED_HANDLER handler, std::uintptr_t context)
{
    // Stored before the handler: a thread that sees the new handler then can't pick up the context
    // from before this call.
    S_pAssertionFailedHandlerContext.store(context);
    S_pAssertionFailedHandler.store(handler);
}

void AssertionEnable(int enable) { S_AssertionEnabled_B.store(enable); }
int AssertionEnabled(void) { return S_AssertionEnabled_B.load(); }
void AssertionCounterUpdate(void) { S_AssertionCounter_U32.fetch_add(1); }
// The exchange reads and zeroes in one step, so an update from another thread is counted either
// now or next time.
unsigned int AssertionCounterGetAndClear(void) { return S_AssertionCounter_U32.exchange(0); }
void AssertionACKSet(int ack) { S_AssertionACK_B.store(ack); }

void AssertionACKWait(void)
{
    // Polls every 10 ms and leaves the flag set, so later waits return at once until
    // AssertionACKSet(0).
    while (S_AssertionACK_B.load() == 0) {
        timespec ts{0, 10000000};
        nanosleep(&ts, nullptr);
    }
}

} // extern "C"
