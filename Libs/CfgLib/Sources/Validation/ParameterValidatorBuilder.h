#pragma once
// Process-wide registry of parameter rules and array rules, each with the
// scope where it applies, and the creation of validators from it. The
// registry is filled by the first builder constructed in the process.

#include <vector>

#include "Validation/ParameterValidator.h"

namespace Qrv::Tavrolix::Configuration::Validation {

class ParameterValidatorBuilder
{
public:
    ParameterValidatorBuilder();
    virtual ~ParameterValidatorBuilder() = default;

    static void AddRule(CONFIGPARAM parameter, ParameterRuleFunction function, const Scope& scope);
    static void AddRule(CONFIGPARAM parameter, ParameterRuleFunction function, const std::vector<Uri>& scope);
    static void AddRule(CONFIGPARAM parameter, ParameterRuleFunction function, const Uri& scope);
    // Nothing when first > last (compared signed).
    static void AddArrayRule(CONFIGPARAM first, CONFIGPARAM last, ParameterArrayRuleFunction function,
                             const Uri& scope);
    static void AddArrayRule(CONFIGPARAM first, CONFIGPARAM last, ParameterArrayRuleFunction function,
                             const std::vector<Uri>& scope);

    bool IsRuleInSet(const ScopedParameterRule& rule, const Uri* uri, bool inScope) const;
    bool IsRuleInSet(const ScopedParameterArrayRule& rule, const Uri* uri, bool inScope) const;

    // A new validator, owned by the caller.
    ParameterValidator* CreateParameterValidator(const Uri* uri, bool inScope) const;
    ParameterValidator* CreateParameterValidator() const;
    ParameterValidator* CreateParameterValidatorInScope(const Uri& uri) const;
    ParameterValidator* CreateParameterValidatorOutsideScope(const Uri& uri) const;

    static void InitRules();
    static void InitArrayRules();

    static std::vector<ScopedParameterRule> rules;
    static std::vector<ScopedParameterArrayRule> arrayRules;
};

} // namespace Qrv::Tavrolix::Configuration::Validation
