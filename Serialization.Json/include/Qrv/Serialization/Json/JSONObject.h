#pragma once

#include "Core/System/EnumDeprecated.hpp"
#include "Core/System/Object.hpp"
#include "Core/System/String.hpp"
#include "Core/System/Up.hpp"
#include "Qrv/Serialization/Json/JSONAllocator.h"

struct cJSON;

namespace Jvx::System {
template <class T, int Rank>
class Array;
class UInt32;
} // namespace Jvx::System

namespace Qrv::Serialization::Json {

class JSONArray;

// A JSON object held as a cJSON tree that the instance owns alone. Every copy
// (construction, assignment, nested read, Put of a JSON value) is a deep copy,
// so a nested object read from a parent is independent of it.
//
// Lookups by key ignore ASCII case and take the first matching member. Put
// always appends, so a document can hold two members of one name; reads keep
// finding the older one.
//
// Numbers are read as integers the way cJSON views them: int is truncated
// and held at the ends of its range; the other integer types take the bits
// of the number truncated to a signed 64-bit integer (-1 reads as
// 4294967295 unsigned), unsigned 64-bit values from 2^63 up included.
// A number no 64-bit integer can hold (NaN, infinities) fails the read as
// for a member of another kind (false, the default, or ArgumentException).
class JSONObject : public JSONAllocator, public Jvx::System::Object {
public:
    // An empty object; OutOfMemoryException when it cannot be allocated.
    JSONObject();
    // Parses the whole UTF-8 text; FormatException when it is not one JSON
    // object (trailing white space allowed, anything else after it not).
    explicit JSONObject(Jvx::System::String const& text);
    // A copy of the tree; FormatException unless it is an object (null too).
    explicit JSONObject(cJSON const* tree);
    JSONObject(JSONObject const& other);
    JSONObject& operator=(JSONObject const& other);
    // A copy of a tree of any kind; ArgumentNullException for null (the
    // instance is unchanged), FormatException when the copy fails.
    JSONObject& operator=(cJSON const* tree);
    ~JSONObject() override;

    // The compact text of the tree.
    Jvx::System::String ToString() const override;

    Jvx::System::UInt32 Length() const;
    // The member names in document order, duplicates included.
    Jvx::Up<Jvx::System::Array<Jvx::System::String, 1>> Keys() const;
    // A member of that name exists, whatever its kind.
    bool Has(Jvx::System::String const& key) const;
    // The member is missing or null.
    bool IsNull(Jvx::System::String const& key) const;

    // ---- reads: true and the value when the member exists and is of a
    // matching kind; false and the output untouched otherwise.
    bool Get(Jvx::System::String const& key, bool& value) const;
    bool Get(Jvx::System::String const& key, int& value) const;
    bool Get(Jvx::System::String const& key, unsigned int& value) const;
    bool Get(Jvx::System::String const& key, long long& value) const;
    bool Get(Jvx::System::String const& key, unsigned long long& value) const;
    bool Get(Jvx::System::String const& key, double& value) const;
    // By the node's kind and the target's class: Boolean for true/false;
    // EnumDeprecated, Int32, UInt32, Int64, UInt64 or Double for a number;
    // String for a string; JSONArray for an array; JSONObject for an object.
    bool Get(Jvx::System::String const& key, Jvx::System::Object& target) const;

    // ---- getters: ArgumentException when Get would be false.
    bool GetBoolean(Jvx::System::String const& key) const;
    int GetInt(Jvx::System::String const& key) const;
    unsigned int GetUInt(Jvx::System::String const& key) const;
    long long GetInt64(Jvx::System::String const& key) const;
    unsigned long long GetUInt64(Jvx::System::String const& key) const;
    double GetDouble(Jvx::System::String const& key) const;
    Jvx::System::String GetString(Jvx::System::String const& key) const;
    Jvx::System::EnumDeprecated GetEnum(Jvx::System::String const& key) const;
    JSONObject GetJSONObject(Jvx::System::String const& key) const;
    JSONArray GetJSONArray(Jvx::System::String const& key) const;

    // ---- optional getters: the value, or the default when Get would be false.
    bool OptBoolean(Jvx::System::String const& key, bool defaultValue = false) const;
    int OptInt(Jvx::System::String const& key, int defaultValue = 0) const;
    long long OptInt64(Jvx::System::String const& key, long long defaultValue = 0) const;
    // Without a default: a quiet NaN.
    double OptDouble(Jvx::System::String const& key) const;
    double OptDouble(Jvx::System::String const& key, double defaultValue) const;
    Jvx::System::String OptString(Jvx::System::String const& key) const;
    Jvx::System::String OptString(Jvx::System::String const& key, Jvx::System::String const& defaultValue) const;
    Jvx::System::EnumDeprecated OptEnum(Jvx::System::String const& key,
                                        Jvx::System::EnumDeprecated const& defaultValue) const;

    // ---- writes: append a member (64-bit integers as the nearest double).
    JSONObject& Put(Jvx::System::String const& key, int value);
    JSONObject& Put(Jvx::System::String const& key, unsigned int value);
    JSONObject& Put(Jvx::System::String const& key, long long value);
    JSONObject& Put(Jvx::System::String const& key, unsigned long long value);
    JSONObject& Put(Jvx::System::String const& key, double value);
    JSONObject& Put(Jvx::System::String const& key, bool value);
    // Int32, UInt32, Int64, UInt64, Double, Boolean, String, EnumDeprecated,
    // JSONObject or JSONArray (a copy); a null reference puts null; any other
    // class: FormatException, nothing added.
    JSONObject& Put(Jvx::System::String const& key, Jvx::System::Object const& value);
    // A C text would silently become a bool: put a String instead.
    JSONObject& Put(Jvx::System::String const& key, char const* value) = delete;
    JSONObject& PutOpt(Jvx::System::String const& key, Jvx::System::Object const& value);

    // ---- removal of the first member of that name
    void Remove(Jvx::System::String const& key);
    // Reads the member as Get does and deletes it when the read succeeds.
    void Remove(Jvx::System::String const& key, bool& value);
    void Remove(Jvx::System::String const& key, unsigned int& value);
    void Remove(Jvx::System::String const& key, int& value);
    void Remove(Jvx::System::String const& key, unsigned long long& value);
    void Remove(Jvx::System::String const& key, long long& value);
    void Remove(Jvx::System::String const& key, double& value);
    void Remove(Jvx::System::String const& key, Jvx::System::String& value);
    void Remove(Jvx::System::String const& key, Jvx::System::EnumDeprecated& value);
    void Remove(Jvx::System::String const& key, JSONObject& value);
    void Remove(Jvx::System::String const& key, JSONArray& value);

private:
    cJSON* Find(Jvx::System::String const& key) const;
    void Add(Jvx::System::String const& key, cJSON* node);
    template <class T>
    void RemoveRead(Jvx::System::String const& key, T& value);

    cJSON* root_ = nullptr;
};

} // namespace Qrv::Serialization::Json
