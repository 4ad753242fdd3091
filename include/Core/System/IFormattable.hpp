/*
 * Interface for values that render themselves from a format string and a provider, as FloatValue
 * does.
 */
#pragma once

#include "Core/System/Virtual.hpp"

namespace Jvx::System {

class IFormatProvider;
class String;

class IFormattable : public Virtual {
public:
    ~IFormattable() override = default;
    virtual String ToString(String const& format, IFormatProvider const& provider) const = 0;
};

} // namespace Jvx::System
