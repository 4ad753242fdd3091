/*
 * Defines an exception type on top of SystemException, which receives everything the constructors
 * are given; the type's own contribution here is its default message.
 */
#include "Core/System/Threading/ThreadInterruptedException.hpp"

namespace Jvx::System::Threading {

ThreadInterruptedException::ThreadInterruptedException() : SystemException(String(__FILE__), __LINE__) {}
// Without a position from the caller, __FILE__ and __LINE__ name this line. To report the place of
// the throw, the caller has to pass its own file and line.
ThreadInterruptedException::ThreadInterruptedException(String const& message) : SystemException(message, String(__FILE__), __LINE__) {}
ThreadInterruptedException::ThreadInterruptedException(String const& file, int line) : SystemException(file, line) {}
ThreadInterruptedException::ThreadInterruptedException(String const& message, String const& file, int line) : SystemException(message, file, line) {}
ThreadInterruptedException::ThreadInterruptedException(String const& message, Exception const& inner, String const& file, int line)
    : SystemException(message, inner, file, line)
{
}
ThreadInterruptedException::~ThreadInterruptedException() = default;

String ThreadInterruptedException::GetDefaultMessage() const
{
    return String("Thread was interrupted from a waiting state.");
}

} // namespace Jvx::System::Threading
