#pragma once

#include <functional>
#include <memory>

#include "Qrv/Configuration/TopologicalDependencies.hpp"

namespace Qrv::Configuration {

class InvolvedParameters;

// A dependency that computes the metadata of its single dependent.
class MetadataDependencyBase {
public:
    explicit MetadataDependencyBase(TopologicalDependencies&& dependencies) : dependencies_(std::move(dependencies)) {}
    virtual ~MetadataDependencyBase() = default;

    // A copy anchored at another node, expanded over that node's tree.
    virtual std::unique_ptr<MetadataDependencyBase> clone(Node* root) const
    {
        return std::make_unique<MetadataDependencyBase>(dependencies_.clone(root));
    }

    TopologicalDependencies& GetTopologicalDependencies() { return dependencies_; }
    const TopologicalDependencies& GetTopologicalDependencies() const { return dependencies_; }

private:
    TopologicalDependencies dependencies_;
};

template <class M>
class MetadataDependency : public MetadataDependencyBase {
public:
    using Function = std::function<M(const InvolvedParameters&)>;

    MetadataDependency(TopologicalDependencies&& dependencies, Function function)
        : MetadataDependencyBase(std::move(dependencies)), function_(std::move(function))
    {
    }

    std::unique_ptr<MetadataDependencyBase> clone(Node* root) const override { return CloneTyped(root); }
    std::unique_ptr<MetadataDependency> CloneTyped(Node* root) const
    {
        return std::make_unique<MetadataDependency>(GetTopologicalDependencies().clone(root), function_);
    }

    const Function& GetFunction() const { return function_; }

private:
    Function function_;
};

} // namespace Qrv::Configuration
