#include "Core/System/Runtime/Serialization/SerializationInfo.hpp"

#include <typeinfo>

#include "Core/System/ArgumentException.hpp"
#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/ArgumentOutOfRangeException.hpp"
#include "Core/System/Int32.hpp"
#include "Core/System/NullRef.hpp"
#include "Core/System/Throw.hpp"
#include "Core/System/Type.hpp"

namespace Jvx::System::Runtime::Serialization {

SerializationInfo::SerializationInfo() = default;
SerializationInfo::~SerializationInfo() = default;

void SerializationInfo::AddValue(String const& name, int value)
{
    if (IsNullRef(name)) {
        JVX_THROW(ArgumentNullException);
    }
    for (auto const& entry : entries_) {
        if (entry.name.Equals(name)) {
            JVX_THROW(ArgumentException);
        }
    }
    entries_.push_back(Entry{name, Sp<Object>(new Int32(value)), Type(typeid(Int32)).FullName()});
}

SerializationInfo::Entry const& SerializationInfo::At(int index) const
{
    if (index < 0 || index >= MemberCount()) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
    return entries_[static_cast<std::size_t>(index)];
}

String const& SerializationInfo::GetName(int index) const
{
    return At(index).name;
}

Object const& SerializationInfo::GetValue(int index) const
{
    return *At(index).value;
}

String const& SerializationInfo::GetTypeName(int index) const
{
    return At(index).typeName;
}

int SerializationInfo::GetInt32(String const& name) const
{
    if (IsNullRef(name)) {
        JVX_THROW(ArgumentNullException);
    }
    for (auto const& entry : entries_) {
        if (entry.name.Equals(name)) {
            if (auto const* boxed = dynamic_cast<Int32 const*>(&*entry.value)) {
                return *boxed;
            }
            break;
        }
    }
    JVX_THROW(ArgumentException);
}

} // namespace Jvx::System::Runtime::Serialization
