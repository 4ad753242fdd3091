/*
 * Forms the common base that lets one handler catch a family of more specific errors, supplying a
 * default message that derived types can override.
 */
#pragma once

#include "Core/System/Exception.hpp"

namespace Jvx::System {

class SystemException : public Exception {
public:
    SystemException();
    explicit SystemException(String const& message);
    SystemException(String const& file, int line);
    SystemException(String const& message, String const& file, int line);
    SystemException(String const& message, Exception const& inner, String const& file, int line);
    // Must stay accessible, because throwing an existing exception object by value copies it.
    SystemException(SystemException const& other) = default;
    SystemException& operator=(SystemException const& other) = default;
    ~SystemException() override;
    // "System error."
    String GetDefaultMessage() const override;
};

} // namespace Jvx::System
