#pragma once

#include "Core/System/Virtual.hpp"

namespace Jvx::System::Collections::Generic {

// Ordering of two values: negative, 0 or positive as x orders before, with or after y.
template <class T>
class IComparer : public Virtual {
public:
    ~IComparer() override = default;
    virtual int Compare(T const& x, T const& y) const = 0;
};

} // namespace Jvx::System::Collections::Generic
