/*
 * Wraps one cJSON array tree, owned through root_. Reads go from At, which yields a node or
 * nullptr, to Nodes::Read, whose result says whether the node fits the wanted type. Plain Get
 * passes that result on, the typed getters throw on failure, and the Opt getters fall back to a
 * default. Writes first build a node and then hand it to Place, which replaces, appends or pads.
 * Nested JSONObject and JSONArray values go in and come out as copies, so wrappers do not share
 * nodes.
 */
#include "Qrv/Serialization/Json/JSONArray.h"

#include <limits>
#include <utility>

#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/ArgumentOutOfRangeException.hpp"
#include "Core/System/FormatException.hpp"
#include "Core/System/OutOfMemoryException.hpp"
#include "Core/System/Throw.hpp"
#include "JsonNodes.h"
#include "Qrv/Serialization/Json/JSONObject.h"

namespace Qrv::Serialization::Json {

using Jvx::System::String;

// The JSONAllocator base is constructed before root_, so the cJSON hooks are installed before the
// first node is allocated.
JSONArray::JSONArray() : root_(Nodes::NewRoot(cJSON_CreateArray))
{
}

// Throws FormatException both for text that does not parse and for a top value of another kind,
// such as {"a":1}.
JSONArray::JSONArray(String const& text) : root_(Nodes::RootOfKind(Nodes::Parse(text), cJSON_IsArray))
{
}

JSONArray::JSONArray(cJSON const* tree) : root_(Nodes::RootOfKind(Nodes::Copy(tree), cJSON_IsArray))
{
}

JSONArray::JSONArray(JSONArray const& other)
    : JSONAllocator(), Jvx::System::Object(other), root_(Nodes::CopyOrThrow(other.root_))
{
}

JSONArray& JSONArray::operator=(JSONArray const& other)
{
    // ReplaceByCopy copies before it deletes, so this test only saves a needless print and parse.
    if (this != &other) {
        Nodes::ReplaceByCopy(root_, other.root_);
    }
    return *this;
}

// The tree is copied and stays the caller's. Its kind is not tested here; Nodes::Read calls this
// only after checking for an array.
JSONArray& JSONArray::operator=(cJSON const* tree)
{
    if (tree == nullptr) {
        JVX_THROW(Jvx::System::ArgumentNullException);
    }
    Nodes::ReplaceByCopy(root_, tree);
    return *this;
}

JSONArray::~JSONArray()
{
    cJSON_Delete(root_);
}

String JSONArray::ToString() const
{
    return Nodes::Print(root_);
}

int JSONArray::Length() const
{
    return cJSON_GetArraySize(root_);
}

// The node still belongs to root_ and must not be freed by the caller. cJSON keeps children in a
// linked list, so each lookup walks from the start; an index past the end gives nullptr.
cJSON* JSONArray::At(int index) const
{
    return index < 0 ? nullptr : cJSON_GetArrayItem(root_, index);
}

// An index outside the array also counts as null; compare it with Length() to tell the two cases
// apart.
bool JSONArray::IsNull(int index) const
{
    cJSON const* node = At(index);
    return node == nullptr || cJSON_IsNull(node);
}

// ---- reads

bool JSONArray::Get(int index, bool& value) const { return Nodes::Read(At(index), value); }
bool JSONArray::Get(int index, int& value) const { return Nodes::Read(At(index), value); }
bool JSONArray::Get(int index, unsigned int& value) const { return Nodes::Read(At(index), value); }
bool JSONArray::Get(int index, long long& value) const { return Nodes::Read(At(index), value); }
bool JSONArray::Get(int index, unsigned long long& value) const { return Nodes::Read(At(index), value); }
bool JSONArray::Get(int index, double& value) const { return Nodes::Read(At(index), value); }
bool JSONArray::Get(int index, Jvx::System::Object& target) const { return Nodes::Read(At(index), target); }

namespace {

// A missing element and an element of another kind end in the same exception, because Get reports
// both as false.
template <class T>
T MustGet(JSONArray const& json, int index)
{
    T value{};
    if (!json.Get(index, value)) {
        JVX_THROW(Jvx::System::ArgumentOutOfRangeException);
    }
    return value;
}

// Get writes value only on success, so the default passed in survives a failed read.
template <class T>
T OptGet(JSONArray const& json, int index, T value)
{
    json.Get(index, value);
    return value;
}

} // namespace

bool JSONArray::GetBoolean(int index) const { return MustGet<bool>(*this, index); }
// Numbers beyond int are held at its ends, so 3000000000 gives 2147483647, whereas GetUInt keeps
// the low 32 bits of the whole number.
int JSONArray::GetInt(int index) const { return MustGet<int>(*this, index); }
unsigned int JSONArray::GetUInt(int index) const { return MustGet<unsigned int>(*this, index); }
long long JSONArray::GetInt64(int index) const { return MustGet<long long>(*this, index); }
unsigned long long JSONArray::GetUInt64(int index) const { return MustGet<unsigned long long>(*this, index); }
double JSONArray::GetDouble(int index) const { return MustGet<double>(*this, index); }

String JSONArray::GetString(int index) const
{
    String value;
    // The Object overload finds the String again by dynamic_cast and accepts only a JSON string,
    // so a number is not turned into text.
    if (!Get(index, static_cast<Jvx::System::Object&>(value))) {
        JVX_THROW(Jvx::System::ArgumentOutOfRangeException);
    }
    return value;
}

Jvx::System::EnumDeprecated JSONArray::GetEnum(int index) const
{
    Jvx::System::EnumDeprecated value;
    if (!Get(index, static_cast<Jvx::System::Object&>(value))) {
        JVX_THROW(Jvx::System::ArgumentOutOfRangeException);
    }
    return value;
}

// The result is a separate copy: changing it does not change this array.
JSONObject JSONArray::GetJSONObject(int index) const
{
    cJSON const* node = At(index);
    if (node == nullptr || !cJSON_IsObject(node)) {
        JVX_THROW(Jvx::System::ArgumentOutOfRangeException);
    }
    return JSONObject(node);
}

JSONArray JSONArray::GetJSONArray(int index) const
{
    cJSON const* node = At(index);
    if (node == nullptr || !cJSON_IsArray(node)) {
        JVX_THROW(Jvx::System::ArgumentOutOfRangeException);
    }
    return JSONArray(node);
}

bool JSONArray::OptBoolean(int index, bool defaultValue) const { return OptGet(*this, index, defaultValue); }
int JSONArray::OptInt(int index, int defaultValue) const { return OptGet(*this, index, defaultValue); }
long long JSONArray::OptInt64(int index, long long defaultValue) const { return OptGet(*this, index, defaultValue); }
double JSONArray::OptDouble(int index) const
{
    // NaN marks a failed read. It compares unequal to itself, so callers need std::isnan to detect
    // it.
    return OptGet(*this, index, std::numeric_limits<double>::quiet_NaN());
}
double JSONArray::OptDouble(int index, double defaultValue) const { return OptGet(*this, index, defaultValue); }

String JSONArray::OptString(int index) const
{
    return OptString(index, String());
}

String JSONArray::OptString(int index, String const& defaultValue) const
{
    String value(defaultValue);
    Get(index, static_cast<Jvx::System::Object&>(value));
    return value;
}

Jvx::System::EnumDeprecated JSONArray::OptEnum(int index, Jvx::System::EnumDeprecated const& defaultValue) const
{
    Jvx::System::EnumDeprecated value(defaultValue.Value());
    Get(index, static_cast<Jvx::System::Object&>(value));
    return value;
}

// ---- writes

void JSONArray::Place(int index, cJSON* node)
{
    // Place owns node from the moment it is called, so node has to be freed before the throw.
    if (index < 0) {
        cJSON_Delete(node);
        JVX_THROW(Jvx::System::ArgumentOutOfRangeException);
    }
    int const length = Length();
    if (index < length) {
        // cJSON frees the element being replaced, so a pointer to it obtained earlier from At is
        // no longer valid.
        if (!cJSON_ReplaceItemInArray(root_, index, node)) {
            cJSON_Delete(node);
            JVX_THROW(Jvx::System::OutOfMemoryException);
        }
        return;
    }
    // Gaps are filled with JSON nulls: with length 2 and index 4, nulls go to 2 and 3 and node
    // lands at 4.
    for (int i = length; i < index; ++i) {
        cJSON* filler = cJSON_CreateNull();
        if (filler == nullptr) {
            cJSON_Delete(node);
            JVX_THROW(Jvx::System::OutOfMemoryException);
        }
        Nodes::AddToArray(root_, filler);
    }
    Nodes::AddToArray(root_, node);
}

JSONArray& JSONArray::Put(int index, int value)
{
    Place(index, Nodes::NewNumber(value));
    return *this;
}

JSONArray& JSONArray::Put(int index, unsigned int value)
{
    Place(index, Nodes::NewNumber(value));
    return *this;
}

// Numbers are stored as double, so beyond 2^53 neighbouring integers merge: 9007199254740993 is
// stored as 9007199254740992.
JSONArray& JSONArray::Put(int index, long long value)
{
    Place(index, Nodes::NewNumber(static_cast<double>(value)));
    return *this;
}

JSONArray& JSONArray::Put(int index, unsigned long long value)
{
    Place(index, Nodes::NewNumber(static_cast<double>(value)));
    return *this;
}

JSONArray& JSONArray::Put(int index, double value)
{
    Place(index, Nodes::NewNumber(value));
    return *this;
}

JSONArray& JSONArray::Put(int index, bool value)
{
    Place(index, Nodes::NewBool(value));
    return *this;
}

// The node is built before Place runs, so a value of an unsupported type throws without changing
// the array. A null reference is stored as JSON null.
JSONArray& JSONArray::Put(int index, Jvx::System::Object const& value)
{
    Place(index, Nodes::NewNode(value));
    return *this;
}

// The array takes over node itself, not a copy, and frees it even when a negative index makes the
// call throw. The caller must not delete it afterwards, and it must not belong to another tree.
JSONArray& JSONArray::Put(int index, cJSON* node)
{
    if (node == nullptr) {
        JVX_THROW(Jvx::System::ArgumentNullException);
    }
    Place(index, node);
    return *this;
}

// Length() is one past the last index, so Place adds no fillers and simply appends.
JSONArray& JSONArray::Put(int value) { return Put(Length(), value); }
JSONArray& JSONArray::Put(unsigned int value) { return Put(Length(), value); }
JSONArray& JSONArray::Put(long long value) { return Put(Length(), value); }
JSONArray& JSONArray::Put(unsigned long long value) { return Put(Length(), value); }
JSONArray& JSONArray::Put(double value) { return Put(Length(), value); }
JSONArray& JSONArray::Put(bool value) { return Put(Length(), value); }
JSONArray& JSONArray::Put(Jvx::System::Object const& value) { return Put(Length(), value); }

} // namespace Qrv::Serialization::Json
