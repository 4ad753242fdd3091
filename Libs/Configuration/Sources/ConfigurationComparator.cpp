/*
 * Finds the parameters that differ between two configurations. Each tree is flattened into a list
 * of URIs and nodes, and an index over each list lets a parameter be looked up by URI in the other
 * tree. The first configuration counts as the newer one, which decides what is called added and
 * what removed.
 */
#include "Qrv/Configuration/ConfigurationComparator.hpp"

#include <map>
#include <typeinfo>
#include <utility>

#include "Qrv/Configuration/Configuration.hpp"
#include "Qrv/Configuration/ParameterNode.hpp"

namespace Qrv::Configuration {

namespace {

using Entries = std::vector<std::pair<URI, const Node*>>;

// Walks the tree depth first, parent before children, and builds each URI from the child names on
// the way down.
void Collect(const Node* node, const URI& uri, Entries& entries)
{
    entries.emplace_back(uri, node);
    for (const auto& child : node->GetChildren())
        Collect(child.second.get(), uri.Append(child.first), entries);
}

Entries Extract(const Configuration& configuration)
{
    Entries entries;
    if (configuration.GetRoot() != nullptr)
        Collect(configuration.GetRoot(), URI(), entries);
    return entries;
}

std::map<URI, const Node*> Index(const Entries& entries)
{
    std::map<URI, const Node*> index;
    for (const auto& [uri, node] : entries)
        index.emplace(uri, node);
    return index;
}

} // namespace

// Appends the URIs in the same parent-first order, but takes them from the nodes themselves. A
// null node adds nothing.
void ConfigurationComparator::URIExtractor(const Node* node, std::vector<URI>& uris)
{
    if (node == nullptr)
        return;
    uris.push_back(node->AbsoluteURI().WithoutPrefix());
    for (const auto& child : node->GetChildren())
        URIExtractor(child.second.get(), uris);
}

Differences ConfigurationComparator::Compare(const Configuration& first, const Configuration& second)
{
    // Membership is looked up in an index instead of scanning the other
    // list; the entries and their order are those of the scans.
    const Entries firstEntries = Extract(first);
    const Entries secondEntries = Extract(second);
    const std::map<URI, const Node*> firstIndex = Index(firstEntries);
    const std::map<URI, const Node*> secondIndex = Index(secondEntries);

    // Removed entries come first, then added and modified ones mixed. With a=1, b=2 in first and
    // a=3, c=4 in second, c is Removed, a is Modified and b is Added.
    std::vector<Difference> differences;
    for (const auto& [uri, node] : secondEntries)
        if (Configuration::ParameterTypeOf(node) != Configuration::NoParameter && !firstIndex.contains(uri))
            differences.emplace_back(uri, Difference::Removed);
    for (const auto& [uri, node] : firstEntries) {
        const int kind = Configuration::ParameterTypeOf(node);
        if (kind == Configuration::NoParameter)
            continue;
        auto other = secondIndex.find(uri);
        if (other == secondIndex.end()) {
            differences.emplace_back(uri, Difference::Added);
            continue;
        }
        // Values are compared only between parameters of the same kind, which is also what the
        // casts below rely on. A change of kind yields no entry.
        if (Configuration::ParameterTypeOf(other->second) != kind)
            continue;
        const auto* mine = static_cast<const ParameterNode*>(node);
        if (!mine->IsParameterValueEqual(static_cast<const ParameterNode*>(other->second)))
            differences.emplace_back(uri, Difference::Modified);
    }
    return Differences(std::move(differences));
}

} // namespace Qrv::Configuration
