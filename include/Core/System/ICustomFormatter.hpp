/*
 * Interface that turns an object into text under a format string; FormatProvider implements it
 * beside IFormatProvider.
 */
#pragma once

#include "Core/System/Virtual.hpp"

namespace Jvx::System {

class IFormatProvider;
class Object;
class String;

class ICustomFormatter : public Virtual {
public:
    ~ICustomFormatter() override = default;
    virtual String Format(String const& format, Object const& arg, IFormatProvider const& provider) const = 0;
};

} // namespace Jvx::System
