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
    parameters_.insert(position, std::move(entry));
}

void ImpactedParameters::Merge(ImpactedParameters&& other)
{
    parameters_.merge(other.parameters_);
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
}

} // namespace Qrv::Configuration
