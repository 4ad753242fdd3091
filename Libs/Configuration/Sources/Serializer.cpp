/*
 * Writes a configuration tree, or the subtree at a URI, as JSON text. Serialize finds the start
 * node and hands it to Write, which owns the JSON writer and turns runtime errors into a failed
 * result. From there WriteNode and WriteParameter call each other through WriteChildren, down to
 * the leaves. The option bits travel unchanged through the recursion and decide whether metadata
 * is added and whether default values are left out.
 */
#include "Qrv/Configuration/Serializer.hpp"

#include <memory>
#include <stdexcept>

#include "Qrv/Common/Serialization/Json/Stringer.h"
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

using Json = Qrv::Common::Serialization::Json::Stringer;

// Declared ahead because WriteChildren calls it, while WriteNode in turn needs WriteChildren.
void WriteNode(Json& json, int options, const Node* node);

// True for an empty map as well, so a plain node without children counts as default.
bool HasDefaultValues(const Node::Children& children)
{
    for (const auto& child : children)
        if (!child.second->IsDefaultValue())
            return false;
    return true;
}

template <class M>
void WriteCommonMetadata(Json& json, const ParameterMetadata<M>& metadata)
{
    // A hidden parameter is reported as not editable, whatever its own editable flag says.
    const bool visible = metadata.IsVisible();
    json.Key("visibility").Value(visible);
    json.Key("editable").Value(visible && metadata.IsEditable());
}

// The "metadata" object of a parameter when asked for: visibility and
// editable, then what extra writes of its own kind.
template <class Parameter, class Extra>
void WriteMetadata(Json& json, int options, const Parameter* node, Extra extra)
{
    if (!(options & Serializer::WithMetadata))
        return;
    const auto metadata = node->GetMetadata();
    json.Key("metadata").Object();
    WriteCommonMetadata(json, metadata);
    extra(metadata);
    json.CloseObject();
}

// Without children no key is written. With SkipDefaults the array can still come out empty, when a
// parameter is not at its default but its children are.
void WriteChildren(Json& json, int options, const Node::Children& children)
{
    if (children.empty())
        return;
    json.Key("children").Array();
    for (const auto& child : children)
        WriteNode(json, options, child.second.get());
    json.CloseArray();
}

// Leaves the object open so that the caller can add its own keys; whoever calls this, directly or
// through a type's writer, must close it.
void Open(Json& json, const char* type, const Node* node)
{
    json.Object();
    json.Key("type").Value(type);
    json.Key("name").Value(node->GetName().ToString());
}

// This and the other typed writers leave their object open: WriteParameter adds the children and
// closes it.
void WriteInteger(Json& json, int options, const IntegerParameterNode* node)
{
    Open(json, "Integer", node);
    json.Key("value").Value(static_cast<std::int32_t>(node->GetValue()));
    WriteMetadata(json, options, node, [&](const auto& metadata) {
        const IntegerValueMetadata& value = metadata.GetValueMetadata();
        json.Key("maximum").Value(static_cast<std::int32_t>(value.maximum));
        json.Key("minimum").Value(static_cast<std::int32_t>(value.minimum));
        json.Key("step").Value(static_cast<std::int32_t>(value.step));
    });
}

void WriteBoolean(Json& json, int options, const BooleanParameterNode* node)
{
    Open(json, "Boolean", node);
    json.Key("value").Value(node->GetValue());
    // A boolean has no limits to describe, so its metadata holds just the two common keys.
    WriteMetadata(json, options, node, [](const auto&) {});
}

void WriteString(Json& json, int options, const StringParameterNode* node)
{
    Open(json, "String", node);
    json.Key("value").Value(node->GetValue());
    WriteMetadata(json, options, node, [&](const auto& metadata) {
        json.Key("maxlenght").Value(static_cast<std::int32_t>(metadata.GetValueMetadata().maximumLength));
    });
}

void WriteNames(Json& json, const std::vector<std::string>& names)
{
    json.Array();
    for (const std::string& name : names)
        json.Value(name);
    json.CloseArray();
}

void WriteEnumeration(Json& json, int options, const EnumerationParameterNode* node)
{
    Open(json, "Enumeration", node);
    json.Key("value").Value(node->GetValue());
    WriteMetadata(json, options, node, [&](const auto& metadata) {
        json.Key("values");
        WriteNames(json, metadata.GetValueMetadata().GetValues());
    });
}

void WriteList(Json& json, int options, const ListParameterNode* node)
{
    Open(json, "List", node);
    // The value of a list is written under childCount, not value.
    json.Key("childCount").Value(static_cast<std::int32_t>(node->GetValue()));
    WriteMetadata(json, options, node, [&](const auto& metadata) {
        json.Key("maximum").Value(static_cast<std::int32_t>(metadata.GetValueMetadata().maximum));
        json.Key("minimum").Value(static_cast<std::int32_t>(metadata.GetValueMetadata().minimum));
    });
}

void WriteUnion(Json& json, int options, const UnionParameterNode* node)
{
    Open(json, "Union", node);
    // The outer values are the names currently selected, and childCount is their number; the
    // values inside metadata are the names to choose from. With two of five names selected,
    // childCount is 2 and the inner array has five entries.
    json.Key("childCount").Value(static_cast<std::int32_t>(node->GetValue().size()));
    json.Key("values");
    WriteNames(json, node->GetValue());
    WriteMetadata(json, options, node, [&](const auto& metadata) {
        json.Key("values");
        WriteNames(json, metadata.GetValueMetadata().GetValues());
    });
}

// Picks the writer by the node's dynamic type. A new parameter type needs a branch here, or
// serializing a tree that holds one fails as a whole.
void WriteParameter(Json& json, int options, const ParameterNode* node)
{
    // Has to come before Open, as nothing of a skipped parameter may reach the output.
    if ((options & Serializer::SkipDefaults) && node->IsDefaultValue())
        return;
    if (auto* integer = dynamic_cast<const IntegerParameterNode*>(node))
        WriteInteger(json, options, integer);
    else if (auto* boolean = dynamic_cast<const BooleanParameterNode*>(node))
        WriteBoolean(json, options, boolean);
    else if (auto* string = dynamic_cast<const StringParameterNode*>(node))
        WriteString(json, options, string);
    else if (auto* enumeration = dynamic_cast<const EnumerationParameterNode*>(node))
        WriteEnumeration(json, options, enumeration);
    else if (auto* list = dynamic_cast<const ListParameterNode*>(node))
        WriteList(json, options, list);
    else if (auto* selection = dynamic_cast<const UnionParameterNode*>(node))
        WriteUnion(json, options, selection);
    else
        throw std::runtime_error("Unknown parameter type");
    WriteChildren(json, options, node->GetChildren());
    json.CloseObject();
}

void WriteNode(Json& json, int options, const Node* node)
{
    // Parameters are tested first because they can have children too, yet need their typed keys.
    if (auto* parameter = dynamic_cast<const ParameterNode*>(node)) {
        WriteParameter(json, options, parameter);
        return;
    }
    // Asks the direct children through IsDefaultValue; a single one that is not at its default
    // keeps the node in the output.
    if ((options & Serializer::SkipDefaults) && HasDefaultValues(node->GetChildren()))
        return;
    Open(json, "Node", node);
    WriteChildren(json, options, node->GetChildren());
    json.CloseObject();
}

// Catches std::runtime_error, which includes the unknown type error from WriteParameter;
// exceptions of other kinds pass on to the caller.
Serializer::Result Write(const Node* node, int options)
{
    Serializer::Result result;
    try {
        Json json;
        WriteNode(json, options, node);
        // Checked before the text is taken, so an inconsistent document ends as an error and not
        // as a result.
        json.ThrowIfInconsistent();
        result.text = json.ToString();
        result.success = true;
    } catch (const std::runtime_error& error) {
        // A failed result carries no partial JSON, just the message.
        result.text.clear();
        result.error = error.what();
        result.success = false;
    }
    return result;
}

} // namespace

Serializer::Result Serializer::Serialize(const Configuration& configuration, int options) const
{
    const Node* root = configuration.GetRoot();
    if (root == nullptr)
        return Result{"", "Could not find node ()", false};
    return Write(root, options);
}

Serializer::Result Serializer::Serialize(const Configuration& configuration, const URI& uri, int options) const
{
    const Node* root = configuration.GetRoot();
    // An empty URI means the root itself, so GetChild is asked only for a non-empty one. A missing
    // root and an unknown URI both end in the same error.
    const Node* node = root == nullptr ? nullptr : (uri.Empty() ? root : root->GetChild(SubURI(uri)));
    if (node == nullptr)
        return Result{"", "Could not find node (" + uri.ToString() + ")", false};
    return Write(node, options);
}

} // namespace Qrv::Configuration
