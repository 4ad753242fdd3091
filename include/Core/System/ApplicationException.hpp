/*
 * Gives application errors a type of their own, caught separately from others yet still by a
 * handler for Exception, its direct base.
 */
#pragma once

#include "Core/System/Exception.hpp"

namespace Jvx::System {

class ApplicationException : public Exception {
public:
    ApplicationException();
    explicit ApplicationException(String const& message);
    // A String followed by an int is read as file and line, not as a message.
    ApplicationException(String const& file, int line);
    ApplicationException(String const& message, String const& file, int line);
    ApplicationException(String const& message, Exception const& inner, String const& file, int line);
    ApplicationException(ApplicationException const& other) = default;
    ApplicationException& operator=(ApplicationException const& other) = default;
    ~ApplicationException() override;
    // "Error in the application."
    String GetDefaultMessage() const override;
};

} // namespace Jvx::System
