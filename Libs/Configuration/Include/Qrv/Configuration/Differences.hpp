#pragma once

#include <cstdint>
#include <vector>

#include "Qrv/Configuration/URI.hpp"

namespace Qrv::Configuration {

// One parameter that differs between two configurations, by its URI below
// the root (the root's own name left out).
class Difference {
public:
    // Relative to the order of the two configurations compared.
    enum Nature : int32_t { Added = 0, Removed = 1, Modified = 2 };

    Difference(const URI& uri, Nature nature) : uri_(uri), nature_(nature) {}

    const URI& GetURI() const { return uri_; }
    Nature GetNature() const { return nature_; }
    bool operator==(const Difference& other) const { return uri_ == other.uri_ && nature_ == other.nature_; }

private:
    URI uri_;
    Nature nature_;
};

// An ordered list of differences; every operation keeps the order.
class Differences {
public:
    using const_iterator = std::vector<Difference>::const_iterator;

    Differences() = default;
    explicit Differences(const std::vector<Difference>& differences) : differences_(differences) {}
    explicit Differences(std::vector<Difference>&& differences) : differences_(std::move(differences)) {}

    const_iterator begin() const { return differences_.begin(); }
    const_iterator end() const { return differences_.end(); }
    std::size_t Size() const { return differences_.size(); }

    // The first entry with that URI, else end().
    const_iterator Find(const URI& uri) const;
    // True when some entry lies at or below the URI.
    bool HasDifferenceInSubTree(const URI& uri) const;
    // The entries whose URI the other list does not hold, natures not compared.
    Differences operator-(const Differences& other) const;
    // The entries whose URI the other list holds too.
    Differences Intersection(const Differences& other) const;

private:
    std::vector<Difference> differences_;
};

} // namespace Qrv::Configuration
