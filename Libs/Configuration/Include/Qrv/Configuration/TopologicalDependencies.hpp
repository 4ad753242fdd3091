#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Qrv/Configuration/LayoutChange.hpp"
#include "Qrv/Configuration/LightMap.hpp"
#include "Qrv/Configuration/TemplatedURI.hpp"
#include "Qrv/Configuration/TopologicalDependency.hpp"

namespace Qrv::Configuration {

// A dependency described by aliased templated URIs relative to its root,
// expanded into one instance per combination of generic segment values.
class TopologicalDependencies {
public:
    using TemplatedAliases = LightMap<TemplatedURI, std::string>;
    using Values = TopologicalDependency::Values;
    using const_iterator = std::vector<TopologicalDependency>::const_iterator;
    using iterator = std::vector<TopologicalDependency>::iterator;

    TopologicalDependencies(Node* root, TemplatedAliases&& dependents, TemplatedAliases&& dependors,
                            std::shared_ptr<DependencyOwnerModifier> modifier);
    TopologicalDependencies(Node* root, const TemplatedURI& dependent, TemplatedAliases&& dependors,
                            std::shared_ptr<DependencyOwnerModifier> modifier);
    TopologicalDependencies(TopologicalDependencies&& other) noexcept;
    TopologicalDependencies& operator=(TopologicalDependencies&&) = delete;

    // How a copy anchored at another node gets its instances: expanded over
    // that node's tree, or copied from these instances and resolved in that
    // tree. Copying is for a node whose tree is a copy of this root's, and
    // instances that are what an expansion there makes (no layout change
    // waits for its report); an instance that does not resolve there makes
    // the copy expand after all.
    enum class CloneInstances { Expand, Copy };

    void Build();
    void ReBuild() { Build(); }
    // The instances made again after the layout changes, the same as Build()
    // would make them, in the same order: those that go through a changed
    // node's changed children are made again, the others kept as they are
    // (their nodes are the ones a new expansion would find). The changes are
    // every change of the tree under the root since the instances were made,
    // their children settled. Nothing is done when none goes through.
    void ReBuild(const std::vector<LayoutChange>& changes);
    void UpdateValidity();
    TopologicalDependencies clone(Node* root, CloneInstances instances = CloneInstances::Expand) const;

    iterator begin() { return instances_.begin(); }
    iterator end() { return instances_.end(); }
    const_iterator begin() const { return instances_.begin(); }
    const_iterator end() const { return instances_.end(); }
    const_iterator cbegin() const { return instances_.cbegin(); }
    const_iterator cend() const { return instances_.cend(); }
    std::size_t Size() const { return instances_.size(); }

    Node* Root() const { return root_; }
    const TemplatedAliases& GetDependentTemplatedURIs() const { return dependents_; }
    const TemplatedAliases& GetDependorTemplatedURIs() const { return dependors_; }
    const std::shared_ptr<DependencyOwnerModifier>& GetOwnerModifier() const { return modifier_; }

    // The valid instances whose only dependent is the parameter, in instance
    // order. Looked up in an index made on first use after the instances
    // last changed (Build, UpdateValidity).
    // The answers of the three lookups stay valid until the instances change.
    std::span<const TopologicalDependency* const> WithSingleDependent(const ParameterNode* parameter) const
    {
        // Most parameters asked about are no instance's single dependent.
        if (indexed_ && !MayHold(singleFilter_, singleMask_, PointerHash(parameter)))
            return {};
        return SearchSingleDependent(parameter);
    }

    // The positions, ascending, of the instances that are valid and depend
    // on the parameter at `relative` (relative to the root): those for which
    // IsValid() && DependsOn(relative). Looked up in an index made on first
    // use after the instances last changed.
    std::span<const std::size_t> DependingOn(const URI& relative) const;
    // As above, `hash` being HashOf(relative): one URI looked up in several
    // dependencies is hashed once.
    std::span<const std::size_t> DependingOn(const URI& relative, std::size_t hash) const
    {
        // Most URIs asked about are in no instance: once the index is made,
        // its filter tells them here, without a call.
        if (dependorsIndexed_ && !MayHoldDependor(hash))
            return {};
        return SearchDependors(relative, hash);
    }
    // The hash the dependors' index orders its URIs by.
    static std::size_t HashOf(const URI& uri);

    // The positions, ascending, of the instances, valid or not, that name the
    // parameter among their dependents: those whose GetDependents() holds it
    // under some alias. Looked up in an index made on first use after the
    // instances last changed.
    std::span<const std::size_t> WithDependent(const ParameterNode* parameter) const;

    // Whether a change of the children of the node at `changed` (names from
    // the root) can change what Build() makes: some templated URI goes
    // through that node's children. When none does, a rebuild would make
    // the same instances again.
    bool GoesThrough(const std::vector<URI::NodeID>& changed) const;
    // As above, for changes that may name the children that changed.
    bool GoesThrough(const std::vector<LayoutChange>& changes) const;

    // The steps of the expansion.
    // Replaces each URI whose first placeholder is an expandable one by its
    // URIs over the holder's children, until none is left; false, the maps
    // left unusable, when a holder is missing.
    bool ResolveExplandable(Node* root, TemplatedAliases& dependents, TemplatedAliases& dependors) const;
    TemplatedAliases InstanciateGenericTemplatedURIs(const TemplatedAliases& map, const std::string& name,
                                                     const std::string& value) const;
    // Makes the instance of maps that hold no placeholder any more; their
    // URIs and aliases are moved into it (the maps are left to be dropped).
    void AddTopologicalDependency(Node* root, TemplatedAliases& dependents, TemplatedAliases& dependors,
                                  Values&& values);

private:
    // An empty copy anchored at `root`, no instance made yet.
    TopologicalDependencies(Node* root, const TopologicalDependencies& other);
    // The other's instances, resolved under this root; false, with no
    // instance, when one does not resolve to parameters.
    bool CopyInstances(const TopologicalDependencies& other);

    // One level of the expansion: resolves the expandable placeholders, then
    // makes the instance when no placeholder is left; else gives the holder
    // of the first placeholder and its name. Null when the level is done
    // (an instance made, or none to make).
    const Node* Level(Node* root, TemplatedAliases& dependents, TemplatedAliases& dependors, const Values& values,
                      std::string& name);
    // The expansion of Build, the placeholders' values bound so far in
    // `values`: each level binds its own in place for its children and puts
    // the former value back after them, and an instance copies the values.
    void Expand(Node* root, TemplatedAliases&& dependents, TemplatedAliases&& dependors, Values& values);
    // One placeholder's value in the values of an expansion, for one
    // level: the value it had before is put back (or the name dropped)
    // when the level is done.
    class Binding {
    public:
        Binding(Values& values, const std::string& name);
        Binding(const Binding&) = delete;
        Binding& operator=(const Binding&) = delete;
        ~Binding();

    private:
        Values& values_;
        const std::string& name_;
        bool bound_ = false;
        std::string former_;
    };
    // One level of ReBuild(changes): the expansion of these maps, taking
    // the old instances [first, last) (what the old expansion made from the
    // same maps) where nothing below them changed.
    void BuildKeeping(Node* root, TemplatedAliases&& dependents, TemplatedAliases&& dependors, Values& values,
                      std::vector<TopologicalDependency>& old, std::size_t first, std::size_t last,
                      const std::vector<LayoutChange>& changes);

    // The indexes are sorted vectors, made in one pass over the instances:
    // the keys in one, what each key gives, in the same order, in the other.
    // The dependors' keys are the instances' own URIs, ordered by a hash of
    // their names then by the names themselves (interned: by address), so
    // equal URIs lie together; making the index copies no URI.
    struct DependorKey {
        std::size_t hash;
        const URI* uri;
    };

    // The dependors' filter bit of a URI's hash: taken from the high half of
    // a product, which every bit of the hash reaches (names' addresses share
    // their low bits).
    static std::size_t FilterBit(std::size_t hash, std::size_t mask)
    {
        const std::uint64_t mixed = static_cast<std::uint64_t>(hash) * 0x9E3779B97F4A7C15u;
        return static_cast<std::size_t>(mixed >> 32) & mask;
    }
    static std::size_t PointerHash(const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }
    // Whether a filter, made with its index, may hold a key of that hash.
    static bool MayHold(const std::vector<std::uint64_t>& filter, std::size_t mask, std::size_t hash)
    {
        const std::size_t bit = FilterBit(hash, mask);
        return ((filter[bit / 64] >> (bit % 64)) & 1u) != 0;
    }
    // A filter of one bit per key's hash, among eight or more per key.
    static void MakeFilter(const std::vector<std::size_t>& hashes, std::vector<std::uint64_t>& filter,
                           std::size_t& mask);
    bool MayHoldDependor(std::size_t hash) const { return MayHold(dependorFilter_, filterMask_, hash); }
    // WithSingleDependent past the filter: the index made if need be, then searched.
    std::span<const TopologicalDependency* const> SearchSingleDependent(const ParameterNode* parameter) const;
    // DependingOn past the filter: the index made if need be, then searched.
    std::span<const std::size_t> SearchDependors(const URI& relative, std::size_t hash) const;

    // The instances changed: the indexes are made again on their next use.
    void Invalidate();

    Node* root_;
    TemplatedAliases dependents_;
    TemplatedAliases dependors_;
    std::vector<TopologicalDependency> instances_;
    std::shared_ptr<DependencyOwnerModifier> modifier_;
    // The nodes of the instance being made (kept for its storage).
    std::vector<Node*> resolved_;
    mutable std::vector<const ParameterNode*> singleDependents_;
    mutable std::vector<const TopologicalDependency*> bySingleDependent_;
    mutable bool indexed_ = false;
    // A bit set of the single dependents' addresses, made with their index.
    mutable std::vector<std::uint64_t> singleFilter_;
    mutable std::size_t singleMask_ = 0;
    mutable std::vector<DependorKey> dependorKeys_;
    mutable std::vector<std::size_t> byDependor_;
    // A bit set of the dependors' hashes, made with their index.
    mutable std::vector<std::uint64_t> dependorFilter_;
    mutable std::size_t filterMask_ = 0;
    mutable bool dependorsIndexed_ = false;
    mutable std::vector<const ParameterNode*> dependentKeys_;
    mutable std::vector<std::size_t> byDependent_;
    mutable bool dependentsIndexed_ = false;
};

} // namespace Qrv::Configuration
