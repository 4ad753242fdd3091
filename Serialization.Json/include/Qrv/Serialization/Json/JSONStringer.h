#pragma once

#include "Core/System/Object.hpp"
#include "Core/System/String.hpp"
#include "Qrv/Serialization/Json/JSONAllocator.h"

struct cJSON;

namespace Jvx::System {
class EnumDeprecated;
} // namespace Jvx::System

namespace Qrv::Serialization::Json {

// Builds one JSON document by a sequence of calls and hands out its compact
// text once the outermost container is closed:
//
//     stringer.Object().Key("ConfigMode").Value(mode).Key("SwitchType").Value(type).EndObject();
//     String text = stringer.ToString();
//
// The pending key stays in force for every later value and container, at any
// depth, until the next Key. At most 20 containers can be open at once.
// Every refusal throws FormatException and changes nothing. A stringer can
// build several documents one after another; each replaces the text.
class JSONStringer : public JSONAllocator, public Jvx::System::Object {
public:
    static constexpr int MaxDepth = 20;

    JSONStringer();
    JSONStringer(JSONStringer const&) = delete;
    JSONStringer& operator=(JSONStringer const&) = delete;
    ~JSONStringer() override;

    JSONStringer& Object();
    JSONStringer& Array();
    JSONStringer& EndObject();
    JSONStringer& EndArray();
    JSONStringer& Key(Jvx::System::String const& key);

    JSONStringer& Value(unsigned int value);
    JSONStringer& Value(int value);
    // 64-bit integers as the nearest double.
    JSONStringer& Value(unsigned long long value);
    JSONStringer& Value(long long value);
    JSONStringer& Value(double value);
    JSONStringer& Value(bool value);
    // A C text would silently become a bool: use ValueString.
    JSONStringer& Value(char const* value) = delete;
    JSONStringer& ValueString(Jvx::System::String const& value);
    JSONStringer& ValueEnum(Jvx::System::EnumDeprecated const& value);
    JSONStringer& NullValue();
    // Int64, UInt64, Int32, UInt32, Boolean, String, EnumDeprecated or
    // Double; a null reference gives null; any other class is refused.
    JSONStringer& Value(Jvx::System::Object const& value);

    // The text of the last finished document (empty before the first);
    // refused while a document is open.
    Jvx::System::String const& GetString() const;
    Jvx::System::String ToString() const override;

private:
    cJSON* Current() const;
    cJSON* Parent() const;
    static bool IsAnObject(cJSON const* node);
    static bool IsAnArray(cJSON const* node);
    bool IsCurrentAnObject() const;
    bool IsCurrentAnArray() const;
    JSONStringer& Open(bool object);
    JSONStringer& Close(bool object);
    // Refuses a value where none can go.
    void CheckValuePlace() const;
    // Adds the node to the innermost container (which takes it over).
    JSONStringer& Attach(cJSON* node);
    void End();

    int depth_ = -1;
    Jvx::System::String key_;
    Jvx::System::String text_;
    cJSON* stack_[MaxDepth] = {};
};

} // namespace Qrv::Serialization::Json
