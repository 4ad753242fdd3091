/*
 * Defines the I/O exception for a directory that is missing; the constructors hand message, inner
 * exception and source position on to IOException, and GetDefaultMessage supplies the standard
 * text.
 */
#include "Core/System/IO/DirectoryNotFoundException.hpp"

namespace Jvx::System::IO {

DirectoryNotFoundException::DirectoryNotFoundException() : IOException(String(__FILE__), __LINE__) {}
DirectoryNotFoundException::DirectoryNotFoundException(String const& message) : IOException(message, String(__FILE__), __LINE__) {}
// A string followed by a number is read as file and line, not as a message; a message with a
// position takes three arguments.
DirectoryNotFoundException::DirectoryNotFoundException(String const& file, int line) : IOException(file, line) {}
DirectoryNotFoundException::DirectoryNotFoundException(String const& message, String const& file, int line) : IOException(message, file, line) {}
DirectoryNotFoundException::DirectoryNotFoundException(String const& message, Exception const& inner, String const& file, int line)
    : IOException(message, inner, file, line)
{
}
DirectoryNotFoundException::~DirectoryNotFoundException() = default;

String DirectoryNotFoundException::GetDefaultMessage() const
{
    return String("Attempted to access a path that is not on the disk.");
}

} // namespace Jvx::System::IO
