/*
 * Collects the parts of a configuration and turns them into one finished object. CreateRoot()
 * starts the node tree, while the Add functions only store builders and CreatePermission() only
 * stores a definition. Build() then runs the stored builders against the root, resets the
 * parameters, computes the permissions for the user's group and hands the tree over to the
 * Configuration. Because the builders first see the tree in Build(), a dependency can be
 * registered before the nodes it names exist.
 */
#include "Qrv/Configuration/ConfigurationBuilder.hpp"

#include <stdexcept>

#include "Qrv/Configuration/Configuration.hpp"
#include "Qrv/Configuration/DependencyBuilder.hpp"
#include "Qrv/Configuration/Node.hpp"
#include "Qrv/Configuration/NodeClassificator.hpp"
#include "Qrv/Configuration/ParameterNode.hpp"

namespace Qrv::Configuration {

namespace {

using Vector = DependencyBuilder::Pairs;

// Copies the pairs into the vector type the dependency builders take. The stored builders run much
// later, in Build(), so they need pairs of their own rather than the caller's argument.
Vector ToVector(ConfigurationBuilder::Pairs&& pairs)
{
    return Vector(pairs.begin(), pairs.end());
}

} // namespace

ConfigurationBuilder::ConfigurationBuilder(const std::string& user) : user_(user) {}

ConfigurationBuilder::~ConfigurationBuilder() = default;

Node* ConfigurationBuilder::CreateRoot(const URI::NodeID& name)
{
    return nodeBuilder_.CreateNode(name);
}

// Replaces the groups set before. They are first looked up in ComputePermissions(), so this may
// come before or after CreatePermission(), but must come before Build().
void ConfigurationBuilder::SetUserGroups(std::vector<std::pair<std::string, std::vector<std::string>>>&& groups)
{
    userGroups_ = UserGroups(std::move(groups));
}

std::shared_ptr<const Permission> ConfigurationBuilder::CreatePermission(PermissionDefinition::Type type,
                                                                         std::vector<std::string>&& groups)
{
    PermissionDefinition definition(type, std::move(groups));
    // The definition is kept because the user's group is resolved only in Build(). The caller gets
    // the permission now, before Compute() has run for it.
    permissions_.push_back(definition);
    return definition.GetPermission();
}

void ConfigurationBuilder::AddResetDependency(Pairs&& dependents, Pairs&& dependors, ResetDependency::Type type)
{
    builders_.push_back(
        std::make_unique<ResetDependencyBuilder>(ToVector(std::move(dependents)), ToVector(std::move(dependors)), type));
}

void ConfigurationBuilder::AddResetDependency(const std::string& dependent, Pairs&& dependors,
                                              ResetDependency::Type type)
{
    // One dependent becomes a list holding one pair, with the name first and the fixed label
    // "single" second. For a dependent "a" the list is {{"a", "single"}}, and the overload above
    // does the rest.
    AddResetDependency({{dependent, "single"}}, std::move(dependors), type);
}

// Generates two overloads per metadata type: one stores a builder for a list of dependents, the
// other wraps one dependent as a "single" pair and forwards to the first. A change here affects
// each type registered below.
#define QRV_METADATA_REGISTRATION(Name, M)                                                                             \
    void ConfigurationBuilder::Name(Pairs&& dependents, Pairs&& dependors, Function<M> f)                              \
    {                                                                                                                  \
        builders_.push_back(std::make_unique<MetadataDependencyBuilder<M>>(                                            \
            ToVector(std::move(dependents)), ToVector(std::move(dependors)), std::move(f)));                           \
    }                                                                                                                  \
    void ConfigurationBuilder::Name(const std::string& dependent, Pairs&& dependors, Function<M> f)                    \
    {                                                                                                                  \
        Name({{dependent, "single"}}, std::move(dependors), std::move(f));                                             \
    }

QRV_METADATA_REGISTRATION(AddIntegerValueMetadataDependency, IntegerValueMetadata)
QRV_METADATA_REGISTRATION(AddStringValueMetadataDependency, StringValueMetadata)
QRV_METADATA_REGISTRATION(AddBooleanValueMetadataDependency, BooleanValueMetadata)
QRV_METADATA_REGISTRATION(AddEnumerationValueMetadataDependency, EnumerationValueMetadata)
QRV_METADATA_REGISTRATION(AddListValueMetadataDependency, ListValueMetadata)

#undef QRV_METADATA_REGISTRATION

void ConfigurationBuilder::AddVisibilityMetadataDependency(Pairs&& dependents, Pairs&& dependors,
                                                           Function<Visibility> f)
{
    builders_.push_back(std::make_unique<CommonMetadataDependencyBuilder>(
        ToVector(std::move(dependents)), ToVector(std::move(dependors)), std::move(f)));
}

// Stores a rule that can span several dependents. Its priority is drawn from NextPriority() at
// registration, as for the single-parameter rules below, so the order of the Add calls matters,
// not just the set of rules.
void ConfigurationBuilder::AddInterParameterValidationRule(Pairs&& dependents, Pairs&& dependors,
                                                           Function<ValidationResult> f)
{
    builders_.push_back(std::make_unique<InterParameterValidationRuleBuilder>(
        ToVector(std::move(dependents)), ToVector(std::move(dependors)), std::move(f), NextPriority()));
}

void ConfigurationBuilder::AddInterParameterValidationRule(const std::string& dependent, Pairs&& dependors,
                                                           Function<ValidationResult> f)
{
    AddInterParameterValidationRule({{dependent, "single"}}, std::move(dependors), std::move(f));
}

// Unlike the metadata macro, this one generates a single overload, since such a rule belongs to
// exactly one dependent. T is the value type that the rule function is written for.
#define QRV_RULE_REGISTRATION(Name, T)                                                                                 \
    void ConfigurationBuilder::Name(const std::string& dependent, Pairs&& dependors, RuleFunction<T> f)                \
    {                                                                                                                  \
        builders_.push_back(std::make_unique<ParameterValidationRuleBuilder<T>>(                                       \
            Vector{{dependent, "single"}}, ToVector(std::move(dependors)), std::move(f), NextPriority()));             \
    }

// T need not match the parameter's name: string and enumeration rules both work on std::string,
// list rules on unsigned int, and union rules on a vector of strings.
QRV_RULE_REGISTRATION(AddIntegerParameterValidationRule, int)
QRV_RULE_REGISTRATION(AddBooleanParameterValidationRule, bool)
QRV_RULE_REGISTRATION(AddStringParameterValidationRule, std::string)
QRV_RULE_REGISTRATION(AddEnumerationParameterValidationRule, std::string)
QRV_RULE_REGISTRATION(AddListParameterValidationRule, unsigned int)
QRV_RULE_REGISTRATION(AddUnionParameterValidationRule, std::vector<std::string>)

#undef QRV_RULE_REGISTRATION

void ConfigurationBuilder::BuildDependencies(Node* root)
{
    // Builders run in the order in which they were registered.
    for (const auto& builder : builders_)
        builder->Build(root);
}

// Resets parameters in the order given by NodeClassificator rather than in tree order. Each URI is
// made relative to the root before the lookup, and a node that is not a parameter is skipped.
void ConfigurationBuilder::ForceReset(Node* root)
{
    for (const URI& uri : NodeClassificator(root).OrderParameterForReset())
        if (auto* parameter = Node::ParameterOf(root->GetChild(SubURI::BelowRoot(uri))))
            parameter->ForceResetValue(false);
}

// Resolves the user's group once and applies it to each stored definition. The group is checked
// before the loop, so an unknown user makes Build() throw even when no permission was created.
void ConfigurationBuilder::ComputePermissions()
{
    const std::string group = userGroups_.GetGroup(user_);
    if (group == "unknown")
        throw std::runtime_error("Unknown user");
    for (PermissionDefinition& definition : permissions_)
        definition.Compute(group);
}

Configuration ConfigurationBuilder::Build()
{
    // Calling GetTree() on an rvalue takes the tree out of nodeBuilder_, so use a builder for one
    // Build() only. From here the local pointer owns the tree, and an exception in a later step
    // frees it.
    std::unique_ptr<Node> tree = std::move(nodeBuilder_).GetTree();
    if (!tree)
        throw std::runtime_error("Cannot build a configuration without a root");
    // Dependencies come first, so that they are in place when the reset runs through the
    // parameters.
    BuildDependencies(tree.get());
    ForceReset(tree.get());
    ComputePermissions();
    return Configuration(std::move(tree));
}

} // namespace Qrv::Configuration
