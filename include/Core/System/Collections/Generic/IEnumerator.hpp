#pragma once

#include "Core/System/Virtual.hpp"

namespace Jvx::System::Collections::Generic {

// A cursor over the elements of a collection.
template <class T>
class IEnumerator : public Virtual {
public:
    ~IEnumerator() override = default;
    // The element the cursor stands on; InvalidOperationException before the
    // first element and past the end.
    virtual T const& Current() const = 0;
    // Moves on; false when there is no further element.
    virtual bool MoveNext() = 0;
    // Back before the first element.
    virtual void Reset() = 0;
};

} // namespace Jvx::System::Collections::Generic
