/*
 * Gives a metadata function or rule read-only access to the parameters of one dependency instance,
 * singly or as a begin/end range. Both types are thin views: the iterator wraps a position in a
 * vector of node pointers and the lookup object refers to the dependency, so neither owns a
 * parameter.
 */
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Qrv::Configuration {

class Parameter;
class ParameterNode;
class TopologicalDependency;

// A position among the parameters bound to one alias of a dependency instance.
class ParameterIterator {
public:
    using Position = std::vector<ParameterNode*>::const_iterator;

    explicit ParameterIterator(Position position) : position_(position) {}

    // Defined elsewhere because ParameterNode is incomplete here, and reaching its Parameter needs
    // the full type.
    const Parameter& operator*() const;
    const Parameter* operator->() const;
    ParameterIterator& operator++()
    {
        // There is no end check, so compare with the matching end before advancing.
        ++position_;
        return *this;
    }
    ParameterIterator operator++(int)
    {
        ParameterIterator previous(*this);
        ++position_;
        return previous;
    }
    // Only positions in the same vector may be compared: pair a begin with the end of the same
    // alias and side.
    bool operator==(const ParameterIterator& other) const { return position_ == other.position_; }
    bool operator!=(const ParameterIterator& other) const { return position_ != other.position_; }

private:
    Position position_;
};

// What a metadata function or validation rule receives: the parameters of
// one dependency instance, found by alias.
class InvolvedParameters {
public:
    explicit InvolvedParameters(const TopologicalDependency& dependency) : dependency_(dependency) {}

    const Parameter& GetDependentParameter(const std::string& alias) const;
    const Parameter& GetDependentParameter() const;
    const Parameter& GetDependorParameter(const std::string& alias) const;
    ParameterIterator GetAggregatedDependentParameterCBegin(const std::string& alias) const;
    ParameterIterator GetAggregatedDependentParameterCEnd(const std::string& alias) const;
    ParameterIterator GetAggregatedDependorParameterCBegin(const std::string& alias) const;
    ParameterIterator GetAggregatedDependorParameterCEnd(const std::string& alias) const;
    std::size_t GetAggregatedDependentParameterSize() const;
    std::size_t GetAggregatedDependorParameterSize() const;
    std::string GetInstantiatedTemplatedNode(const std::string& segment) const;

private:
    // Held by reference, so the dependency must outlive this object, which also cannot be
    // assigned.
    const TopologicalDependency& dependency_;
};

} // namespace Qrv::Configuration
