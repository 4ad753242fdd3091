#pragma once

#include <vector>

#include "Core/System/Object.hpp"
#include "Core/System/Sp.hpp"
#include "Core/System/String.hpp"

namespace Jvx::System::Runtime::Serialization {

// The record that an ISerializable object writes itself into: named values,
// each boxed with its type name, in the order added.
class SerializationInfo : public Object {
public:
    SerializationInfo();
    ~SerializationInfo() override;

    // Adds name -> value, the value boxed as an Int32. A name already present:
    // ArgumentException.
    void AddValue(String const& name, int value);

    int MemberCount() const noexcept { return static_cast<int>(entries_.size()); }
    String const& GetName(int index) const;
    Object const& GetValue(int index) const;
    String const& GetTypeName(int index) const;
    // The Int32 stored under the name; absent or of another type: ArgumentException.
    int GetInt32(String const& name) const;

private:
    struct Entry {
        String name;
        Sp<Object> value;
        String typeName;
    };
    Entry const& At(int index) const;

    std::vector<Entry> entries_;
};

} // namespace Jvx::System::Runtime::Serialization
