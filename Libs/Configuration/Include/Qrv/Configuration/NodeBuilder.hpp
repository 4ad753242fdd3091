#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Qrv/Configuration/URI.hpp"

namespace Qrv::Configuration {

class Node;
class Permission;
class IntegerParameterNode;
class BooleanParameterNode;
class StringParameterNode;
class EnumerationParameterNode;
class ListParameterNode;
class UnionParameterNode;

// Composes a tree: adds plain nodes and parameter nodes under its current
// node. An empty builder makes its first node the current one (a root).
class NodeBuilder {
public:
    using ChildBuilder = std::function<void(NodeBuilder&)>;
    using PermissionPtr = std::shared_ptr<const Permission>;

    // Not explicit: a created node converts to a builder on it.
    NodeBuilder(Node* node = nullptr) : node_(node) {}
    NodeBuilder(const NodeBuilder&) = delete;
    NodeBuilder& operator=(const NodeBuilder&) = delete;
    NodeBuilder(NodeBuilder&& other) noexcept : node_(other.node_), owned_(other.owned_)
    {
        other.node_ = nullptr;
        other.owned_ = false;
    }
    // Destroys a root that this builder made and never handed over.
    ~NodeBuilder();

    Node* GetNode() const { return node_; }

    // Takes the node over. Throws "Could node add [name] to [uri]" when the
    // current node refuses it; the node is destroyed then.
    void AddNode(Node* node);
    // Releases the current node when this builder made it (a root); null
    // for a builder on a node that it does not own.
    std::unique_ptr<Node> GetTree() &&;

    Node* CreateNode(const URI::NodeID& name);
    IntegerParameterNode* CreateIntegerParameter(const URI::NodeID& name, int defaultValue, int minimum, int maximum,
                                                 PermissionPtr permission = nullptr);
    BooleanParameterNode* CreateBooleanParameter(const URI::NodeID& name, bool defaultValue,
                                                 PermissionPtr permission = nullptr);
    StringParameterNode* CreateStringParameter(const URI::NodeID& name, const std::string& defaultValue,
                                               unsigned int maximumLength, PermissionPtr permission = nullptr);
    StringParameterNode* CreateFormatedStringParameter(const URI::NodeID& name, const std::string& defaultValue,
                                                       unsigned int maximumLength,
                                                       std::function<bool(const std::string&)> format,
                                                       PermissionPtr permission = nullptr);
    StringParameterNode* CreateIPv4StringParameter(const URI::NodeID& name, const std::string& defaultValue,
                                                   PermissionPtr permission = nullptr);
    EnumerationParameterNode* CreateEnumerationParameter(const URI::NodeID& name, std::vector<std::string>&& values,
                                                         std::string&& defaultValue,
                                                         PermissionPtr permission = nullptr);
    EnumerationParameterNode* CreateEnumerationParameter(const URI::NodeID& name, std::vector<std::string>&& values,
                                                         std::string&& defaultValue,
                                                         std::map<std::string, std::string>&& displayTexts,
                                                         PermissionPtr permission = nullptr);
    ListParameterNode* CreateListParameter(const URI::NodeID& name, unsigned int defaultCount,
                                           unsigned int minimumCount, unsigned int maximumCount,
                                           ChildBuilder itemBuilder, PermissionPtr permission = nullptr);
    UnionParameterNode* CreateUnionParameter(const URI::NodeID& name, std::vector<std::string>&& defaultValues,
                                             std::map<std::string, ChildBuilder>&& builders,
                                             PermissionPtr permission = nullptr);

    // The check of IPv4 string parameters: four dot-separated numbers read
    // leniently (empty parts skipped, leading blanks and signs taken,
    // reading stops at the first non-digit), each at most 255.
    static bool IsIPv4Address(const std::string& text);

private:
    template <class T>
    T* Add(std::unique_ptr<T> node);

    Node* node_;
    bool owned_ = false;
};

} // namespace Qrv::Configuration
