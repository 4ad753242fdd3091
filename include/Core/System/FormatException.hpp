/*
 * An exception type that adds only its own default message to SystemException;
 * Exception::Message() puts that text in place of an empty message. FloatValue::Parse is
 * documented to raise it for text that holds no number.
 */
#pragma once

#include "Core/System/SystemException.hpp"

namespace Jvx::System {

class FormatException : public SystemException {
public:
    FormatException();
    explicit FormatException(String const& message);
    FormatException(String const& file, int line);
    FormatException(String const& message, String const& file, int line);
    FormatException(String const& message, Exception const& inner, String const& file, int line);
    FormatException(FormatException const& other) = default;
    FormatException& operator=(FormatException const& other) = default;
    ~FormatException() override;
    // "One of identified items is an invalid format."
    String GetDefaultMessage() const override;
};

} // namespace Jvx::System
