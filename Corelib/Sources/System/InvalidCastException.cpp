/*
 * Builds the exception for a failed cast by passing message, inner exception and source position
 * on to SystemException, and supplies its default text.
 */
#include "Core/System/InvalidCastException.hpp"

namespace Jvx::System {

// The macros expand here, so this constructor and the next record this source file as the
// position. Callers that want their own must pass file and line.
InvalidCastException::InvalidCastException() : SystemException(String(__FILE__), __LINE__) {}
InvalidCastException::InvalidCastException(String const& message) : SystemException(message, String(__FILE__), __LINE__) {}
InvalidCastException::InvalidCastException(String const& file, int line) : SystemException(file, line) {}
InvalidCastException::InvalidCastException(String const& message, String const& file, int line) : SystemException(message, file, line) {}
InvalidCastException::InvalidCastException(String const& message, Exception const& inner, String const& file, int line)
    : SystemException(message, inner, file, line)
{
}
InvalidCastException::~InvalidCastException() = default;

String InvalidCastException::GetDefaultMessage() const
{
    return String("Specified cast is not valid.");
}

} // namespace Jvx::System
