/*
 * Builds a configuration tree one node at a time. The Create methods make a node of the wanted
 * type and pass it through Add to AddNode, which either makes it the root or attaches it to the
 * current node. The caller receives a plain pointer for further setup while ownership stays with
 * the tree. GetTree finally hands over a root that the builder made itself.
 */
#include "Qrv/Configuration/NodeBuilder.hpp"

#include <cctype>
#include <climits>
#include <stdexcept>

#include "Qrv/Configuration/BooleanParameterNode.hpp"
#include "Qrv/Configuration/EnumerationParameterNode.hpp"
#include "Qrv/Configuration/IntegerParameterNode.hpp"
#include "Qrv/Configuration/ListParameterNode.hpp"
#include "Qrv/Configuration/StringParameterNode.hpp"
#include "Qrv/Configuration/UnionParameterNode.hpp"

namespace Qrv::Configuration {

// Deletes the node only if this builder created it and GetTree has not taken it; otherwise it
// belongs to someone else.
NodeBuilder::~NodeBuilder()
{
    if (owned_)
        delete node_;
}

// Takes ownership of the raw pointer at once. With no current node, the new one becomes the root;
// later nodes become direct children of that same node, since node_ does not move down.
void NodeBuilder::AddNode(Node* node)
{
    std::unique_ptr<Node> added(node);
    if (node_ == nullptr) {
        node_ = added.release();
        owned_ = true;
        return;
    }
    const std::string name = added->GetName().ToString();
    // A refused child is still owned by `added`, so it is destroyed as the exception leaves this
    // method.
    if (!node_->AddChild(std::move(added), true))
        throw std::runtime_error("Could node add [" + name + "] to [" + node_->AbsoluteURI().ToString() + "]");
}

// Gives null when the builder does not own its node, as that tree has an owner already. Clearing
// both fields keeps the destructor from deleting what was handed out.
std::unique_ptr<Node> NodeBuilder::GetTree() &&
{
    std::unique_ptr<Node> tree(owned_ ? node_ : nullptr);
    node_ = nullptr;
    owned_ = false;
    return tree;
}

template <class T>
T* NodeBuilder::Add(std::unique_ptr<T> node)
{
    // Remembered before ownership passes on. The pointer does not own the node and is valid only
    // as long as the node stays alive.
    T* added = node.get();
    AddNode(node.release());
    return added;
}

Node* NodeBuilder::CreateNode(const URI::NodeID& name)
{
    return Add(std::make_unique<Node>(name));
}

IntegerParameterNode* NodeBuilder::CreateIntegerParameter(const URI::NodeID& name, int defaultValue, int minimum,
                                                          int maximum, PermissionPtr permission)
{
    return Add(std::make_unique<IntegerParameterNode>(name, defaultValue, minimum, maximum, 1, permission));
}

BooleanParameterNode* NodeBuilder::CreateBooleanParameter(const URI::NodeID& name, bool defaultValue,
                                                          PermissionPtr permission)
{
    return Add(std::make_unique<BooleanParameterNode>(name, defaultValue, permission));
}

StringParameterNode* NodeBuilder::CreateStringParameter(const URI::NodeID& name, const std::string& defaultValue,
                                                        unsigned int maximumLength, PermissionPtr permission)
{
    return Add(std::make_unique<StringParameterNode>(name, defaultValue, maximumLength, permission));
}

StringParameterNode* NodeBuilder::CreateFormatedStringParameter(const URI::NodeID& name,
                                                                const std::string& defaultValue,
                                                                unsigned int maximumLength,
                                                                std::function<bool(const std::string&)> format,
                                                                PermissionPtr permission)
{
    return Add(std::make_unique<StringParameterNode>(name, defaultValue, maximumLength, std::move(format), permission));
}

StringParameterNode* NodeBuilder::CreateIPv4StringParameter(const URI::NodeID& name, const std::string& defaultValue,
                                                            PermissionPtr permission)
{
    return CreateFormatedStringParameter(name, defaultValue, 15, &NodeBuilder::IsIPv4Address, std::move(permission));
}

EnumerationParameterNode* NodeBuilder::CreateEnumerationParameter(const URI::NodeID& name,
                                                                  std::vector<std::string>&& values,
                                                                  std::string&& defaultValue,
                                                                  PermissionPtr permission)
{
    // Uses the overload below with an empty map of display texts.
    return CreateEnumerationParameter(name, std::move(values), std::move(defaultValue), {}, std::move(permission));
}

EnumerationParameterNode* NodeBuilder::CreateEnumerationParameter(const URI::NodeID& name,
                                                                  std::vector<std::string>&& values,
                                                                  std::string&& defaultValue,
                                                                  std::map<std::string, std::string>&& displayTexts,
                                                                  PermissionPtr permission)
{
    return Add(std::make_unique<EnumerationParameterNode>(name, std::move(values), std::move(defaultValue),
                                                          std::move(displayTexts), permission));
}

ListParameterNode* NodeBuilder::CreateListParameter(const URI::NodeID& name, unsigned int defaultCount,
                                                    unsigned int minimumCount, unsigned int maximumCount,
                                                    ChildBuilder itemBuilder, PermissionPtr permission)
{
    return Add(std::make_unique<ListParameterNode>(name, defaultCount, minimumCount, maximumCount,
                                                   std::move(itemBuilder), permission));
}

UnionParameterNode* NodeBuilder::CreateUnionParameter(const URI::NodeID& name,
                                                      std::vector<std::string>&& defaultValues,
                                                      std::map<std::string, ChildBuilder>&& builders,
                                                      PermissionPtr permission)
{
    return Add(std::make_unique<UnionParameterNode>(name, std::move(builders), std::move(defaultValues), permission));
}

bool NodeBuilder::IsIPv4Address(const std::string& text)
{
    int fields = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t dot = text.find('.', start);
        if (dot == std::string::npos)
            dot = text.size();
        const std::string field = text.substr(start, dot - start);
        // Must come before the test for an empty field, whose continue would otherwise repeat the
        // same field forever.
        start = dot + 1;
        // An empty field is not counted, so an empty text ends with 0 fields and gives false.
        if (field.empty())
            continue;
        // Read as a decimal integer would be: blanks, a sign, then digits.
        std::size_t i = 0;
        while (i < field.size() && std::isspace(static_cast<unsigned char>(field[i])))
            ++i;
        bool negative = false;
        if (i < field.size() && (field[i] == '+' || field[i] == '-'))
            negative = field[i++] == '-';
        if (i >= field.size() || !std::isdigit(static_cast<unsigned char>(field[i])))
            return false;
        long long value = 0;
        for (; i < field.size() && std::isdigit(static_cast<unsigned char>(field[i])); ++i) {
            value = value * 10 + (field[i] - '0');
            // Checked after each digit, so that long digit runs cannot overflow value. The limit
            // is one above INT_MAX because INT_MIN has that magnitude; the sign is applied only
            // afterwards.
            if (value > static_cast<long long>(INT_MAX) + 1)
                return false;
        }
        if (negative)
            value = -value;
        if (value > INT_MAX || value < INT_MIN)
            return false;
        // The unsigned conversion turns negative values into very large ones, so one comparison
        // rejects both -1 and 256.
        if (static_cast<unsigned int>(static_cast<int>(value)) > 255u)
            return false;
        ++fields;
    }
    return fields == 4;
}

} // namespace Qrv::Configuration
