#include "Core/System/Runtime/Serialization/SerializationInfo.hpp"

#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/Int32.hpp"
#include "Core/System/Type.hpp"

namespace Jvx::System::Runtime::Serialization {

SerializationEntry::~SerializationEntry() = default;

SerializationInfo::~SerializationInfo() = default;

void SerializationInfo::AddValue(String const& name, Sp<Object> const& value, String const& typeName)
{
    if (value.IsEmpty()) {
        JVX_THROW(ArgumentNullException);
    }
    entries_.Add(name, SerializationEntry(value, typeName));
}

void SerializationInfo::AddValue(String const& name, String const& value)
{
    AddValue(name, Sp<Object>(new String(value)), value.GetType().Name());
}

void SerializationInfo::AddValue(String const& name, int value)
{
    Sp<Object> boxed(new Int32(value));
    AddValue(name, boxed, boxed->GetType().Name());
}

void SerializationInfo::AddValue(String const& name, ISerializable const& value, String const& typeName)
{
    auto* nested = new SerializationInfo(typeName);
    Sp<Object> holder(nested);
    value.GetObjectData(*nested);
    AddValue(name, holder, typeName);
}

void SerializationInfo::AddValue(String const& name, ISerializable const& value)
{
    auto const* object = dynamic_cast<Object const*>(&value);
    String typeName = object != nullptr ? object->GetType().FullName() : String();
    AddValue(name, value, typeName);
}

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

Object& SerializationInfo::GetObject(String const& name) const
{
    return entries_[name].Value().ToObject();
}

Up<Collections::Generic::IEnumerator<SerializationInfo::Pair>> SerializationInfo::GetEnumerator() const
{
    return entries_.GetEnumerator();
}

} // namespace Jvx::System::Runtime::Serialization
