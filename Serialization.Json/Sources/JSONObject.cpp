/*
 * Holds one JSON object as a cJSON tree owned through root_ and gives access to its members by
 * key. Find turns a key into a node and Nodes::Read converts that node; callers then choose
 * between a bool result, an exception and a default. Writes make a node through Nodes and attach
 * it with Add. The Remove overloads with an output parameter join both sides: they read first and
 * delete only after a successful read. cJSON ignores letter case when it looks up a key, and it
 * does not look for an existing member when it adds one.
 */
#include "Qrv/Serialization/Json/JSONObject.h"

#include <limits>
#include <utility>

#include "Core/System/ArgumentException.hpp"
#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/Array.hpp"
#include "Core/System/FormatException.hpp"
#include "Core/System/OutOfMemoryException.hpp"
#include "Core/System/Throw.hpp"
#include "Core/System/UInt32.hpp"
#include "JsonNodes.h"
#include "Qrv/Serialization/Json/JSONArray.h"

namespace Qrv::Serialization::Json {

using Jvx::System::String;

JSONObject::JSONObject() : root_(Nodes::NewRoot(cJSON_CreateObject))
{
}

// Text that parses but whose top value is not an object, such as [1], is refused with
// FormatException just like malformed text.
JSONObject::JSONObject(String const& text) : root_(Nodes::RootOfKind(Nodes::Parse(text), cJSON_IsObject))
{
}

JSONObject::JSONObject(cJSON const* tree) : root_(Nodes::RootOfKind(Nodes::Copy(tree), cJSON_IsObject))
{
}

// The tree is duplicated by printing and parsing it again, so a copy costs time in proportion to
// the whole document.
JSONObject::JSONObject(JSONObject const& other)
    : JSONAllocator(), Jvx::System::Object(other), root_(Nodes::CopyOrThrow(other.root_))
{
}

JSONObject& JSONObject::operator=(JSONObject const& other)
{
    if (this != &other) {
        Nodes::ReplaceByCopy(root_, other.root_);
    }
    return *this;
}

// Copies the tree and leaves the original with the caller. The tree has to be an object already,
// since only null is refused here; Nodes::Read tests the kind before it assigns.
JSONObject& JSONObject::operator=(cJSON const* tree)
{
    if (tree == nullptr) {
        JVX_THROW(Jvx::System::ArgumentNullException);
    }
    Nodes::ReplaceByCopy(root_, tree);
    return *this;
}

JSONObject::~JSONObject()
{
    cJSON_Delete(root_);
}

String JSONObject::ToString() const
{
    return Nodes::Print(root_);
}

// Counts members by walking the list, and members that repeat a key are counted separately.
Jvx::System::UInt32 JSONObject::Length() const
{
    return Jvx::System::UInt32(static_cast<unsigned int>(cJSON_GetArraySize(root_)));
}

// Keys come in the order in which the members are stored, and a key stored twice appears twice.
Jvx::Up<Jvx::System::Array<String, 1>> JSONObject::Keys() const
{
    int const count = cJSON_GetArraySize(root_);
    Jvx::Up<Jvx::System::Array<String, 1>> keys(new Jvx::System::Array<String, 1>(count));
    int i = 0;
    // The array was sized from count, so the index test keeps the walk inside it.
    for (cJSON const* member = root_->child; member != nullptr && i < count; member = member->next, ++i) {
        (*keys)[i] = member->string != nullptr ? String(member->string) : String();
    }
    return keys;
}

// The match ignores case, so "Name" also finds "name", and with several matches the first one
// stored wins. A null key finds nothing, which makes Has false and IsNull true. The node remains
// owned by root_.
cJSON* JSONObject::Find(String const& key) const
{
    if (Jvx::IsNullRef(key)) {
        return nullptr;
    }
    return cJSON_GetObjectItem(root_, key.c_str());
}

// True also for a member whose value is JSON null; together with IsNull this separates a stored
// null from a missing key.
bool JSONObject::Has(String const& key) const
{
    return Find(key) != nullptr;
}

bool JSONObject::IsNull(String const& key) const
{
    cJSON const* node = Find(key);
    return node == nullptr || cJSON_IsNull(node);
}

// ---- reads

bool JSONObject::Get(String const& key, bool& value) const { return Nodes::Read(Find(key), value); }
bool JSONObject::Get(String const& key, int& value) const { return Nodes::Read(Find(key), value); }
bool JSONObject::Get(String const& key, unsigned int& value) const { return Nodes::Read(Find(key), value); }
bool JSONObject::Get(String const& key, long long& value) const { return Nodes::Read(Find(key), value); }
bool JSONObject::Get(String const& key, unsigned long long& value) const { return Nodes::Read(Find(key), value); }
bool JSONObject::Get(String const& key, double& value) const { return Nodes::Read(Find(key), value); }
bool JSONObject::Get(String const& key, Jvx::System::Object& target) const { return Nodes::Read(Find(key), target); }

namespace {

// The exception does not tell a missing key from a value of the wrong kind, since Get returns
// false for both.
template <class T>
T MustGet(JSONObject const& json, String const& key)
{
    T value{};
    if (!json.Get(key, value)) {
        JVX_THROW(Jvx::System::ArgumentException);
    }
    return value;
}

// The default also stands in for a member that is JSON null or of another kind, because Get then
// leaves value as it was.
template <class T>
T OptGet(JSONObject const& json, String const& key, T value)
{
    json.Get(key, value);
    return value;
}

} // namespace

bool JSONObject::GetBoolean(String const& key) const { return MustGet<bool>(*this, key); }
int JSONObject::GetInt(String const& key) const { return MustGet<int>(*this, key); }
unsigned int JSONObject::GetUInt(String const& key) const { return MustGet<unsigned int>(*this, key); }
long long JSONObject::GetInt64(String const& key) const { return MustGet<long long>(*this, key); }
unsigned long long JSONObject::GetUInt64(String const& key) const { return MustGet<unsigned long long>(*this, key); }
double JSONObject::GetDouble(String const& key) const { return MustGet<double>(*this, key); }

String JSONObject::GetString(String const& key) const
{
    String value;
    if (!Get(key, static_cast<Jvx::System::Object&>(value))) {
        JVX_THROW(Jvx::System::ArgumentException);
    }
    return value;
}

// The member has to be a JSON number; its int view is stored in the enum with SetValue, and a
// string holding a name is refused.
Jvx::System::EnumDeprecated JSONObject::GetEnum(String const& key) const
{
    Jvx::System::EnumDeprecated value;
    if (!Get(key, static_cast<Jvx::System::Object&>(value))) {
        JVX_THROW(Jvx::System::ArgumentException);
    }
    return value;
}

// Returns an independent copy, so edits to it reach this object only if it is put back.
JSONObject JSONObject::GetJSONObject(String const& key) const
{
    cJSON const* node = Find(key);
    if (node == nullptr || !cJSON_IsObject(node)) {
        JVX_THROW(Jvx::System::ArgumentException);
    }
    return JSONObject(node);
}

JSONArray JSONObject::GetJSONArray(String const& key) const
{
    cJSON const* node = Find(key);
    if (node == nullptr || !cJSON_IsArray(node)) {
        JVX_THROW(Jvx::System::ArgumentException);
    }
    return JSONArray(node);
}

bool JSONObject::OptBoolean(String const& key, bool defaultValue) const { return OptGet(*this, key, defaultValue); }
int JSONObject::OptInt(String const& key, int defaultValue) const { return OptGet(*this, key, defaultValue); }
long long JSONObject::OptInt64(String const& key, long long defaultValue) const
{
    return OptGet(*this, key, defaultValue);
}
// Without a caller's default, a failed read gives NaN, which has to be tested with std::isnan and
// not with ==.
double JSONObject::OptDouble(String const& key) const
{
    return OptGet(*this, key, std::numeric_limits<double>::quiet_NaN());
}
double JSONObject::OptDouble(String const& key, double defaultValue) const { return OptGet(*this, key, defaultValue); }

String JSONObject::OptString(String const& key) const
{
    return OptString(key, String());
}

String JSONObject::OptString(String const& key, String const& defaultValue) const
{
    String value(defaultValue);
    Get(key, static_cast<Jvx::System::Object&>(value));
    return value;
}

Jvx::System::EnumDeprecated JSONObject::OptEnum(String const& key,
                                                Jvx::System::EnumDeprecated const& defaultValue) const
{
    // The copy starts from the default's number, which a failed Get leaves in place.
    Jvx::System::EnumDeprecated value(defaultValue.Value());
    Get(key, static_cast<Jvx::System::Object&>(value));
    return value;
}

// ---- writes

void JSONObject::Add(String const& key, cJSON* node)
{
    // The node was already built by the caller, so it is freed here before the throw.
    if (Jvx::IsNullRef(key)) {
        cJSON_Delete(node);
        JVX_THROW(Jvx::System::ArgumentNullException);
    }
    // The member is appended without a search for the key: after putting 1 and then 2 under "a",
    // both are stored and Find returns the 1. To replace a value, remove the key first.
    Nodes::AddToObject(root_, key.c_str(), node);
}

JSONObject& JSONObject::Put(String const& key, int value)
{
    Add(key, Nodes::NewNumber(value));
    return *this;
}

JSONObject& JSONObject::Put(String const& key, unsigned int value)
{
    Add(key, Nodes::NewNumber(value));
    return *this;
}

// The double that holds the number is exact only up to 2^53 in size; larger values may be rounded.
JSONObject& JSONObject::Put(String const& key, long long value)
{
    Add(key, Nodes::NewNumber(static_cast<double>(value)));
    return *this;
}

JSONObject& JSONObject::Put(String const& key, unsigned long long value)
{
    Add(key, Nodes::NewNumber(static_cast<double>(value)));
    return *this;
}

JSONObject& JSONObject::Put(String const& key, double value)
{
    Add(key, Nodes::NewNumber(value));
    return *this;
}

JSONObject& JSONObject::Put(String const& key, bool value)
{
    Add(key, Nodes::NewBool(value));
    return *this;
}

// Accepts the types that Nodes::NewNode knows and throws FormatException for others before the
// object changes. JSON documents are copied in.
JSONObject& JSONObject::Put(String const& key, Jvx::System::Object const& value)
{
    Add(key, Nodes::NewNode(value));
    return *this;
}

// Behaves exactly as Put, so a null reference is stored as JSON null and not skipped.
JSONObject& JSONObject::PutOpt(String const& key, Jvx::System::Object const& value)
{
    return Put(key, value);
}

// ---- removal

void JSONObject::Remove(String const& key)
{
    if (Jvx::IsNullRef(key)) {
        return;
    }
    // Deletes the first match only, with the same case-blind lookup as Find; an absent key does
    // nothing.
    cJSON_DeleteItemFromObject(root_, key.c_str());
}

// Deletes the member only after it was read. With {"a":"x"} and an int target, Get fails, so both
// the member and value stay as they were.
template <class T>
void JSONObject::RemoveRead(String const& key, T& value)
{
    if (Get(key, value)) {
        Remove(key);
    }
}

void JSONObject::Remove(String const& key, bool& value) { RemoveRead(key, value); }
void JSONObject::Remove(String const& key, unsigned int& value) { RemoveRead(key, value); }
void JSONObject::Remove(String const& key, int& value) { RemoveRead(key, value); }
void JSONObject::Remove(String const& key, unsigned long long& value) { RemoveRead(key, value); }
void JSONObject::Remove(String const& key, long long& value) { RemoveRead(key, value); }
void JSONObject::Remove(String const& key, double& value) { RemoveRead(key, value); }

void JSONObject::Remove(String const& key, String& value)
{
    RemoveRead(key, static_cast<Jvx::System::Object&>(value));
}

void JSONObject::Remove(String const& key, Jvx::System::EnumDeprecated& value)
{
    RemoveRead(key, static_cast<Jvx::System::Object&>(value));
}

// The assignment inside Get copies the nested tree before the member is deleted, so value does not
// point into freed nodes.
void JSONObject::Remove(String const& key, JSONObject& value)
{
    RemoveRead(key, static_cast<Jvx::System::Object&>(value));
}

void JSONObject::Remove(String const& key, JSONArray& value)
{
    RemoveRead(key, static_cast<Jvx::System::Object&>(value));
}

} // namespace Qrv::Serialization::Json
