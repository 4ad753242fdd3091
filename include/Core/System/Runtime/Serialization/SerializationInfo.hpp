#pragma once

#include <type_traits>

#include "Core/System/Collections/Generic/SortedDictionary.hpp"
#include "Core/System/Object.hpp"
#include "Core/System/Runtime/Serialization/ISerializable.hpp"
#include "Core/System/Runtime/Serialization/SerializationException.hpp"
#include "Core/System/Sp.hpp"
#include "Core/System/String.hpp"
#include "Core/System/Throw.hpp"
#include "Core/System/char32.hpp"

namespace Jvx::System {
class Boolean;
class Byte;
class SByte;
class Char;
class DateTime;
class Single;
class Double;
class Int16;
class Int32;
class Int64;
class UInt16;
class UInt32;
class UInt64;
} // namespace Jvx::System

namespace Jvx::System::Runtime::Serialization {

// One value of a property bag: the shared value and the name of its type.
class SerializationEntry : public Object {
public:
    SerializationEntry() = default;
    SerializationEntry(Sp<Object> const& value, String const& typeName) : value_(value), typeName_(typeName) {}
    SerializationEntry(SerializationEntry const&) = default;
    SerializationEntry& operator=(SerializationEntry const&) = default;
    ~SerializationEntry() override;

    Sp<Object> const& Value() const noexcept { return value_; }
    String const& TypeName() const noexcept { return typeName_; }

private:
    Sp<Object> value_;
    String typeName_;
};

// An in-memory property bag: named values in name order (byte-wise, so
// upper-case letters sort first). Names are unique; values are never
// replaced or removed.
class SerializationInfo : public Object {
public:
    using Pair = Collections::Generic::KeyValuePair<String, SerializationEntry>;

    SerializationInfo() = default;
    explicit SerializationInfo(String const& typeName) : typeName_(typeName) {}
    SerializationInfo(SerializationInfo const&) = delete;
    SerializationInfo& operator=(SerializationInfo const&) = delete;
    ~SerializationInfo() override;

    String const& TypeName() const noexcept { return typeName_; }
    int MemberCount() const { return entries_.Count(); }

    // An empty value: ArgumentNullException; a name present already:
    // ArgumentException, the bag unchanged.
    void AddValue(String const& name, Sp<Object> const& value, String const& typeName);
    // Each typed value is stored as a new box of its type, entered under the
    // short name of that type ("Int32", "String", ...); a plain number is
    // boxed first (an int as an Int32).
    void AddValue(String const& name, String const& value);
    // Text given as a C string is stored as a String, not as a Boolean.
    void AddValue(String const& name, char const* value) { AddValue(name, String(value)); }
    void AddValue(String const& name, Boolean const& value);
    void AddValue(String const& name, Byte const& value);
    void AddValue(String const& name, SByte const& value);
    void AddValue(String const& name, Char const& value);
    void AddValue(String const& name, DateTime const& value);
    void AddValue(String const& name, Single const& value);
    void AddValue(String const& name, Double const& value);
    void AddValue(String const& name, Int16 const& value);
    void AddValue(String const& name, Int32 const& value);
    void AddValue(String const& name, Int64 const& value);
    void AddValue(String const& name, UInt16 const& value);
    void AddValue(String const& name, UInt32 const& value);
    void AddValue(String const& name, UInt64 const& value);
    void AddValue(String const& name, bool value);
    void AddValue(String const& name, unsigned char value);
    void AddValue(String const& name, signed char value);
    void AddValue(String const& name, char32 value);
    void AddValue(String const& name, float value);
    void AddValue(String const& name, double value);
    void AddValue(String const& name, short value);
    void AddValue(String const& name, int value);
    void AddValue(String const& name, long long value);
    void AddValue(String const& name, unsigned short value);
    void AddValue(String const& name, unsigned int value);
    // The object's state as a nested bag.
    void AddValue(String const& name, ISerializable const& value, String const& typeName);
    void AddValue(String const& name, ISerializable const& value);

    // The stored value when it is a T (shared, not copied). Otherwise, for T
    // one of the value types, a new box of T converted by the value's own
    // IConvertible conversion (whose exceptions pass through); a value that
    // is not convertible, or any other T: SerializationException. A name not
    // in the bag: ArgumentException.
    template <class T>
    Sp<T> GetValue(String const& name) const
    {
        Sp<Object> const& value = entries_[name].Value();
        if (dynamic_cast<T*>(value.ToPointer()) != nullptr) {
            return value.template ChangeType<T>();
        }
        return Converted(value.ToObject(), KindOf<T>()).template ChangeType<T>();
    }
    bool GetBoolean(String const& name) const;
    unsigned char GetByte(String const& name) const;
    signed char GetSByte(String const& name) const;
    short GetInt16(String const& name) const;
    unsigned short GetUInt16(String const& name) const;
    int GetInt32(String const& name) const;
    unsigned int GetUInt32(String const& name) const;
    long long GetInt64(String const& name) const;
    unsigned long long GetUInt64(String const& name) const;
    float GetSingle(String const& name) const;
    double GetDouble(String const& name) const;

    // The text of any value: a stored String shared, otherwise its ToString().
    Sp<String> GetTextValue(String const& name) const;
    String GetString(String const& name) const;
    // The stored object itself, owned by the bag.
    Object& GetObject(String const& name) const;
    // The entries in name order; the enumerator refers to this bag.
    Up<Collections::Generic::IEnumerator<Pair>> GetEnumerator() const;

private:
    enum class Kind { None, Boolean, Byte, SByte, Char, DateTime, Single, Double, Int16, Int32, Int64, UInt16, UInt32, UInt64 };
    template <class T>
    static constexpr Kind KindOf() noexcept
    {
        if constexpr (std::is_same_v<T, System::Boolean>) return Kind::Boolean;
        else if constexpr (std::is_same_v<T, System::Byte>) return Kind::Byte;
        else if constexpr (std::is_same_v<T, System::SByte>) return Kind::SByte;
        else if constexpr (std::is_same_v<T, System::Char>) return Kind::Char;
        else if constexpr (std::is_same_v<T, System::DateTime>) return Kind::DateTime;
        else if constexpr (std::is_same_v<T, System::Single>) return Kind::Single;
        else if constexpr (std::is_same_v<T, System::Double>) return Kind::Double;
        else if constexpr (std::is_same_v<T, System::Int16>) return Kind::Int16;
        else if constexpr (std::is_same_v<T, System::Int32>) return Kind::Int32;
        else if constexpr (std::is_same_v<T, System::Int64>) return Kind::Int64;
        else if constexpr (std::is_same_v<T, System::UInt16>) return Kind::UInt16;
        else if constexpr (std::is_same_v<T, System::UInt32>) return Kind::UInt32;
        else if constexpr (std::is_same_v<T, System::UInt64>) return Kind::UInt64;
        else return Kind::None;
    }
    // A new box of the kind converted from an IConvertible value; anything
    // else: SerializationException.
    static Sp<Object> Converted(Object const& value, Kind kind);
    // Stores a new box under the short name of its type.
    void AddBox(String const& name, Object* box);

    String typeName_;
    Collections::Generic::SortedDictionary<String, SerializationEntry> entries_;
};

template <>
inline Sp<String> SerializationInfo::GetValue<String>(String const& name) const
{
    return GetTextValue(name);
}

} // namespace Jvx::System::Runtime::Serialization
