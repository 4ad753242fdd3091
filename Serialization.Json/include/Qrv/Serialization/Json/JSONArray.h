#pragma once

#include "Core/System/EnumDeprecated.hpp"
#include "Core/System/Object.hpp"
#include "Core/System/String.hpp"
#include "Qrv/Serialization/Json/JSONAllocator.h"

struct cJSON;

namespace Qrv::Serialization::Json {

class JSONObject;

// A JSON array held as a cJSON tree that the instance owns alone; copies are
// deep, as for JSONObject. A negative index addresses no element: reads find
// nothing and Put refuses it.
//
// Numbers are read as integers the way cJSON views them: int is truncated
// and held at the ends of its range; the other integer types take the bits
// of the number truncated to a signed 64-bit integer (-1 reads as
// 4294967295 unsigned), unsigned 64-bit values from 2^63 up included.
// A number no 64-bit integer can hold (NaN, infinities) fails the read as
// for an element of another kind (false, the default, or ArgumentOutOfRangeException).
class JSONArray : public JSONAllocator, public Jvx::System::Object {
public:
    // An empty array; OutOfMemoryException when it cannot be allocated.
    JSONArray();
    // Parses the whole UTF-8 text; FormatException when it is not one JSON
    // array (trailing white space allowed, anything else after it not).
    explicit JSONArray(Jvx::System::String const& text);
    // A copy of the tree; FormatException unless it is an array (null too).
    explicit JSONArray(cJSON const* tree);
    JSONArray(JSONArray const& other);
    JSONArray& operator=(JSONArray const& other);
    // A copy of a tree of any kind; ArgumentNullException for null (the
    // instance is unchanged), FormatException when the copy fails.
    JSONArray& operator=(cJSON const* tree);
    ~JSONArray() override;

    // The compact text of the tree.
    Jvx::System::String ToString() const override;

    int Length() const;
    // The element is missing or null.
    bool IsNull(int index) const;

    // ---- reads: true and the value when the element exists and is of a
    // matching kind; false and the output untouched otherwise.
    bool Get(int index, bool& value) const;
    bool Get(int index, int& value) const;
    bool Get(int index, unsigned int& value) const;
    bool Get(int index, long long& value) const;
    bool Get(int index, unsigned long long& value) const;
    bool Get(int index, double& value) const;
    // By the node's kind and the target's class, as JSONObject::Get.
    bool Get(int index, Jvx::System::Object& target) const;

    // ---- getters: ArgumentOutOfRangeException when Get would be false.
    bool GetBoolean(int index) const;
    int GetInt(int index) const;
    unsigned int GetUInt(int index) const;
    long long GetInt64(int index) const;
    unsigned long long GetUInt64(int index) const;
    double GetDouble(int index) const;
    Jvx::System::String GetString(int index) const;
    Jvx::System::EnumDeprecated GetEnum(int index) const;
    JSONObject GetJSONObject(int index) const;
    JSONArray GetJSONArray(int index) const;

    // ---- optional getters: the value, or the default when Get would be false.
    bool OptBoolean(int index, bool defaultValue = false) const;
    int OptInt(int index, int defaultValue = 0) const;
    long long OptInt64(int index, long long defaultValue = 0) const;
    // Without a default: a quiet NaN.
    double OptDouble(int index) const;
    double OptDouble(int index, double defaultValue) const;
    Jvx::System::String OptString(int index) const;
    Jvx::System::String OptString(int index, Jvx::System::String const& defaultValue) const;
    Jvx::System::EnumDeprecated OptEnum(int index, Jvx::System::EnumDeprecated const& defaultValue) const;

    // ---- writes. Put(index, value): below Length() the element is replaced;
    // otherwise nulls are appended up to index and the value stands at index.
    // A negative index: ArgumentOutOfRangeException, nothing changed.
    JSONArray& Put(int index, int value);
    JSONArray& Put(int index, unsigned int value);
    JSONArray& Put(int index, long long value);
    JSONArray& Put(int index, unsigned long long value);
    JSONArray& Put(int index, double value);
    JSONArray& Put(int index, bool value);
    // The classes that JSONObject::Put takes; any other: FormatException.
    JSONArray& Put(int index, Jvx::System::Object const& value);
    JSONArray& Put(int index, char const* value) = delete;
    // Places the node itself; the array takes it over (null: ArgumentNullException).
    JSONArray& Put(int index, cJSON* node);
    // Put(Length(), value).
    JSONArray& Put(int value);
    JSONArray& Put(unsigned int value);
    JSONArray& Put(long long value);
    JSONArray& Put(unsigned long long value);
    JSONArray& Put(double value);
    JSONArray& Put(bool value);
    JSONArray& Put(Jvx::System::Object const& value);
    JSONArray& Put(char const* value) = delete;

private:
    cJSON* At(int index) const;
    void Place(int index, cJSON* node);

    cJSON* root_ = nullptr;
};

} // namespace Qrv::Serialization::Json
