/*
 * Wraps plain C++ values in library objects and takes them out again. BoxingNew returns a
 * __fmt_ptr__, which either owns a newly allocated box or borrows an existing Object, and its
 * owner_ flag decides whether the destructor deletes. Boxing returns the box by value instead,
 * with no allocation of the box itself. Unboxing goes the other way, from a box to the plain
 * value. Null text is an empty pointer for BoxingNew but an exception for Boxing.
 */
#include "Core/System/Boxing.hpp"

#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/NullRef.hpp"
#include "Core/System/Ref.hpp"
#include "Core/System/Throw.hpp"
#include "NoProvider.hpp"

__fmt_ptr__::~__fmt_ptr__()
{
    if (owner_) {
        delete object_;
    }
}

__fmt_ptr__& __fmt_ptr__::operator=(__fmt_ptr__&& other) noexcept
{
    // Without this test a self-move would delete the object and then keep a pointer to it.
    if (this != &other) {
        // The old box has to go before its pointer is overwritten, or it would leak; a borrowed
        // one is left to its owner.
        if (owner_) {
            delete object_;
        }
        object_ = other.object_;
        owner_ = other.owner_;
        // Emptying the source leaves a single owner; otherwise both destructors would delete the
        // same object.
        other.object_ = nullptr;
        other.owner_ = false;
    }
    return *this;
}

namespace Jvx::Boxer {

using namespace System;

namespace {

// Boxed is named by the caller and T is deduced, so one helper serves all the numeric overloads.
// The true flag hands the new object to the pointer.
template <class Boxed, class T>
__fmt_ptr__ Own(T const& x)
{
    return __fmt_ptr__(new Boxed(x), true);
}

} // namespace

__fmt_ptr__ BoxingNew(bool const& x) { return Own<Boolean>(x); }
__fmt_ptr__ BoxingNew(unsigned char const& x) { return Own<Byte>(x); }
__fmt_ptr__ BoxingNew(signed char const& x) { return Own<SByte>(x); }
// Plain char is boxed as a number here, while Boxing(char) below makes a Char.
__fmt_ptr__ BoxingNew(char const& x) { return Own<SByte>(static_cast<signed char>(x)); }
__fmt_ptr__ BoxingNew(short const& x) { return Own<Int16>(x); }
__fmt_ptr__ BoxingNew(unsigned short const& x) { return Own<UInt16>(x); }
__fmt_ptr__ BoxingNew(int const& x) { return Own<Int32>(x); }
// The width of long differs between platforms; widening it gives the same box type on each.
__fmt_ptr__ BoxingNew(long const& x) { return Own<Int64>(static_cast<long long>(x)); }
__fmt_ptr__ BoxingNew(unsigned int const& x) { return Own<UInt32>(x); }
__fmt_ptr__ BoxingNew(unsigned long const& x) { return Own<UInt64>(static_cast<unsigned long long>(x)); }
__fmt_ptr__ BoxingNew(long long const& x) { return Own<Int64>(x); }
__fmt_ptr__ BoxingNew(unsigned long long const& x) { return Own<UInt64>(x); }
__fmt_ptr__ BoxingNew(float const& x) { return Own<Single>(x); }
__fmt_ptr__ BoxingNew(double const& x) { return Own<Double>(x); }
__fmt_ptr__ BoxingNew(char32 const& x) { return Own<Char>(x); }

__fmt_ptr__ BoxingNew(char const* x)
{
    return x == nullptr ? __fmt_ptr__() : __fmt_ptr__(new String(x), true);
}

__fmt_ptr__ BoxingNew(unsigned char const* x)
{
    return BoxingNew(reinterpret_cast<char const*>(x));
}

// The address itself is the value, so a null pointer still yields an owned UIntPtr and not an
// empty result.
__fmt_ptr__ BoxingNew(void const* x)
{
    return __fmt_ptr__(new UIntPtr(x), true);
}

// Nothing is copied: the result points at x, which must outlive it.
__fmt_ptr__ BoxingNew(Object const& x)
{
    return IsNullRef(x) ? __fmt_ptr__() : __fmt_ptr__(&x, false);
}

Boolean Boxing(bool x) { return Boolean(x); }
Byte Boxing(unsigned char x) { return Byte(x); }
SByte Boxing(signed char x) { return SByte(x); }
Int16 Boxing(short x) { return Int16(x); }
UInt16 Boxing(unsigned short x) { return UInt16(x); }
Int32 Boxing(int x) { return Int32(x); }
UInt32 Boxing(unsigned int x) { return UInt32(x); }
Int64 Boxing(long long x) { return Int64(x); }
UInt64 Boxing(unsigned long long x) { return UInt64(x); }
Int64 Boxing(long x) { return Int64(static_cast<long long>(x)); }
UInt64 Boxing(unsigned long x) { return UInt64(static_cast<unsigned long long>(x)); }
Single Boxing(float x) { return Single(x); }
Double Boxing(double x) { return Double(x); }
// Going through signed char makes the result independent of whether plain char is signed. 'A'
// gives 0x41, and the byte 0xE9 is sign-extended to 0xFFFFFFE9.
Char Boxing(char x) { return Char(char32(static_cast<unsigned>(static_cast<int>(static_cast<signed char>(x))))); }
Char Boxing(char32 x) { return Char(x); }

String Boxing(char const* x)
{
    if (x == nullptr) {
        JVX_THROW(ArgumentNullException);
    }
    return String(x);
}

UIntPtr Boxing(void* x) { return UIntPtr(static_cast<void const*>(x)); }

} // namespace Jvx::Boxer

namespace Jvx::Unboxer {

using namespace System;

namespace {
// ToChar requires a provider argument, though Char's version ignores it.
IFormatProvider const& None()
{
    return Detail::NoProvider();
}
} // namespace

bool Unboxing(Boolean const& v) { return v; }
unsigned char Unboxing(Byte const& v) { return v; }
signed char Unboxing(SByte const& v) { return v; }
short Unboxing(Int16 const& v) { return v; }
unsigned short Unboxing(UInt16 const& v) { return v; }
int Unboxing(Int32 const& v) { return v; }
unsigned int Unboxing(UInt32 const& v) { return v; }
long long Unboxing(Int64 const& v) { return v; }
unsigned long long Unboxing(UInt64 const& v) { return v; }
float Unboxing(Single const& v) { return v; }
double Unboxing(Double const& v) { return v; }
char32 Unboxing(Char const& v) { return v.ToChar(None()); }
DateTime Unboxing(DateTime const& v) { return v; }
void* Unboxing(IntPtr const& v) { return v.ToPointer(); }
void* Unboxing(UIntPtr const& v) { return v.ToPointer(); }
Up<char[]> Unboxing(String const& v) { return v.ToCCharArray(); }

} // namespace Jvx::Unboxer
