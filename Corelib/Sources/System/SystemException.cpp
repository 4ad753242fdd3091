/*
 * Implements an exception type that hands message, inner exception and source location on to
 * Exception and supplies "System error." as its default message.
 */
#include "Core/System/SystemException.hpp"

namespace Jvx::System {

// Without a location from the caller, __FILE__ and __LINE__ name this source line, not the place
// of the throw.
SystemException::SystemException() : Exception(String(__FILE__), __LINE__) {}
SystemException::SystemException(String const& message) : Exception(message, String(__FILE__), __LINE__) {}
SystemException::SystemException(String const& file, int line) : Exception(file, line) {}
SystemException::SystemException(String const& message, String const& file, int line) : Exception(message, file, line) {}
SystemException::SystemException(String const& message, Exception const& inner, String const& file, int line)
    : Exception(message, inner, file, line)
{
}
SystemException::~SystemException() = default;

String SystemException::GetDefaultMessage() const
{
    return String("System error.");
}

} // namespace Jvx::System
