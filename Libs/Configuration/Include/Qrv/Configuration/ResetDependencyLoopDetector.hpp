#pragma once

#include <vector>

#include "Qrv/Configuration/URI.hpp"

namespace Qrv::Configuration {

class Configuration;
class Node;
class TopologicalDependency;

// Checks the reset dependencies of a subtree for loops and for parameters
// that more than one reset dependency resets.
class ResetDependencyLoopDetector {
public:
    explicit ResetDependencyLoopDetector(Node* root);
    // On the configuration's root node.
    explicit ResetDependencyLoopDetector(Configuration* configuration);

    void LoadDependencies();
    // Appends the reset dependency instances of the node and of its subtree,
    // depth first, children in key order.
    static void LoadDependencies(const Node* node, std::vector<const TopologicalDependency*>& dependencies);

    // The first loaded instance whose single dependent has that absolute URI.
    const TopologicalDependency* DependencyWithDependent(const URI& uri) const;
    // Throws "Parameter <uri> has multiple dependencies".
    void MultipleDependencyDetection() const;
    // Throws "Dependency loop detected : " and the loop when there is one.
    void Detect() const;
    // Searches every dependor path from the instance; returns the path that
    // closes a loop (ending with the repeated URI), or an empty vector.
    std::vector<URI> Detect(const TopologicalDependency* dependency, std::vector<URI> path) const;

    const std::vector<const TopologicalDependency*>& GetDependencies() const { return dependencies_; }

private:
    std::vector<const TopologicalDependency*> dependencies_;
    Node* root_;
};

} // namespace Qrv::Configuration
