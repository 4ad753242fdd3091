/*
 * Builds a JSON document step by step and turns it into text once its outermost container is
 * closed. The open containers lie on stack_, with depth_ as the index of the innermost one and a
 * negative depth_ when no document is open. Object and Array push, EndObject and EndArray pop, and
 * Key stores the name under which the next value or container is attached. Closing the root runs
 * End, which prints the tree into text_ and frees it. GetString therefore works only while no
 * document is open.
 */
#include "Qrv/Serialization/Json/JSONStringer.h"

#include <memory>

#include "Core/System/EnumDeprecated.hpp"
#include "Core/System/FormatException.hpp"
#include "Core/System/NullRef.hpp"
#include "Core/System/OutOfMemoryException.hpp"
#include "Core/System/Throw.hpp"
#include "Core/System/jvx_is.hpp"
#include "JsonNodes.h"
#include "Qrv/Serialization/Json/JSONArray.h"
#include "Qrv/Serialization/Json/JSONObject.h"

namespace Qrv::Serialization::Json {

using Jvx::System::String;

JSONStringer::JSONStringer() = default;

// Nested containers belong to the root, so deleting stack_[0] frees the whole tree. After End the
// slot is null and the delete does nothing.
JSONStringer::~JSONStringer()
{
    // A document left open (abandoned or refused part-way) is freed here.
    cJSON_Delete(stack_[0]);
}

cJSON* JSONStringer::Current() const
{
    return depth_ >= 0 && depth_ < MaxDepth ? stack_[depth_] : nullptr;
}

cJSON* JSONStringer::Parent() const
{
    return depth_ >= 1 && depth_ < MaxDepth ? stack_[depth_ - 1] : nullptr;
}

bool JSONStringer::IsAnObject(cJSON const* node)
{
    return node != nullptr && cJSON_IsObject(node);
}

bool JSONStringer::IsAnArray(cJSON const* node)
{
    return node != nullptr && cJSON_IsArray(node);
}

bool JSONStringer::IsCurrentAnObject() const
{
    return IsAnObject(Current());
}

bool JSONStringer::IsCurrentAnArray() const
{
    return IsAnArray(Current());
}

// ---- containers

JSONStringer& JSONStringer::Open(bool object)
{
    // With no document open, the new container becomes the root and needs no key. This also lets a
    // finished stringer start another document; text_ keeps the earlier result until that one is
    // closed.
    if (depth_ < 0) {
        cJSON* root = object ? cJSON_CreateObject() : cJSON_CreateArray();
        if (root == nullptr) {
            JVX_THROW(Jvx::System::OutOfMemoryException);
        }
        depth_ = 0;
        stack_[0] = root;
        return *this;
    }
    cJSON* parent = Current();
    if (!IsAnObject(parent) && !IsAnArray(parent)) {
        return *this;
    }
    // Refusals leave the depth as it was, so the document can still be finished.
    if (depth_ + 1 >= MaxDepth) {
        JVX_THROW(Jvx::System::FormatException);
    }
    // An empty key counts as no key, so Key("") does not allow a member to be added.
    if (IsAnObject(parent) && key_.IsEmpty()) {
        JVX_THROW(Jvx::System::FormatException);
    }
    cJSON* node = object ? cJSON_CreateObject() : cJSON_CreateArray();
    if (node == nullptr) {
        JVX_THROW(Jvx::System::OutOfMemoryException);
    }
    // Keys go as UTF-8 for containers too, as for values.
    if (IsAnArray(parent)) {
        Nodes::AddToArray(parent, node);
    } else {
        Nodes::AddToObject(parent, key_.c_str(), node);
    }
    // The push follows the attach, which frees node and throws on failure, so the stack does not
    // keep a pointer to a freed container.
    ++depth_;
    stack_[depth_] = node;
    return *this;
}

JSONStringer& JSONStringer::Object()
{
    return Open(true);
}

JSONStringer& JSONStringer::Array()
{
    return Open(false);
}

// The kind has to match the innermost open container: EndArray inside an object throws and leaves
// depth_ unchanged. With nothing open, Current() is null and the call throws as well.
JSONStringer& JSONStringer::Close(bool object)
{
    if (object ? !IsCurrentAnObject() : !IsCurrentAnArray()) {
        JVX_THROW(Jvx::System::FormatException);
    }
    --depth_;
    if (depth_ < 0) {
        End();
    }
    return *this;
}

JSONStringer& JSONStringer::EndObject()
{
    return Close(true);
}

JSONStringer& JSONStringer::EndArray()
{
    return Close(false);
}

void JSONStringer::End()
{
    cJSON* root = stack_[0];
    char* printed = cJSON_PrintUnformatted(root);
    // The slots are cleared before anything can throw, so the destructor cannot delete root a
    // second time.
    for (cJSON*& entry : stack_) {
        entry = nullptr;
    }
    if (printed == nullptr) {
        cJSON_Delete(root);
        JVX_THROW(Jvx::System::OutOfMemoryException);
    }
    // The buffer came from cJSON's allocator and goes back through the matching free, even if
    // building the String throws.
    std::unique_ptr<char, void (*)(void*)> text(printed, &JSONAllocator::MemoryFree);
    cJSON_Delete(root);
    text_ = String(text.get());
}

JSONStringer& JSONStringer::Key(String const& key)
{
    if (!IsCurrentAnObject()) {
        JVX_THROW(Jvx::System::FormatException);
    }
    // The key stays set after it has been used, so call Key before each member. A null key becomes
    // empty and is refused when the next value arrives.
    key_ = Jvx::IsNullRef(key) ? String() : key;
    return *this;
}

// ---- values

void JSONStringer::CheckValuePlace() const
{
    if (depth_ < 0) {
        JVX_THROW(Jvx::System::FormatException);
    }
    if (IsCurrentAnObject() && !key_.IsEmpty()) {
        return;
    }
    if (IsCurrentAnArray()) {
        return;
    }
    JVX_THROW(Jvx::System::FormatException);
}

// Relies on CheckValuePlace having run: whatever is not an object is treated as an array here.
JSONStringer& JSONStringer::Attach(cJSON* node)
{
    cJSON* current = Current();
    if (IsAnObject(current)) {
        Nodes::AddToObject(current, key_.c_str(), node);
    } else {
        Nodes::AddToArray(current, node);
    }
    return *this;
}

JSONStringer& JSONStringer::Value(unsigned int value)
{
    CheckValuePlace();
    return Attach(Nodes::NewNumber(value));
}

JSONStringer& JSONStringer::Value(int value)
{
    CheckValuePlace();
    return Attach(Nodes::NewNumber(value));
}

JSONStringer& JSONStringer::Value(unsigned long long value)
{
    CheckValuePlace();
    return Attach(Nodes::NewNumber(static_cast<double>(value)));
}

// Converted to double, so integers beyond 2^53 may lose their last digits in the text.
JSONStringer& JSONStringer::Value(long long value)
{
    CheckValuePlace();
    return Attach(Nodes::NewNumber(static_cast<double>(value)));
}

JSONStringer& JSONStringer::Value(double value)
{
    CheckValuePlace();
    return Attach(Nodes::NewNumber(value));
}

JSONStringer& JSONStringer::Value(bool value)
{
    CheckValuePlace();
    return Attach(Nodes::NewBool(value));
}

// A null reference is written as JSON null, whereas an empty string is written as "".
JSONStringer& JSONStringer::ValueString(String const& value)
{
    if (Jvx::IsNullRef(value)) {
        return NullValue();
    }
    CheckValuePlace();
    return Attach(Nodes::NewString(value));
}

JSONStringer& JSONStringer::ValueEnum(Jvx::System::EnumDeprecated const& value)
{
    if (Jvx::IsNullRef(value)) {
        return NullValue();
    }
    CheckValuePlace();
    return Attach(Nodes::NewNumber(value.Value()));
}

JSONStringer& JSONStringer::NullValue()
{
    CheckValuePlace();
    return Attach(Nodes::NewNull());
}

// The null test comes first because a null reference has no type to inspect. The remaining types
// are those that Nodes::NewNode accepts.
JSONStringer& JSONStringer::Value(Jvx::System::Object const& value)
{
    if (Jvx::IsNullRef(value)) {
        return NullValue();
    }
    CheckValuePlace();
    // JSON documents are not values of a stringer.
    if (Jvx::jvx_is<JSONObject>(value) || Jvx::jvx_is<JSONArray>(value)) {
        JVX_THROW(Jvx::System::FormatException);
    }
    return Attach(Nodes::NewNode(value));
}

// ---- the finished text

String const& JSONStringer::GetString() const
{
    if (depth_ >= 0) {
        JVX_THROW(Jvx::System::FormatException);
    }
    return text_;
}

String JSONStringer::ToString() const
{
    return GetString();
}

} // namespace Qrv::Serialization::Json
