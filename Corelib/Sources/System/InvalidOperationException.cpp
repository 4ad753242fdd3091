/*
 * Builds the exception for an operation that the object's current state forbids, by passing
 * message, inner exception and source position on to SystemException, and supplies its default
 * text.
 */
#include "Core/System/InvalidOperationException.hpp"

namespace Jvx::System {

// The macros expand here, so this constructor and the next record this source file as the
// position. Callers that want their own must pass file and line.
InvalidOperationException::InvalidOperationException() : SystemException(String(__FILE__), __LINE__) {}
InvalidOperationException::InvalidOperationException(String const& message) : SystemException(message, String(__FILE__), __LINE__) {}
InvalidOperationException::InvalidOperationException(String const& file, int line) : SystemException(file, line) {}
InvalidOperationException::InvalidOperationException(String const& message, String const& file, int line) : SystemException(message, file, line) {}
InvalidOperationException::InvalidOperationException(String const& message, Exception const& inner, String const& file, int line)
    : SystemException(message, inner, file, line)
{
}
InvalidOperationException::~InvalidOperationException() = default;

String InvalidOperationException::GetDefaultMessage() const
{
    return String("Operation is not valid due to the current state of the object.");
}

} // namespace Jvx::System
