/*
 * Defines an exception for badly formatted input; the constructors hand message, inner exception
 * and source position on to SystemException, and GetDefaultMessage supplies the standard text.
 */
#include "Core/System/FormatException.hpp"

namespace Jvx::System {

// With no position given, the position passed on is this line, not the caller's.
FormatException::FormatException() : SystemException(String(__FILE__), __LINE__) {}
FormatException::FormatException(String const& message) : SystemException(message, String(__FILE__), __LINE__) {}
FormatException::FormatException(String const& file, int line) : SystemException(file, line) {}
FormatException::FormatException(String const& message, String const& file, int line) : SystemException(message, file, line) {}
FormatException::FormatException(String const& message, Exception const& inner, String const& file, int line)
    : SystemException(message, inner, file, line)
{
}
FormatException::~FormatException() = default;

String FormatException::GetDefaultMessage() const
{
    return String("One of identified items is an invalid format.");
}

} // namespace Jvx::System
