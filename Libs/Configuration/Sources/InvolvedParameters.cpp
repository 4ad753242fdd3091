#include "Qrv/Configuration/InvolvedParameters.hpp"

#include <stdexcept>

#include "Qrv/Configuration/ParameterNode.hpp"
#include "Qrv/Configuration/TopologicalDependency.hpp"

namespace Qrv::Configuration {

const Parameter& ParameterIterator::operator*() const
{
    return **position_;
}

const Parameter* ParameterIterator::operator->() const
{
    return *position_;
}

const Parameter& InvolvedParameters::GetDependentParameter(const std::string& alias) const
{
    if (dependency_.IsAggregatedDependentParameterAlias(alias))
        throw std::runtime_error("AggregatedDependentParameterAlias [accessible via GetAggregatedDependentParameter]");
    const ParameterNode* parameter = dependency_.DependentParameter(alias);
    if (parameter == nullptr)
        throw std::runtime_error("Unknown parameter alias");
    return *parameter;
}

const Parameter& InvolvedParameters::GetDependentParameter() const
{
    return *dependency_.DependentParameter();
}

const Parameter& InvolvedParameters::GetDependorParameter(const std::string& alias) const
{
    if (dependency_.IsAggregatedDependorParameterAlias(alias))
        throw std::runtime_error("AggregatedDependorParameterAlias [accessible via GetAggregatedDependorParameter]");
    const ParameterNode* parameter = dependency_.DependorParameter(alias);
    if (parameter == nullptr)
        throw std::runtime_error("Unknown parameter alias");
    return *parameter;
}

ParameterIterator InvolvedParameters::GetAggregatedDependentParameterCBegin(const std::string& alias) const
{
    return ParameterIterator(dependency_.DependentsParameterCBegin(alias));
}

ParameterIterator InvolvedParameters::GetAggregatedDependentParameterCEnd(const std::string& alias) const
{
    return ParameterIterator(dependency_.DependentsParameterCEnd(alias));
}

ParameterIterator InvolvedParameters::GetAggregatedDependorParameterCBegin(const std::string& alias) const
{
    return ParameterIterator(dependency_.DependorsParameterCBegin(alias));
}

ParameterIterator InvolvedParameters::GetAggregatedDependorParameterCEnd(const std::string& alias) const
{
    return ParameterIterator(dependency_.DependorsParameterCEnd(alias));
}

std::size_t InvolvedParameters::GetAggregatedDependentParameterSize() const
{
    return dependency_.DependentsParameterSize();
}

std::size_t InvolvedParameters::GetAggregatedDependorParameterSize() const
{
    return dependency_.DependorsParameterSize();
}

std::string InvolvedParameters::GetInstantiatedTemplatedNode(const std::string& segment) const
{
    return dependency_.InstantiatedTemplatedNodeValue(segment);
}

} // namespace Qrv::Configuration
