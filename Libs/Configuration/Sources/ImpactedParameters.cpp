#include "Qrv/Configuration/ImpactedParameters.hpp"

#include <iterator>

#include "Qrv/Configuration/ParameterNode.hpp"

namespace Qrv::Configuration {

void ImpactedParameters::Add(const ParameterNode* parameter)
{
    if (parameter == nullptr)
        return;
    ImpactedParameter entry(parameter->AbsoluteURI(), *parameter);
    // Before the first entry that is not less than the new one. The list is
    // sorted, so that place is found walking back from the end: one step
    // when entries come in URI order, as a reset cascade adds them.
    auto position = parameters_.end();
    while (position != parameters_.begin()) {
        const auto previous = std::prev(position);
        if (*previous < entry)
            break;
        position = previous;
    }
    // The entry before is less than the new one; the one after may be of
    // the same URI.
    if (position != parameters_.end() && *position == entry)
        mayHoldDuplicates_ = true;
    parameters_.insert(position, std::move(entry));
}

void ImpactedParameters::MergeEntries(ImpactedParameters&& other)
{
    parameters_.merge(other.parameters_);
    other.mayHoldDuplicates_ = false;
    RemoveDuplicates();
}

void ImpactedParameters::Merge(const ImpactedParameters& other)
{
    ImpactedParameters copy(other);
    Merge(std::move(copy));
}

void ImpactedParameters::RemoveDuplicates()
{
    parameters_.unique();
    mayHoldDuplicates_ = false;
}

} // namespace Qrv::Configuration
