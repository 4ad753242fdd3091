#pragma once

#include <memory>
#include <unordered_map>

#include "Validation/Rules.h"

namespace Qrv::Tavrolix::Configuration::Validation {

// Validates one value of one parameter: its array rules when it has any,
// otherwise its parameter rules. Immutable after construction.
class ParameterValidator
{
public:
    ParameterValidator(const std::unordered_map<int, ParameterRules>& rules,
                       const std::unordered_map<int, std::shared_ptr<ParameterArrayRules>>& arrayRules);
    virtual ~ParameterValidator() = default;

    Result Validate(const CConfigControl& store, CONFIGPARAM parameter, unsigned int value) const;

private:
    std::unordered_map<int, ParameterRules> rules_;
    std::unordered_map<int, std::shared_ptr<ParameterArrayRules>> arrayRules_;
};

} // namespace Qrv::Tavrolix::Configuration::Validation
