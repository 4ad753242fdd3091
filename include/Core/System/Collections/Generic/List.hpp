/*
 * Keeps elements in a std::vector and puts range checks and change tracking around it. Adding,
 * inserting, removing, clearing and assigning from another list raise version_; an Enumerator
 * records that number and throws once it differs. The searching methods all end in the
 * three-argument IndexOf, which compares with ElementEquals. Writing to an element through
 * operator[] is not counted as a change.
 */
#pragma once

#include <vector>

#include "Core/System/Array.hpp"

namespace Jvx::System::Collections::Generic {

// Growable sequence of elements held by value in a contiguous store.
template <class T>
class List : public Object, public Linq::Extension::Enumerable<List<T>, T>, public IList<T> {
public:
    List() = default;
    explicit List(IEnumerable<T> const& collection)
    {
        if (IsNullRef(collection)) {
            JVX_THROW(ArgumentNullException);
        }
        for (T item : collection) {
            Add(item);
        }
    }
    // Only the elements are copied; the new list starts its own version count and has its own
    // SyncRoot.
    List(List const& other) : Object(other), elements_(other.elements_) {}
    List& operator=(List const& other)
    {
        // Self-assignment changes nothing, so it leaves running enumerators valid.
        if (this != &other) {
            elements_ = other.elements_;
            ++version_;
        }
        return *this;
    }
    ~List() override = default;

    bool Equals(Object const& other) const override
    {
        if (IsNullRef(other)) {
            return false;
        }
        auto const* list = dynamic_cast<List const*>(&other);
        // Different lengths are ruled out first, so the loop can index both lists with the same i.
        if (list == nullptr || list->Count() != Count()) {
            return false;
        }
        for (int i = 0; i < Count(); ++i) {
            if (!ElementEquals((*this)[i], (*list)[i])) {
                return false;
            }
        }
        return true;
    }

    int Count() const override { return static_cast<int>(elements_.size()); }
    bool IsFixedSize() const override { return false; }
    bool IsReadOnly() const override { return false; }
    bool IsSynchronized() const override { return false; }
    Object const& SyncRoot() const override { return syncRoot_; }

    void Add(T const& item) override
    {
        Grow();
        elements_.push_back(item);
        ++version_;
    }

    void Clear() override
    {
        // The vector keeps its capacity, so refilling up to the old size needs no new allocation.
        elements_.clear();
        ++version_;
    }

    bool Contains(T const& item) const override { return !IsNullRef(item) && IndexOf(item) >= 0; }

    void CopyTo(Array<T, 1>& array, int arrayIndex) const override { CopyTo(0, array, arrayIndex, Count()); }

    void CopyTo(int index, Array<T, 1>& array, int arrayIndex, int count) const
    {
        if (IsNullRef(array)) {
            JVX_THROW(ArgumentNullException);
        }
        if (index < 0 || arrayIndex < 0 || count < 0) {
            JVX_THROW(ArgumentOutOfRangeException);
        }
        // Compares with differences instead of sums, which cannot overflow once the negatives are
        // ruled out. With 5 elements, index 2 and count 4, the test is 4 > 3 and throws. An index
        // beyond the end makes the difference negative, so even count 0 is refused.
        if (count > Count() - index || count > array.Count() - arrayIndex) {
            JVX_THROW(ArgumentException);
        }
        for (int j = 0; j < count; ++j) {
            array[arrayIndex + j] = elements_[static_cast<std::size_t>(index + j)];
        }
    }

    Up<Array<T, 1>> ToArray() const
    {
        // Sized to Count() exactly, so the copy below fills the whole array.
        Up<Array<T, 1>> result(new Array<T, 1>(Count()));
        CopyTo(0, result.ToObject(), 0, Count());
        return result;
    }

    // An empty list answers -1 here, because the three-argument form rejects index 0 when there
    // are no elements.
    int IndexOf(T const& item) const override { return Count() == 0 ? -1 : IndexOf(item, 0, Count()); }

    int IndexOf(T const& item, int index) const
    {
        if (index < 0 || index >= Count()) {
            JVX_THROW(ArgumentOutOfRangeException);
        }
        return IndexOf(item, index, Count() - index);
    }

    int IndexOf(T const& item, int index, int count) const
    {
        if (index < 0 || count < 0 || index >= Count()) {
            JVX_THROW(ArgumentOutOfRangeException);
        }
        if (count > Count() - index) {
            JVX_THROW(ArgumentOutOfRangeException);
        }
        for (int i = index; i < index + count; ++i) {
            if (ElementEquals(elements_[static_cast<std::size_t>(i)], item)) {
                return i;
            }
        }
        return -1;
    }

    void Insert(int index, T const& item) override
    {
        // An index equal to Count() is allowed and appends.
        if (index < 0 || index > Count()) {
            JVX_THROW(ArgumentOutOfRangeException);
        }
        T copy(item); // the item may live in this list
        Grow();
        elements_.insert(elements_.begin() + index, copy);
        ++version_;
    }

    bool Remove(T const& item) override
    {
        // Takes out the first equal element only; later duplicates stay.
        int index = IndexOf(item);
        if (index < 0) {
            return false;
        }
        RemoveAt(index);
        return true;
    }

    void RemoveAt(int index) override
    {
        if (index < 0 || index >= Count()) {
            JVX_THROW(ArgumentOutOfRangeException);
        }
        elements_.erase(elements_.begin() + index);
        ++version_;
    }

    T const& operator[](int index) const override
    {
        if (index < 0 || index >= Count()) {
            JVX_THROW(ArgumentOutOfRangeException);
        }
        return elements_[static_cast<std::size_t>(index)];
    }
    T& operator[](int index) override
    {
        if (index < 0 || index >= Count()) {
            JVX_THROW(ArgumentOutOfRangeException);
        }
        return elements_[static_cast<std::size_t>(index)];
    }

    // The current capacity of the store.
    int Capacity() const { return static_cast<int>(elements_.capacity()); }

    class Enumerator : public Object, public IEnumerator<T> {
    public:
        explicit Enumerator(List const& list) : list_(list) { Reset(); }

        bool Equals(Object const& other) const override
        {
            if (IsNullRef(other)) {
                return false;
            }
            auto const* e = dynamic_cast<Enumerator const*>(&other);
            // Equal means the same list object, by address, and the same cursor place; the
            // recorded versions are not compared.
            return e != nullptr && &e->list_ == &list_ && e->beforeFirst_ == beforeFirst_ && e->position_ == position_;
        }
        void Reset() override
        {
            version_ = list_.version_;
            beforeFirst_ = true;
            position_ = 0;
        }
        bool MoveNext() override
        {
            if (version_ != list_.version_) {
                JVX_THROW(InvalidOperationException);
            }
            // Once past the end the position stops rising, so repeated calls keep returning false.
            // On an empty list this returns before beforeFirst_ is cleared.
            if (position_ >= list_.Count()) {
                return false;
            }
            // The first step only clears the flag, as position_ is already 0. For two elements the
            // calls leave it at 0, 1 and 2, and the third returns false.
            if (beforeFirst_) {
                beforeFirst_ = false;
            } else {
                ++position_;
            }
            return position_ < list_.Count();
        }
        T const& Current() const override
        {
            // Stricter than MoveNext alone: after a change to the list even the element already
            // reached can no longer be read.
            if (beforeFirst_ || version_ != list_.version_ || position_ >= list_.Count()) {
                JVX_THROW(InvalidOperationException);
            }
            return list_.elements_[static_cast<std::size_t>(position_)];
        }

    private:
        unsigned long long version_ = 0;
        bool beforeFirst_ = true;
        // A plain reference, so the list must outlive its enumerators.
        List const& list_;
        int position_ = 0;
    };

    Up<IEnumerator<T>> GetEnumerator() const override { return Up<IEnumerator<T>>(new Enumerator(*this)); }

private:
    // Doubling growth: capacities 1, 2, 4, 8, ...
    void Grow()
    {
        // Acts only when the store is full. Setting the capacity here, before the vector has to
        // grow, keeps the growth steps independent of the library's own policy.
        if (elements_.size() == elements_.capacity()) {
            // An empty store has no size to double, so it starts at 1.
            std::size_t wanted = elements_.empty() ? 1 : elements_.size() * 2;
            // Caps the request, since reserve throws for anything above max_size().
            if (wanted > elements_.max_size()) {
                wanted = elements_.max_size();
            }
            elements_.reserve(wanted);
        }
    }

    std::vector<T> elements_;
    // Only compared for equality with an enumerator's recorded number; the value itself has no
    // other use.
    unsigned long long version_ = 0;
    Object syncRoot_;
};

} // namespace Jvx::System::Collections::Generic
