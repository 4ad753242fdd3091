/*
 * The handler leaves the signal's number in one lock-free atomic, which QuitSignal() reads without
 * clearing.
 */
#include "HostSignals.h"

#include <signal.h>

#include <atomic>

namespace {

constexpr int QuitSignals[] = {SIGINT, SIGTERM, SIGHUP};
std::atomic<int> quitSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler stores into it");

// A later signal replaces an earlier one: SIGINT, then SIGTERM, reads as SIGTERM.
void NoteQuit(int signal) { quitSignal.store(signal, std::memory_order_relaxed); }

} // namespace

void IgnoreBrokenPipes() { ::signal(SIGPIPE, SIG_IGN); }

void InstallQuitSignals()
{
    for (int i = 0; i < 3; ++i) {
        struct sigaction action {};
        action.sa_handler = &NoteQuit;
        sigemptyset(&action.sa_mask);
        // Restarts many interrupted calls, but epoll_wait still fails with EINTR.
        action.sa_flags = SA_RESTART;
        sigaction(QuitSignals[i], &action, nullptr);
    }
}

int QuitSignal() { return quitSignal.load(std::memory_order_relaxed); }
