/*
 * An IOException for a missing directory, distinguished by its type and default message, so a
 * handler for IOException catches it too.
 */
#pragma once

#include "Core/System/IO/IOException.hpp"

namespace Jvx::System::IO {

class DirectoryNotFoundException : public IOException {
public:
    DirectoryNotFoundException();
    explicit DirectoryNotFoundException(String const& message);
    // With an int second, the string is the source file of the throw site, not a message or the
    // missing path.
    DirectoryNotFoundException(String const& file, int line);
    DirectoryNotFoundException(String const& message, String const& file, int line);
    DirectoryNotFoundException(String const& message, Exception const& inner, String const& file, int line);
    DirectoryNotFoundException(DirectoryNotFoundException const& other) = default;
    DirectoryNotFoundException& operator=(DirectoryNotFoundException const& other) = default;
    ~DirectoryNotFoundException() override;
    // "Attempted to access a path that is not on the disk."
    String GetDefaultMessage() const override;
};

} // namespace Jvx::System::IO
