/*
 * Keeps one process-wide hook in an atomic and hands it each reported fault, or prints the fault
 * to stderr when none is set.
 */
#include "ThreadFault.h"

#include <atomic>
#include <cstdio>

namespace QrvPlatform {
namespace {

std::atomic<ThreadFaultHook> g_hook{nullptr};

} // namespace

void SetThreadFaultHook(ThreadFaultHook hook) { g_hook.store(hook); }

void ReportThreadFault(const char* thread, const char* what)
{
    const char* name = thread != nullptr ? thread : "?";
    const char* text = what != nullptr ? what : "";
    // Loaded once, so the pointer tested is the pointer called.
    if (const ThreadFaultHook hook = g_hook.load()) {
        hook(name, text);
    } else {
        std::fprintf(stderr, "the thread %s stopped: %s\n", name, text);
    }
}

} // namespace QrvPlatform
