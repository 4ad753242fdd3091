#pragma once

// Node-level helpers shared by the JSON object model and the stringer.

#include <cJSON.h>

namespace Jvx::System {
class Object;
class String;
} // namespace Jvx::System

namespace Qrv::Serialization::Json::Nodes {

// Parses the whole UTF-8 text of the String: null when it is not one JSON
// value (white space may follow it, nothing else; no NUL inside the text).
cJSON* Parse(Jvx::System::String const& text);
// A deep copy made by printing the tree and parsing the text; null when the
// tree is null or the copy fails.
cJSON* Copy(cJSON const* tree);
// Compact text of the tree; OutOfMemoryException when it cannot be printed.
Jvx::System::String Print(cJSON const* tree);

// The root of a document: `tree` when it is of the kind `isKind` tests;
// otherwise the tree is deleted and FormatException thrown.
cJSON* RootOfKind(cJSON* tree, cJSON_bool (*isKind)(cJSON const*));
// A new empty root made by `create`; OutOfMemoryException when it cannot be.
cJSON* NewRoot(cJSON* (*create)());
// A copy of `tree` of any kind; FormatException when the copy fails.
cJSON* CopyOrThrow(cJSON const* tree);
// Replaces `root` by a copy of `tree` (any kind); FormatException when the
// copy fails, `root` then unchanged.
void ReplaceByCopy(cJSON*& root, cJSON const* tree);

// Typed reads of one node (null: missing). True and the value when the node
// is of a matching kind; integers as JSONObject describes.
bool Read(cJSON const* node, bool& value);
bool Read(cJSON const* node, int& value);
bool Read(cJSON const* node, unsigned int& value);
bool Read(cJSON const* node, long long& value);
bool Read(cJSON const* node, unsigned long long& value);
bool Read(cJSON const* node, double& value);
bool Read(cJSON const* node, Jvx::System::String& value);
// By the node's kind and the target's class (see JSONObject::Get).
bool Read(cJSON const* node, Jvx::System::Object& target);

// New nodes; OutOfMemoryException when cJSON cannot allocate.
cJSON* NewNumber(double value);
cJSON* NewBool(bool value);
cJSON* NewNull();
cJSON* NewString(Jvx::System::String const& value);
// By the value's class: Int32, UInt32, Int64, UInt64, Double, Boolean,
// String, EnumDeprecated, JSONObject, JSONArray; a null reference gives a null
// node; any other class: FormatException.
cJSON* NewNode(Jvx::System::Object const& value);

// Adds the node to the container under the key (UTF-8), or appends it to an
// array; on failure deletes the node and throws OutOfMemoryException.
void AddToObject(cJSON* container, char const* key, cJSON* node);
void AddToArray(cJSON* container, cJSON* node);

} // namespace Qrv::Serialization::Json::Nodes
