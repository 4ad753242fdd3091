#pragma once

// The holder of one argument of composite formatting, and the boxing of a
// built-in value into a new heap object for it. Kept light: String.hpp
// includes it for its variadic Format.

#include "Core/System/char32.hpp"

namespace Jvx::System {
class Object;
} // namespace Jvx::System

// One formatting argument: an object, owned or not. A holder without an
// object formats as the empty text.
class __fmt_ptr__ {
public:
    __fmt_ptr__() noexcept = default;
    __fmt_ptr__(Jvx::System::Object const* object, bool owner) noexcept : object_(object), owner_(owner) {}
    __fmt_ptr__(__fmt_ptr__&& other) noexcept : object_(other.object_), owner_(other.owner_)
    {
        other.object_ = nullptr;
        other.owner_ = false;
    }
    __fmt_ptr__(__fmt_ptr__ const&) = delete;
    __fmt_ptr__& operator=(__fmt_ptr__ const&) = delete;
    __fmt_ptr__& operator=(__fmt_ptr__&& other) noexcept;
    virtual ~__fmt_ptr__();

    Jvx::System::Object const* Get() const noexcept { return object_; }
    bool Owns() const noexcept { return owner_; }

private:
    Jvx::System::Object const* object_ = nullptr;
    bool owner_ = false;
};

namespace Jvx::Boxer {

// A new value object owned by the holder; an Object is referred to, not owned.
// A null reference or a null C string gives an empty holder.
__fmt_ptr__ BoxingNew(bool const& x);
__fmt_ptr__ BoxingNew(unsigned char const& x);
__fmt_ptr__ BoxingNew(signed char const& x);
__fmt_ptr__ BoxingNew(char const& x); // an SByte: a number, not a Char
__fmt_ptr__ BoxingNew(short const& x);
__fmt_ptr__ BoxingNew(unsigned short const& x);
__fmt_ptr__ BoxingNew(int const& x);
__fmt_ptr__ BoxingNew(long const& x); // by the real width of long
__fmt_ptr__ BoxingNew(unsigned int const& x);
__fmt_ptr__ BoxingNew(unsigned long const& x);
__fmt_ptr__ BoxingNew(long long const& x);
__fmt_ptr__ BoxingNew(unsigned long long const& x);
__fmt_ptr__ BoxingNew(float const& x);
__fmt_ptr__ BoxingNew(double const& x);
__fmt_ptr__ BoxingNew(char32 const& x);
__fmt_ptr__ BoxingNew(char const* x);
__fmt_ptr__ BoxingNew(unsigned char const* x);
__fmt_ptr__ BoxingNew(void const* x);
__fmt_ptr__ BoxingNew(Jvx::System::Object const& x);

} // namespace Jvx::Boxer
