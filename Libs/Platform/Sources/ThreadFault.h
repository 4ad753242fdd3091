#pragma once
// A thread body that lets an exception out is a fault of the program, not
// the end of the process: run through RunThreadBody, what the body lets out
// is caught there and told to the one hook the program installed (the host
// logs the line and ends the run in order), in the faulting thread. Without a
// hook the fault is one line on the error output.
#include <exception>

namespace QrvPlatform {

// Told the name of the thread and the exception's text.
using ThreadFaultHook = void (*)(const char* thread, const char* what);
void SetThreadFaultHook(ThreadFaultHook hook);
void ReportThreadFault(const char* thread, const char* what);

// Runs `body`; false when it let an exception out, which was reported. Only
// the standard exceptions (every exception of this code derives from them)
// are caught: a cancellation of the thread unwinds it as a foreign exception
// that no handler may stop, and one that handled it, even to throw it on,
// would leave the address checker's shadow of the skipped frames behind.
template <class Body>
bool RunThreadBody(const char* thread, Body&& body)
{
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        ReportThreadFault(thread, e.what());
    }
    return false;
}

} // namespace QrvPlatform
