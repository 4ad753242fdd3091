/*
 * Supplies default object behaviour: equality by identity, and text taken from the runtime type.
 * The concatenation and stream operators work through ToString.
 */
#include "Core/System/Object.hpp"

#include <ostream>
#include <typeinfo>

#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/NullRef.hpp"
#include "Core/System/String.hpp"
#include "Core/System/Throw.hpp"
#include "Core/System/Type.hpp"

namespace Jvx::System {

bool Object::Equals(Object const& obj) const
{
    return this == &obj;
}

String Object::ToString() const
{
    return GetType().ToString();
}

Object::~Object() = default;

Type Object::GetType() const
{
    // Object is polymorphic, so typeid gives the most derived class. Called from a base
    // constructor or destructor, it gives that base instead.
    return Type(typeid(*this));
}

String operator+(char const* text, Object const& obj)
{
    // Checked first, since both operands are used to build the result.
    if (text == nullptr || IsNullRef(obj)) {
        JVX_THROW(ArgumentNullException);
    }
    return String(String(text), obj.ToString());
}

String operator+(Object const& obj, char const* text)
{
    if (text == nullptr || IsNullRef(obj)) {
        JVX_THROW(ArgumentNullException);
    }
    return String(obj.ToString(), String(text));
}

} // namespace Jvx::System

std::ostream& operator<<(std::ostream& stream, Jvx::System::Object const& obj)
{
    return stream << obj.ToString();
}
