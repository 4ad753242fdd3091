/*
 * Builds the exception for a method that is not supported by passing message, inner exception and
 * source position on to SystemException, and supplies its default text.
 */
#include "Core/System/NotSupportedException.hpp"

namespace Jvx::System {

// The macros expand here, so this constructor and the next record this source file as the
// position. Callers that want their own must pass file and line.
NotSupportedException::NotSupportedException() : SystemException(String(__FILE__), __LINE__) {}
NotSupportedException::NotSupportedException(String const& message) : SystemException(message, String(__FILE__), __LINE__) {}
NotSupportedException::NotSupportedException(String const& file, int line) : SystemException(file, line) {}
NotSupportedException::NotSupportedException(String const& message, String const& file, int line) : SystemException(message, file, line) {}
NotSupportedException::NotSupportedException(String const& message, Exception const& inner, String const& file, int line)
    : SystemException(message, inner, file, line)
{
}
NotSupportedException::~NotSupportedException() = default;

String NotSupportedException::GetDefaultMessage() const
{
    return String("Specified method is not supported.");
}

} // namespace Jvx::System
