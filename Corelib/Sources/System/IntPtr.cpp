/*
 * Wraps a pointer-sized integer, signed in IntPtr and unsigned in UIntPtr. Construction and the
 * 32-bit conversions check the range and throw OverflowException instead of dropping bits.
 * Equality and ordering settle null references first; the overloads on Object and IComparable then
 * cast to the concrete type and hand over to the typed overload. Text comes from a temporary Int64
 * or UInt64.
 */
#include "Core/System/IntPtr.hpp"

#include <utility>

#include "Core/System/Int64.hpp"
#include "Core/System/NullRef.hpp"
#include "Core/System/OverflowException.hpp"
#include "Core/System/Ref.hpp"
#include "Core/System/Throw.hpp"

namespace Jvx::System {

IntPtr::IntPtr(long long value)
{
    // Can fail only where std::intptr_t is narrower than long long: with 32 bits, 2147483648 is
    // refused. The test must precede the cast, which would change such a value.
    if (!std::in_range<std::intptr_t>(value)) {
        JVX_THROW(OverflowException);
    }
    value_ = static_cast<std::intptr_t>(value);
}

IntPtr::~IntPtr() = default;

int IntPtr::ToInt32() const
{
    if (!std::in_range<int>(value_)) {
        JVX_THROW(OverflowException);
    }
    return static_cast<int>(value_);
}

bool IntPtr::Equals(IntPtr const& other) const
{
    return !IsNullRef(other) && value_ == other.value_;
}

bool IntPtr::Equals(Object const& obj) const
{
    if (IsNullRef(obj)) {
        return false;
    }
    // An object of another type gives a null pointer here and so is unequal, even if it holds the
    // same number.
    auto const* p = dynamic_cast<IntPtr const*>(&obj);
    return p != nullptr && Equals(*p);
}

int IntPtr::GetHashCode() const
{
    // Widening first keeps the shift by 32 valid where a pointer has only 32 bits. Negative values
    // are sign-extended, so -1 hashes to 0xFFFFFFFF ^ 0xFFFFFFFF = 0.
    auto const bits = static_cast<unsigned long long>(value_);
    return static_cast<int>(static_cast<unsigned>(bits) ^ static_cast<unsigned>(bits >> 32));
}

int IntPtr::CompareTo(IntPtr const& other) const
{
    if (IsNullRef(other)) {
        return 1;
    }
    return value_ < other.value_ ? -1 : (value_ > other.value_ ? 1 : 0);
}

int IntPtr::CompareTo(IComparable const& other) const
{
    if (IsNullRef(other)) {
        return 1;
    }
    // A foreign type ranks like null, below this value, so the answer is 1 and not an exception.
    auto const* p = dynamic_cast<IntPtr const*>(&other);
    return p == nullptr ? 1 : CompareTo(*p);
}

String IntPtr::ToString() const
{
    return Int64(ToInt64()).ToString();
}

String IntPtr::ToString(String const& format) const
{
    return Int64(ToInt64()).ToString(format);
}

String IntPtr::ToString(String const& format, IFormatProvider const&) const
{
    // The provider has no influence on the text.
    return ToString(format);
}

// ---- UIntPtr

UIntPtr::UIntPtr(unsigned long long value)
{
    if (!std::in_range<std::uintptr_t>(value)) {
        JVX_THROW(OverflowException);
    }
    value_ = static_cast<std::uintptr_t>(value);
}

UIntPtr::~UIntPtr() = default;

unsigned int UIntPtr::ToUInt32() const
{
    if (!std::in_range<unsigned int>(value_)) {
        JVX_THROW(OverflowException);
    }
    return static_cast<unsigned int>(value_);
}

bool UIntPtr::Equals(UIntPtr const& other) const
{
    return !IsNullRef(other) && value_ == other.value_;
}

bool UIntPtr::Equals(Object const& obj) const
{
    if (IsNullRef(obj)) {
        return false;
    }
    auto const* p = dynamic_cast<UIntPtr const*>(&obj);
    return p != nullptr && Equals(*p);
}

int UIntPtr::GetHashCode() const
{
    // Zero-extended, unlike the signed type: a 32-bit value hashes to its own bits.
    auto const bits = static_cast<unsigned long long>(value_);
    return static_cast<int>(static_cast<unsigned>(bits) ^ static_cast<unsigned>(bits >> 32));
}

int UIntPtr::CompareTo(UIntPtr const& other) const
{
    if (IsNullRef(other)) {
        return 1;
    }
    return value_ < other.value_ ? -1 : (value_ > other.value_ ? 1 : 0);
}

int UIntPtr::CompareTo(IComparable const& other) const
{
    if (IsNullRef(other)) {
        return 1;
    }
    auto const* p = dynamic_cast<UIntPtr const*>(&other);
    return p == nullptr ? 1 : CompareTo(*p);
}

String UIntPtr::ToString() const
{
    return UInt64(ToUInt64()).ToString();
}

String UIntPtr::ToString(String const& format) const
{
    return UInt64(ToUInt64()).ToString(format);
}

String UIntPtr::ToString(String const& format, IFormatProvider const&) const
{
    return ToString(format);
}

} // namespace Jvx::System
