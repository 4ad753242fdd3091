/*
 * Stores a run of elements in a vector behind the IList<T> interface, with bounds-checked access,
 * copying, searching and enumeration in both directions. The length is kept beside the vector, and
 * the two must agree because index checks use the length alone. A version counter links the array
 * to its enumerators: Resize to a new length and assignment raise it, and an enumerator holding an
 * older number throws until it is reset. Writing an element leaves the counter alone.
 */
#pragma once

#include <vector>

#include "Core/System/ArgumentException.hpp"
#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/ArgumentOutOfRangeException.hpp"
#include "Core/System/Collections/Generic/ElementEquality.hpp"
#include "Core/System/Collections/Generic/IList.hpp"
#include "Core/System/InvalidOperationException.hpp"
#include "Core/System/Linq/Enumerable.hpp"
#include "Core/System/Throw.hpp"

namespace Jvx::System {

// Only declared, so a rank without a specialization is an incomplete type; rank 1 is defined
// below.
template <class T, int Rank>
class Array;

// One-dimensional array of a fixed number of elements; only Resize changes
// the length. Implements IList<T> but refuses every operation that would
// change the length.
template <class T>
class Array<T, 1> : public Object,
                    public Linq::Extension::Enumerable<Array<T, 1>, T>,
                    public Collections::Generic::IList<T> {
public:
    Array() = default;
    explicit Array(int length) : length_(length)
    {
        elements_.reserve(static_cast<std::size_t>(length)); // negative: std::length_error
        // New elements are value-initialized, so Array<int, 1>(3) holds 0, 0, 0.
        elements_.resize(static_cast<std::size_t>(length));
    }
    // The copy starts at version 0 with its own syncRoot_, since both belong to one array object
    // and not to its contents.
    Array(Array const& other) : Object(other), length_(other.length_), elements_(other.elements_) {}
    Array& operator=(Array const& other)
    {
        // Self-assignment leaves the version unchanged, so running enumerators stay usable. Any
        // other assignment takes over the source's length and ends them, even if the contents are
        // the same.
        if (this != &other) {
            length_ = other.length_;
            elements_ = other.elements_;
            ++version_;
        }
        return *this;
    }
    ~Array() override = default;

    bool Equals(Object const& other) const override
    {
        if (IsNullRef(other)) {
            return false;
        }
        // The cast demands the same element type, so an Array<int, 1> does not equal an
        // Array<long, 1> with the same numbers.
        auto const* array = dynamic_cast<Array const*>(&other);
        if (array == nullptr || array->Count() != Count()) {
            return false;
        }
        for (int i = 0; i < Count(); ++i) {
            if (!Collections::Generic::ElementEquals((*this)[i], (*array)[i])) {
                return false;
            }
        }
        return true;
    }

    int Count() const override { return length_; }
    int Length() const { return length_; }
    bool IsFixedSize() const override { return true; }
    // True although operator[] hands out writable elements; what is refused is adding, inserting
    // and removing.
    bool IsReadOnly() const override { return true; }
    bool IsSynchronized() const override { return false; }
    Object const& SyncRoot() const override { return syncRoot_; }
    // The contiguous element storage, for callers that fill a buffer in place
    // (the encodings); valid until the next Resize.
    T* Data() noexcept { return elements_.data(); }
    T const* Data() const noexcept { return elements_.data(); }
    int GetLowerBound(int) const { return 0; }
    // An empty array gives -1, below the lower bound 0, so a loop from lower to upper bound runs
    // zero times.
    int GetUpperBound(int) const { return length_ - 1; }

    // Assigning through the result does not raise version_, so a running enumerator carries on and
    // sees the new value.
    T& operator[](int index) override
    {
        if (index < 0 || index >= length_) {
            JVX_THROW(ArgumentOutOfRangeException);
        }
        return elements_[static_cast<std::size_t>(index)];
    }
    T const& operator[](int index) const override
    {
        if (index < 0 || index >= length_) {
            JVX_THROW(ArgumentOutOfRangeException);
        }
        return elements_[static_cast<std::size_t>(index)];
    }

    // Returns the first match: in 5, 7, 7 the index of 7 is 1.
    int IndexOf(T const& item) const override
    {
        for (int i = 0; i < length_; ++i) {
            if (Collections::Generic::ElementEquals((*this)[i], item)) {
                return i;
            }
        }
        return -1;
    }
    bool Contains(T const& item) const override { return !IsNullRef(item) && IndexOf(item) >= 0; }

    void CopyTo(Array<T, 1>& array, int arrayIndex) const override { CopyTo(0, array, arrayIndex, Count()); }

    void CopyTo(int index, Array<T, 1>& array, int arrayIndex, int count) const
    {
        if (IsNullRef(array)) {
            JVX_THROW(ArgumentNullException);
        }
        // Must precede the length check below: with these values non-negative, its subtractions
        // cannot overflow.
        if (index < 0 || arrayIndex < 0 || count < 0) {
            JVX_THROW(ArgumentOutOfRangeException);
        }
        // Written without index + count so that nothing can overflow.
        if (count > Count() - index || count > array.Count() - arrayIndex) {
            // With 5 elements, index 3 and count 3 fail because 3 > 2. Index 5 with count 0
            // passes, but index 6 fails even then, because 0 > -1.
            JVX_THROW(ArgumentException);
        }
        for (int i = 0; i < count; ++i) {
            array[arrayIndex + i] = (*this)[index + i];
        }
    }

    void Resize(int newLength)
    {
        if (newLength < 0) {
            JVX_THROW(ArgumentOutOfRangeException);
        }
        // An unchanged length returns before version_ is raised, so enumerators survive.
        if (newLength == length_) {
            return;
        }
        if (newLength < length_) {
            elements_.resize(static_cast<std::size_t>(newLength));
        } else {
            // Growing may move the elements, which invalidates pointers from Data; the added ones
            // are value-initialized.
            elements_.reserve(static_cast<std::size_t>(newLength));
            elements_.resize(static_cast<std::size_t>(newLength));
        }
        // Set only after the vector has its new size, so a failed allocation leaves length and
        // version as they were.
        length_ = newLength;
        ++version_;
    }

    void Add(T const&) override { JVX_THROW(InvalidOperationException); }
    void Clear() override { JVX_THROW(InvalidOperationException); }
    bool Remove(T const&) override { JVX_THROW(InvalidOperationException); }
    void Insert(int, T const&) override { JVX_THROW(InvalidOperationException); }
    void RemoveAt(int) override { JVX_THROW(InvalidOperationException); }

    // First to last.
    class Enumerator : public Object, public Collections::Generic::IEnumerator<T> {
    public:
        // Holds a reference, not a copy, so the array must outlive the enumerator.
        explicit Enumerator(Array const& array) : array_(array) { Reset(); }
        void Reset() override
        {
            beforeFirst_ = true;
            // Taking the current version makes the enumerator usable again after the array has
            // changed.
            version_ = array_.version_;
            position_ = 0;
            count_ = array_.length_;
        }
        bool MoveNext() override
        {
            if (version_ != array_.version_) {
                JVX_THROW(InvalidOperationException);
            }
            if (position_ >= count_) {
                return false;
            }
            // The first call only clears the flag and stays at index 0. With two elements,
            // successive calls leave position_ at 0, 1 and 2, returning true, true and false.
            if (beforeFirst_) {
                beforeFirst_ = false;
            } else {
                ++position_;
            }
            return position_ < count_;
        }
        T const& Current() const override
        {
            if (beforeFirst_ || position_ >= count_ || version_ != array_.version_) {
                JVX_THROW(InvalidOperationException);
            }
            return array_.elements_[static_cast<std::size_t>(position_)];
        }

    private:
        bool beforeFirst_ = true;
        unsigned long long version_ = 0;
        Array const& array_;
        int position_ = 0;
        int count_ = 0;
    };

    // Last to first.
    class ReverseEnumerator : public Object, public Collections::Generic::IEnumerator<T> {
    public:
        explicit ReverseEnumerator(Array const& array) : array_(array) { Reset(); }
        void Reset() override
        {
            beforeFirst_ = true;
            version_ = array_.version_;
            count_ = array_.length_;
            // position_ is one above the index it stands for, so 0 can mean finished. With three
            // elements it runs 3, 2, 1, 0 and Current reads indexes 2, 1, 0.
            position_ = count_;
        }
        bool MoveNext() override
        {
            if (version_ != array_.version_) {
                JVX_THROW(InvalidOperationException);
            }
            if (position_ <= 0) {
                return false;
            }
            if (beforeFirst_) {
                beforeFirst_ = false;
            } else {
                --position_;
            }
            return position_ > 0;
        }
        T const& Current() const override
        {
            // Covers an enumerator not yet started, one that has run out and one whose array has
            // changed.
            if (beforeFirst_ || position_ <= 0 || version_ != array_.version_) {
                JVX_THROW(InvalidOperationException);
            }
            return array_.elements_[static_cast<std::size_t>(position_ - 1)];
        }

    private:
        bool beforeFirst_ = true;
        unsigned long long version_ = 0;
        Array const& array_;
        int position_ = 0;
        int count_ = 0;
    };

    Up<Collections::Generic::IEnumerator<T>> GetEnumerator() const override
    {
        // The caller owns the enumerator through Up, but must keep this array alive while using
        // it.
        return Up<Collections::Generic::IEnumerator<T>>(new Enumerator(*this));
    }
    Up<Collections::Generic::IEnumerator<T>> GetReverseEnumerator() const
    {
        return Up<Collections::Generic::IEnumerator<T>>(new ReverseEnumerator(*this));
    }

private:
    int length_ = 0;
    unsigned long long version_ = 0;
    std::vector<T> elements_;
    Object syncRoot_;
};

} // namespace Jvx::System
