/*
 * Supplies the constructors, destructor and default text of an exception derived from
 * SystemException; each constructor does nothing but hand its arguments to the base.
 */
#include "Core/System/Threading/ThreadAbortException.hpp"

namespace Jvx::System::Threading {

// The recorded position is this line, not that of the throwing code; use an overload with file and
// line to record the caller's.
ThreadAbortException::ThreadAbortException() : SystemException(String(__FILE__), __LINE__) {}
ThreadAbortException::ThreadAbortException(String const& message) : SystemException(message, String(__FILE__), __LINE__) {}
ThreadAbortException::ThreadAbortException(String const& file, int line) : SystemException(file, line) {}
ThreadAbortException::ThreadAbortException(String const& message, String const& file, int line) : SystemException(message, file, line) {}
ThreadAbortException::ThreadAbortException(String const& message, Exception const& inner, String const& file, int line)
    : SystemException(message, inner, file, line)
{
}
ThreadAbortException::~ThreadAbortException() = default;

String ThreadAbortException::GetDefaultMessage() const
{
    return String("Thread was aborted.");
}

} // namespace Jvx::System::Threading
