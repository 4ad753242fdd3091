#pragma once

#include "Core/System/NullRef.hpp"

namespace Jvx {

// True when obj refers to an object whose dynamic type is, or derives from, Target.
template <class Target, class Source>
bool jvx_is(Source const& obj)
{
    if (IsNullRef(obj)) {
        return false;
    }
    return dynamic_cast<Target const*>(&obj) != nullptr;
}

} // namespace Jvx
