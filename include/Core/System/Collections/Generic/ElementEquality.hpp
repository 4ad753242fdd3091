#pragma once

#include <concepts>
#include <type_traits>

#include "Core/System/Object.hpp"

namespace Jvx::System::Collections::Generic {

// Equality of elements: the element type's == where it has one, otherwise
// its virtual Equals(Object const&).
template <class T>
bool ElementEquals(T const& element, T const& item)
{
    if constexpr (requires { { element == item } -> std::convertible_to<bool>; }) {
        return static_cast<bool>(element == item);
    } else {
        static_assert(std::is_base_of_v<Object, T>, "elements compare with == or Object::Equals");
        return element.Equals(item);
    }
}

} // namespace Jvx::System::Collections::Generic
