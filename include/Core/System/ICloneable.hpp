#pragma once

#include "Core/System/Virtual.hpp"

namespace Jvx::System {

class Object;

class ICloneable : public Virtual {
public:
    ~ICloneable() override = default;
    // A new copy on the heap, owned by the caller.
    virtual Object* Clone() const = 0;
};

} // namespace Jvx::System
