/*
 * Defines the exception type for an operation that is not supported; it is a SystemException, so a
 * handler for that base catches it too and must come after any handler for this type.
 */
#pragma once

#include "Core/System/SystemException.hpp"

namespace Jvx::System {

class NotSupportedException : public SystemException {
public:
    NotSupportedException();
    explicit NotSupportedException(String const& message);
    // The text here is the file, not a message: a message with a line needs the three-argument
    // form.
    NotSupportedException(String const& file, int line);
    NotSupportedException(String const& message, String const& file, int line);
    NotSupportedException(String const& message, Exception const& inner, String const& file, int line);
    NotSupportedException(NotSupportedException const& other) = default;
    NotSupportedException& operator=(NotSupportedException const& other) = default;
    ~NotSupportedException() override;
    // "Specified method is not supported."
    String GetDefaultMessage() const override;
};

} // namespace Jvx::System
