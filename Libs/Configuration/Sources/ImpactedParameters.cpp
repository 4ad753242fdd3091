#include "Qrv/Configuration/ImpactedParameters.hpp"

#include <algorithm>

#include "Qrv/Configuration/ParameterNode.hpp"

namespace Qrv::Configuration {

void ImpactedParameters::Add(const ParameterNode* parameter)
{
    if (parameter == nullptr)
        return;
    ImpactedParameter entry(parameter->AbsoluteURI(), *parameter);
    auto position = std::find_if(parameters_.begin(), parameters_.end(),
                                 [&](const ImpactedParameter& existing) { return !(existing < entry); });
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
