#pragma once

#include <functional>
#include <memory>

#include "Qrv/Configuration/TopologicalDependencies.hpp"

namespace Qrv::Configuration {

class InvolvedParameters;

// A dependency that computes the metadata of its single dependent.
class MetadataDependencyBase {
public:
    using CloneInstances = TopologicalDependencies::CloneInstances;

    explicit MetadataDependencyBase(TopologicalDependencies&& dependencies) : dependencies_(std::move(dependencies)) {}
    virtual ~MetadataDependencyBase() = default;

    // A copy anchored at another node; its instances expanded over that
    // node's tree or copied (TopologicalDependencies::CloneInstances).
    virtual std::unique_ptr<MetadataDependencyBase>
    clone(Node* root, CloneInstances instances = CloneInstances::Expand) const
    {
        return std::make_unique<MetadataDependencyBase>(dependencies_.clone(root, instances));
    }

    TopologicalDependencies& GetTopologicalDependencies() { return dependencies_; }
    const TopologicalDependencies& GetTopologicalDependencies() const { return dependencies_; }

    // The kind of metadata computed: MetadataDependency<M>::Kind() for a
    // MetadataDependency<M> (or a class derived from it), null for none.
    // Comparing it is a cheaper type test than a dynamic_cast.
    const void* GetKind() const { return kind_; }

protected:
    MetadataDependencyBase(TopologicalDependencies&& dependencies, const void* kind)
        : dependencies_(std::move(dependencies)), kind_(kind)
    {
    }

private:
    TopologicalDependencies dependencies_;
    const void* kind_ = nullptr;
};

template <class M>
class MetadataDependency : public MetadataDependencyBase {
public:
    using Function = std::function<M(const InvolvedParameters&)>;

    MetadataDependency(TopologicalDependencies&& dependencies, Function function)
        : MetadataDependencyBase(std::move(dependencies), Kind()), function_(std::move(function))
    {
    }

    static const void* Kind() { return &tag_; }

    std::unique_ptr<MetadataDependencyBase>
    clone(Node* root, CloneInstances instances = CloneInstances::Expand) const override
    {
        return CloneTyped(root, instances);
    }
    std::unique_ptr<MetadataDependency>
    CloneTyped(Node* root, CloneInstances instances = CloneInstances::Expand) const
    {
        return std::make_unique<MetadataDependency>(GetTopologicalDependencies().clone(root, instances), function_);
    }

    const Function& GetFunction() const { return function_; }

private:
    // Only its address is used: one object per kind, never merged with another.
    static inline char tag_ = 0;
    Function function_;
};

} // namespace Qrv::Configuration
