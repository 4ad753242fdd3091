#pragma once

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "Core/System/EmptyHolderError.hpp"

namespace Jvx {

// A self-contained copy of a callable of one signature: two heap blocks of
// bytes that describe it (what it is and what it is bound to) and the invoker
// that knows how to call them. Every copy owns blocks of its own. The bytes
// are copied as they are, so only trivially copyable callables are taken.
template <class R, class... A>
class Fp {
public:
    using Invoker = R (*)(Fp const& entry, void* second, A... args);

    Fp() noexcept = default;

    // A plain function.
    static Fp Function(R (*function)(A...))
    {
        return Fp(&function, sizeof function, nullptr, 0, &CallFunction);
    }

    // A callable object (a lambda without captures of non-trivial type, a
    // function object of plain fields).
    template <class F>
    static Fp Callable(F const& callable)
    {
        static_assert(std::is_trivially_copyable_v<F>, "the callable is copied byte by byte");
        return Fp(&callable, sizeof callable, nullptr, 0, &CallCallable<F>);
    }

    // A member function bound to an object, which must outlive every copy.
    template <class C>
    static Fp Member(C& object, R (C::*member)(A...))
    {
        C* target = &object;
        return Fp(&member, sizeof member, &target, sizeof target, &CallMember<C, R (C::*)(A...)>);
    }
    template <class C>
    static Fp Member(C const& object, R (C::*member)(A...) const)
    {
        C const* target = &object;
        return Fp(&member, sizeof member, &target, sizeof target, &CallMember<C const, R (C::*)(A...) const>);
    }

    Fp(Fp const& other) : invoker_(other.invoker_)
    {
        first_ = Copy(other.first_, other.firstSize_);
        firstSize_ = other.firstSize_;
        try {
            second_ = Copy(other.second_, other.secondSize_);
        } catch (...) {
            std::free(first_);
            throw;
        }
        secondSize_ = other.secondSize_;
    }

    Fp& operator=(Fp const& other)
    {
        if (this != &other) {
            Fp copy(other);
            Swap(copy);
        }
        return *this;
    }

    ~Fp()
    {
        if (firstSize_ != 0) {
            std::free(first_);
        }
        if (secondSize_ != 0) {
            std::free(second_);
        }
    }

    // Equal when both blocks hold the same bytes; the invokers are not compared.
    bool operator==(Fp const& other) const
    {
        return firstSize_ == other.firstSize_ && secondSize_ == other.secondSize_ &&
               (firstSize_ == 0 || std::memcmp(first_, other.first_, static_cast<std::size_t>(firstSize_)) == 0) &&
               (secondSize_ == 0 || std::memcmp(second_, other.second_, static_cast<std::size_t>(secondSize_)) == 0);
    }
    bool operator!=(Fp const& other) const { return !(*this == other); }

    bool IsEmpty() const noexcept { return invoker_ == nullptr; }
    int FirstSize() const noexcept { return firstSize_; }
    int SecondSize() const noexcept { return secondSize_; }

    // Calls the stored callable on a copy of this entry, which goes after the call.
    R operator()(A... args) const
    {
        if (invoker_ == nullptr) {
            throw EmptyHolderError("Jvx::Fp: no callable");
        }
        Fp copy(*this);
        return copy.invoker_(copy, copy.second_, std::forward<A>(args)...);
    }

private:
    Fp(void const* first, std::size_t firstSize, void const* second, std::size_t secondSize, Invoker invoker)
        : invoker_(invoker)
    {
        first_ = Copy(first, static_cast<int>(firstSize));
        firstSize_ = static_cast<int>(firstSize);
        try {
            second_ = Copy(second, static_cast<int>(secondSize));
        } catch (...) {
            std::free(first_);
            throw;
        }
        secondSize_ = static_cast<int>(secondSize);
    }

    static void* Copy(void const* bytes, int size)
    {
        if (size == 0) {
            return nullptr;
        }
        void* block = std::malloc(static_cast<std::size_t>(size));
        if (block == nullptr) {
            throw std::bad_alloc();
        }
        std::memcpy(block, bytes, static_cast<std::size_t>(size));
        return block;
    }

    void Swap(Fp& other) noexcept
    {
        std::swap(first_, other.first_);
        std::swap(firstSize_, other.firstSize_);
        std::swap(second_, other.second_);
        std::swap(secondSize_, other.secondSize_);
        std::swap(invoker_, other.invoker_);
    }

    static R CallFunction(Fp const& entry, void*, A... args)
    {
        R (*function)(A...);
        std::memcpy(&function, entry.first_, sizeof function);
        return function(std::forward<A>(args)...);
    }

    template <class F>
    static R CallCallable(Fp const& entry, void*, A... args)
    {
        // malloc blocks are aligned for any object; the bytes form an F.
        F& callable = *std::launder(reinterpret_cast<F*>(entry.first_));
        return callable(std::forward<A>(args)...);
    }

    template <class C, class M>
    static R CallMember(Fp const& entry, void* second, A... args)
    {
        M member;
        C* object;
        std::memcpy(&member, entry.first_, sizeof member);
        std::memcpy(&object, second, sizeof object);
        return (object->*member)(std::forward<A>(args)...);
    }

    void* first_ = nullptr;
    int firstSize_ = 0;
    void* second_ = nullptr;
    int secondSize_ = 0;
    Invoker invoker_ = nullptr;
};

} // namespace Jvx
