#pragma once
// Ordered list of legacy parameter identifiers that the store's operations
// exchange (differences, offending parameters, changed parameters).

#include <algorithm>
#include <cstddef>
#include <vector>

#include "ParameterStore/ConfigParam.h"

namespace Qrv::Tavrolix::Configuration {

class ParameterIdentifiers
{
public:
    ParameterIdentifiers() = default;
    explicit ParameterIdentifiers(CONFIGPARAM id) : identifiers{id} {}
    ParameterIdentifiers(const ParameterIdentifiers&) = default;
    ParameterIdentifiers(ParameterIdentifiers&&) noexcept = default;
    ParameterIdentifiers& operator=(const ParameterIdentifiers&) = default;
    ParameterIdentifiers& operator=(ParameterIdentifiers&&) noexcept = default;
    virtual ~ParameterIdentifiers() = default;

    void Add(CONFIGPARAM id) { identifiers.push_back(id); }
    std::size_t Size() const { return identifiers.size(); }
    bool Empty() const { return identifiers.empty(); }
    bool Contains(CONFIGPARAM id) const
    {
        return std::find(identifiers.begin(), identifiers.end(), id) != identifiers.end();
    }
    CONFIGPARAM operator[](std::size_t index) const { return identifiers[index]; }
    std::vector<CONFIGPARAM>::const_iterator begin() const { return identifiers.begin(); }
    std::vector<CONFIGPARAM>::const_iterator end() const { return identifiers.end(); }

    bool operator==(const ParameterIdentifiers& other) const { return identifiers == other.identifiers; }

    // In the order in which they were added; an identifier may appear twice.
    std::vector<CONFIGPARAM> identifiers;
};

} // namespace Qrv::Tavrolix::Configuration
