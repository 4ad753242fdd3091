/*
 * Turns pairs of templated URI texts and aliases into dependencies and validation rules attached
 * to a node tree. The Build methods share one path: Expand parses the texts, finds the node at the
 * longest placeholder-free path they have in common, and makes a TopologicalDependencies from what
 * remains of the URIs below it. Build then wraps that in its own kind of dependency or rule and
 * adds it to the node found. The kinds differ in the owner modifier given to Expand and in the
 * object added. Parsed texts are cached for the whole process behind a mutex.
 */
#include "Qrv/Configuration/DependencyBuilder.hpp"

#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "Qrv/Configuration/BooleanValueMetadata.hpp"
#include "Qrv/Configuration/DependencyOwnerModifier.hpp"
#include "Qrv/Configuration/EnumerationValueMetadata.hpp"
#include "Qrv/Configuration/IntegerValueMetadata.hpp"
#include "Qrv/Configuration/InterParameterValidationRule.hpp"
#include "Qrv/Configuration/ListValueMetadata.hpp"
#include "Qrv/Configuration/MetadataDependency.hpp"
#include "Qrv/Configuration/Node.hpp"
#include "Qrv/Configuration/ParameterValidationRule.hpp"
#include "Qrv/Configuration/StringValueMetadata.hpp"
#include "Qrv/Configuration/UnionValueMetadata.hpp"
#include "Qrv/Configuration/ValidationResults.hpp"
#include "Qrv/Configuration/Visibility.hpp"

namespace Qrv::Configuration {

namespace {

std::map<TemplatedURI, std::string> Relative(const DependencyBuilder::Pairs& pairs, const URI& root)
{
    std::map<TemplatedURI, std::string> relative;
    for (const auto& [text, alias] : pairs)
        relative[TemplatedURI(text).RelativeURIFrom(root)] = alias; // the later alias wins
    return relative;
}

// The URI of a text as TemplatedURI(text) parses it. The same texts are
// registered again for every tree a factory makes: the names of a text that
// parses are kept for the process (a handful of texts per dependency kind),
// and the URI made again from them (a text that does not parse throws every
// time).
TemplatedURI ParsedOnce(const std::string& text)
{
    // Guards parsed, which all callers in the process share.
    static std::mutex mutex;
    static std::unordered_map<std::string, std::vector<URI::NodeID>> parsed;
    {
        // The lock ends with this block, so the parse below runs without it. It has to end here,
        // since std::mutex is not recursive and the second lock_guard would otherwise wait on its
        // own thread. A hit builds its URI while the lock is still held.
        const std::lock_guard<std::mutex> lock(mutex);
        auto found = parsed.find(text);
        if (found != parsed.end())
            return TemplatedURI(found->second);
    }
    TemplatedURI uri(text);
    const std::lock_guard<std::mutex> lock(mutex);
    // Two threads may miss the same text and both parse it. emplace then keeps the entry that came
    // first, and both callers still get equal URIs.
    parsed.emplace(text, uri.Names());
    return uri;
}

// The texts of a side parsed, in order.
std::vector<TemplatedURI> Parsed(const DependencyBuilder::Pairs& pairs)
{
    std::vector<TemplatedURI> parsed;
    parsed.reserve(pairs.size());
    for (const auto& entry : pairs)
        parsed.push_back(ParsedOnce(entry.first));
    return parsed;
}

// How many names of `first`, none a placeholder, begin `other` too.
std::size_t SharedNames(const TemplatedURI& first, const TemplatedURI& other, std::size_t most)
{
    const std::vector<URI::NodeID>& a = first.Names();
    const std::vector<URI::NodeID>& b = other.Names();
    std::size_t count = 0;
    // The caller keeps `most` within the size of `first`, so a[count] stays in range once count <
    // most holds. With a/b/c, a/b/d and most 3, the first two names match and the result is 2.
    while (count < most && count < b.size() && a[count] == b[count] && !TemplatedURI::IsPlaceholder(a[count]))
        ++count;
    return count;
}

// The URIs below their first `prefix` names, each with its alias (the
// later alias wins).
TopologicalDependencies::TemplatedAliases Below(std::vector<TemplatedURI>& parsed,
                                                const DependencyBuilder::Pairs& pairs, std::size_t prefix)
{
    TopologicalDependencies::TemplatedAliases below;
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        const std::vector<URI::NodeID>& names = parsed[i].Names();
        // parsed and pairs run in parallel, so index i is the same entry in both. prefix must not
        // exceed the number of names in any URI, which holds because SharedNames stopped within
        // each one. With prefix 2, a/b/c/d becomes c/d, and a/b is left with no names.
        below[TemplatedURI(std::vector<URI::NodeID>(names.begin() + static_cast<std::ptrdiff_t>(prefix),
                                                    names.end()))] = pairs[i].second;
    }
    return below;
}

} // namespace

// Takes over both lists. There must be a dependent, because GetDependencyRootURI and Expand call
// front() on that list; the dependors may be empty.
DependencyBuilder::DependencyBuilder(Pairs&& dependents, Pairs&& dependors)
    : dependents_(std::move(dependents)), dependors_(std::move(dependors))
{
    // Tests the member, as the parameter has already been moved from.
    if (dependents_.empty())
        throw std::runtime_error("A dependency needs at least one dependent");
}

// A lone dependent gets the fixed alias "single".
DependencyBuilder::DependencyBuilder(const std::string& dependent, Pairs&& dependors)
    : DependencyBuilder(Pairs{{dependent, "single"}}, std::move(dependors))
{
}

// Starts from the first dependent and shortens the prefix against the dependents and dependors in
// turn, so the result lies above or at each of them.
URI DependencyBuilder::GetDependencyRootURI() const
{
    TemplatedURI prefix(dependents_.front().first);
    for (const auto& entry : dependents_)
        prefix = prefix.CommonPrefix(TemplatedURI(entry.first));
    for (const auto& entry : dependors_)
        prefix = prefix.CommonPrefix(TemplatedURI(entry.first));
    return prefix.Instantiate();
}

// The node stays owned by the tree; the pointer is only borrowed. A null root and a URI without a
// node both throw, so callers can use the result without a null test.
Node* DependencyBuilder::GetDependencyRoot(Node* root, const URI& uri) const
{
    Node* node = root != nullptr ? root->GetChild(SubURI(uri)) : nullptr;
    if (node == nullptr)
        throw std::runtime_error("Cannot compute dependency root");
    return node;
}

std::map<TemplatedURI, std::string> DependencyBuilder::CreateRelativeDependentTemplatedURIAliases(const URI& root) const
{
    return Relative(dependents_, root);
}

std::map<TemplatedURI, std::string> DependencyBuilder::CreateRelativeDependorTemplatedURIAliases(const URI& root) const
{
    return Relative(dependors_, root);
}

// anchor is an output: it is set to the node that the relative URIs start from, and the Build
// methods add their result there. If no such node exists the call throws, so they never go on with
// the null they began with.
TopologicalDependencies DependencyBuilder::Expand(Node* root, std::shared_ptr<DependencyOwnerModifier> modifier,
                                                  Node*& anchor) const
{
    // What GetDependencyRootURI and the two CreateRelative... make, each
    // text parsed once: the root is the names every URI begins with, up to
    // the first placeholder of the first dependent, and every URI is taken
    // below it.
    std::vector<TemplatedURI> dependentURIs = Parsed(dependents_);
    std::vector<TemplatedURI> dependorURIs = Parsed(dependors_);
    const TemplatedURI& first = dependentURIs.front();
    std::size_t prefix = first.Names().size();
    // The loop includes `first` itself, and that comparison is what ends the prefix at its own
    // first placeholder. After that the prefix can only shrink: for dependent a/b/c and dependor
    // a/x it goes 3, 3, 1, so the anchor is a and the relative URIs are b/c and x.
    for (const TemplatedURI& uri : dependentURIs)
        prefix = SharedNames(first, uri, prefix);
    for (const TemplatedURI& uri : dependorURIs)
        prefix = SharedNames(first, uri, prefix);
    const URI rootURI(std::vector<URI::NodeID>(first.Names().begin(),
                                               first.Names().begin() + static_cast<std::ptrdiff_t>(prefix)));
    anchor = GetDependencyRoot(root, rootURI);
    TopologicalDependencies::TemplatedAliases dependors = Below(dependorURIs, dependors_, prefix);
    TopologicalDependencies::TemplatedAliases dependents = Below(dependentURIs, dependents_, prefix);
    return TopologicalDependencies(anchor, std::move(dependents), std::move(dependors), std::move(modifier));
}

void ResetDependencyBuilder::Build(Node* root)
{
    Node* anchor = nullptr;
    TopologicalDependencies expanded = Expand(root, std::make_shared<ResetDependencyOwnerModifier>(), anchor);
    // expanded is handed over by move and must not be used after this.
    anchor->GetDependencies().AddDependency(std::make_unique<ResetDependency>(std::move(expanded), type_));
}

// M selects the metadata type that function_ works on; the tree walk and the owner modifier are
// the same for each M.
template <class M>
void MetadataDependencyBuilder<M>::Build(Node* root)
{
    Node* anchor = nullptr;
    TopologicalDependencies expanded =
        Expand(root, std::make_shared<DynamicMetadataDependencyOwnerModifier>(), anchor);
    std::unique_ptr<MetadataDependencyBase> dependency =
        std::make_unique<MetadataDependency<M>>(std::move(expanded), function_);
    anchor->GetDependencies().AddDependency(std::move(dependency));
}

// Shares MetadataDependency with the template above, with Visibility as its type, but marks nodes
// through a modifier of its own.
void CommonMetadataDependencyBuilder::Build(Node* root)
{
    Node* anchor = nullptr;
    TopologicalDependencies expanded = Expand(root, std::make_shared<CommonMetadataDependencyOwnerModifer>(), anchor);
    anchor->GetDependencies().AddDependency(
        std::make_unique<MetadataDependency<Visibility>>(std::move(expanded), function_));
}

// Rules are added through a call separate from AddDependency and carry a priority_.
void InterParameterValidationRuleBuilder::Build(Node* root)
{
    Node* anchor = nullptr;
    TopologicalDependencies expanded = Expand(root, std::make_shared<InterParameterDependencyOwnerModifier>(), anchor);
    anchor->GetDependencies().AddInterParameterValidationRule(
        std::make_unique<InterParameterValidationRule>(std::move(expanded), function_, priority_));
}

template <class T>
void ParameterValidationRuleBuilder<T>::Build(Node* root)
{
    Node* anchor = nullptr;
    TopologicalDependencies expanded = Expand(root, std::make_shared<ParameterDependencyOwnerModifier>(), anchor);
    anchor->GetDependencies().AddParameterValidationRule(
        std::make_unique<ParameterValidationRule<T>>(std::move(expanded), function_, priority_));
}

// Build is a template member defined in this source file, so other sources can link only against
// the types instantiated here. A new metadata type needs a line of its own.
template class MetadataDependencyBuilder<IntegerValueMetadata>;
template class MetadataDependencyBuilder<StringValueMetadata>;
template class MetadataDependencyBuilder<BooleanValueMetadata>;
template class MetadataDependencyBuilder<EnumerationValueMetadata>;
template class MetadataDependencyBuilder<ListValueMetadata>;
template class MetadataDependencyBuilder<UnionValueMetadata>;
// The same holds for rules, which are instantiated by the type of the parameter's value rather
// than by its metadata.
template class ParameterValidationRuleBuilder<int>;
template class ParameterValidationRuleBuilder<bool>;
template class ParameterValidationRuleBuilder<std::string>;
template class ParameterValidationRuleBuilder<unsigned int>;
template class ParameterValidationRuleBuilder<std::vector<std::string>>;

} // namespace Qrv::Configuration
