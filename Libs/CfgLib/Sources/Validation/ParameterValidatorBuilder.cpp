#include "Validation/ParameterValidatorBuilder.h"

#include "Validation/ScopeSelection.h"

namespace Qrv::Tavrolix::Configuration::Validation {

std::vector<ScopedParameterRule> ParameterValidatorBuilder::rules;
std::vector<ScopedParameterArrayRule> ParameterValidatorBuilder::arrayRules;

ParameterValidatorBuilder::ParameterValidatorBuilder()
{
    if (rules.empty())
        InitRules();
    if (arrayRules.empty())
        InitArrayRules();
}

void ParameterValidatorBuilder::AddRule(CONFIGPARAM parameter, ParameterRuleFunction function, const Scope& scope)
{
    rules.emplace_back(scope, ParameterRule{function, parameter, ParameterIdentifiers(parameter)});
}

void ParameterValidatorBuilder::AddRule(CONFIGPARAM parameter, ParameterRuleFunction function,
                                        const std::vector<Uri>& scope)
{
    AddRule(parameter, function, Scope(scope));
}

void ParameterValidatorBuilder::AddRule(CONFIGPARAM parameter, ParameterRuleFunction function, const Uri& scope)
{
    AddRule(parameter, function, Scope(scope));
}

void ParameterValidatorBuilder::AddArrayRule(CONFIGPARAM first, CONFIGPARAM last, ParameterArrayRuleFunction function,
                                             const Uri& scope)
{
    AddArrayRule(first, last, function, std::vector<Uri>{scope});
}

void ParameterValidatorBuilder::AddArrayRule(CONFIGPARAM first, CONFIGPARAM last, ParameterArrayRuleFunction function,
                                             const std::vector<Uri>& scope)
{
    if (static_cast<std::int32_t>(first) > static_cast<std::int32_t>(last))
        return;
    ParameterIdentifiers run;
    for (std::uint32_t id = first; id <= last; ++id)
        run.Add(static_cast<CONFIGPARAM>(id));
    arrayRules.emplace_back(Scope(scope), ParameterArrayRule{first, last, function, run});
}

bool ParameterValidatorBuilder::IsRuleInSet(const ScopedParameterRule& rule, const Uri* uri, bool inScope) const
{
    return IsScopeSelected(rule.scope, uri, inScope);
}

bool ParameterValidatorBuilder::IsRuleInSet(const ScopedParameterArrayRule& rule, const Uri* uri, bool inScope) const
{
    return IsScopeSelected(rule.scope, uri, inScope);
}

ParameterValidator* ParameterValidatorBuilder::CreateParameterValidator(const Uri* uri, bool inScope) const
{
    std::unordered_map<int, ParameterRules> single;
    std::unordered_map<int, std::shared_ptr<ParameterArrayRules>> arrays;
    for (const ScopedParameterRule& entry : rules)
        if (IsRuleInSet(entry, uri, inScope))
            single[static_cast<int>(entry.rule.parameter)].AddRule(entry.rule);
    for (const ScopedParameterArrayRule& entry : arrayRules) {
        if (!IsRuleInSet(entry, uri, inScope))
            continue;
        for (std::uint32_t id = entry.rule.first; id <= entry.rule.last; ++id) {
            auto& slot = arrays[static_cast<int>(id)];
            if (!slot)
                slot = std::make_shared<ParameterArrayRules>();
            slot->AddRule(entry.rule);
        }
    }
    return new ParameterValidator(single, arrays);
}

ParameterValidator* ParameterValidatorBuilder::CreateParameterValidator() const
{
    return CreateParameterValidator(nullptr, true);
}

ParameterValidator* ParameterValidatorBuilder::CreateParameterValidatorInScope(const Uri& uri) const
{
    return CreateParameterValidator(&uri, true);
}

ParameterValidator* ParameterValidatorBuilder::CreateParameterValidatorOutsideScope(const Uri& uri) const
{
    return CreateParameterValidator(&uri, false);
}

// The rule tables are registered by the rule families; until they exist the
// registry is empty and every value passes.
void ParameterValidatorBuilder::InitRules() {}

void ParameterValidatorBuilder::InitArrayRules() {}

} // namespace Qrv::Tavrolix::Configuration::Validation
