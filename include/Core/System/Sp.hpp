#pragma once

#include "Core/System/EmptyHolderError.hpp"
#include "Core/System/NullRef.hpp"
#include "Core/System/Threading/Interlocked.hpp"

namespace Jvx {

template <class T>
class Up;

// Shared owner of a heap object with a separately allocated count. The count
// is changed only through interlocked steps; the owner whose decrement gives 0
// deletes the count and the object (through its virtual destructor).
template <class T>
class Sp {
public:
    Sp() noexcept = default;

    // Takes p, which no owner may hold yet.
    explicit Sp(T* p) { Reset(p); }

    // Takes the object of an Up, which is left empty.
    Sp(Up<T>&& owner) { Reset(owner.Release()); }

    Sp(Sp const& other) noexcept : object_(other.object_), count_(other.count_)
    {
        if (count_ != nullptr) {
            Osa::Threading::Interlocked::Increment(count_);
        }
    }

    Sp& operator=(Sp const& other)
    {
        Reset(other);
        return *this;
    }

    virtual ~Sp() { Release(); }

    // Releases the current object, then holds p (empty when p is null). The
    // count is allocated before anything is released: when that fails, p is
    // deleted, the current object stays and the allocator's exception passes.
    // Handing an Sp the object it already holds keeps it.
    void Reset(T* p)
    {
        if (p != nullptr && p == object_) {
            return;
        }
        int* count = nullptr;
        if (p != nullptr) {
            try {
                count = new int(0);
            } catch (...) {
                delete p;
                throw;
            }
            Osa::Threading::Interlocked::Increment(count);
        }
        Release();
        object_ = p;
        count_ = count;
    }

    // Shares other's object. The new share is taken before the old one is
    // released, so resetting from itself or from an Sp that lives inside the
    // released object is safe. A null reference raises EmptyHolderError.
    void Reset(Sp const& other)
    {
        if (IsNullRef(other)) {
            throw EmptyHolderError("Jvx::Sp::Reset: null reference");
        }
        T* object = other.object_;
        int* count = other.count_;
        if (count != nullptr) {
            Osa::Threading::Interlocked::Increment(count);
        }
        Release();
        object_ = object;
        count_ = count;
    }

    T& ToObject() const { return *ToPointer(); }

    T* ToPointer() const
    {
        if (object_ == nullptr) {
            throw EmptyHolderError("Jvx::Sp: empty");
        }
        return object_;
    }

    T& operator*() const { return ToObject(); }
    T* operator->() const { return ToPointer(); }

    // A new Sp of U sharing this object and count.
    template <class U>
    Sp<U> ChangeType() const
    {
        if (object_ == nullptr) {
            throw EmptyHolderError("Jvx::Sp::ChangeType: empty");
        }
        U* target = dynamic_cast<U*>(object_);
        if (target == nullptr) {
            throw EmptyHolderError("Jvx::Sp::ChangeType: not of the target type");
        }
        Sp<U> result;
        Osa::Threading::Interlocked::Increment(count_);
        result.object_ = target;
        result.count_ = count_;
        return result;
    }

    bool IsEmpty() const noexcept { return object_ == nullptr; }
    explicit operator bool() const noexcept { return object_ != nullptr; }
    bool operator==(Sp const& other) const noexcept { return object_ == other.object_; }

    // The current number of owners (0 when empty); for diagnostics and tests.
    int UseCount() const noexcept { return count_ == nullptr ? 0 : __atomic_load_n(count_, __ATOMIC_SEQ_CST); }

private:
    template <class U>
    friend class Sp;

    void Release() noexcept
    {
        T* object = object_;
        int* count = count_;
        object_ = nullptr;
        count_ = nullptr;
        if (count != nullptr && Osa::Threading::Interlocked::Decrement(count) == 0) {
            delete count;
            delete object;
        }
    }

    T* object_ = nullptr;
    int* count_ = nullptr;
};

} // namespace Jvx
