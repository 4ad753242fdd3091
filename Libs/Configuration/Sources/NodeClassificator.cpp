#include "Qrv/Configuration/NodeClassificator.hpp"

#include <algorithm>
#include <functional>
#include <queue>
#include <stdexcept>
#include <unordered_map>

#include "Qrv/Configuration/ParameterNode.hpp"
#include "Qrv/Configuration/ResetDependency.hpp"
#include "Qrv/Configuration/ResetDependencyLoopDetector.hpp"
#include "Qrv/Configuration/TopologicalDependencies.hpp"
#include "Qrv/Configuration/TopologicalDependency.hpp"
#include "ResetGraph.hpp"

namespace Qrv::Configuration {

namespace {

void CollectParameters(const Node* node, std::vector<const Node*>& parameters)
{
    if (node->AsParameterNode() != nullptr)
        parameters.push_back(node);
    for (const auto& child : node->GetChildren())
        CollectParameters(child.second.get(), parameters);
}

// The URIs of the parameters of the subtree at `names`, in the walk order
// of CollectParameters: each built from its parent's names, the same URIs as
// AbsoluteURI() without a walk up per parameter.
void CollectURIs(const Node* node, std::vector<URI::NodeID>& names, std::vector<URI>& uris)
{
    if (node->AsParameterNode() != nullptr)
        uris.emplace_back(names);
    for (const auto& child : node->GetChildren()) {
        names.push_back(child.first);
        CollectURIs(child.second.get(), names, uris);
        names.pop_back();
    }
}

} // namespace

NodeClassificator::NodeClassificator(Node* root) : root_(root) {}

void NodeClassificator::LoadDependencies()
{
    dependencies_.clear();
    above_.clear();
    parameters_.clear();
    sortedParameters_.clear();
    walkPositions_.clear();
    if (root_ == nullptr)
        return;
    ResetDependencyLoopDetector::LoadDependencies(root_, dependencies_);
    CollectParameters(root_, parameters_);
    // By address, each with its place in the walk.
    std::vector<std::pair<const Node*, std::size_t>> byAddress;
    byAddress.reserve(parameters_.size());
    for (std::size_t i = 0; i < parameters_.size(); ++i)
        byAddress.emplace_back(parameters_[i], i);
    std::sort(byAddress.begin(), byAddress.end());
    sortedParameters_.reserve(byAddress.size());
    walkPositions_.reserve(byAddress.size());
    for (const auto& [node, position] : byAddress) {
        sortedParameters_.push_back(node);
        walkPositions_.push_back(position);
    }
    // The instances anchored above give only links between two parameters
    // of the subtree: a subtree of one parameter (a leaf reset) has none.
    if (parameters_.size() < 2)
        return;
    // A parameter of the subtree may also be the dependent of a reset
    // dependency anchored above it (a rule that reads parameters elsewhere in
    // the tree): its default is computed from its dependors there too, so
    // those instances order the subtree's parameters among themselves.
    std::vector<std::size_t> positions;
    for (const Node* ancestor = root_->GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
        for (const auto& dependency : ancestor->GetDependencies().GetResetDependencies()) {
            const TopologicalDependencies& instances = dependency->GetTopologicalDependencies();
            if (instances.Size() <= parameters_.size()) {
                // Few instances: each looked at.
                for (const TopologicalDependency& instance : instances)
                    for (const auto& dependent : instance.GetDependents())
                        if (std::any_of(dependent.second.begin(), dependent.second.end(),
                                        [this](const ParameterNode* w) { return Below(w); })) {
                            above_.push_back(&instance);
                            break;
                        }
                continue;
            }
            // Many: the instances of each parameter of the subtree, in
            // instance order, as the walk above would find them.
            positions.clear();
            for (const Node* parameter : parameters_) {
                const auto& named = instances.WithDependent(static_cast<const ParameterNode*>(parameter));
                positions.insert(positions.end(), named.begin(), named.end());
            }
            std::sort(positions.begin(), positions.end());
            positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
            for (std::size_t position : positions)
                above_.push_back(&*(instances.begin() + static_cast<std::ptrdiff_t>(position)));
        }
}

std::vector<URI> NodeClassificator::SubtreeURIs() const
{
    std::vector<URI> uris;
    uris.reserve(parameters_.size());
    std::vector<URI::NodeID> names = root_->GetNodeNames();
    CollectURIs(root_, names, uris);
    return uris;
}

std::vector<std::size_t>
NodeClassificator::OrderWithinSubtree(const std::vector<std::pair<std::size_t, std::size_t>>& edges) const
{
    // The graph by places in the walk, which is URI order: each parameter's
    // dependors in the order of the links, as a search of the links by
    // parameter finds them, and each parameter's dependents.
    const std::size_t count = parameters_.size();
    std::vector<std::size_t> dependorStart(count + 1, 0);
    std::vector<std::size_t> dependentStart(count + 1, 0);
    for (const auto& [w, s] : edges) {
        ++dependorStart[w + 1];
        ++dependentStart[s + 1];
    }
    for (std::size_t i = 0; i < count; ++i) {
        dependorStart[i + 1] += dependorStart[i];
        dependentStart[i + 1] += dependentStart[i];
    }
    std::vector<std::size_t> dependors(edges.size());
    std::vector<std::size_t> dependents(edges.size());
    {
        std::vector<std::size_t> nextDependor(dependorStart.begin(), dependorStart.end() - 1);
        std::vector<std::size_t> nextDependent(dependentStart.begin(), dependentStart.end() - 1);
        for (const auto& [w, s] : edges) {
            dependors[nextDependor[w]++] = s;
            dependents[nextDependent[s]++] = w;
        }
    }

    // A loop has no valid order: report it before ordering anything. The
    // same search as the loop detector's, from each linked parameter in walk
    // order, each one's dependors in link order.
    enum : unsigned char { Unseen, Open, Done };
    std::vector<unsigned char> marks(count, Unseen);
    std::vector<std::pair<std::size_t, std::size_t>> path;
    for (std::size_t start = 0; start < count; ++start) {
        if (dependorStart[start] == dependorStart[start + 1] || marks[start] != Unseen)
            continue;
        // Empty again here: each search ends with its path.
        path.emplace_back(start, dependorStart[start]);
        marks[start] = Open;
        while (!path.empty()) {
            auto& [node, next] = path.back();
            if (next == dependorStart[node + 1]) {
                marks[node] = Done;
                path.pop_back();
                continue;
            }
            const std::size_t successor = dependors[next++];
            if (marks[successor] == Unseen) {
                marks[successor] = Open;
                path.emplace_back(successor, dependorStart[successor]);
            } else if (marks[successor] == Open) {
                std::vector<URI> uris;
                for (const auto& step : path)
                    uris.push_back(parameters_[step.first]->AbsoluteURI());
                uris.push_back(parameters_[successor]->AbsoluteURI());
                throw std::runtime_error(Detail::LoopMessage(uris));
            }
        }
    }

    // Topological sort; among the parameters ready at a time, the smallest URI first.
    std::vector<std::size_t> pending(count, 0);
    for (std::size_t i = 0; i < count; ++i)
        pending[i] = dependorStart[i + 1] - dependorStart[i];
    std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> ready;
    for (std::size_t i = 0; i < count; ++i)
        if (pending[i] == 0)
            ready.push(i);
    std::vector<std::size_t> order;
    order.reserve(count);
    while (!ready.empty()) {
        const std::size_t next = ready.top();
        ready.pop();
        order.push_back(next);
        for (std::size_t k = dependentStart[next]; k < dependentStart[next + 1]; ++k)
            if (--pending[dependents[k]] == 0)
                ready.push(dependents[k]);
    }
    return order;
}

bool NodeClassificator::Below(const Node* node) const
{
    // Dependents and dependors are parameters: a parameter is below the root
    // when it is one of the subtree's.
    return std::binary_search(sortedParameters_.begin(), sortedParameters_.end(), node);
}

std::size_t NodeClassificator::PlaceOf(const Node* node) const
{
    const auto it = std::lower_bound(sortedParameters_.begin(), sortedParameters_.end(), node);
    if (it == sortedParameters_.end() || *it != node)
        return Outside;
    return walkPositions_[static_cast<std::size_t>(it - sortedParameters_.begin())];
}

std::vector<URI> NodeClassificator::OrderParameterForReset()
{
    std::vector<std::pair<URI, const Node*>> ordered;
    OrderKind kind = OrderKind::Walk;
    const std::vector<std::size_t> indices = OrderIndices(ordered, kind);
    if (kind == OrderKind::Walk)
        return root_ == nullptr ? std::vector<URI>() : SubtreeURIs();
    std::vector<URI> order;
    order.reserve(indices.size());
    if (kind == OrderKind::Ordered) {
        for (std::size_t index : indices)
            order.push_back(std::move(ordered[index].first));
        return order;
    }
    std::vector<URI> uris = SubtreeURIs();
    for (std::size_t place : indices)
        order.push_back(std::move(uris[place]));
    return order;
}

std::vector<std::size_t> NodeClassificator::OrderPlacesForReset()
{
    std::vector<std::pair<URI, const Node*>> ordered;
    OrderKind kind = OrderKind::Walk;
    std::vector<std::size_t> indices = OrderIndices(ordered, kind);
    if (kind == OrderKind::Walk) {
        indices.resize(parameters_.size());
        for (std::size_t i = 0; i < indices.size(); ++i)
            indices[i] = i;
        return indices;
    }
    if (kind == OrderKind::Places)
        return indices;
    std::vector<std::size_t> places;
    places.reserve(indices.size());
    for (std::size_t index : indices)
        if (const std::size_t place = PlaceOf(ordered[index].second); place != Outside)
            places.push_back(place);
    return places;
}

std::vector<std::size_t> NodeClassificator::OrderIndices(std::vector<std::pair<URI, const Node*>>& ordered,
                                                         OrderKind& kind)
{
    kind = OrderKind::Walk;
    LoadDependencies();
    if (root_ == nullptr)
        return {};

    // Every link, as (dependent, dependor), in the order the instances give
    // them; beside each, the places of its two ends in the walk (Outside for
    // a parameter that is not the subtree's), each end looked up once.
    std::vector<std::pair<const Node*, const Node*>> links;
    std::vector<std::pair<std::size_t, std::size_t>> places;
    bool inside = true;
    for (const TopologicalDependency* instance : dependencies_)
        for (const auto& dependent : instance->GetDependents())
            for (const ParameterNode* w : dependent.second) {
                const std::size_t wPlace = PlaceOf(w);
                for (const auto& dependor : instance->GetDependors())
                    for (const ParameterNode* s : dependor.second) {
                        const std::size_t sPlace = PlaceOf(s);
                        inside = inside && wPlace != Outside && sPlace != Outside;
                        links.emplace_back(w, s);
                        places.emplace_back(wPlace, sPlace);
                    }
            }
    // Of the instances anchored above, only the links between two parameters
    // of the subtree: the order is of the subtree's parameters, and names no
    // parameter outside it.
    for (const TopologicalDependency* instance : above_)
        for (const auto& dependent : instance->GetDependents())
            for (const ParameterNode* w : dependent.second) {
                const std::size_t wPlace = PlaceOf(w);
                if (wPlace == Outside)
                    continue;
                for (const auto& dependor : instance->GetDependors())
                    for (const ParameterNode* s : dependor.second) {
                        if (s == w)
                            continue;
                        const std::size_t sPlace = PlaceOf(s);
                        if (sPlace == Outside)
                            continue;
                        links.emplace_back(w, s);
                        places.emplace_back(wPlace, sPlace);
                    }
            }

    // With no link at all, the order is the walk's, which is URI order.
    if (links.empty())
        return {};
    kind = OrderKind::Places;
    if (inside)
        return OrderWithinSubtree(places);
    kind = OrderKind::Ordered;

    // Every parameter of the subtree, then those that only the dependencies name.
    const std::vector<const Node*>& nodes = parameters_;
    Detail::ResetGraph dependsOn;
    for (const auto& [w, s] : links)
        dependsOn[w].push_back(s);

    std::unordered_map<const Node*, std::size_t> index;
    ordered.clear();
    auto known = [&](const Node* node) {
        if (index.emplace(node, ordered.size()).second)
            ordered.emplace_back(node->AbsoluteURI(), node);
    };
    {
        std::vector<URI> uris = SubtreeURIs();
        index.reserve(nodes.size());
        ordered.reserve(nodes.size());
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            index.emplace(nodes[i], i);
            ordered.emplace_back(std::move(uris[i]), nodes[i]);
        }
    }
    const std::size_t inSubtree = ordered.size();
    for (const auto& [w, dependors] : dependsOn) {
        known(w);
        for (const Node* s : dependors)
            known(s);
    }

    // A loop has no valid order: report it before ordering anything.
    // Only a parameter with links can be on a loop: the others are left out
    // of the search, which then finds the same loop first.
    std::vector<const Node*> starts;
    for (const auto& entry : ordered)
        if (dependsOn.find(entry.second) != dependsOn.end())
            starts.push_back(entry.second);
    const std::vector<const Node*> loop = Detail::FindLoop(dependsOn, starts);
    if (!loop.empty()) {
        std::vector<URI> uris;
        for (const Node* node : loop)
            uris.push_back(node->AbsoluteURI());
        throw std::runtime_error(Detail::LoopMessage(uris));
    }

    // Topological sort; among the parameters ready at a time, the smallest URI first.
    // A pre-order walk over children sorted by name yields URI order already;
    // only parameters found through the dependencies alone need a sort.
    if (ordered.size() != inSubtree) {
        std::sort(ordered.begin(), ordered.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 0; i < ordered.size(); ++i)
            index[ordered[i].second] = i;
    }
    std::vector<std::vector<std::size_t>> dependents(ordered.size());
    std::vector<std::size_t> pending(ordered.size(), 0);
    for (const auto& [w, dependors] : dependsOn)
        for (const Node* s : dependors) {
            dependents[index[s]].push_back(index[w]);
            ++pending[index[w]];
        }
    std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> ready;
    for (std::size_t i = 0; i < ordered.size(); ++i)
        if (pending[i] == 0)
            ready.push(i);
    std::vector<std::size_t> order;
    order.reserve(ordered.size());
    while (!ready.empty()) {
        const std::size_t next = ready.top();
        ready.pop();
        order.push_back(next);
        for (std::size_t dependent : dependents[next])
            if (--pending[dependent] == 0)
                ready.push(dependent);
    }
    return order;
}

} // namespace Qrv::Configuration
