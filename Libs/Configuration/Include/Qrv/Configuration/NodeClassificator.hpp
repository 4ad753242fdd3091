#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "Qrv/Configuration/URI.hpp"

namespace Qrv::Configuration {

class Node;
class TopologicalDependency;

// Orders the parameters of a subtree for reset: every parameter after all
// the parameters it depends on through reset dependencies, those anchored in
// the subtree and those anchored above it whose dependents lie in it.
class NodeClassificator {
public:
    explicit NodeClassificator(Node* root);

    void LoadDependencies();

    // The absolute URIs of every parameter below the root, in reset order;
    // parameters that do not depend on each other come in URI order. Throws
    // "Dependency loop detected : ..." when the dependencies form a loop.
    std::vector<URI> OrderParameterForReset();
    // The same order less the parameters outside the subtree, each given by
    // its place in Parameters(); no URI is made.
    std::vector<std::size_t> OrderPlacesForReset();
    // The subtree's parameters in walk order (the root first when it is
    // one; below each parameter, the run of those after it that lie below
    // it), as the last order loaded them.
    const std::vector<const Node*>& Parameters() const { return parameters_; }

private:
    // The URIs of the subtree's parameters, in walk order.
    std::vector<URI> SubtreeURIs() const;
    // The order when every link joins two of the subtree's parameters, each
    // link given by the places of its dependent and its dependor in the
    // walk; the order as places in the walk.
    std::vector<std::size_t> OrderWithinSubtree(const std::vector<std::pair<std::size_t, std::size_t>>& edges) const;
    // How OrderIndices gives the order: the walk's own (no index given),
    // places in the walk, or indices into `ordered` (every parameter of the
    // subtree and those that only the dependencies name, by URI).
    enum class OrderKind { Walk, Places, Ordered };
    std::vector<std::size_t> OrderIndices(std::vector<std::pair<URI, const Node*>>& ordered, OrderKind& kind);
    // The place in the walk of a parameter, Outside when it is not one of
    // the subtree's.
    static constexpr std::size_t Outside = static_cast<std::size_t>(-1);
    std::size_t PlaceOf(const Node* node) const;
    // Whether the parameter is one of the subtree's.
    bool Below(const Node* node) const;

    std::vector<const TopologicalDependency*> dependencies_;
    // Instances anchored above the root with a dependent below it.
    std::vector<const TopologicalDependency*> above_;
    // The subtree's parameters in walk order, and by address for Below().
    std::vector<const Node*> parameters_;
    std::vector<const Node*> sortedParameters_;
    // For each of sortedParameters_, its place in parameters_.
    std::vector<std::size_t> walkPositions_;
    Node* root_;
};

} // namespace Qrv::Configuration
