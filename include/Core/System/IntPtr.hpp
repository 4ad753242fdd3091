#pragma once

#include <cstdint>

#include "Core/System/IComparable.hpp"
#include "Core/System/IFormattable.hpp"
#include "Core/System/Object.hpp"

namespace Jvx::System {

class IFormatProvider;

// A raw address as a signed number of the width of a pointer.
class IntPtr : public Object, public IComparable, public IFormattable {
public:
    IntPtr() noexcept = default;
    IntPtr(int value) noexcept : value_(value) {}
    IntPtr(void* pointer) noexcept : value_(reinterpret_cast<std::intptr_t>(pointer)) {}
    // Outside the range of a pointer-wide signed number: OverflowException.
    IntPtr(long long value);
    IntPtr(IntPtr const&) = default;
    IntPtr& operator=(IntPtr const&) = default;
    ~IntPtr() override;

    static int Size() noexcept { return static_cast<int>(sizeof(void*)); }
    // The low 32 bits cannot hold every address here: OverflowException.
    int ToInt32() const;
    long long ToInt64() const noexcept { return static_cast<long long>(value_); }
    void* ToPointer() const noexcept { return reinterpret_cast<void*>(value_); }
    operator void*() const noexcept { return ToPointer(); }

    bool Equals(Object const& obj) const override;
    bool Equals(IntPtr const& other) const;
    // The address folded to 32 bits: high half XOR low half.
    virtual int GetHashCode() const;
    int CompareTo(IntPtr const& other) const;
    int CompareTo(IComparable const& other) const override;
    String ToString() const override;
    String ToString(String const& format) const;
    String ToString(String const& format, IFormatProvider const& provider) const override;

private:
    std::intptr_t value_ = 0;
};

// A raw address as an unsigned number of the width of a pointer.
class UIntPtr : public Object, public IComparable, public IFormattable {
public:
    UIntPtr() noexcept = default;
    UIntPtr(unsigned int value) noexcept : value_(value) {}
    UIntPtr(void const* pointer) noexcept : value_(reinterpret_cast<std::uintptr_t>(pointer)) {}
    UIntPtr(unsigned long long value);
    UIntPtr(UIntPtr const&) = default;
    UIntPtr& operator=(UIntPtr const&) = default;
    ~UIntPtr() override;

    static int Size() noexcept { return static_cast<int>(sizeof(void*)); }
    unsigned int ToUInt32() const;
    unsigned long long ToUInt64() const noexcept { return static_cast<unsigned long long>(value_); }
    void* ToPointer() const noexcept { return reinterpret_cast<void*>(value_); }
    operator void*() const noexcept { return ToPointer(); }

    bool Equals(Object const& obj) const override;
    bool Equals(UIntPtr const& other) const;
    virtual int GetHashCode() const;
    int CompareTo(UIntPtr const& other) const;
    int CompareTo(IComparable const& other) const override;
    String ToString() const override;
    String ToString(String const& format) const;
    String ToString(String const& format, IFormatProvider const& provider) const override;

private:
    std::uintptr_t value_ = 0;
};

} // namespace Jvx::System
