/*
 * Signals an unacceptable argument and serves as the base of the null and out-of-range variants,
 * so one handler for ArgumentException catches all three.
 */
#pragma once

#include "Core/System/SystemException.hpp"

namespace Jvx::System {

class ArgumentException : public SystemException {
public:
    ArgumentException();
    // Being explicit, this keeps a String from converting silently into an exception.
    explicit ArgumentException(String const& message);
    ArgumentException(String const& file, int line);
    ArgumentException(String const& message, String const& file, int line);
    ArgumentException(String const& message, Exception const& inner, String const& file, int line);
    ArgumentException(ArgumentException const& other) = default;
    ArgumentException& operator=(ArgumentException const& other) = default;
    ~ArgumentException() override;
    // "Value does not fall within the expected range."
    String GetDefaultMessage() const override;
};

} // namespace Jvx::System
