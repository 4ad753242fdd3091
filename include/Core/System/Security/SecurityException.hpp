/*
 * Gives security failures a type of their own below SystemException, adding no state and replacing
 * the default message, so handlers for the base type catch them too.
 */
#pragma once

#include "Core/System/SystemException.hpp"

namespace Jvx::System::Security {

class SecurityException : public SystemException {
public:
    SecurityException();
    explicit SecurityException(String const& message);
    SecurityException(String const& file, int line);
    SecurityException(String const& message, String const& file, int line);
    // inner is a reference, so this form needs an existing cause; without one, use the
    // three-argument form.
    SecurityException(String const& message, Exception const& inner, String const& file, int line);
    SecurityException(SecurityException const& other) = default;
    SecurityException& operator=(SecurityException const& other) = default;
    ~SecurityException() override;
    // "Security error detected."
    String GetDefaultMessage() const override;
};

} // namespace Jvx::System::Security
