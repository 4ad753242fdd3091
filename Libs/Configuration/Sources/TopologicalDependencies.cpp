#include "Qrv/Configuration/TopologicalDependencies.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <type_traits>

#include "Qrv/Configuration/Node.hpp"
#include "Qrv/Configuration/ParameterNode.hpp"

namespace Qrv::Configuration {

namespace {

void CheckAliases(const TopologicalDependencies::TemplatedAliases& aliases)
{
    for (auto a = aliases.begin(); a != aliases.end(); ++a)
        for (auto b = a + 1; b != aliases.end(); ++b)
            if (a->second == b->second && a->first != b->first)
                throw std::runtime_error("The same alias could not represent different TemplatedURIs");
}

TopologicalDependencies::TemplatedAliases CheckedAliases(TopologicalDependencies::TemplatedAliases&& aliases)
{
    CheckAliases(aliases);
    return std::move(aliases);
}

// The position of the URI's first placeholder; the count of its names when
// it has none.
std::size_t FirstPlaceholderOf(const TemplatedURI& templated)
{
    return templated.FirstPlaceholder();
}

// Whether the URI's first placeholder is an expandable one, [x].
bool ExpendableFirst(const TemplatedURI& templated)
{
    const std::size_t first = FirstPlaceholderOf(templated);
    return first != templated.Names().size() && templated.Names()[first].ToString().front() == '[';
}

// The node of the URI's names before its first placeholder; null when absent.
const Node* HolderOfFirst(Node* root, const TemplatedURI& templated)
{
    const std::vector<URI::NodeID>& names = templated.Names();
    return root->GetChild(SubURI(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(
                                                                    FirstPlaceholderOf(templated))));
}

// The map with the generic placeholder `name` of its URIs set to `value`. A
// map passed as an rvalue is no longer needed: its URIs and aliases are moved
// instead of copied, and the same map comes out.
template <class Aliases>
TopologicalDependencies::TemplatedAliases InstantiateGenericOf(Aliases&& map, const std::string& name,
                                                               const URI::NodeID& value)
{
    TopologicalDependencies::TemplatedAliases::container_type result;
    if constexpr (!std::is_lvalue_reference_v<Aliases>) {
        // Bound where they are.
        result = std::move(map).TakeItems();
        for (auto& item : result)
            item.first.BindGeneric(name, value);
    } else {
        result.reserve(map.size());
        for (const auto& [templated, alias] : map) {
            result.emplace_back(templated, alias);
            result.back().first.BindGeneric(name, value);
        }
    }
    // Binding mostly keeps the order: then no URI is searched for.
    return TopologicalDependencies::TemplatedAliases::FromItems(std::move(result));
}

// Finds the nodes of URIs under one root, as root->GetChild does, from the
// deepest node the URI shares with the one found before it (the URIs of an
// instance mostly differ in their last names): that node is the last one
// found, or one of its ancestors. The tree must not change while it is used.
class NodeWalk {
public:
    explicit NodeWalk(Node* root) : root_(root) {}

    Node* Find(const URI& uri)
    {
        const std::vector<URI::NodeID>& names = uri.Names();
        Node* from = root_;
        std::size_t shared = 0;
        if (last_ != nullptr) {
            const std::vector<URI::NodeID>& before = *lastNames_;
            const std::size_t most = std::min(before.size(), names.size());
            while (shared < most && names[shared] == before[shared])
                ++shared;
            from = last_;
            for (std::size_t up = before.size(); up > shared; --up)
                from = from->GetParent();
        }
        Node* node = from->GetChild(SubURI(names.begin() + static_cast<std::ptrdiff_t>(shared), names.end()));
        if (node != nullptr) {
            last_ = node;
            lastNames_ = &names;
        }
        return node;
    }

private:
    Node* root_;
    // The node of *lastNames_ (a URI of the maps being resolved, which
    // outlive the walk), the last one found.
    Node* last_ = nullptr;
    const std::vector<URI::NodeID>* lastNames_ = nullptr;
};

// Appends the node of each URI under the walk's root to `nodes`; false at
// the first URI with no node.
bool AppendNodes(NodeWalk& walk, const TopologicalDependency::URIAliases& uris, std::vector<Node*>& nodes)
{
    for (const auto& entry : uris) {
        Node* node = walk.Find(entry.first);
        if (node == nullptr)
            return false;
        nodes.push_back(node);
    }
    return true;
}

// The first URI with a placeholder, dependents first; null when none has one.
const TemplatedURI* FirstTemplated(const TopologicalDependencies::TemplatedAliases& dependents,
                                   const TopologicalDependencies::TemplatedAliases& dependors)
{
    for (const auto& entry : dependents)
        if (entry.first.HasTemplatedNode())
            return &entry.first;
    for (const auto& entry : dependors)
        if (entry.first.HasTemplatedNode())
            return &entry.first;
    return nullptr;
}

// Whether some URI of the maps goes through a changed child; with
// `expanding`, only the URIs whose first placeholder is an expandable one
// (those the expansion of this level resolves) are looked at.
bool Crosses(const TopologicalDependencies::TemplatedAliases& dependents,
             const TopologicalDependencies::TemplatedAliases& dependors, const std::vector<LayoutChange>& changes,
             bool expanding)
{
    auto crosses = [&changes, expanding](const TopologicalDependencies::TemplatedAliases& side) {
        for (const auto& entry : side) {
            const TemplatedURI& templated = entry.first;
            if (expanding && !ExpendableFirst(templated))
                continue;
            for (const LayoutChange& change : changes)
                if (change.IsCrossedBy(templated.Names()))
                    return true;
        }
        return false;
    };
    return crosses(dependents) || crosses(dependors);
}

TopologicalDependencies::TemplatedAliases SingleDependent(const TemplatedURI& dependent)
{
    TopologicalDependencies::TemplatedAliases map;
    map[dependent] = "single";
    return map;
}

} // namespace

TopologicalDependencies::TopologicalDependencies(Node* root, TemplatedAliases&& dependents,
                                                 TemplatedAliases&& dependors,
                                                 std::shared_ptr<DependencyOwnerModifier> modifier)
    : root_(root), dependents_(CheckedAliases(std::move(dependents))), dependors_(CheckedAliases(std::move(dependors))),
      modifier_(std::move(modifier))
{
    Build();
}

TopologicalDependencies::TopologicalDependencies(Node* root, const TemplatedURI& dependent,
                                                 TemplatedAliases&& dependors,
                                                 std::shared_ptr<DependencyOwnerModifier> modifier)
    : root_(root), dependents_(SingleDependent(dependent)), dependors_(CheckedAliases(std::move(dependors))),
      modifier_(std::move(modifier))
{
    Build();
}

TopologicalDependencies::TopologicalDependencies(TopologicalDependencies&& other) noexcept
    : root_(other.root_), dependents_(std::move(other.dependents_)), dependors_(std::move(other.dependors_)),
      instances_(std::move(other.instances_)), modifier_(std::move(other.modifier_))
{
    other.root_ = nullptr;
}

void TopologicalDependencies::Invalidate()
{
    indexed_ = false;
    dependorsIndexed_ = false;
    dependentsIndexed_ = false;
}

std::size_t TopologicalDependencies::HashOf(const URI& uri)
{
    // Names are interned: the address of a name's text identifies it.
    std::size_t hash = uri.Size();
    for (const URI::NodeID& name : uri.Names())
        hash = hash * 1000003u ^ std::hash<const void*>()(&name.ToString());
    return hash;
}

void TopologicalDependencies::Build()
{
    Invalidate();
    instances_.clear();
    if (root_ == nullptr)
        throw std::runtime_error("Dependency root is null");
    TemplatedAliases dependents(dependents_);
    TemplatedAliases dependors(dependors_);
    Values values;
    Expand(root_, std::move(dependents), std::move(dependors), values);
}

void TopologicalDependencies::ReBuild(const std::vector<LayoutChange>& changes)
{
    if (root_ == nullptr)
        throw std::runtime_error("Dependency root is null");
    if (!GoesThrough(changes))
        return;
    Invalidate();
    std::vector<TopologicalDependency> old;
    old.swap(instances_);
    instances_.reserve(old.size());
    TemplatedAliases dependents(dependents_);
    TemplatedAliases dependors(dependors_);
    Values values;
    BuildKeeping(root_, std::move(dependents), std::move(dependors), values, old, 0, old.size(), changes);
}

void TopologicalDependencies::BuildKeeping(Node* root, TemplatedAliases&& dependents, TemplatedAliases&& dependors,
                                           Values& values, std::vector<TopologicalDependency>& old,
                                           std::size_t first, std::size_t last,
                                           const std::vector<LayoutChange>& changes)
{
    // Nothing these maps lead to changed: the old expansion of the same maps
    // made these instances from the same nodes.
    if (!Crosses(dependents, dependors, changes, false)) {
        for (std::size_t i = first; i < last; ++i)
            instances_.push_back(std::move(old[i]));
        return;
    }
    // Nothing old to keep, or an expandable placeholder over changed
    // children (the maps below differ from the old ones): expanded anew.
    if (first == last || Crosses(dependents, dependors, changes, true)) {
        Expand(root, std::move(dependents), std::move(dependors), values);
        return;
    }
    // The expandable placeholders resolve over unchanged children, as they
    // did for the old instances: the maps below are the old ones.
    std::string name;
    const Node* holder = Level(root, dependents, dependors, values, name);
    if (holder == nullptr)
        return;
    // The old instances of these maps come in the order of the holder's
    // children then, by the value of this placeholder: those of each child
    // that is still there are found past those of the children before it.
    static const std::string none;
    auto valueOf = [&name](const TopologicalDependency& instance) -> const std::string& {
        auto found = instance.GetValues().find(name);
        return found == instance.GetValues().end() ? none : found->second;
    };
    const auto begin = old.begin();
    auto cursor = begin + static_cast<std::ptrdiff_t>(first);
    const auto end = begin + static_cast<std::ptrdiff_t>(last);
    // The expansion reads the tree and changes none of its children.
    const Node::Children& children = holder->GetChildren();
    const Binding binding(values, name);
    for (std::size_t i = 0; i < children.size(); ++i) {
        const URI::NodeID& child = (children.begin() + static_cast<std::ptrdiff_t>(i))->first;
        const std::string& text = child.ToString();
        const auto from = std::partition_point(
            cursor, end, [&](const TopologicalDependency& instance) { return valueOf(instance) < text; });
        const auto to = std::partition_point(
            from, end, [&](const TopologicalDependency& instance) { return valueOf(instance) == text; });
        cursor = to;
        const bool lastChild = i + 1 == children.size();
        values[name] = text;
        const auto from_ = static_cast<std::size_t>(from - begin);
        const auto to_ = static_cast<std::size_t>(to - begin);
        if (lastChild)
            BuildKeeping(root, InstantiateGenericOf(std::move(dependents), name, child),
                         InstantiateGenericOf(std::move(dependors), name, child), values, old, from_, to_,
                         changes);
        else
            BuildKeeping(root, InstantiateGenericOf(dependents, name, child),
                         InstantiateGenericOf(dependors, name, child), values, old, from_, to_, changes);
    }
}

void TopologicalDependencies::UpdateValidity()
{
    Invalidate();
    for (TopologicalDependency& instance : instances_)
        instance.UpdateValidity();
}

namespace {

// Splits pairs sorted by key into the keys and, in the same order, the values.
template <class K, class V>
void Split(std::vector<std::pair<K, V>>& pairs, std::vector<K>& keys, std::vector<V>& values)
{
    keys.clear();
    values.clear();
    keys.reserve(pairs.size());
    values.reserve(pairs.size());
    for (const auto& [key, value] : pairs) {
        keys.push_back(key);
        values.push_back(value);
    }
}

// The run of `values` whose keys equal `key`, `keys` sorted.
template <class K, class V>
std::span<const V> RunOf(const std::vector<K>& keys, const std::vector<V>& values, const K& key)
{
    const auto range = std::equal_range(keys.begin(), keys.end(), key);
    return std::span<const V>(values.data() + (range.first - keys.begin()),
                              static_cast<std::size_t>(range.second - range.first));
}

// An order of URIs that keeps equal ones together: by their names'
// interned addresses.
bool NamesBefore(const URI& a, const URI& b)
{
    const auto& left = a.Names();
    const auto& right = b.Names();
    if (left.size() != right.size())
        return left.size() < right.size();
    for (std::size_t i = 0; i < left.size(); ++i)
        if (left[i] != right[i])
            return std::less<const void*>()(&left[i].ToString(), &right[i].ToString());
    return false;
}

} // namespace

void TopologicalDependencies::MakeFilter(const std::vector<std::size_t>& hashes, std::vector<std::uint64_t>& filter,
                                         std::size_t& mask)
{
    std::size_t bits = 64;
    while (bits < hashes.size() * 8)
        bits *= 2;
    filter.assign(bits / 64, 0);
    mask = bits - 1;
    for (const std::size_t hash : hashes) {
        const std::size_t bit = FilterBit(hash, mask);
        filter[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
}

std::span<const TopologicalDependency* const>
TopologicalDependencies::SearchSingleDependent(const ParameterNode* parameter) const
{
    if (!indexed_) {
        std::vector<std::pair<const ParameterNode*, const TopologicalDependency*>> pairs;
        for (const TopologicalDependency& instance : instances_) {
            if (!instance.IsValid())
                continue;
            const auto& dependents = instance.GetDependents();
            if (dependents.size() == 1 && dependents.begin()->second.size() == 1)
                pairs.emplace_back(dependents.begin()->second.front(), &instance);
        }
        // By parameter, then in instance order (the instances' addresses ascend).
        std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
            return std::less<const void*>()(a.first, b.first) ||
                   (a.first == b.first && std::less<const void*>()(a.second, b.second));
        });
        Split(pairs, singleDependents_, bySingleDependent_);
        std::vector<std::size_t> hashes;
        hashes.reserve(singleDependents_.size());
        for (const ParameterNode* single : singleDependents_)
            hashes.push_back(PointerHash(single));
        MakeFilter(hashes, singleFilter_, singleMask_);
        indexed_ = true;
    }
    if (!MayHold(singleFilter_, singleMask_, PointerHash(parameter)))
        return {};
    const auto range = std::equal_range(singleDependents_.begin(), singleDependents_.end(), parameter,
                                        std::less<const void*>());
    return std::span<const TopologicalDependency* const>(
        bySingleDependent_.data() + (range.first - singleDependents_.begin()),
        static_cast<std::size_t>(range.second - range.first));
}

std::span<const std::size_t> TopologicalDependencies::DependingOn(const URI& relative) const
{
    return DependingOn(relative, HashOf(relative));
}

std::span<const std::size_t> TopologicalDependencies::SearchDependors(const URI& relative, std::size_t hash) const
{
    auto before = [](const DependorKey& a, const DependorKey& b) {
        return a.hash != b.hash ? a.hash < b.hash : NamesBefore(*a.uri, *b.uri);
    };
    if (!dependorsIndexed_) {
        std::vector<std::pair<DependorKey, std::size_t>> pairs;
        for (std::size_t i = 0; i < instances_.size(); ++i) {
            const TopologicalDependency& instance = instances_[i];
            if (!instance.IsValid())
                continue;
            // Each dependor URI once per instance (they are map keys). A
            // valid instance found a parameter for each of them, so it
            // depends on every one unless it has no dependent at all.
            if (instance.GetDependentURIs().empty())
                continue;
            for (const auto& dependor : instance.GetDependorURIs())
                pairs.emplace_back(DependorKey{HashOf(dependor.first), &dependor.first}, i);
        }
        // Equal URIs together, each one's positions ascending. Most keys of
        // one hash are the same URI (in several instances): told by one
        // comparison of their names.
        std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
            if (a.first.hash != b.first.hash)
                return a.first.hash < b.first.hash;
            if (*a.first.uri == *b.first.uri)
                return a.second < b.second;
            return NamesBefore(*a.first.uri, *b.first.uri);
        });
        Split(pairs, dependorKeys_, byDependor_);
        // A URI whose bit is clear is not in the index.
        std::vector<std::size_t> hashes;
        hashes.reserve(dependorKeys_.size());
        for (const DependorKey& key : dependorKeys_)
            hashes.push_back(key.hash);
        MakeFilter(hashes, dependorFilter_, filterMask_);
        dependorsIndexed_ = true;
    }
    if (!MayHoldDependor(hash))
        return {};
    const DependorKey key{hash, &relative};
    const auto range = std::equal_range(dependorKeys_.begin(), dependorKeys_.end(), key, before);
    return std::span<const std::size_t>(byDependor_.data() + (range.first - dependorKeys_.begin()),
                                        static_cast<std::size_t>(range.second - range.first));
}

std::span<const std::size_t> TopologicalDependencies::WithDependent(const ParameterNode* parameter) const
{
    if (!dependentsIndexed_) {
        std::vector<std::pair<const ParameterNode*, std::size_t>> pairs;
        for (std::size_t i = 0; i < instances_.size(); ++i)
            for (const auto& dependent : instances_[i].GetDependents())
                for (const ParameterNode* named : dependent.second)
                    pairs.emplace_back(named, i);
        std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
            return std::less<const void*>()(a.first, b.first) || (a.first == b.first && a.second < b.second);
        });
        // Each instance once per parameter, however many aliases name it.
        pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
        Split(pairs, dependentKeys_, byDependent_);
        dependentsIndexed_ = true;
    }
    return RunOf(dependentKeys_, byDependent_, parameter);
}

bool TopologicalDependencies::GoesThrough(const std::vector<URI::NodeID>& changed) const
{
    auto through = [&changed](const TemplatedURI& templated) {
        const std::vector<URI::NodeID>& names = templated.Names();
        if (names.size() <= changed.size())
            return false;
        for (std::size_t i = 0; i < changed.size(); ++i) {
            // A placeholder stands for any child, the changed one included.
            if (!TemplatedURI::IsPlaceholder(names[i]) && names[i] != changed[i])
                return false;
        }
        return true;
    };
    for (const auto& entry : dependents_)
        if (through(entry.first))
            return true;
    for (const auto& entry : dependors_)
        if (through(entry.first))
            return true;
    return false;
}

bool TopologicalDependencies::GoesThrough(const std::vector<LayoutChange>& changes) const
{
    return Crosses(dependents_, dependors_, changes, false);
}

TopologicalDependencies::TopologicalDependencies(Node* root, const TopologicalDependencies& other)
    : root_(root), dependents_(other.dependents_), dependors_(other.dependors_), modifier_(other.modifier_)
{
}

TopologicalDependencies TopologicalDependencies::clone(Node* root, CloneInstances instances) const
{
    if (instances == CloneInstances::Copy && root != nullptr) {
        TopologicalDependencies copy(root, *this);
        if (copy.CopyInstances(*this))
            return copy;
    }
    TemplatedAliases dependents(dependents_);
    TemplatedAliases dependors(dependors_);
    return TopologicalDependencies(root, std::move(dependents), std::move(dependors), modifier_);
}

bool TopologicalDependencies::CopyInstances(const TopologicalDependencies& other)
{
    Invalidate();
    instances_.reserve(other.instances_.size());
    std::vector<Node*> resolved;
    auto isParameter = [](Node* node) { return Node::ParameterOf(node) != nullptr; };
    for (const TopologicalDependency& instance : other.instances_) {
        resolved.clear();
        NodeWalk walk(root_);
        const bool found = instance.IsValid() && AppendNodes(walk, instance.GetDependentURIs(), resolved) &&
                           AppendNodes(walk, instance.GetDependorURIs(), resolved) &&
                           std::all_of(resolved.begin(), resolved.end(), isParameter);
        if (!found) {
            instances_.clear();
            return false;
        }
        TopologicalDependency::URIAliases dependents(instance.GetDependentURIs());
        TopologicalDependency::URIAliases dependors(instance.GetDependorURIs());
        TopologicalDependency::Values values(instance.GetValues());
        instances_.emplace_back(root_, std::move(dependents), std::move(dependors), std::move(values), modifier_,
                                resolved);
    }
    return true;
}

TopologicalDependencies::Binding::Binding(Values& values, const std::string& name) : values_(values), name_(name)
{
    auto found = values.find(name);
    bound_ = found != values.end();
    if (bound_)
        former_ = found->second;
}

TopologicalDependencies::Binding::~Binding()
{
    if (bound_) {
        values_[name_] = std::move(former_);
        return;
    }
    auto found = values_.find(name_);
    if (found != values_.end())
        values_.erase(found);
}

void TopologicalDependencies::Expand(Node* root, TemplatedAliases&& dependents, TemplatedAliases&& dependors,
                                     Values& values)
{
    std::string name;
    const Node* holder = Level(root, dependents, dependors, values, name);
    if (holder == nullptr)
        return;
    // The expansion reads the tree and changes none of its children.
    const Node::Children& children = holder->GetChildren();
    const Binding binding(values, name);
    for (std::size_t i = 0; i < children.size(); ++i) {
        const URI::NodeID& child = (children.begin() + static_cast<std::ptrdiff_t>(i))->first;
        // The last child takes this level's maps: they are not used after it.
        const bool last = i + 1 == children.size();
        values[name] = child.ToString();
        if (last)
            Expand(root, InstantiateGenericOf(std::move(dependents), name, child),
                   InstantiateGenericOf(std::move(dependors), name, child), values);
        else
            Expand(root, InstantiateGenericOf(dependents, name, child), InstantiateGenericOf(dependors, name, child),
                   values);
    }
}

const Node* TopologicalDependencies::Level(Node* root, TemplatedAliases& dependents, TemplatedAliases& dependors,
                                           const Values& values, std::string& name)
{
    if (!ResolveExplandable(root, dependents, dependors))
        return nullptr;
    const TemplatedURI* templated = FirstTemplated(dependents, dependors);
    if (templated == nullptr) {
        AddTopologicalDependency(root, dependents, dependors, Values(values));
        return nullptr;
    }
    name = templated->GetFirstTemplatedNode();
    return ExpendableFirst(*templated) ? nullptr : HolderOfFirst(root, *templated);
}

bool TopologicalDependencies::ResolveExplandable(Node* root, TemplatedAliases& dependents,
                                                 TemplatedAliases& dependors) const
{
    // Without an expendable placeholder first in some URI, the copy below
    // would make the same maps again.
    auto expendable = ExpendableFirst;
    auto anyExpendable = [&expendable](const TemplatedAliases& side) {
        for (const auto& entry : side)
            if (expendable(entry.first))
                return true;
        return false;
    };
    if (!anyExpendable(dependents) && !anyExpendable(dependors))
        return true;
    bool expanded = false;
    // The maps are made again: what they hold is moved over.
    auto resolve = [&](TemplatedAliases& side, TemplatedAliases::container_type& out) {
        out.reserve(side.size());
        for (auto& [templated, alias] : side) {
            if (expendable(templated)) {
                const std::string name = templated.GetFirstTemplatedNode();
                const Node* holder = HolderOfFirst(root, templated);
                if (holder == nullptr)
                    return false;
                for (const auto& child : holder->GetChildren())
                    out.emplace_back(templated.InstantiateAs(name, child.first), alias);
                expanded = true;
            } else {
                out.emplace_back(std::move(templated), std::move(alias));
            }
        }
        return true;
    };
    TemplatedAliases::container_type newDependents;
    TemplatedAliases::container_type newDependors;
    if (!resolve(dependents, newDependents) || !resolve(dependors, newDependors))
        return false;
    dependents = TemplatedAliases::FromItems(std::move(newDependents));
    dependors = TemplatedAliases::FromItems(std::move(newDependors));
    return expanded ? ResolveExplandable(root, dependents, dependors) : true;
}

TopologicalDependencies::TemplatedAliases
TopologicalDependencies::InstanciateGenericTemplatedURIs(const TemplatedAliases& map, const std::string& name,
                                                         const std::string& value) const
{
    return InstantiateGenericOf(map, name, URI::NodeID(value));
}

void TopologicalDependencies::AddTopologicalDependency(Node* root, TemplatedAliases& dependents,
                                                       TemplatedAliases& dependors, Values&& values)
{
    Invalidate();
    // The maps hold no placeholder any more and are sorted by their names,
    // as URIs are: their names, moved out, are the instance's URIs in order.
    auto concrete = [](TemplatedAliases& side, TopologicalDependency::URIAliases& out) {
        out.reserve(side.size());
        for (auto& [templated, alias] : side)
            out.append_greatest(templated.TakeInstantiated(), std::move(alias));
    };
    TopologicalDependency::URIAliases dependentURIs;
    TopologicalDependency::URIAliases dependorURIs;
    concrete(dependents, dependentURIs);
    concrete(dependors, dependorURIs);
    // An instance whose nodes are not all there is not made; the nodes found
    // here are the ones the instance resolves to.
    resolved_.clear();
    NodeWalk walk(root);
    if (!AppendNodes(walk, dependentURIs, resolved_) || !AppendNodes(walk, dependorURIs, resolved_))
        return;
    instances_.emplace_back(root, std::move(dependentURIs), std::move(dependorURIs), std::move(values), modifier_,
                            resolved_);
}

} // namespace Qrv::Configuration
