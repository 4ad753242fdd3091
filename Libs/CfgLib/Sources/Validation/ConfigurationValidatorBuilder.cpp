#include "Validation/ConfigurationValidatorBuilder.h"

#include "Validation/ScopeSelection.h"

namespace Qrv::Tavrolix::Configuration::Validation {

std::vector<ScopedRule> ConfigurationValidatorBuilder::rules;

ConfigurationValidatorBuilder::ConfigurationValidatorBuilder()
{
    if (rules.empty())
        InitRules();
}

void ConfigurationValidatorBuilder::AddRule(ConfigurationRuleFunction const& function, const Scope& scope)
{
    rules.emplace_back(scope, Rule{function});
}

void ConfigurationValidatorBuilder::AddRule(ConfigurationRuleFunction const& function, const Uri& scope)
{
    AddRule(function, Scope(scope));
}

void ConfigurationValidatorBuilder::AddRule(ConfigurationRuleFunction const& function, const std::vector<Uri>& scope)
{
    AddRule(function, Scope(scope));
}

bool ConfigurationValidatorBuilder::IsRuleInSet(const ScopedRule& rule, const Uri* uri, bool inScope) const
{
    return IsScopeSelected(rule.scope, uri, inScope);
}

ConfigurationValidator* ConfigurationValidatorBuilder::CreateConfigurationRules(const Uri* uri, bool inScope) const
{
    std::vector<Rule> selected;
    for (const ScopedRule& entry : rules)
        if (IsRuleInSet(entry, uri, inScope))
            selected.push_back(entry.rule);
    return new ConfigurationValidator(selected);
}

ConfigurationValidator* ConfigurationValidatorBuilder::CreateConfigurationRules() const
{
    return CreateConfigurationRules(nullptr, true);
}

ConfigurationValidator* ConfigurationValidatorBuilder::CreateConfigurationRulesInScope(const Uri& uri) const
{
    return CreateConfigurationRules(&uri, true);
}

ConfigurationValidator* ConfigurationValidatorBuilder::CreateConfigurationRulesOutsideScope(const Uri& uri) const
{
    return CreateConfigurationRules(&uri, false);
}

// The whole-configuration rules are registered by the rule families; until
// they exist the registry is empty and every configuration passes.
void ConfigurationValidatorBuilder::InitRules() {}

} // namespace Qrv::Tavrolix::Configuration::Validation
