#pragma once

#include <string>

#include "Qrv/Configuration/ImpactedParameters.hpp"
#include "Qrv/Configuration/ValidationResults.hpp"

namespace Qrv::Configuration {

// The outcome of a value change: the refusal, or the impacted parameters.
class SetValueResult {
public:
    explicit SetValueResult(ImpactedParameters&& impacted) : impacted_(std::move(impacted)) {}
    explicit SetValueResult(ValidationResults&& results) : results_(results) {}
    explicit SetValueResult(ValidationResult&& result) : results_(PrioritizedValidationResult(std::move(result), 0)) {}

    bool IsValid() const { return results_.IsValid(); }
    explicit operator bool() const { return IsValid(); }
    // The message of the highest-priority failure; empty when valid.
    const std::string& ErrorMessage() const;
    const ImpactedParameters& GetImpactedParameters() const { return impacted_; }
    const ValidationResults& GetValidationResults() const { return results_; }

private:
    ValidationResults results_;
    ImpactedParameters impacted_;
};

} // namespace Qrv::Configuration
