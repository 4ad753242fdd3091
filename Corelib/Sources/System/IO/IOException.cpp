/*
 * Defines the I/O exception as a thin layer over SystemException: the constructors hand message,
 * inner exception, file and line to the base, and GetDefaultMessage() supplies this class's own
 * text.
 */
#include "Core/System/IO/IOException.hpp"

namespace Jvx::System::IO {

// __FILE__ and __LINE__ expand here, so these two forms record this source position; pass file and
// line to record another.
IOException::IOException() : SystemException(String(__FILE__), __LINE__) {}
IOException::IOException(String const& message) : SystemException(message, String(__FILE__), __LINE__) {}
IOException::IOException(String const& file, int line) : SystemException(file, line) {}
IOException::IOException(String const& message, String const& file, int line) : SystemException(message, file, line) {}
IOException::IOException(String const& message, Exception const& inner, String const& file, int line)
    : SystemException(message, inner, file, line)
{
}
IOException::~IOException() = default;

String IOException::GetDefaultMessage() const
{
    return String("I/O error occured.");
}

} // namespace Jvx::System::IO
