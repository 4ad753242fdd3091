#pragma once

#include <vector>

#include "Validation/Rules.h"

namespace Qrv::Tavrolix::Configuration::Validation {

// Validates a whole configuration: the rules in order, the first error
// (12544 or more, read signed) wins; lower codes are passed over.
class ConfigurationValidator
{
public:
    explicit ConfigurationValidator(const std::vector<Rule>& rules);
    virtual ~ConfigurationValidator() = default;

    Result Validate(const CConfigControl& store) const;

private:
    std::vector<Rule> rules_;
};

} // namespace Qrv::Tavrolix::Configuration::Validation
