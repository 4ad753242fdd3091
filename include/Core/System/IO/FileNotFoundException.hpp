/*
 * An IOException for a missing file. It is a sibling of DirectoryNotFoundException, so a handler
 * for one does not catch the other; catching IOException covers both.
 */
#pragma once

#include "Core/System/IO/IOException.hpp"

namespace Jvx::System::IO {

class FileNotFoundException : public IOException {
public:
    FileNotFoundException();
    explicit FileNotFoundException(String const& message);
    FileNotFoundException(String const& file, int line);
    FileNotFoundException(String const& message, String const& file, int line);
    // The file and line are the throw site; the path that was not found has to go into the
    // message.
    FileNotFoundException(String const& message, Exception const& inner, String const& file, int line);
    FileNotFoundException(FileNotFoundException const& other) = default;
    FileNotFoundException& operator=(FileNotFoundException const& other) = default;
    ~FileNotFoundException() override;
    // "Unable to find the specified file."
    String GetDefaultMessage() const override;
};

} // namespace Jvx::System::IO
