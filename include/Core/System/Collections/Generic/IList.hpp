#pragma once

#include "Core/System/Collections/Generic/ICollection.hpp"

namespace Jvx::System::Collections::Generic {

// A collection addressed by position.
template <class T>
class IList : public ICollection<T> {
public:
    ~IList() override = default;
    virtual bool IsFixedSize() const = 0;
    // Position of the first equal element, or -1.
    virtual int IndexOf(T const& item) const = 0;
    virtual void Insert(int index, T const& item) = 0;
    virtual void RemoveAt(int index) = 0;
    virtual T const& operator[](int index) const = 0;
    virtual T& operator[](int index) = 0;
};

} // namespace Jvx::System::Collections::Generic
