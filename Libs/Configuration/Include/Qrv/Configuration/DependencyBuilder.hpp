#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Qrv/Configuration/ResetDependency.hpp"
#include "Qrv/Configuration/TemplatedURI.hpp"
#include "Qrv/Configuration/URI.hpp"

namespace Qrv::Configuration {

class Node;
class InvolvedParameters;
class ValidationResult;
class Visibility;
class DependencyOwnerModifier;

// The description of one dependency or rule, as registered with the
// configuration builder: the templated URIs (below the root, without its
// name) of its dependents and dependors with their aliases. Built into a
// dependency object anchored at the deepest node above every templated
// segment once the tree exists.
class DependencyBuilder {
public:
    using Pairs = std::vector<std::pair<std::string, std::string>>;

    // Throws "A dependency needs at least one dependent" for an empty list.
    DependencyBuilder(Pairs&& dependents, Pairs&& dependors);
    // The one dependent gets the alias "single".
    DependencyBuilder(const std::string& dependent, Pairs&& dependors);
    virtual ~DependencyBuilder() = default;

    virtual void Build(Node* root) = 0;

    URI GetDependencyRootURI() const;
    // Throws "Cannot compute dependency root" when the URI names no node.
    Node* GetDependencyRoot(Node* root, const URI& uri) const;
    std::map<TemplatedURI, std::string> CreateRelativeDependentTemplatedURIAliases(const URI& root) const;
    std::map<TemplatedURI, std::string> CreateRelativeDependorTemplatedURIAliases(const URI& root) const;

    const Pairs& GetDependents() const { return dependents_; }
    const Pairs& GetDependors() const { return dependors_; }

protected:
    // Anchors and expands the dependency; the node it is anchored at is
    // returned through anchor.
    TopologicalDependencies Expand(Node* root, std::shared_ptr<DependencyOwnerModifier> modifier,
                                   Node*& anchor) const;

private:
    Pairs dependents_;
    Pairs dependors_;
};

class ResetDependencyBuilder : public DependencyBuilder {
public:
    ResetDependencyBuilder(Pairs&& dependents, Pairs&& dependors, ResetDependency::Type type)
        : DependencyBuilder(std::move(dependents), std::move(dependors)), type_(type)
    {
    }
    ResetDependencyBuilder(const std::string& dependent, Pairs&& dependors, ResetDependency::Type type)
        : DependencyBuilder(dependent, std::move(dependors)), type_(type)
    {
    }
    void Build(Node* root) override;

private:
    ResetDependency::Type type_;
};

template <class M>
class MetadataDependencyBuilder : public DependencyBuilder {
public:
    using Function = std::function<M(const InvolvedParameters&)>;

    MetadataDependencyBuilder(Pairs&& dependents, Pairs&& dependors, Function function)
        : DependencyBuilder(std::move(dependents), std::move(dependors)), function_(std::move(function))
    {
    }
    MetadataDependencyBuilder(const std::string& dependent, Pairs&& dependors, Function function)
        : DependencyBuilder(dependent, std::move(dependors)), function_(std::move(function))
    {
    }
    void Build(Node* root) override;

private:
    Function function_;
};

class CommonMetadataDependencyBuilder : public DependencyBuilder {
public:
    using Function = std::function<Visibility(const InvolvedParameters&)>;

    CommonMetadataDependencyBuilder(Pairs&& dependents, Pairs&& dependors, Function function)
        : DependencyBuilder(std::move(dependents), std::move(dependors)), function_(std::move(function))
    {
    }
    void Build(Node* root) override;

private:
    Function function_;
};

class InterParameterValidationRuleBuilder : public DependencyBuilder {
public:
    using Function = std::function<ValidationResult(const InvolvedParameters&)>;

    InterParameterValidationRuleBuilder(Pairs&& dependents, Pairs&& dependors, Function function, int priority)
        : DependencyBuilder(std::move(dependents), std::move(dependors)), function_(std::move(function)),
          priority_(priority)
    {
    }
    InterParameterValidationRuleBuilder(const std::string& dependent, Pairs&& dependors, Function function,
                                        int priority)
        : DependencyBuilder(dependent, std::move(dependors)), function_(std::move(function)), priority_(priority)
    {
    }
    void Build(Node* root) override;
    int GetPriority() const { return priority_; }

private:
    Function function_;
    int priority_;
};

template <class T>
class ParameterValidationRuleBuilder : public DependencyBuilder {
public:
    using Function = std::function<ValidationResult(const InvolvedParameters&, const T&)>;

    ParameterValidationRuleBuilder(Pairs&& dependents, Pairs&& dependors, Function function, int priority)
        : DependencyBuilder(std::move(dependents), std::move(dependors)), function_(std::move(function)),
          priority_(priority)
    {
    }
    ParameterValidationRuleBuilder(const std::string& dependent, Pairs&& dependors, Function function, int priority)
        : DependencyBuilder(dependent, std::move(dependors)), function_(std::move(function)), priority_(priority)
    {
    }
    void Build(Node* root) override;
    int GetPriority() const { return priority_; }

private:
    Function function_;
    int priority_;
};

} // namespace Qrv::Configuration
