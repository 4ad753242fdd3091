#pragma once

#include "Core/System/Virtual.hpp"

namespace Jvx::System {

class IComparable : public Virtual {
public:
    ~IComparable() override = default;
    // Negative, zero or positive as this object orders before, with or after obj.
    virtual int CompareTo(IComparable const& obj) const = 0;
};

} // namespace Jvx::System
