/*
 * Gathers everything that defines a configuration for one user, then turns it into a Configuration
 * in a single Build call. The tree is composed through the node returned by CreateRoot, while the
 * Add methods take aliased URIs and callbacks that describe how parameters depend on each other. A
 * root must exist before Build, and the groups must include the user before permissions are
 * computed, since both cases throw otherwise.
 */
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Qrv/Configuration/BooleanValueMetadata.hpp"
#include "Qrv/Configuration/EnumerationValueMetadata.hpp"
#include "Qrv/Configuration/IntegerValueMetadata.hpp"
#include "Qrv/Configuration/ListValueMetadata.hpp"
#include "Qrv/Configuration/NodeBuilder.hpp"
#include "Qrv/Configuration/PermissionDefinition.hpp"
#include "Qrv/Configuration/ResetDependency.hpp"
#include "Qrv/Configuration/StringValueMetadata.hpp"
#include "Qrv/Configuration/UserGroups.hpp"
#include "Qrv/Configuration/ValidationResults.hpp"
#include "Qrv/Configuration/Visibility.hpp"

namespace Qrv::Configuration {

class Configuration;
// Only declared here, so code that creates or destroys a DependencyBuilder needs its full
// definition.
class DependencyBuilder;
class InvolvedParameters;

// Collects the tree, the dependencies, the validation rules, the user groups
// and the permissions of one configuration, and builds it. Dependencies are
// kept as descriptions until Build, when the tree exists.
class ConfigurationBuilder {
public:
    using Pair = std::pair<std::string, std::string>;
    using Pairs = std::initializer_list<Pair>;
    // Computes a whole result, such as a complete IntegerValueMetadata, from the parameters
    // involved, rather than changing one in place.
    template <class R>
    using Function = std::function<R(const InvolvedParameters&)>;
    // Also receives the value under test as T, next to the parameters involved.
    template <class T>
    using RuleFunction = std::function<ValidationResult(const InvolvedParameters&, const T&)>;

    explicit ConfigurationBuilder(const std::string& user);
    // Declared here and defined where DependencyBuilder is complete, because destroying the vector
    // of unique pointers must delete those objects.
    ~ConfigurationBuilder();
    // Deleting the copies also leaves the class without a move, so hand a builder on by reference,
    // as ComposeConfigurationTree takes it.
    ConfigurationBuilder(const ConfigurationBuilder&) = delete;
    ConfigurationBuilder& operator=(const ConfigurationBuilder&) = delete;

    // The root of the tree; compose below it with a NodeBuilder on it.
    Node* CreateRoot(const URI::NodeID& name);
    // Each entry pairs a group with its users: {"admin", {"fuzz"}} puts the user "fuzz" into
    // "admin".
    void SetUserGroups(std::vector<std::pair<std::string, std::vector<std::string>>>&& groups);
    // The result is shared and const, so several nodes can hold one permission and none can change
    // it through this pointer.
    std::shared_ptr<const Permission> CreatePermission(PermissionDefinition::Type type,
                                                       std::vector<std::string>&& groups);

    // Two lists (dependents, dependors) or one dependent URI (alias
    // "single") and the dependors.
    void AddResetDependency(Pairs&& dependents, Pairs&& dependors, ResetDependency::Type type);
    void AddResetDependency(const std::string& dependent, Pairs&& dependors, ResetDependency::Type type);
    // Pairs is an initializer_list, which does not own its elements. They last only for the call
    // when written as a braced argument, so whatever is needed until Build has to be copied.
    void AddIntegerValueMetadataDependency(Pairs&& dependents, Pairs&& dependors, Function<IntegerValueMetadata> f);
    void AddIntegerValueMetadataDependency(const std::string& dependent, Pairs&& dependors,
                                           Function<IntegerValueMetadata> f);
    void AddStringValueMetadataDependency(Pairs&& dependents, Pairs&& dependors, Function<StringValueMetadata> f);
    void AddStringValueMetadataDependency(const std::string& dependent, Pairs&& dependors,
                                          Function<StringValueMetadata> f);
    void AddBooleanValueMetadataDependency(Pairs&& dependents, Pairs&& dependors, Function<BooleanValueMetadata> f);
    void AddBooleanValueMetadataDependency(const std::string& dependent, Pairs&& dependors,
                                           Function<BooleanValueMetadata> f);
    void AddEnumerationValueMetadataDependency(Pairs&& dependents, Pairs&& dependors,
                                               Function<EnumerationValueMetadata> f);
    void AddEnumerationValueMetadataDependency(const std::string& dependent, Pairs&& dependors,
                                               Function<EnumerationValueMetadata> f);
    void AddListValueMetadataDependency(Pairs&& dependents, Pairs&& dependors, Function<ListValueMetadata> f);
    void AddListValueMetadataDependency(const std::string& dependent, Pairs&& dependors,
                                        Function<ListValueMetadata> f);
    // Takes the dependents only as a list; there is no form with a single URI, unlike for the
    // value metadata.
    void AddVisibilityMetadataDependency(Pairs&& dependents, Pairs&& dependors, Function<Visibility> f);
    // The callback gets no separate value, since the rule judges the parameters together. The
    // parameter rules below hand over the dependent's value as well.
    void AddInterParameterValidationRule(Pairs&& dependents, Pairs&& dependors, Function<ValidationResult> f);
    void AddInterParameterValidationRule(const std::string& dependent, Pairs&& dependors,
                                         Function<ValidationResult> f);
    void AddIntegerParameterValidationRule(const std::string& dependent, Pairs&& dependors, RuleFunction<int> f);
    void AddBooleanParameterValidationRule(const std::string& dependent, Pairs&& dependors, RuleFunction<bool> f);
    void AddStringParameterValidationRule(const std::string& dependent, Pairs&& dependors,
                                          RuleFunction<std::string> f);
    // The value arrives as text, with the same callback type as for a string parameter.
    void AddEnumerationParameterValidationRule(const std::string& dependent, Pairs&& dependors,
                                               RuleFunction<std::string> f);
    // The value is the element count of the list, hence unsigned.
    void AddListParameterValidationRule(const std::string& dependent, Pairs&& dependors,
                                        RuleFunction<unsigned int> f);
    // The value is the list of selected alternatives by name, for example {"sdi"}, and it can hold
    // more than one.
    void AddUnionParameterValidationRule(const std::string& dependent, Pairs&& dependors,
                                         RuleFunction<std::vector<std::string>> f);

    void BuildDependencies(Node* root);
    // Every parameter to the default of its metadata, in reset order,
    // without applying dependencies.
    void ForceReset(Node* root);
    // Throws "Unknown user" when the user is in no group.
    void ComputePermissions();
    // Throws when there is no root, and passes every failure of the steps.
    Configuration Build();

    // The builder keeps ownership. The pointers are good only while it lives, and adding a
    // dependency can invalidate iterators into the vector.
    const std::vector<std::unique_ptr<DependencyBuilder>>& GetDependencyBuilders() const { return builders_; }

private:
    // Hands out 0, 1, 2 and so on, so no two calls on one builder get the same number.
    int NextPriority() { return nextPriority_++; }

    // The user that ComputePermissions looks up in the groups.
    std::string user_;
    NodeBuilder nodeBuilder_;
    std::vector<std::unique_ptr<DependencyBuilder>> builders_;
    UserGroups userGroups_;
    std::vector<PermissionDefinition> permissions_;
    int nextPriority_ = 0;
};

} // namespace Qrv::Configuration
