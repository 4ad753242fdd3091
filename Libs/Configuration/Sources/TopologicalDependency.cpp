/*
 * Ties dependent parameters to the parameters they depend on, both named by URIs relative to a
 * root node and grouped by alias. Each constructor runs Check, which has Resolve turn the URIs
 * into ParameterNode pointers and throws when one is missing, so a constructed object starts out
 * valid. UpdateValidity later repeats the lookup without that exception and leaves the outcome in
 * valid_. The alias accessors read the two maps that Resolve fills, so the raw pointers they hand
 * out come from its latest run.
 */
#include "Qrv/Configuration/TopologicalDependency.hpp"

#include <algorithm>
#include <stdexcept>

#include "Qrv/Configuration/DependencyOwnerModifier.hpp"
#include "Qrv/Configuration/ParameterNode.hpp"

namespace Qrv::Configuration {

namespace {

// Compares each pair of entries once and rejects two URIs that share an alias: with /a and /b both
// mapped to x the call throws. An empty map or a single entry passes.
void CheckAliases(const TopologicalDependency::URIAliases& aliases)
{
    for (auto a = aliases.begin(); a != aliases.end(); ++a)
        for (auto b = a + 1; b != aliases.end(); ++b)
            if (a->second == b->second)
                throw std::runtime_error("The same alias could not represent different TemplatedURIs");
}

// Wraps one URI in a map with a single entry, so the constructors for one dependent can use the
// same resolving code as those that take a map.
TopologicalDependency::URIAliases SingleDependent(const URI& dependent)
{
    TopologicalDependency::URIAliases map;
    map[dependent] = std::string();
    return map;
}

} // namespace

// Repeated aliases are accepted here: several URIs may share one and so form an aggregated alias.
TopologicalDependency::TopologicalDependency(Node* root, URIAliases&& dependents, URIAliases&& dependors,
                                             std::shared_ptr<DependencyOwnerModifier> modifier)
    : root_(root), dependentURIs_(std::move(dependents)), dependorURIs_(std::move(dependors)),
      modifier_(std::move(modifier))
{
    Check();
}

TopologicalDependency::TopologicalDependency(Node* root, URIAliases&& dependents, URIAliases&& dependors,
                                             Values&& values, std::shared_ptr<DependencyOwnerModifier> modifier)
    : TopologicalDependency(root, std::move(dependents), std::move(dependors), std::move(modifier))
{
    // Resolving does not read values_, so they can be stored after the delegated constructor has
    // done its checks.
    values_ = std::move(values);
}

// Unlike the constructors that take a map of dependents, this one demands a distinct alias for
// each dependor. The root is tested before the aliases, so a null root is the error reported when
// both are wrong.
TopologicalDependency::TopologicalDependency(Node* root, const URI& dependent, URIAliases&& dependors,
                                             std::shared_ptr<DependencyOwnerModifier> modifier)
    : root_(root), dependentURIs_(SingleDependent(dependent)), dependorURIs_(std::move(dependors)),
      modifier_(std::move(modifier))
{
    if (root_ == nullptr)
        throw std::runtime_error("Dependency root is null");
    CheckAliases(dependorURIs_);
    Check();
}

TopologicalDependency::TopologicalDependency(Node* root, const URI& dependent, URIAliases&& dependors,
                                             Values&& values, std::shared_ptr<DependencyOwnerModifier> modifier)
    : TopologicalDependency(root, dependent, std::move(dependors), std::move(modifier))
{
    values_ = std::move(values);
}

// Takes nodes the caller has already looked up, which spares the walk from the root. They must
// follow the iteration order of the two maps, dependents first: with two dependents and one
// dependor, resolved[0] and resolved[1] are the dependents and resolved[2] is the dependor.
TopologicalDependency::TopologicalDependency(Node* root, URIAliases&& dependents, URIAliases&& dependors,
                                             Values&& values, std::shared_ptr<DependencyOwnerModifier> modifier,
                                             const std::vector<Node*>& resolved)
    : root_(root), dependentURIs_(std::move(dependents)), dependorURIs_(std::move(dependors)),
      modifier_(std::move(modifier))
{
    // Resolve steps through the array without a bound of its own, so the count has to match before
    // it starts.
    if (resolved.size() != dependentURIs_.size() + dependorURIs_.size())
        throw std::runtime_error("Invalid dependency");
    Check(resolved.data());
    values_ = std::move(values);
}

void TopologicalDependency::Check(Node* const* resolved)
{
    if (root_ == nullptr)
        throw std::runtime_error("Dependency root is null");
    Resolve(resolved);
    if (!valid_)
        throw std::runtime_error("Invalid dependency");
}

// Searches from root_ again, even if the object was built from nodes supplied by the caller.
void TopologicalDependency::UpdateValidity()
{
    Resolve(nullptr);
}

// Rebuilds both parameter maps from scratch. valid_ is cleared first and set only at the end, so
// an early return leaves the object invalid, with the maps holding just what was found before the
// failure.
void TopologicalDependency::Resolve(Node* const* resolved)
{
    valid_ = false;
    dependentParameters_.clear();
    dependorParameters_.clear();
    // The resolved pointer is captured by reference, so its increments carry over from the call
    // for the dependents to the call for the dependors.
    auto resolve = [this, &resolved](const URIAliases& uris, AliasParameters& parameters, bool mark) {
        parameters.reserve(uris.size());
        for (const auto& [uri, alias] : uris) {
            Node* node = resolved != nullptr ? *resolved++ : root_->GetChild(SubURI(uri));
            ParameterNode* parameter = Node::ParameterOf(node);
            if (parameter == nullptr)
                return false;
            std::vector<ParameterNode*>& list = parameters[alias];
            // Two URIs under one alias can lead to the same parameter. It is listed once, so an
            // alias counts as aggregated only when it covers different parameters.
            if (std::find(list.begin(), list.end(), parameter) == list.end()) {
                list.push_back(parameter);
                if (mark && modifier_)
                    modifier_->SetDependencyOwner(*parameter);
            }
        }
        return true;
    };
    if (!resolve(dependentURIs_, dependentParameters_, true))
        return;
    if (!resolve(dependorURIs_, dependorParameters_, false))
        return;
    valid_ = true;
}

// The URI is compared with the stored dependor URIs as they are, so it has to be relative to root_
// too. A match counts only if the last resolve reached its alias.
bool TopologicalDependency::DependsOn(const URI& relative) const
{
    if (dependentURIs_.empty())
        return false;
    // A handful of URIs: a scan comparing interned names by identity is
    // cheaper than a search that compares their texts.
    for (const auto& [uri, alias] : dependorURIs_)
        if (uri == relative)
            return dependorParameters_.contains(alias);
    return false;
}

// Needs exactly one alias with exactly one parameter behind it; anything else throws.
ParameterNode* TopologicalDependency::DependentParameter()
{
    if (dependentParameters_.size() != 1)
        throw std::runtime_error("Available only with only one dependent parameter");
    const std::vector<ParameterNode*>& list = dependentParameters_.begin()->second;
    if (list.size() != 1)
        throw std::runtime_error("Aggregated alias");
    return list.front();
}

const ParameterNode* TopologicalDependency::DependentParameter() const
{
    return const_cast<TopologicalDependency*>(this)->DependentParameter();
}

const std::vector<ParameterNode*>* TopologicalDependency::Find(const AliasParameters& map,
                                                               const std::string& alias) const
{
    auto it = map.find(alias);
    return it != map.end() ? &it->second : nullptr;
}

// An unknown alias gives null, whereas an aggregated one throws, because one pointer cannot stand
// for several parameters. Callers can ask IsAggregatedDependentParameterAlias first and then walk
// the iterators.
ParameterNode* TopologicalDependency::DependentParameter(const std::string& alias) const
{
    const auto* list = Find(dependentParameters_, alias);
    if (list == nullptr || list->empty())
        return nullptr;
    if (list->size() > 1)
        throw std::runtime_error("Aggregated alias");
    return list->front();
}

ParameterNode* TopologicalDependency::DependorParameter(const std::string& alias) const
{
    const auto* list = Find(dependorParameters_, alias);
    if (list == nullptr || list->empty())
        return nullptr;
    if (list->size() > 1)
        throw std::runtime_error("Aggregated alias");
    return list->front();
}

bool TopologicalDependency::IsAggregatedDependentParameterAlias(const std::string& alias) const
{
    const auto* list = Find(dependentParameters_, alias);
    return list != nullptr && list->size() > 1;
}

bool TopologicalDependency::IsAggregatedDependorParameterAlias(const std::string& alias) const
{
    const auto* list = Find(dependorParameters_, alias);
    return list != nullptr && list->size() > 1;
}

// For an unknown alias, begin and end both come from none_, so a loop over the range ends at once.
TopologicalDependency::ParameterConstIterator
TopologicalDependency::DependentsParameterCBegin(const std::string& alias) const
{
    const auto* list = Find(dependentParameters_, alias);
    return list != nullptr ? list->cbegin() : none_.cbegin();
}

TopologicalDependency::ParameterConstIterator
TopologicalDependency::DependentsParameterCEnd(const std::string& alias) const
{
    const auto* list = Find(dependentParameters_, alias);
    return list != nullptr ? list->cend() : none_.cend();
}

TopologicalDependency::ParameterConstIterator
TopologicalDependency::DependorsParameterCBegin(const std::string& alias) const
{
    const auto* list = Find(dependorParameters_, alias);
    return list != nullptr ? list->cbegin() : none_.cbegin();
}

TopologicalDependency::ParameterConstIterator
TopologicalDependency::DependorsParameterCEnd(const std::string& alias) const
{
    const auto* list = Find(dependorParameters_, alias);
    return list != nullptr ? list->cend() : none_.cend();
}

// A name without a value gives an empty string, which a caller cannot tell from a stored empty
// value.
std::string TopologicalDependency::InstantiatedTemplatedNodeValue(const std::string& name) const
{
    auto it = values_.find(name);
    return it != values_.end() ? it->second : std::string();
}

} // namespace Qrv::Configuration
