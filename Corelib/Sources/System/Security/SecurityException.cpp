/*
 * Implements the exception for security errors; its constructors pass their arguments on to
 * SystemException, and GetDefaultMessage supplies the text.
 */
#include "Core/System/Security/SecurityException.hpp"

namespace Jvx::System::Security {

// The position stored by this form is the line of this constructor; callers that want their own
// line recorded use an overload with file and line.
SecurityException::SecurityException() : SystemException(String(__FILE__), __LINE__) {}
SecurityException::SecurityException(String const& message) : SystemException(message, String(__FILE__), __LINE__) {}
SecurityException::SecurityException(String const& file, int line) : SystemException(file, line) {}
SecurityException::SecurityException(String const& message, String const& file, int line) : SystemException(message, file, line) {}
SecurityException::SecurityException(String const& message, Exception const& inner, String const& file, int line)
    : SystemException(message, inner, file, line)
{
}
SecurityException::~SecurityException() = default;

String SecurityException::GetDefaultMessage() const
{
    return String("Security error detected.");
}

} // namespace Jvx::System::Security
