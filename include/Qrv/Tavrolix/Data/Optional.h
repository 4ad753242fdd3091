#pragma once
// A value that may be absent: a one-byte presence flag followed by the storage
// of the value, constructed only while the flag is set. For a byte-aligned T
// (the packed records of this library) the holder is byte-packed: alignment 1,
// no padding. A T with a larger alignment keeps it, so that the stored object
// is never misaligned.
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace Qrv::Tavrolix::Data {

[[noreturn]] void ThrowNullOptional();

template <class T>
class Optional {
public:
    Optional() noexcept : hasValue(0) {}
    Optional(const T& value) : hasValue(0) { Emplace(value); }
    Optional(T&& value) : hasValue(0) { Emplace(std::move(value)); }
    Optional(const Optional& other) : hasValue(0)
    {
        if (other.hasValue)
            Emplace(*other.Pointer());
    }
    Optional(Optional&& other) noexcept(std::is_nothrow_move_constructible_v<T>) : hasValue(0)
    {
        if (other.hasValue)
            Emplace(std::move(*other.Pointer()));
    }
    ~Optional() { Delete(); }

    Optional& operator=(const Optional& other)
    {
        if (this != &other) {
            Delete();
            if (other.hasValue)
                Emplace(*other.Pointer());
        }
        return *this;
    }
    Optional& operator=(Optional&& other) noexcept(std::is_nothrow_move_constructible_v<T>)
    {
        if (this != &other) {
            Delete();
            if (other.hasValue)
                Emplace(std::move(*other.Pointer()));
        }
        return *this;
    }
    Optional& operator=(const T& value)
    {
        if (!(hasValue && Pointer() == std::addressof(value))) {
            Delete();
            Emplace(value);
        }
        return *this;
    }
    Optional& operator=(T&& value)
    {
        if (!(hasValue && Pointer() == std::addressof(value))) {
            Delete();
            Emplace(std::move(value));
        }
        return *this;
    }

    bool HasValue() const noexcept { return hasValue != 0; }
    explicit operator bool() const noexcept { return hasValue != 0; }

    // The stored value; std::runtime_error when there is none.
    const T& ThisRef() const
    {
        if (!hasValue)
            ThrowNullOptional();
        return *Pointer();
    }
    T& ThisRef()
    {
        if (!hasValue)
            ThrowNullOptional();
        return *Pointer();
    }

    void Delete() noexcept
    {
        if (hasValue) {
            hasValue = 0;
            std::destroy_at(Pointer());
        }
    }

    std::uint8_t hasValue;

private:
    template <class U>
    void Emplace(U&& value)
    {
        ::new (static_cast<void*>(storage)) T(std::forward<U>(value));
        hasValue = 1;
    }
    T* Pointer() noexcept { return std::launder(reinterpret_cast<T*>(storage)); }
    const T* Pointer() const noexcept { return std::launder(reinterpret_cast<const T*>(storage)); }

    alignas(T) unsigned char storage[sizeof(T)];
};

} // namespace Qrv::Tavrolix::Data
