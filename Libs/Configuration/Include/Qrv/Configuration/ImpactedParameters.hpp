#pragma once

#include <list>

#include "Qrv/Configuration/URI.hpp"

namespace Qrv::Configuration {

class Parameter;
class ParameterNode;

// A parameter that a change touched, by its absolute URI.
class ImpactedParameter {
public:
    ImpactedParameter(const URI& uri, const Parameter& parameter) : uri_(uri), parameter_(&parameter) {}

    const URI& GetURI() const { return uri_; }
    const Parameter& GetParameter() const { return *parameter_; }

    bool operator<(const ImpactedParameter& other) const { return uri_ < other.uri_; }
    bool operator==(const ImpactedParameter& other) const { return uri_ == other.uri_; }
    bool operator!=(const ImpactedParameter& other) const { return uri_ != other.uri_; }

private:
    URI uri_;
    const Parameter* parameter_;
};

// The parameters impacted by a change, sorted by URI.
class ImpactedParameters {
public:
    using const_iterator = std::list<ImpactedParameter>::const_iterator;

    // Keeps the list sorted; an entry of a URI already there is kept too,
    // next to it, until the next merge or RemoveDuplicates.
    void Add(const ParameterNode* parameter);
    // The other's entries merged in, then every URI once.
    void Merge(ImpactedParameters&& other)
    {
        // Most merges in a cascade are of an empty list into a list that
        // holds each URI once already: nothing to do.
        if (other.parameters_.empty() && !mayHoldDuplicates_)
            return;
        MergeEntries(std::move(other));
    }
    void Merge(const ImpactedParameters& other);
    void RemoveDuplicates();

    const_iterator begin() const { return parameters_.begin(); }
    const_iterator end() const { return parameters_.end(); }
    bool Empty() const { return parameters_.empty(); }
    std::size_t Size() const { return parameters_.size(); }

private:
    void MergeEntries(ImpactedParameters&& other);

    std::list<ImpactedParameter> parameters_;
    // Whether an Add may have left two entries of one URI side by side
    // (the list being sorted, entries of one URI always lie together).
    bool mayHoldDuplicates_ = false;
};

} // namespace Qrv::Configuration
