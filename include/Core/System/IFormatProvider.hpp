#pragma once

#include "Core/System/Virtual.hpp"

namespace Jvx::System {

class Object;
class Type;

class IFormatProvider : public Virtual {
public:
    ~IFormatProvider() override = default;
    // The object that formats values of the given type.
    virtual Object const& GetFormat(Type const& type) const = 0;
};

} // namespace Jvx::System
