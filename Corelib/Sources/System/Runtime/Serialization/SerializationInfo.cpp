/*
 * Collects named values for serialization and gives them back, each kept as an entry of an object
 * and a type name. Native values are wrapped in their value class, copied to the heap by AddBox
 * and stored by the AddValue that takes an Sp<Object>. An ISerializable value becomes a nested
 * SerializationInfo stored under one name. The typed getters fetch through GetValue and unwrap the
 * result, while Converted turns an object into another value class through IConvertible.
 */
#include "Core/System/Runtime/Serialization/SerializationInfo.hpp"

#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/Boolean.hpp"
#include "Core/System/Byte.hpp"
#include "Core/System/Char.hpp"
#include "Core/System/Convert.hpp"
#include "Core/System/DateTime.hpp"
#include "Core/System/Double.hpp"
#include "Core/System/IConvertible.hpp"
#include "Core/System/Int16.hpp"
#include "Core/System/Int32.hpp"
#include "Core/System/Int64.hpp"
#include "Core/System/SByte.hpp"
#include "Core/System/Single.hpp"
#include "Core/System/UInt16.hpp"
#include "Core/System/UInt32.hpp"
#include "Core/System/UInt64.hpp"
#include "Core/System/Type.hpp"

namespace Jvx::System::Runtime::Serialization {

SerializationEntry::~SerializationEntry() = default;

SerializationInfo::~SerializationInfo() = default;

// The other overloads end here, so the test for an empty pointer covers them as well.
void SerializationInfo::AddValue(String const& name, Sp<Object> const& value, String const& typeName)
{
    if (value.IsEmpty()) {
        JVX_THROW(ArgumentNullException);
    }
    entries_.Add(name, SerializationEntry(value, typeName));
}

// Stores a copy, so later changes to value do not reach the entry.
void SerializationInfo::AddValue(String const& name, String const& value)
{
    AddValue(name, Sp<Object>(new String(value)), value.GetType().Name());
}

// Takes ownership of box: it goes into an Sp at once, so callers pass a fresh object and must not
// delete it. The type name is the short one, read from the object itself.
void SerializationInfo::AddBox(String const& name, Object* box)
{
    Sp<Object> boxed(box);
    AddValue(name, boxed, boxed->GetType().Name());
}

// Entries hold objects, so each wrapper overload makes a heap copy and leaves the type name to
// AddBox.
void SerializationInfo::AddValue(String const& name, Boolean const& value)
{
    AddBox(name, new Boolean(value));
}

void SerializationInfo::AddValue(String const& name, Byte const& value)
{
    AddBox(name, new Byte(value));
}

void SerializationInfo::AddValue(String const& name, SByte const& value)
{
    AddBox(name, new SByte(value));
}

void SerializationInfo::AddValue(String const& name, Char const& value)
{
    AddBox(name, new Char(value));
}

void SerializationInfo::AddValue(String const& name, Single const& value)
{
    AddBox(name, new Single(value));
}

void SerializationInfo::AddValue(String const& name, Double const& value)
{
    AddBox(name, new Double(value));
}

void SerializationInfo::AddValue(String const& name, Int16 const& value)
{
    AddBox(name, new Int16(value));
}

void SerializationInfo::AddValue(String const& name, Int32 const& value)
{
    AddBox(name, new Int32(value));
}

void SerializationInfo::AddValue(String const& name, Int64 const& value)
{
    AddBox(name, new Int64(value));
}

void SerializationInfo::AddValue(String const& name, UInt16 const& value)
{
    AddBox(name, new UInt16(value));
}

void SerializationInfo::AddValue(String const& name, UInt32 const& value)
{
    AddBox(name, new UInt32(value));
}

void SerializationInfo::AddValue(String const& name, UInt64 const& value)
{
    AddBox(name, new UInt64(value));
}

void SerializationInfo::AddValue(String const& name, DateTime const& value)
{
    AddBox(name, new DateTime(value));
}

// Native overloads wrap and forward: true becomes a Boolean, goes to the overload for that class,
// is boxed and then stored. Passing the bare value on would select this same overload and recurse.
void SerializationInfo::AddValue(String const& name, bool value)
{
    AddValue(name, Boolean(value));
}

void SerializationInfo::AddValue(String const& name, unsigned char value)
{
    AddValue(name, Byte(value));
}

// Signed char maps to SByte and unsigned char to Byte, so -1 keeps its sign.
void SerializationInfo::AddValue(String const& name, signed char value)
{
    AddValue(name, SByte(value));
}

void SerializationInfo::AddValue(String const& name, char32 value)
{
    AddValue(name, Char(value));
}

// An overload of its own keeps a float as Single instead of widening it to Double.
void SerializationInfo::AddValue(String const& name, float value)
{
    AddValue(name, Single(value));
}

void SerializationInfo::AddValue(String const& name, double value)
{
    AddValue(name, Double(value));
}

// Stays an Int16; without this overload a short would be promoted to int and stored as Int32.
void SerializationInfo::AddValue(String const& name, short value)
{
    AddValue(name, Int16(value));
}

void SerializationInfo::AddValue(String const& name, int value)
{
    AddValue(name, Int32(value));
}

void SerializationInfo::AddValue(String const& name, long long value)
{
    AddValue(name, Int64(value));
}

void SerializationInfo::AddValue(String const& name, unsigned short value)
{
    AddValue(name, UInt16(value));
}

void SerializationInfo::AddValue(String const& name, unsigned int value)
{
    AddValue(name, UInt32(value));
}

// Returns a new object of the class that kind names and leaves value as it was. An object that
// does not implement IConvertible raises SerializationException.
Sp<Object> SerializationInfo::Converted(Object const& value, Kind kind)
{
    auto const* convertible = dynamic_cast<IConvertible const*>(&value);
    if (convertible == nullptr) {
        JVX_THROW(SerializationException);
    }
    IFormatProvider const& provider = *Convert::provider;
    switch (kind) {
    case Kind::Boolean:
        return Sp<Object>(new Boolean(convertible->ToBoolean(provider)));
    case Kind::Byte:
        return Sp<Object>(new Byte(convertible->ToByte(provider)));
    case Kind::SByte:
        return Sp<Object>(new SByte(convertible->ToSByte(provider)));
    case Kind::Char:
        return Sp<Object>(new Char(convertible->ToChar(provider)));
    case Kind::Single:
        return Sp<Object>(new Single(convertible->ToSingle(provider)));
    case Kind::Double:
        return Sp<Object>(new Double(convertible->ToDouble(provider)));
    case Kind::Int16:
        return Sp<Object>(new Int16(convertible->ToInt16(provider)));
    case Kind::Int32:
        return Sp<Object>(new Int32(convertible->ToInt32(provider)));
    case Kind::Int64:
        return Sp<Object>(new Int64(convertible->ToInt64(provider)));
    case Kind::UInt16:
        return Sp<Object>(new UInt16(convertible->ToUInt16(provider)));
    case Kind::UInt32:
        return Sp<Object>(new UInt32(convertible->ToUInt32(provider)));
    case Kind::UInt64:
        return Sp<Object>(new UInt64(convertible->ToUInt64(provider)));
    case Kind::DateTime:
        return Sp<Object>(new DateTime(Convert::ToDateTime(*convertible)));
    case Kind::None:
        break;
    }
    // Reached for Kind::None and for a kind without a case, so a new enumerator needs one above.
    JVX_THROW(SerializationException);
}

// Like the numeric getters after it, names the wrapper class to fetch and casts its object to the
// native type, so the caller gets a plain copy.
bool SerializationInfo::GetBoolean(String const& name) const
{
    return static_cast<bool>(GetValue<Boolean>(name).ToObject());
}

unsigned char SerializationInfo::GetByte(String const& name) const
{
    return static_cast<unsigned char>(GetValue<Byte>(name).ToObject());
}

signed char SerializationInfo::GetSByte(String const& name) const
{
    return static_cast<signed char>(GetValue<SByte>(name).ToObject());
}

short SerializationInfo::GetInt16(String const& name) const
{
    return static_cast<short>(GetValue<Int16>(name).ToObject());
}

unsigned short SerializationInfo::GetUInt16(String const& name) const
{
    return static_cast<unsigned short>(GetValue<UInt16>(name).ToObject());
}

int SerializationInfo::GetInt32(String const& name) const
{
    return static_cast<int>(GetValue<Int32>(name).ToObject());
}

unsigned int SerializationInfo::GetUInt32(String const& name) const
{
    return static_cast<unsigned int>(GetValue<UInt32>(name).ToObject());
}

long long SerializationInfo::GetInt64(String const& name) const
{
    return static_cast<long long>(GetValue<Int64>(name).ToObject());
}

unsigned long long SerializationInfo::GetUInt64(String const& name) const
{
    return static_cast<unsigned long long>(GetValue<UInt64>(name).ToObject());
}

float SerializationInfo::GetSingle(String const& name) const
{
    return static_cast<float>(GetValue<Single>(name).ToObject());
}

double SerializationInfo::GetDouble(String const& name) const
{
    return static_cast<double>(GetValue<Double>(name).ToObject());
}

// The holder owns the nested object before GetObjectData runs, so it is released if that call
// throws. The entry is added only afterwards, so a failed call leaves none behind.
void SerializationInfo::AddValue(String const& name, ISerializable const& value, String const& typeName)
{
    auto* nested = new SerializationInfo(typeName);
    Sp<Object> holder(nested);
    value.GetObjectData(*nested);
    AddValue(name, holder, typeName);
}

// The type comes from the Object side of the value, found by dynamic_cast; a value that is no
// Object is stored with an empty type name.
void SerializationInfo::AddValue(String const& name, ISerializable const& value)
{
    auto const* object = dynamic_cast<Object const*>(&value);
    String typeName = object != nullptr ? object->GetType().FullName() : String();
    AddValue(name, value, typeName);
}

// A stored String is handed out as a String directly; another object is turned into text by its
// ToString, in a new String.
Sp<String> SerializationInfo::GetTextValue(String const& name) const
{
    Sp<Object> const& value = entries_[name].Value();
    if (dynamic_cast<String*>(value.ToPointer()) != nullptr) {
        return value.ChangeType<String>();
    }
    return Sp<String>(new String(value->ToString()));
}

String SerializationInfo::GetString(String const& name) const
{
    return GetTextValue(name).ToObject();
}

// Gives a reference to the stored object, not a copy: changes through it show in later reads, and
// it must not outlive the entry's object.
Object& SerializationInfo::GetObject(String const& name) const
{
    return entries_[name].Value().ToObject();
}

Up<Collections::Generic::IEnumerator<SerializationInfo::Pair>> SerializationInfo::GetEnumerator() const
{
    return entries_.GetEnumerator();
}

} // namespace Jvx::System::Runtime::Serialization
