/*
 * Interface through which an object supplies its own hash code.
 */
#pragma once

#include "Core/System/Virtual.hpp"

namespace Jvx::System {

class IHashable : public Virtual {
public:
    ~IHashable() override = default;
    virtual int GetHashCode() const = 0;
};

} // namespace Jvx::System
