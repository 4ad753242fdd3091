/*
 * Forwards message, inner exception and source position to SystemException and adds only a default
 * message of its own.
 */
#include "Core/System/Threading/ThreadStateException.hpp"

namespace Jvx::System::Threading {

// A default-constructed object reports this line as its origin, because the macros expand here.
// The overloads taking file and line keep the position the caller hands over.
ThreadStateException::ThreadStateException() : SystemException(String(__FILE__), __LINE__) {}
ThreadStateException::ThreadStateException(String const& message) : SystemException(message, String(__FILE__), __LINE__) {}
ThreadStateException::ThreadStateException(String const& file, int line) : SystemException(file, line) {}
ThreadStateException::ThreadStateException(String const& message, String const& file, int line) : SystemException(message, file, line) {}
ThreadStateException::ThreadStateException(String const& message, Exception const& inner, String const& file, int line)
    : SystemException(message, inner, file, line)
{
}
ThreadStateException::~ThreadStateException() = default;

String ThreadStateException::GetDefaultMessage() const
{
    return String("Thread was in an invalid state for the operation being executed.");
}

} // namespace Jvx::System::Threading
