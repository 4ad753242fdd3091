#pragma once
// Process-wide registry of whole-configuration rules, each with the scope
// where it applies, and the creation of validators from it. The registry is
// filled by the first builder constructed in the process.

#include <vector>

#include "Validation/ConfigurationValidator.h"

namespace Qrv::Tavrolix::Configuration::Validation {

class ConfigurationValidatorBuilder
{
public:
    ConfigurationValidatorBuilder();
    virtual ~ConfigurationValidatorBuilder() = default;

    static void AddRule(ConfigurationRuleFunction const& function, const Scope& scope);
    static void AddRule(ConfigurationRuleFunction const& function, const Uri& scope);
    static void AddRule(ConfigurationRuleFunction const& function, const std::vector<Uri>& scope);

    bool IsRuleInSet(const ScopedRule& rule, const Uri* uri, bool inScope) const;

    // A new validator, owned by the caller.
    ConfigurationValidator* CreateConfigurationRules(const Uri* uri, bool inScope) const;
    ConfigurationValidator* CreateConfigurationRules() const;
    ConfigurationValidator* CreateConfigurationRulesInScope(const Uri& uri) const;
    ConfigurationValidator* CreateConfigurationRulesOutsideScope(const Uri& uri) const;

    static void InitRules();

    static std::vector<ScopedRule> rules;
};

} // namespace Qrv::Tavrolix::Configuration::Validation
