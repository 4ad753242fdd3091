/*
 * Adapts Compare::CompareTo to the IComparer interface and holds no state of its own.
 */
#pragma once

#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/Collections/Generic/IComparer.hpp"
#include "Core/System/Compare.hpp"
#include "Core/System/IComparable.hpp"
#include "Core/System/NullRef.hpp"
#include "Core/System/Throw.hpp"

namespace Jvx::System::Collections::Generic {

// The standard comparer: Compare::CompareTo of the two values.
template <class T>
class Comparer : public Object, public IComparer<T> {
public:
    ~Comparer() override = default;

    int Compare(T const& x, T const& y) const override
    {
        // Both sides are tested before the comparison, so a null reference throws and is never
        // ordered before or after other values.
        if (IsNullRef(x) || IsNullRef(y)) {
            JVX_THROW(ArgumentNullException);
        }
        return System::Compare::CompareTo(x, y);
    }
};

} // namespace Jvx::System::Collections::Generic
