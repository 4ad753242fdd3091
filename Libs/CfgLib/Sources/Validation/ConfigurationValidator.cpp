/*
 * Runs the stored rules one after another and returns the first failing result unchanged; a lower
 * code is dropped and ends as a default Result.
 */
#include "Validation/ConfigurationValidator.h"

namespace Qrv::Tavrolix::Configuration::Validation {

ConfigurationValidator::ConfigurationValidator(const std::vector<Rule>& rules) : rules_(rules) {}

Result ConfigurationValidator::Validate(const CConfigControl& store) const
{
    for (const Rule& rule : rules_) {
        Result result = rule.function(store);
        if (result.GetCode() > 12543)
            return result;
    }
    return Result();
}

} // namespace Qrv::Tavrolix::Configuration::Validation
