/*
 * Holds one key and one value as copies and gives them equality and a text form. PairText chooses
 * at compile time how each part is written, and Equals relies on ElementEquals for each part.
 */
#pragma once

#include <string>
#include <type_traits>

#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/Collections/Generic/ElementEquality.hpp"
#include "Core/System/Sp.hpp"
#include "Core/System/String.hpp"
#include "Core/System/Throw.hpp"

namespace Jvx::System::Collections::Generic {

namespace Detail {

template <class T>
struct IsSp : std::false_type {};
template <class T>
struct IsSp<Sp<T>> : std::true_type {};

// The text of one part of a pair.
template <class T>
std::string PairText(T const& part)
{
    if constexpr (IsSp<T>::value) {
        // A shared pointer is written as a flag for being filled, not as the text of its target.
        return part.IsEmpty() ? "0" : "1";
    } else if constexpr (std::is_arithmetic_v<T>) {
        // Follows std::to_string: true gives "1", 'A' gives "65" and 1.5 gives "1.500000".
        return std::to_string(part);
    } else {
        // The temporary text lives until the std::string has been built from its characters.
        return part.ToString().c_str();
    }
}

} // namespace Detail

// A key and a value, held by value.
template <class K, class V>
class KeyValuePair : public Object {
public:
    KeyValuePair() = default;

    KeyValuePair(K const& key, V const& value)
    {
        if (IsNullRef(key) || IsNullRef(value)) {
            JVX_THROW(ArgumentNullException);
        }
        // The parts are default-constructed first and assigned here, so K and V need both
        // abilities.
        key_ = key;
        value_ = value;
    }

    KeyValuePair(KeyValuePair const& other) : Object(other)
    {
        if (IsNullRef(other)) {
            JVX_THROW(ArgumentNullException);
        }
        key_ = other.key_;
        value_ = other.value_;
    }

    KeyValuePair& operator=(KeyValuePair const& other)
    {
        if (IsNullRef(other)) {
            JVX_THROW(ArgumentNullException);
        }
        key_ = other.key_;
        value_ = other.value_;
        return *this;
    }

    ~KeyValuePair() override = default;

    K const& Key() const { return key_; }
    V const& Value() const { return value_; }

    // True for a pair of exactly these types with equal key and value.
    bool Equals(Object const& obj) const override
    {
        if (IsNullRef(obj)) {
            return false;
        }
        auto const* other = dynamic_cast<KeyValuePair const*>(&obj);
        return other != nullptr && ElementEquals(key_, other->key_) && ElementEquals(value_, other->value_);
    }

    // "[key, value]".
    String ToString() const override
    {
        return String("[" + Detail::PairText(key_) + ", " + Detail::PairText(value_) + "]");
    }

private:
    // The braces zero arithmetic types, so a default pair of ints is [0, 0].
    K key_{};
    V value_{};
};

} // namespace Jvx::System::Collections::Generic
