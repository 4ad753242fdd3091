/*
 * Gathers the cJSON work shared by the array, object and stringer classes: parsing, copying,
 * printing, typed reads and node creation. The Read overloads return false, with the target
 * untouched, when the node is missing or of the wrong kind. The New functions return a node that
 * the caller owns, and the AddTo functions take that ownership over, freeing the node if it cannot
 * be attached. Copies are made by printing a tree and parsing the text, so they share no memory
 * with the source. Failed allocations and unusable trees surface as exceptions, except in Parse
 * and Copy, which return nullptr.
 */
#include "JsonNodes.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "Core/System/Boolean.hpp"
#include "Core/System/Double.hpp"
#include "Core/System/EnumDeprecated.hpp"
#include "Core/System/FormatException.hpp"
#include "Core/System/Int32.hpp"
#include "Core/System/Int64.hpp"
#include "Core/System/OutOfMemoryException.hpp"
#include "Core/System/String.hpp"
#include "Core/System/Throw.hpp"
#include "Core/System/UInt32.hpp"
#include "Core/System/UInt64.hpp"
#include "Core/System/jvx_is.hpp"
#include "Qrv/Serialization/Json/JSONAllocator.h"
#include "Qrv/Serialization/Json/JSONArray.h"
#include "Qrv/Serialization/Json/JSONObject.h"

namespace Qrv::Serialization::Json::Nodes {

using Jvx::System::String;

namespace {

// Printed buffers are released with the same function that cJSON was given as its free hook, so
// allocation and release stay paired.
struct PrintedText {
    void operator()(char* text) const noexcept { JSONAllocator::MemoryFree(text); }
};
using Printed = std::unique_ptr<char, PrintedText>;

cJSON* Checked(cJSON* node)
{
    if (node == nullptr) {
        JVX_THROW(Jvx::System::OutOfMemoryException);
    }
    return node;
}

// The number of a number node truncated toward zero, when it lies in
// [low, high]; the bounds are exact doubles.
bool Truncated(cJSON const* node, double low, double high, double& result)
{
    if (node == nullptr || !cJSON_IsNumber(node)) {
        return false;
    }
    // Drops the fraction toward zero: 3.9 becomes 3 and -3.9 becomes -3.
    double const t = std::trunc(node->valuedouble);
    if (!(t >= low && t <= high)) { // NaN fails here too
        return false;
    }
    result = t;
    return true;
}

} // namespace

cJSON* Parse(String const& text)
{
    char const* bytes = text.c_str();
    // A NUL inside the text would end it early for cJSON, so a valid prefix could pass as the
    // whole; a length mismatch is therefore refused.
    if (std::strlen(bytes) != text.Text().size()) {
        return nullptr;
    }
    // The last argument demands that nothing but whitespace follows the value, so {"a":1} x fails.
    return cJSON_ParseWithOpts(bytes, nullptr, 1);
}

// Yields a standalone root without the key or siblings of the source node. What the text cannot
// carry is lost: cJSON prints NaN and infinities as null, so they come back as null nodes.
cJSON* Copy(cJSON const* tree)
{
    if (tree == nullptr) {
        return nullptr;
    }
    Printed text(cJSON_PrintUnformatted(tree));
    if (!text) {
        return nullptr;
    }
    return cJSON_Parse(text.get());
}

String Print(cJSON const* tree)
{
    Printed text(cJSON_PrintUnformatted(tree));
    if (!text) {
        JVX_THROW(Jvx::System::OutOfMemoryException);
    }
    return String(text.get());
}

// Takes ownership of tree. It runs in constructor initializers, where a throw means that the
// wrapper's destructor will not run, so a tree of the wrong kind has to be freed here.
cJSON* RootOfKind(cJSON* tree, cJSON_bool (*isKind)(cJSON const*))
{
    if (tree == nullptr || !isKind(tree)) {
        cJSON_Delete(tree);
        JVX_THROW(Jvx::System::FormatException);
    }
    return tree;
}

cJSON* NewRoot(cJSON* (*create)())
{
    cJSON* root = create();
    if (root == nullptr) {
        JVX_THROW(Jvx::System::OutOfMemoryException);
    }
    return root;
}

cJSON* CopyOrThrow(cJSON const* tree)
{
    cJSON* copy = Copy(tree);
    if (copy == nullptr) {
        JVX_THROW(Jvx::System::FormatException);
    }
    return copy;
}

void ReplaceByCopy(cJSON*& root, cJSON const* tree)
{
    // The copy is finished before root changes, so a failed copy leaves the old tree in place, and
    // tree may even be a part of the old root.
    cJSON_Delete(std::exchange(root, CopyOrThrow(tree)));
}

bool Read(cJSON const* node, bool& value)
{
    if (node == nullptr || !cJSON_IsBool(node)) {
        return false;
    }
    value = cJSON_IsTrue(node) != 0;
    return true;
}

// Numbers beyond int are still accepted and give its nearest end; the unsigned and 64-bit
// overloads below treat large values differently.
bool Read(cJSON const* node, int& value)
{
    if (node == nullptr || !cJSON_IsNumber(node)) {
        return false;
    }
    // cJSON's own integer view: truncated, and held at the ends of the range.
    value = node->valueint;
    return true;
}

namespace {

// The number truncated toward zero to a signed 64-bit integer. Values the
// conversion cannot represent (NaN, infinities, beyond +-2^63) are refused
// instead of being converted with undefined results.
bool TruncatedToInt64(cJSON const* node, std::int64_t& result)
{
    double t = 0;
    // 2^63 itself is out of range; the largest double below it is 2^63 - 1024.
    if (!Truncated(node, -9223372036854775808.0, 9223372036854774784.0, t)) {
        return false;
    }
    result = static_cast<std::int64_t>(t);
    return true;
}

} // namespace

// Only numbers outside the signed 64-bit range are refused; others wrap, so 4294967301 reads as 5.
bool Read(cJSON const* node, unsigned int& value)
{
    std::int64_t whole = 0;
    if (!TruncatedToInt64(node, whole)) {
        return false;
    }
    // The low 32 bits: -1 reads as 4294967295.
    value = static_cast<unsigned int>(static_cast<std::uint64_t>(whole));
    return true;
}

bool Read(cJSON const* node, long long& value)
{
    std::int64_t whole = 0;
    if (!TruncatedToInt64(node, whole)) {
        return false;
    }
    value = whole;
    return true;
}

bool Read(cJSON const* node, unsigned long long& value)
{
    double t = 0;
    // 2^63 and above: reduced by 2^63, converted, and given the top bit back.
    // The largest double below 2^64 is 2^64 - 2048.
    if (Truncated(node, 9223372036854775808.0, 18446744073709549568.0, t)) {
        // For 2^63 + 2048 the subtraction leaves exactly 2048, which fits a signed integer, and
        // the top bit restores 9223372036854777856.
        value = static_cast<unsigned long long>(static_cast<std::int64_t>(t - 9223372036854775808.0)) | (1ULL << 63);
        return true;
    }
    // Below: the signed conversion's bits, negatives included.
    std::int64_t whole = 0;
    // Numbers of 2^64 and above failed the first test and fail here too. Negative ones pass and
    // wrap, so -1 reads as 18446744073709551615.
    if (!TruncatedToInt64(node, whole)) {
        return false;
    }
    value = static_cast<unsigned long long>(whole);
    return true;
}

bool Read(cJSON const* node, double& value)
{
    if (node == nullptr || !cJSON_IsNumber(node)) {
        return false;
    }
    value = node->valuedouble;
    return true;
}

bool Read(cJSON const* node, String& value)
{
    if (node == nullptr || !cJSON_IsString(node) || node->valuestring == nullptr) {
        return false;
    }
    value = String(node->valuestring);
    return true;
}

// The node's kind picks the branch and dynamic_cast then looks for a matching target. Numbers go
// into any of the numeric types or an enum, but nothing is converted between kinds: the number 1
// does not fill a Boolean, nor does "1" fill an Int32.
bool Read(cJSON const* node, Jvx::System::Object& target)
{
    using namespace Jvx::System;
    if (node == nullptr || Jvx::IsNullRef(target)) {
        return false;
    }
    if (cJSON_IsBool(node)) {
        if (auto* b = dynamic_cast<Boolean*>(&target)) {
            *b = Boolean(cJSON_IsTrue(node) != 0);
            return true;
        }
        return false;
    }
    if (cJSON_IsNumber(node)) {
        if (auto* e = dynamic_cast<EnumDeprecated*>(&target)) {
            int v = 0;
            // Goes through the int overload, so an enum gets the same clamping as an int.
            if (!Read(node, v)) {
                return false;
            }
            e->SetValue(v);
            return true;
        }
        if (auto* i = dynamic_cast<Int32*>(&target)) {
            int v = 0;
            if (!Read(node, v)) {
                return false;
            }
            *i = Int32(v);
            return true;
        }
        if (auto* u = dynamic_cast<UInt32*>(&target)) {
            unsigned int v = 0;
            if (!Read(node, v)) {
                return false;
            }
            *u = UInt32(v);
            return true;
        }
        if (auto* l = dynamic_cast<Int64*>(&target)) {
            long long v = 0;
            if (!Read(node, v)) {
                return false;
            }
            *l = Int64(v);
            return true;
        }
        if (auto* ul = dynamic_cast<UInt64*>(&target)) {
            unsigned long long v = 0;
            if (!Read(node, v)) {
                return false;
            }
            *ul = UInt64(v);
            return true;
        }
        if (auto* d = dynamic_cast<Double*>(&target)) {
            *d = Double(node->valuedouble);
            return true;
        }
        return false;
    }
    if (cJSON_IsString(node)) {
        if (auto* s = dynamic_cast<String*>(&target)) {
            return Read(node, *s);
        }
        return false;
    }
    if (cJSON_IsArray(node)) {
        // The assignment copies the tree and can throw FormatException if that fails, so a false
        // result here means only that the target has another type.
        if (auto* a = dynamic_cast<JSONArray*>(&target)) {
            *a = node;
            return true;
        }
        return false;
    }
    if (cJSON_IsObject(node)) {
        if (auto* o = dynamic_cast<JSONObject*>(&target)) {
            *o = node;
            return true;
        }
        return false;
    }
    // JSON null ends here, so it does not overwrite a target.
    return false;
}

cJSON* NewNumber(double value)
{
    return Checked(cJSON_CreateNumber(value));
}

cJSON* NewBool(bool value)
{
    return Checked(value ? cJSON_CreateTrue() : cJSON_CreateFalse());
}

cJSON* NewNull()
{
    return Checked(cJSON_CreateNull());
}

// cJSON makes its own copy of the text and reads it up to the first NUL.
cJSON* NewString(String const& value)
{
    return Checked(cJSON_CreateString(value.c_str()));
}

// The inverse of reading into an Object: the run-time type decides the kind of node, and the
// caller owns the result. A null reference has to be handled first, since the casts below need a
// real object.
cJSON* NewNode(Jvx::System::Object const& value)
{
    using namespace Jvx::System;
    if (Jvx::IsNullRef(value)) {
        return NewNull();
    }
    if (auto const* i = dynamic_cast<Int32 const*>(&value)) {
        return NewNumber(static_cast<int>(*i));
    }
    if (auto const* u = dynamic_cast<UInt32 const*>(&value)) {
        return NewNumber(static_cast<unsigned int>(*u));
    }
    if (auto const* l = dynamic_cast<Int64 const*>(&value)) {
        // Int64 and UInt64 values pass through double, which holds every integer only up to 2^53;
        // larger ones may be rounded.
        return NewNumber(static_cast<double>(static_cast<long long>(*l)));
    }
    if (auto const* ul = dynamic_cast<UInt64 const*>(&value)) {
        return NewNumber(static_cast<double>(static_cast<unsigned long long>(*ul)));
    }
    if (auto const* d = dynamic_cast<Double const*>(&value)) {
        return NewNumber(static_cast<double>(*d));
    }
    if (auto const* b = dynamic_cast<Boolean const*>(&value)) {
        return NewBool(static_cast<bool>(*b));
    }
    if (auto const* s = dynamic_cast<String const*>(&value)) {
        return NewString(*s);
    }
    if (auto const* e = dynamic_cast<EnumDeprecated const*>(&value)) {
        return NewNumber(e->Value());
    }
    // Nested documents are rebuilt from their text, so the new node shares nothing with value and
    // can be owned by another tree.
    if (Jvx::jvx_is<JSONObject>(value) || Jvx::jvx_is<JSONArray>(value)) {
        cJSON* copy = Parse(value.ToString());
        if (copy == nullptr) {
            JVX_THROW(FormatException);
        }
        return copy;
    }
    JVX_THROW(FormatException);
}

// On success the container owns node. cJSON keeps its own copy of key and appends the member even
// if the key is already present.
void AddToObject(cJSON* container, char const* key, cJSON* node)
{
    if (!cJSON_AddItemToObject(container, key, node)) {
        cJSON_Delete(node);
        JVX_THROW(Jvx::System::OutOfMemoryException);
    }
}

void AddToArray(cJSON* container, cJSON* node)
{
    if (!cJSON_AddItemToArray(container, node)) {
        // The node belongs to no tree at this point, so nobody else would free it once the
        // exception leaves.
        cJSON_Delete(node);
        JVX_THROW(Jvx::System::OutOfMemoryException);
    }
}

} // namespace Qrv::Serialization::Json::Nodes
