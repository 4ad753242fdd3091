#pragma once

// Built-in values to value-type objects and back.

#include "Core/System/Boolean.hpp"
#include "Core/System/Char.hpp"
#include "Core/System/DateTime.hpp"
#include "Core/System/FloatValue.hpp"
#include "Core/System/FmtPtr.hpp"
#include "Core/System/IntPtr.hpp"
#include "Core/System/IntegerValue.hpp"
#include "Core/System/String.hpp"
#include "Core/System/Up.hpp"

namespace Jvx::Boxer {

System::Boolean Boxing(bool x);
System::Byte Boxing(unsigned char x);
System::SByte Boxing(signed char x);
System::Int16 Boxing(short x);
System::UInt16 Boxing(unsigned short x);
System::Int32 Boxing(int x);
System::UInt32 Boxing(unsigned int x);
System::Int64 Boxing(long long x);
System::UInt64 Boxing(unsigned long long x);
// long and unsigned long box by their real width.
System::Int64 Boxing(long x);
System::UInt64 Boxing(unsigned long x);
System::Single Boxing(float x);
System::Double Boxing(double x);
// The char widened with its sign: bytes 0x80-0xFF fill the upper 24 bits.
System::Char Boxing(char x);
System::Char Boxing(char32 x);
// A null text: ArgumentNullException.
System::String Boxing(char const* x);
System::UIntPtr Boxing(void* x);

} // namespace Jvx::Boxer

namespace Jvx {

template <class T>
auto Box(T const& x) -> decltype(Boxer::Boxing(x))
{
    return Boxer::Boxing(x);
}
// A char32 has Boxer::Boxing only.
void Box(char32 const&) = delete;
inline System::String Box(char const* x)
{
    return Boxer::Boxing(x);
}
inline System::UIntPtr Box(void* x)
{
    return Boxer::Boxing(x);
}

} // namespace Jvx

namespace Jvx::Unboxer {

bool Unboxing(System::Boolean const& v);
unsigned char Unboxing(System::Byte const& v);
signed char Unboxing(System::SByte const& v);
short Unboxing(System::Int16 const& v);
unsigned short Unboxing(System::UInt16 const& v);
int Unboxing(System::Int32 const& v);
unsigned int Unboxing(System::UInt32 const& v);
long long Unboxing(System::Int64 const& v);
unsigned long long Unboxing(System::UInt64 const& v);
float Unboxing(System::Single const& v);
double Unboxing(System::Double const& v);
char32 Unboxing(System::Char const& v);
System::DateTime Unboxing(System::DateTime const& v);
void* Unboxing(System::IntPtr const& v);
void* Unboxing(System::UIntPtr const& v);
// A new C string (code page 437), owned by the caller.
Up<char[]> Unboxing(System::String const& v);

} // namespace Jvx::Unboxer

namespace Jvx {

template <class T>
auto Unbox(T const& v) -> decltype(Unboxer::Unboxing(v))
{
    return Unboxer::Unboxing(v);
}

} // namespace Jvx
