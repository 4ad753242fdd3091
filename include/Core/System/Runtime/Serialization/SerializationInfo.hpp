#pragma once

#include "Core/System/Collections/Generic/SortedDictionary.hpp"
#include "Core/System/Object.hpp"
#include "Core/System/Runtime/Serialization/ISerializable.hpp"
#include "Core/System/Runtime/Serialization/SerializationException.hpp"
#include "Core/System/Sp.hpp"
#include "Core/System/String.hpp"
#include "Core/System/Throw.hpp"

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
    void AddValue(String const& name, String const& value);
    // The number boxed as an Int32, entered under the type name "Int32".
    void AddValue(String const& name, int value);
    // The object's state as a nested bag.
    void AddValue(String const& name, ISerializable const& value, String const& typeName);
    void AddValue(String const& name, ISerializable const& value);

    // The stored value when it is a T (shared, not copied); else
    // SerializationException. A name not in the bag: ArgumentException.
    template <class T>
    Sp<T> GetValue(String const& name) const
    {
        Sp<Object> const& value = entries_[name].Value();
        if (dynamic_cast<T*>(value.ToPointer()) == nullptr) {
            JVX_THROW(SerializationException);
        }
        return value.template ChangeType<T>();
    }

    // The text of any value: a stored String shared, otherwise its ToString().
    Sp<String> GetTextValue(String const& name) const;
    String GetString(String const& name) const;
    // The stored object itself, owned by the bag.
    Object& GetObject(String const& name) const;
    // The entries in name order; the enumerator refers to this bag.
    Up<Collections::Generic::IEnumerator<Pair>> GetEnumerator() const;

private:
    String typeName_;
    Collections::Generic::SortedDictionary<String, SerializationEntry> entries_;
};

template <>
inline Sp<String> SerializationInfo::GetValue<String>(String const& name) const
{
    return GetTextValue(name);
}

} // namespace Jvx::System::Runtime::Serialization
