/*
 * Builds an application error on top of Exception, which receives the message, inner exception and
 * source position, and supplies the default text.
 */
#include "Core/System/ApplicationException.hpp"

namespace Jvx::System {

// Without an explicit position, the file and line handed on are those of this constructor, not of
// the throwing code.
ApplicationException::ApplicationException() : Exception(String(__FILE__), __LINE__) {}
ApplicationException::ApplicationException(String const& message) : Exception(message, String(__FILE__), __LINE__) {}
ApplicationException::ApplicationException(String const& file, int line) : Exception(file, line) {}
ApplicationException::ApplicationException(String const& message, String const& file, int line) : Exception(message, file, line) {}
ApplicationException::ApplicationException(String const& message, Exception const& inner, String const& file, int line)
    : Exception(message, inner, file, line)
{
}
ApplicationException::~ApplicationException() = default;

String ApplicationException::GetDefaultMessage() const
{
    return String("Error in the application.");
}

} // namespace Jvx::System
