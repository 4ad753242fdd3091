#pragma once

#include "Core/System/Collections/Generic/IEnumerable.hpp"

namespace Jvx::System {
class Object;
template <class T, int Rank>
class Array;
} // namespace Jvx::System

namespace Jvx::System::Collections::Generic {

// A countable, modifiable group of elements.
template <class T>
class ICollection : public IEnumerable<T> {
public:
    ~ICollection() override = default;
    virtual int Count() const = 0;
    virtual bool IsReadOnly() const = 0;
    virtual bool IsSynchronized() const = 0;
    // An object owned by the collection, for callers that lock it themselves.
    virtual Object const& SyncRoot() const = 0;
    virtual void Add(T const& item) = 0;
    virtual void Clear() = 0;
    virtual bool Contains(T const& item) const = 0;
    // Copies every element into array from arrayIndex on.
    virtual void CopyTo(Array<T, 1>& array, int arrayIndex) const = 0;
    // True when an element was removed.
    virtual bool Remove(T const& item) = 0;
};

} // namespace Jvx::System::Collections::Generic
