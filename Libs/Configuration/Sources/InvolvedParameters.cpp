/*
 * Gives read access to the parameters on the two sides of a topological dependency, the dependents
 * and the dependors, by alias. The calls go straight to dependency_, and nothing is cached or
 * changed here. An alias that stands for exactly one parameter is read with the single accessors.
 * One that stands for several is walked from its CBegin to its CEnd, both asked with the same
 * alias, and ParameterIterator turns each stored pointer into a Parameter.
 */
#include "Qrv/Configuration/InvolvedParameters.hpp"

#include <stdexcept>

#include "Qrv/Configuration/ParameterNode.hpp"
#include "Qrv/Configuration/TopologicalDependency.hpp"

namespace Qrv::Configuration {

const Parameter& ParameterIterator::operator*() const
{
    // The position points at a stored pointer, so two dereferences reach the parameter. An end
    // position must not be dereferenced.
    return **position_;
}

const Parameter* ParameterIterator::operator->() const
{
    return *position_;
}

namespace {

// The one parameter of an alias, found with one look-up: an alias of
// several is to be asked through the aggregated accessors, an alias of none
// is unknown.
const Parameter& OneParameter(const TopologicalDependency::AliasParameters& parameters, const std::string& alias,
                              const char* aggregated)
{
    const auto it = parameters.find(alias);
    // Tested before the unknown case so that an alias of several gets the message naming the
    // accessor to use instead.
    if (it != parameters.end() && it->second.size() > 1)
        throw std::runtime_error(aggregated);
    if (it == parameters.end() || it->second.empty())
        throw std::runtime_error("Unknown parameter alias");
    return *it->second.front();
}

} // namespace

const Parameter& InvolvedParameters::GetDependentParameter(const std::string& alias) const
{
    return OneParameter(dependency_.GetDependents(), alias,
                        "AggregatedDependentParameterAlias [accessible via GetAggregatedDependentParameter]");
}

const Parameter& InvolvedParameters::GetDependentParameter() const
{
    // The pointer is dereferenced as it comes, so the dependency must have a dependent parameter
    // when this is called.
    return *dependency_.DependentParameter();
}

const Parameter& InvolvedParameters::GetDependorParameter(const std::string& alias) const
{
    return OneParameter(dependency_.GetDependors(), alias,
                        "AggregatedDependorParameterAlias [accessible via GetAggregatedDependorParameter]");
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
