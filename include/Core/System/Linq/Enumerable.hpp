#pragma once

namespace Jvx::System::Linq::Extension {

// Mixin named by the collection classes with themselves as TCollection.
// Carries no data and no virtual operations.
template <class TCollection, class T>
class Enumerable {};

} // namespace Jvx::System::Linq::Extension

#include "Core/System/Up.hpp"

namespace Jvx::System {
class String;
namespace Collections::Generic {
template <class T>
class IEnumerable;
template <class K, class V>
class KeyValuePair;
} // namespace Collections::Generic
} // namespace Jvx::System

namespace Jvx::System::Linq {

// Sequence operations over enumerables.
class Enumerable {
public:
    Enumerable() = delete;

    using NamedValue = Collections::Generic::KeyValuePair<int, String>;

    // A new list of the source's elements, last first. A reference to no
    // source: ArgumentNullException.
    static Up<Collections::Generic::IEnumerable<NamedValue>> Reverse(
        Collections::Generic::IEnumerable<NamedValue> const& source);
};

} // namespace Jvx::System::Linq
