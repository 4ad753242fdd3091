/*
 * Holds one heap pointer and deletes it with the holder, as a single object or, in the
 * specialization, as an array. Moves go through Release, which empties the source so that it no
 * longer deletes the pointee. Access goes through ToPointer, which throws on an empty holder;
 * IsEmpty and the bool conversion test without throwing.
 */
#pragma once

#include "Core/System/EmptyHolderError.hpp"

namespace Jvx {

// Sole owner of a heap object; handed on by value (moved), never shared.
template <class T>
class Up {
public:
    Up() noexcept = default;
    explicit Up(T* p) noexcept : pointer_(p) {}
    Up(Up&& other) noexcept : pointer_(other.Release()) {}
    // Accepts a holder whose pointer converts to T*, such as derived to base; the later delete
    // runs through T*, so a base T needs a virtual destructor.
    template <class U>
    Up(Up<U>&& other) noexcept : pointer_(other.Release()) {}
    Up& operator=(Up&& other) noexcept
    {
        if (this != &other) {
            Reset(other.Release());
        }
        return *this;
    }
    Up(Up const&) = delete;
    Up& operator=(Up const&) = delete;
    virtual ~Up() { delete pointer_; }

    // Deletes the current pointee, then holds p.
    void Reset(T* p)
    {
        // p is stored before the old pointee is deleted, so a destructor that looks back at this
        // holder sees p. Passing the pointer already held deletes nothing.
        T* old = pointer_;
        pointer_ = p;
        if (old != p) {
            delete old;
        }
    }

    // Gives up ownership without deleting.
    T* Release() noexcept
    {
        T* p = pointer_;
        pointer_ = nullptr;
        return p;
    }

    T* ToPointer() const
    {
        if (pointer_ == nullptr) {
            throw EmptyHolderError("Jvx::Up: empty");
        }
        return pointer_;
    }
    T& ToObject() const { return *ToPointer(); }
    T& operator*() const { return ToObject(); }
    T* operator->() const { return ToPointer(); }

    bool IsEmpty() const noexcept { return pointer_ == nullptr; }
    explicit operator bool() const noexcept { return pointer_ != nullptr; }

private:
    T* pointer_ = nullptr;
};

// Array form: released with the array form of delete.
template <class T>
class Up<T[]> {
public:
    Up() noexcept = default;
    explicit Up(T* p) noexcept : pointer_(p) {}
    // Only the same element type moves in; deleting an array through a base-class pointer is
    // undefined.
    Up(Up&& other) noexcept : pointer_(other.Release()) {}
    Up& operator=(Up&& other) noexcept
    {
        if (this != &other) {
            Reset(other.Release());
        }
        return *this;
    }
    Up(Up const&) = delete;
    Up& operator=(Up const&) = delete;
    virtual ~Up() { delete[] pointer_; }

    void Reset(T* p)
    {
        T* old = pointer_;
        pointer_ = p;
        if (old != p) {
            delete[] old;
        }
    }

    T* Release() noexcept
    {
        T* p = pointer_;
        pointer_ = nullptr;
        return p;
    }

    T* ToPointer() const
    {
        if (pointer_ == nullptr) {
            throw EmptyHolderError("Jvx::Up: empty");
        }
        return pointer_;
    }

    // The array seen as elements of another byte-sized type
    // (Up<char[]>::ToPointer<unsigned char>()).
    template <class U>
    U* ToPointer() const
    {
        // U cannot be deduced from the call below, so that call picks the plain ToPointer and
        // still throws when empty.
        static_assert(sizeof(U) == sizeof(T), "reinterpretation keeps the element size");
        return reinterpret_cast<U*>(ToPointer());
    }

    T& ToObject() const { return *ToPointer(); }
    // The length is not stored; the caller keeps index inside the array.
    T& operator[](int index) const { return ToPointer()[index]; }

    bool IsEmpty() const noexcept { return pointer_ == nullptr; }
    explicit operator bool() const noexcept { return pointer_ != nullptr; }

private:
    T* pointer_ = nullptr;
};

} // namespace Jvx
