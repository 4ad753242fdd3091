/*
 * Reads a JSON document into the nodes of an existing configuration. The public calls parse the
 * text, pick the start node and pass both to a recursive walk, which reads the value of each node
 * by its "type" and then looks up the children by name. Values go in through ForceValue without
 * reset dependencies. Children the tree does not have are collected as unmatched URIs rather than
 * treated as failures. Dependencies and validations are built, if asked for, once the walk is
 * over.
 */
#include "Qrv/Configuration/Deserializer.hpp"

#include <json/json.h>

#include <cstdint>
#include <limits>
#include <memory>

#include "JsonText.hpp"
#include "Qrv/Configuration/BooleanParameterNode.hpp"
#include "Qrv/Configuration/Configuration.hpp"
#include "Qrv/Configuration/EnumerationParameterNode.hpp"
#include "Qrv/Configuration/IntegerParameterNode.hpp"
#include "Qrv/Configuration/ListParameterNode.hpp"
#include "Qrv/Configuration/Node.hpp"
#include "Qrv/Configuration/StringParameterNode.hpp"
#include "Qrv/Configuration/UnionParameterNode.hpp"

namespace Qrv::Configuration {

namespace {

using Result = Deserializer::Result;

Result Failure(std::string message)
{
    Result result;
    result.message = std::move(message);
    result.success = false;
    return result;
}

// The message and success of the later step replace those held so far, while unmatched URIs add
// up. The order of merges therefore matters.
void MergeInto(Result& running, Result&& other)
{
    running.message = std::move(other.message);
    running.success = other.success;
    for (URI& uri : other.unmatched)
        running.unmatched.push_back(std::move(uri));
}

// A missing "value" reads as a JSON null and so fails the same type test as a wrong one. isInt
// also refuses numbers that do not fit an int, so asInt cannot overflow.
Result ReadInteger(const Json::Value& object, IntegerParameterNode* node, const std::string& uri)
{
    const Json::Value& value = object["value"];
    if (!value.isInt())
        return Failure("Integer parameter " + uri + " has no value");
    // false keeps reset dependencies from running, which could otherwise change parameters that
    // the document has already set. The bounds are not tested here; the node's Validate reports a
    // value outside them.
    node->ForceValue(value.asInt(), false);
    return {};
}

Result ReadBoolean(const Json::Value& object, BooleanParameterNode* node, const std::string& uri)
{
    const Json::Value& value = object["value"];
    if (!value.isBool())
        return Failure("Boolean parameter " + uri + " has no value");
    node->ForceValue(value.asBool(), false);
    return {};
}

Result ReadString(const Json::Value& object, StringParameterNode* node, const std::string& uri)
{
    const Json::Value& value = object["value"];
    if (!value.isString())
        return Failure("String parameter " + uri + " has no value");
    node->ForceValue(value.asString(), false);
    return {};
}

Result ReadEnumeration(const Json::Value& object, EnumerationParameterNode* node, const std::string& uri)
{
    const Json::Value& value = object["value"];
    if (!value.isString())
        return Failure("Enumeration parameter " + uri + " has no value");
    // ForceValue ignores a name the enumeration does not know: the node keeps its value and the
    // read still counts as a success.
    node->ForceValue(value.asString(), false);
    return {};
}

// A count from a document that is negative or above the list's maximum is
// refused by the forced setter; the list stays as it was.
Result ReadList(const Json::Value& object, ListParameterNode* node, const std::string& uri)
{
    const Json::Value& value = object["childCount"];
    if (!value.isIntegral())
        return Failure("List parameter " + uri + " has no child count");
    // A whole number can be too large for int64_t, such as 9223372036854775808, and asInt64 would
    // throw for it. It becomes the largest int64_t instead and is left to the forced setter to
    // judge.
    const int64_t count = value.isInt64() ? value.asInt64() : std::numeric_limits<int64_t>::max();
    SetValueResult set = node->ForceValue(count, false);
    if (!set.IsValid())
        return Failure("List parameter " + uri + ": " + set.ErrorMessage());
    return {};
}

Result ReadUnion(const Json::Value& object, UnionParameterNode* node, const std::string& uri)
{
    // The count only has to be present as a whole number; the names in "values" alone are passed
    // to the node.
    if (!object["childCount"].isIntegral())
        return Failure("Union parameter " + uri + " has no child count");
    const Json::Value& values = object["values"];
    if (!values.isArray())
        return Failure("Union parameter " + uri + " has no value");
    // The names are gathered first, so an entry that is not a string returns before the node is
    // changed.
    std::vector<std::string> names;
    names.reserve(values.size());
    for (const Json::Value& value : values) {
        if (!value.isString())
            return Failure("Union value for" + uri + " is not a string");
        names.push_back(value.asString());
    }
    node->ForceValue(names, false);
    return {};
}

// The type named in the document and the class of the node must agree. The cast tests this for
// each known type, and a mismatch fails without touching the node.
Result ReadValue(const Json::Value& object, Node* node, const std::string& type, const std::string& uri)
{
    auto unexpected = [&] { return Failure("Node " + uri + " has unexpected type (" + type + ")"); };
    if (type == "Integer") {
        auto* parameter = dynamic_cast<IntegerParameterNode*>(node);
        return parameter ? ReadInteger(object, parameter, uri) : unexpected();
    }
    if (type == "Boolean") {
        auto* parameter = dynamic_cast<BooleanParameterNode*>(node);
        return parameter ? ReadBoolean(object, parameter, uri) : unexpected();
    }
    if (type == "String") {
        auto* parameter = dynamic_cast<StringParameterNode*>(node);
        return parameter ? ReadString(object, parameter, uri) : unexpected();
    }
    if (type == "Enumeration") {
        auto* parameter = dynamic_cast<EnumerationParameterNode*>(node);
        return parameter ? ReadEnumeration(object, parameter, uri) : unexpected();
    }
    if (type == "List") {
        auto* parameter = dynamic_cast<ListParameterNode*>(node);
        return parameter ? ReadList(object, parameter, uri) : unexpected();
    }
    if (type == "Union") {
        auto* parameter = dynamic_cast<UnionParameterNode*>(node);
        return parameter ? ReadUnion(object, parameter, uri) : unexpected();
    }
    return Failure("Node " + uri + " has unknown type (" + type + ")");
}

// Compares names as text, one child after another. The result is borrowed from the node, or null
// if no name matches.
Node* FindChild(Node* node, const std::string& name)
{
    for (const auto& child : node->GetChildren())
        if (child.first.ToString() == name)
            return child.second.get();
    return nullptr;
}

Result ReadTop(const Deserializer& reader, const Json::Value& root, Node* node, Configuration& configuration,
               bool build)
{
    Result result = reader.Deserialize(root, node);
    // Runs after the walk, when the values and list counts from the document are in place, and
    // whatever the result of the read was.
    if (build)
        configuration.BuildDependenciesAndValidations();
    return result;
}

} // namespace

Result Deserializer::Deserialize(const Json::Value& object, Node* node) const
{
    const std::string uri = node->AbsoluteURI().ToString();
    // Looking up a key in a JSON value that is neither an object nor null is an error in jsoncpp,
    // so this test must come before the first lookup.
    if (!object.isObject())
        return Failure("Node " + uri + " is not an object");
    const Json::Value& type = object["type"];
    if (!type.isString())
        return Failure("Node " + uri + " has no type");
    const std::string typeText = type.asString();
    Result running;
    // "Node" marks a plain inner node, which has no value of its own and goes straight to its
    // children.
    if (typeText != "Node") {
        // The value is read before the children, so that a list has its count before its children
        // are looked up by name. If the value fails, the children are not read.
        Result value = ReadValue(object, node, typeText, uri);
        if (!value.success)
            return value;
        MergeInto(running, std::move(value));
    }
    MergeInto(running, DeserializeChildren(object, node));
    return running;
}

Result Deserializer::DeserializeChildren(const Json::Value& object, Node* node) const
{
    Result running;
    const Json::Value& children = object["children"];
    // A node without a "children" array is taken as a leaf, not as an error.
    if (!children.isArray())
        return running;
    for (const Json::Value& element : children) {
        // A malformed element ends the walk of this list. Siblings read before it keep their new
        // values.
        if (!element.isObject()) {
            MergeInto(running, Failure("Inconsistent child format"));
            return running;
        }
        const Json::Value& name = element["name"];
        if (!name.isString()) {
            MergeInto(running, Failure("Node has no name"));
            return running;
        }
        const std::string text = name.asString();
        Node* child = FindChild(node, text);
        if (child == nullptr) {
            // The URI is recorded in absolute form, and everything below this element in the
            // document is skipped.
            running.unmatched.push_back(node->AbsoluteURI().Append(URI::NodeID(text)));
            continue;
        }
        MergeInto(running, Deserialize(element, child));
    }
    MergeInto(running, Result{});
    return running;
}

Result Deserializer::Deserialize(const std::string& text, Configuration& configuration, bool build) const
{
    Json::Value root;
    // Parsing comes first, so text that is not JSON leaves the configuration as it was.
    if (!Detail::ParseJson(text, root))
        return Failure("Invalid JSON format");
    Node* node = configuration.GetRoot();
    if (node == nullptr)
        return Failure("Invalid configuration structure");
    return ReadTop(*this, root, node, configuration, build);
}

Result Deserializer::Deserialize(const std::string& text, const URI& uri, Configuration& configuration,
                                 bool build) const
{
    Json::Value root;
    if (!Detail::ParseJson(text, root))
        return Failure("Invalid JSON format");
    Node* top = configuration.GetRoot();
    if (top == nullptr)
        return Failure("Invalid configuration structure");
    // An empty URI means the root itself; any other is looked up from the root, and the document
    // is then read as if that node were its top.
    Node* node = uri.Empty() ? top : top->GetChild(SubURI(uri));
    if (node == nullptr)
        return Failure("Could not find node (" + uri.ToString() + ")");
    return ReadTop(*this, root, node, configuration, build);
}

} // namespace Qrv::Configuration
