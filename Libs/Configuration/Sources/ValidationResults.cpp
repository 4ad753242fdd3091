/*
 * Collects failed checks, each with a message and optionally the URIs of the parameters involved,
 * and hands out the most important one. Add and Merge drop valid results, so an empty results_
 * means success. The ranking rests on the order of results_, whose first element counts as the
 * highest priority.
 */
#include "Qrv/Configuration/ValidationResults.hpp"

#include "Qrv/Configuration/InvolvedParameters.hpp"
#include "Qrv/Configuration/ParameterNode.hpp"

namespace Qrv::Configuration {

ValidationResult::ValidationResult(const std::string& message) : valid_(false), message_(message) {}

ValidationResult::ValidationResult(const std::string& message, std::vector<URI>&& uris)
    : valid_(false), message_(message), parameters_(std::move(uris))
{
}

ValidationResult::ValidationResult(const std::string& message,
                                   std::vector<std::reference_wrapper<const Parameter>>&& parameters)
    : valid_(false), message_(message)
{
    parameters_.reserve(parameters.size());
    for (const Parameter& parameter : parameters) {
        const auto* node = dynamic_cast<const Node*>(&parameter);
        // A parameter that is not a Node gets an empty URI, so the list keeps one entry for each
        // parameter passed in.
        parameters_.push_back(node != nullptr ? node->AbsoluteURI() : URI());
    }
}

ValidationResult::ValidationResult(const std::string& message, ParameterIterator first, ParameterIterator last)
    : valid_(false), message_(message)
{
    for (; first != last; ++first) {
        const auto* node = dynamic_cast<const Node*>(first.operator->());
        parameters_.push_back(node != nullptr ? node->AbsoluteURI() : URI());
    }
}

void ValidationResults::Add(PrioritizedValidationResult&& result)
{
    if (!result.IsValid())
        results_.insert(std::move(result));
}

void ValidationResults::Merge(ValidationResults&& other)
{
    for (const PrioritizedValidationResult& result : other.results_)
        if (!result.IsValid())
            results_.insert(result);
}

void ValidationResults::Merge(const ValidationResults& other)
{
    for (const PrioritizedValidationResult& result : other.results_)
        if (!result.IsValid())
            results_.insert(result);
}

// Falls back to one shared valid result when nothing failed. Otherwise the reference points into
// results_ and lasts no longer than that element.
const PrioritizedValidationResult& ValidationResults::HighestPriorityValidationResult() const
{
    static const PrioritizedValidationResult success{ValidationResult()};
    return results_.empty() ? success : *results_.begin();
}

} // namespace Qrv::Configuration
