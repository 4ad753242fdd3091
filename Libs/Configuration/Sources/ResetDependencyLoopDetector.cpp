/*
 * Gathers the topological reset dependencies of a node tree and looks for parameters whose resets
 * would chase each other in a circle. The constructor walks the tree once and keeps raw pointers
 * to the instances it finds; the checks then work on that list, not on the tree. The loop checks
 * turn the list into a graph from dependent to dependors, leave the search to FindLoop and
 * translate the resulting nodes to URIs. After the tree has rebuilt its instances,
 * LoadDependencies has to run again before another check.
 */
#include "Qrv/Configuration/ResetDependencyLoopDetector.hpp"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "Qrv/Configuration/Configuration.hpp"
#include "Qrv/Configuration/ParameterNode.hpp"
#include "Qrv/Configuration/TopologicalDependency.hpp"
#include "ResetGraph.hpp"

namespace Qrv::Configuration {

namespace {

// From each instance's single dependent to its dependors, instance order.
Detail::ResetGraph DependentGraph(const std::vector<const TopologicalDependency*>& dependencies,
                                  std::vector<const Node*>* dependents)
{
    // Several instances may share one dependent; their dependors are then appended to the same
    // edge list. A dependent without dependors still gets an entry, with an empty list.
    Detail::ResetGraph graph;
    for (const TopologicalDependency* instance : dependencies) {
        const Node* dependent = instance->DependentParameter();
        if (dependents != nullptr)
            dependents->push_back(dependent);
        std::vector<const Node*>& edges = graph[dependent];
        for (const auto& dependor : instance->GetDependors())
            edges.insert(edges.end(), dependor.second.begin(), dependor.second.end());
    }
    return graph;
}

std::vector<URI> URIs(const std::vector<const Node*>& nodes)
{
    std::vector<URI> uris;
    uris.reserve(nodes.size());
    for (const Node* node : nodes)
        uris.push_back(node->AbsoluteURI());
    return uris;
}

} // namespace

ResetDependencyLoopDetector::ResetDependencyLoopDetector(Node* root) : root_(root)
{
    LoadDependencies();
}

// A null configuration becomes a null root, which loads nothing, so the checks find no loop.
ResetDependencyLoopDetector::ResetDependencyLoopDetector(Configuration* configuration)
    : ResetDependencyLoopDetector(configuration != nullptr ? configuration->GetRoot() : nullptr)
{
}

void ResetDependencyLoopDetector::LoadDependencies()
{
    dependencies_.clear();
    if (root_ != nullptr)
        LoadDependencies(root_, dependencies_);
}

// Pre-order: a node's own dependencies come before those of its children. This order decides where
// Detect starts searching, and so which of several loops is reported.
void ResetDependencyLoopDetector::LoadDependencies(const Node* node,
                                                   std::vector<const TopologicalDependency*>& dependencies)
{
    const std::vector<const TopologicalDependency*> own = node->GetDependencies().GetTopologicalDependencies();
    dependencies.insert(dependencies.end(), own.begin(), own.end());
    for (const auto& child : node->GetChildren())
        LoadDependencies(child.second.get(), dependencies);
}

// Returns the first match in load order, or null when no loaded dependency resets that parameter.
const TopologicalDependency* ResetDependencyLoopDetector::DependencyWithDependent(const URI& uri) const
{
    for (const TopologicalDependency* instance : dependencies_)
        if (instance->DependentParameter()->AbsoluteURI() == uri)
            return instance;
    return nullptr;
}

// Compares dependents by URI text and throws at the second instance with the same one. Detect does
// not call this, as its graph merges such instances.
void ResetDependencyLoopDetector::MultipleDependencyDetection() const
{
    std::set<std::string> seen;
    for (const TopologicalDependency* instance : dependencies_) {
        std::string text = instance->DependentParameter()->AbsoluteURI().ToString();
        if (!seen.insert(text).second)
            throw std::runtime_error("Parameter " + text + " has multiple dependencies");
    }
}

// Throws with the path from the start parameter to the closing one, which may include parameters
// that lead to the loop without being in it.
void ResetDependencyLoopDetector::Detect() const
{
    std::vector<const Node*> dependents;
    const Detail::ResetGraph graph = DependentGraph(dependencies_, &dependents);
    const std::vector<const Node*> loop = Detail::FindLoop(graph, dependents);
    if (!loop.empty())
        throw std::runtime_error(Detail::LoopMessage(URIs(loop)));
}

// Tells whether following this dependency from the given path closes a loop. The result is empty
// if not, otherwise the path extended up to the repeated parameter. With path /A and a dependency
// whose dependent /B depends on /A, FindLoop gives A, B, A and the result is /A, /B, /A.
std::vector<URI> ResetDependencyLoopDetector::Detect(const TopologicalDependency* dependency,
                                                     std::vector<URI> path) const
{
    const URI uri = dependency->DependentParameter()->AbsoluteURI();
    if (std::find(path.begin(), path.end(), uri) != path.end()) {
        path.push_back(uri);
        return path;
    }
    const Detail::ResetGraph graph = DependentGraph(dependencies_, nullptr);
    // The path's parameters count as open: reaching one again closes a loop.
    std::vector<const Node*> prefix;
    // A step that is no loaded dependent is left out, so the prefix can be shorter than the path.
    for (const URI& step : path)
        if (const TopologicalDependency* instance = DependencyWithDependent(step))
            prefix.push_back(instance->DependentParameter());
    const std::vector<const Node*> loop =
        Detail::FindLoop(graph, {dependency->DependentParameter()}, prefix);
    if (loop.empty())
        return {};
    std::vector<URI> result(std::move(path));
    // Cut off by the prefix's length, not the path's: the loop begins with the prefix nodes, which
    // the path already holds.
    const std::vector<URI> rest = URIs(std::vector<const Node*>(loop.begin() + static_cast<std::ptrdiff_t>(prefix.size()), loop.end()));
    result.insert(result.end(), rest.begin(), rest.end());
    return result;
}

} // namespace Qrv::Configuration
