#pragma once
// Threads in a fixed table of 2,048 slots (slot 0 stands for the thread that
// made the first CreateThread call); a handle is the address of a slot.
// Priorities are levels 0 to 4, 2 being normal. Nothing throws.

namespace Jvx::Os {

class Thread
{
public:
    static constexpr int Capacity = 2048;

    static void* CreateThread(void (*start)(void*), void* argument, long long* threadId, int);
    // Waits for the thread to finish, then frees its slot.
    static bool CloseThread(void* handle);
    // True when the thread has finished; -1 without limit.
    static bool WaitThread(void* handle, int timeout);
    static void* GetCurrentThread();
    static long long GetCurrentThreadId();
    static bool GetThreadPriority(void* handle, int* priority);
    // A real-time priority the system refuses is logged and gives false.
    static bool SetThreadPriority(void* handle, int level);
    static void Sleep(int milliseconds);
    // Ends the process with `code` at once: the terminal is restored and
    // standard I/O flushed first, no other exit handler runs.
    [[noreturn]] static void Exit(int code);
    static bool SuspendThread(void* handle);
    static bool ResumeThread(void* handle);
    // Requests cancellation; the thread ends at its next cancellation point
    // (a sleep, a wait, blocking I/O).
    static bool TerminateThread(void* handle, int);
};

} // namespace Jvx::Os
