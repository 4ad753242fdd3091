/*
 * Gives serialization failures a type of their own below SystemException, so a caller can catch
 * them apart from other system errors; it adds no state and replaces the default message.
 */
#pragma once

#include "Core/System/SystemException.hpp"

namespace Jvx::System::Runtime::Serialization {

class SerializationException : public SystemException {
public:
    SerializationException();
    explicit SerializationException(String const& message);
    // A String followed by an int is taken as source file and line, not as message and number.
    SerializationException(String const& file, int line);
    SerializationException(String const& message, String const& file, int line);
    SerializationException(String const& message, Exception const& inner, String const& file, int line);
    SerializationException(SerializationException const& other) = default;
    SerializationException& operator=(SerializationException const& other) = default;
    ~SerializationException() override;
    // "Serialization error."
    String GetDefaultMessage() const override;
};

} // namespace Jvx::System::Runtime::Serialization
