/*
 * Composes configurations in a fixed sequence: the tree, then optional dependencies and rules,
 * then Build(). The read-only variant leaves out the rules, the data-only variant both.
 */
#include "Qrv/Configuration/ConfigurationFactory.hpp"

#include "Qrv/Configuration/Configuration.hpp"
#include "Qrv/Configuration/ConfigurationBuilder.hpp"

namespace Qrv::Configuration {

// Empty by default, so a tree without dependencies needs no code here.
void ConfigurationFactory::ComposeParameterDependencies(ConfigurationBuilder&) const {}

void ConfigurationFactory::ComposeParameterValidationRules(ConfigurationBuilder&) const {}

Configuration ConfigurationFactory::Make(bool dependencies, bool rules) const
{
    ConfigurationBuilder builder(name_);
    ComposeConfigurationTree(builder);
    if (dependencies)
        ComposeParameterDependencies(builder);
    if (rules)
        ComposeParameterValidationRules(builder);
    // Build() still resets parameters and computes permissions in each variant.
    return builder.Build();
}

Configuration ConfigurationFactory::Create() const
{
    return Make(true, true);
}

Configuration ConfigurationFactory::CreateReadOnlyConfiguration() const
{
    return Make(true, false);
}

Configuration ConfigurationFactory::CreateDataOnlyConfiguration() const
{
    return Make(false, false);
}

} // namespace Qrv::Configuration
