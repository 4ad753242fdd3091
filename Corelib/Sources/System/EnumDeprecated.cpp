/*
 * Base for enumeration classes that hold an int and find its name in the table from GetValues().
 * ToString, IsValid and TryParse all depend on that table; with the empty one returned here, a
 * value prints as its number and is not valid.
 */
#include "Core/System/EnumDeprecated.hpp"

#include <typeinfo>

#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/Collections/Generic/SortedDictionary.hpp"
#include "Core/System/Int32.hpp"
#include "Core/System/NullRef.hpp"
#include "NullTarget.hpp"
#include "Core/System/String.hpp"
#include "Core/System/Throw.hpp"

namespace Jvx::System {

EnumDeprecated::EnumDeprecated(EnumDeprecated const& other) : Object(other), IComparable(other), IHashable(other)
{
    if (IsNullRef(other)) {
        JVX_THROW(ArgumentNullException);
    }
    value_ = other.value_;
}

EnumDeprecated& EnumDeprecated::operator=(EnumDeprecated const& other)
{
    if (IsNullRef(other)) {
        JVX_THROW(ArgumentNullException);
    }
    value_ = other.value_;
    return *this;
}

EnumDeprecated::~EnumDeprecated() = default;

bool EnumDeprecated::Equals(Object const& obj) const
{
    // The exact type must match, so equal numbers in two different enumeration classes are not
    // equal.
    if (IsNullRef(obj) || typeid(obj) != typeid(*this)) {
        return false;
    }
    return static_cast<EnumDeprecated const&>(obj).value_ == value_;
}

String EnumDeprecated::ToString() const
{
    auto const& values = GetValues();
    if (values.ContainsKey(value_)) {
        return values[value_];
    }
    return Int32(value_).ToString();
}

int EnumDeprecated::CompareTo(IComparable const& obj) const
{
    if (IsNullRef(obj)) {
        return 1;
    }
    auto const* other = dynamic_cast<EnumDeprecated const*>(&obj);
    if (other == nullptr) {
        return 1;
    }
    // Compared rather than subtracted, since a difference such as INT_MIN - 1 would overflow.
    return value_ < other->value_ ? -1 : (value_ > other->value_ ? 1 : 0);
}

int EnumDeprecated::GetHashCode() const
{
    return value_;
}

bool EnumDeprecated::IsValid() const
{
    return GetValues().ContainsKey(value_);
}

bool EnumDeprecated::TryParse(String const& text, bool ignoreCase, EnumDeprecated& result) const
{
    if (Detail::IsNullTarget(result)) {
        JVX_THROW(ArgumentNullException);
    }
    // A null text returns before result is touched.
    if (IsNullRef(text)) {
        return false;
    }
    // Names are tried before numbers, and they come from this object's table, not from that of
    // result.
    for (auto const& entry : GetValues()) {
        if (String::Compare(text, entry.Value(), ignoreCase) == 0) {
            result.value_ = entry.Key();
            return true;
        }
    }
    int number = 0;
    bool const parsed = Int32::TryParse(text, number);
    // Written even when the parse fails. A number is not checked against the table, so the result
    // may still fail IsValid().
    result.value_ = number;
    return parsed;
}

Collections::Generic::IDictionary<int, String> const& EnumDeprecated::GetValues() const
{
    static Collections::Generic::SortedDictionary<int, String> const none;
    return none;
}

} // namespace Jvx::System
