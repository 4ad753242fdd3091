/*
 * Bridges the enumerator protocol to range-based for. begin() takes a new enumerator, resets it
 * and moves it to the first element; the iterator then calls MoveNext on each ++ and reads Current
 * on each *. The position only counts steps, with -1 as the mark for the end.
 */
#pragma once

#include <cstddef>
#include <iterator>

#include "Core/System/Collections/Generic/IEnumerator.hpp"
#include "Core/System/EmptyHolderError.hpp"
#include "Core/System/Sp.hpp"
#include "Core/System/Up.hpp"
#include "Core/System/Virtual.hpp"

namespace Jvx::System::Collections::Generic {

// Something that hands out enumerators; walkable with a range-based for.
template <class T>
class IEnumerable : public Virtual {
public:
    ~IEnumerable() override = default;
    // A new enumerator placed before the first element, owned by the caller.
    virtual Up<IEnumerator<T>> GetEnumerator() const = 0;

    // Input iterator driving an enumerator; only positions are compared.
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = T const*;
        using reference = T;

        // Copies of an iterator share one enumerator, so advancing one copy moves the cursor under
        // the others.
        Iterator(Sp<IEnumerator<T>> const& enumerator, int position) : enumerator_(enumerator), position_(position) {}

        T operator*() const
        {
            // At the end there is no element to read, so a default value is returned; T must
            // therefore be default constructible.
            if (position_ == -1) {
                return T();
            }
            return enumerator_.ToObject().Current();
        }

        Iterator& operator++()
        {
            // A finished iterator stays at -1 and does not call MoveNext again.
            if (position_ != -1) {
                ++position_;
                if (!enumerator_.ToObject().MoveNext()) {
                    position_ = -1;
                }
            }
            return *this;
        }

        bool operator==(Iterator const& other) const { return position_ == other.position_; }
        bool operator!=(Iterator const& other) const { return position_ != other.position_; }

    private:
        Sp<IEnumerator<T>> enumerator_;
        int position_;
    };

    Iterator begin() const
    {
        Sp<IEnumerator<T>> enumerator = Fresh();
        enumerator.ToObject().Reset();
        bool any = enumerator.ToObject().MoveNext();
        // An empty collection starts at -1 and so equals end() at once.
        return Iterator(enumerator, any ? 0 : -1);
    }

    Iterator end() const
    {
        Sp<IEnumerator<T>> enumerator = Fresh();
        enumerator.ToObject().Reset();
        enumerator.ToObject().MoveNext();
        return Iterator(enumerator, -1);
    }

private:
    Sp<IEnumerator<T>> Fresh() const
    {
        Up<IEnumerator<T>> owned = GetEnumerator();
        if (owned.IsEmpty()) {
            throw EmptyHolderError("IEnumerable: GetEnumerator gave no enumerator");
        }
        // The cast to an rvalue hands the enumerator from its single owner to a shared one, which
        // iterator copies need.
        return Sp<IEnumerator<T>>(static_cast<Up<IEnumerator<T>>&&>(owned));
    }
};

} // namespace Jvx::System::Collections::Generic
