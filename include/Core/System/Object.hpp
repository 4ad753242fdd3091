#pragma once

#include <iosfwd>

namespace Jvx::System {

class String;
class Type;

// Root of every class of the library.
class Object {
public:
    Object() = default;
    Object(Object const&) = default;
    Object& operator=(Object const&) = default;

    // True exactly when obj is this very object.
    virtual bool Equals(Object const& obj) const;
    // The full name of the object's class.
    virtual String ToString() const;
    virtual ~Object();

    // The class of the most derived object.
    Type GetType() const;
};

// text followed by obj.ToString(); null text or null obj: ArgumentNullException.
String operator+(char const* text, Object const& obj);
// obj.ToString() followed by text.
String operator+(Object const& obj, char const* text);

} // namespace Jvx::System

std::ostream& operator<<(std::ostream& stream, Jvx::System::Object const& obj);

namespace Jvx::System {
// Found by argument-dependent lookup too.
using ::operator<<;
} // namespace Jvx::System
