/*
 * Defines the exception for a wait that ended on an abandoned mutex; its constructors forward
 * message, inner exception and source position to SystemException.
 */
#include "Core/System/Threading/AbandonedMutexException.hpp"

namespace Jvx::System::Threading {

// The macros expand here, so this form and the message-only form record this source file; the
// overloads with file and line record the position the caller passes.
AbandonedMutexException::AbandonedMutexException() : SystemException(String(__FILE__), __LINE__) {}
AbandonedMutexException::AbandonedMutexException(String const& message) : SystemException(message, String(__FILE__), __LINE__) {}
AbandonedMutexException::AbandonedMutexException(String const& file, int line) : SystemException(file, line) {}
AbandonedMutexException::AbandonedMutexException(String const& message, String const& file, int line) : SystemException(message, file, line) {}
AbandonedMutexException::AbandonedMutexException(String const& message, Exception const& inner, String const& file, int line)
    : SystemException(message, inner, file, line)
{
}
AbandonedMutexException::~AbandonedMutexException() = default;

String AbandonedMutexException::GetDefaultMessage() const
{
    return String("The wait completed due to an abandoned mutex.");
}

} // namespace Jvx::System::Threading
