/*
 * Declares the exception for failed input and output, which handlers can also catch as
 * SystemException; the constructors differ in whether they take a message, an inner exception and
 * a file with its line.
 */
#pragma once

#include "Core/System/SystemException.hpp"

namespace Jvx::System::IO {

class IOException : public SystemException {
public:
    IOException();
    explicit IOException(String const& message);
    IOException(String const& file, int line);
    IOException(String const& message, String const& file, int line);
    IOException(String const& message, Exception const& inner, String const& file, int line);
    IOException(IOException const& other) = default;
    IOException& operator=(IOException const& other) = default;
    ~IOException() override;
    // "I/O error occured."
    String GetDefaultMessage() const override;
};

} // namespace Jvx::System::IO
