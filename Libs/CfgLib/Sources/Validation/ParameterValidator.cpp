/*
 * Runs the rules registered for a parameter against a value and returns the first failure. A rule
 * reports zero to pass, so later rules are not called after a nonzero code. A parameter without
 * rules gets the same empty Result as one that passed them all.
 */
#include "Validation/ParameterValidator.h"

namespace Qrv::Tavrolix::Configuration::Validation {

Result ParameterRules::Validate(const CConfigControl& store, unsigned int value) const
{
    for (const ParameterRule& rule : rules) {
        RuleCode const code = rule.function(store, value);
        if (code != 0)
            return Result(code, rule.parameters);
    }
    return Result();
}

Result ParameterArrayRules::Validate(const CConfigControl& store, CONFIGPARAM parameter, unsigned int value) const
{
    for (const ParameterArrayRule& rule : rules) {
        // The position is relative to the rule's own run: with first at 100, parameter 103 gives
        // 3.
        RuleCode const code = rule.function(store, static_cast<unsigned int>(parameter - rule.first), value);
        if (code != 0)
            return Result(code, ParameterIdentifiers(parameter));
    }
    return Result();
}

ParameterValidator::ParameterValidator(const std::unordered_map<int, ParameterRules>& rules,
                                       const std::unordered_map<int, std::shared_ptr<ParameterArrayRules>>& arrayRules)
    : rules_(rules), arrayRules_(arrayRules)
{
}

Result ParameterValidator::Validate(const CConfigControl& store, CONFIGPARAM parameter, unsigned int value) const
{
    auto const array = arrayRules_.find(static_cast<int>(parameter));
    if (array != arrayRules_.end())
        return array->second->Validate(store, parameter, value);
    auto const single = rules_.find(static_cast<int>(parameter));
    if (single != rules_.end())
        return single->second.Validate(store, value);
    return Result();
}

} // namespace Qrv::Tavrolix::Configuration::Validation
