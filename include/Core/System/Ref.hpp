#pragma once

#include "Core/System/EmptyHolderError.hpp"

namespace Jvx {

// A reference that owns nothing; destroying it leaves the object alone.
template <class T>
class Ref {
public:
    Ref() noexcept = default;
    Ref(T* p) noexcept : pointer_(p) {}
    Ref(T& object) noexcept : pointer_(__builtin_addressof(object)) {}
    virtual ~Ref() = default;
    Ref(Ref const&) = default;
    Ref& operator=(Ref const&) = default;

    T* ToPointer() const
    {
        if (pointer_ == nullptr) {
            throw EmptyHolderError("Jvx::Ref: empty");
        }
        return pointer_;
    }
    T& ToObject() const { return *ToPointer(); }
    T& operator*() const { return ToObject(); }
    T* operator->() const { return ToPointer(); }
    bool IsEmpty() const noexcept { return pointer_ == nullptr; }
    // Two references are equal when they refer to the same object.
    bool operator==(Ref const& other) const noexcept { return pointer_ == other.pointer_; }

    // The null reference of T: a reference bound to no object. Operations
    // that accept one test it with IsNullRef(). Never read through it.
    __attribute__((no_sanitize("undefined"))) static T const& Null() noexcept
    {
        static T const* const null = nullptr;
        T const* p = null;
        __asm__("" : "+r"(p));
        return *p;
    }

private:
    T* pointer_ = nullptr;
};

} // namespace Jvx
