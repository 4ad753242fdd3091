/*
 * Defines the I/O exception for a file that is missing; the constructors hand message, inner
 * exception and source position on to IOException, and GetDefaultMessage supplies the standard
 * text.
 */
#include "Core/System/IO/FileNotFoundException.hpp"

namespace Jvx::System::IO {

// The two constructors without a position pass on their own line in this source file.
FileNotFoundException::FileNotFoundException() : IOException(String(__FILE__), __LINE__) {}
FileNotFoundException::FileNotFoundException(String const& message) : IOException(message, String(__FILE__), __LINE__) {}
FileNotFoundException::FileNotFoundException(String const& file, int line) : IOException(file, line) {}
FileNotFoundException::FileNotFoundException(String const& message, String const& file, int line) : IOException(message, file, line) {}
FileNotFoundException::FileNotFoundException(String const& message, Exception const& inner, String const& file, int line)
    : IOException(message, inner, file, line)
{
}
FileNotFoundException::~FileNotFoundException() = default;

String FileNotFoundException::GetDefaultMessage() const
{
    return String("Unable to find the specified file.");
}

} // namespace Jvx::System::IO
