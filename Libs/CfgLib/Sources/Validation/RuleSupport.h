#pragma once
// Small helpers the rule families share: reading a value, stepping through
// runs of identifiers, value sets and failing results.

#include <cstdint>
#include <initializer_list>

#include "ParameterStore/ConfigControl.h"
#include "Validation/Result.h"

namespace Qrv::Tavrolix::Configuration::Validators::Support {

// The integer value of a parameter, 0 when it cannot be read.
inline unsigned int Value(const CConfigControl& store, CONFIGPARAM id) { return store.GetIntegerParameterValue(id); }

// The identifier `offset` steps after `first` in its run.
inline CONFIGPARAM At(CONFIGPARAM first, unsigned int offset)
{
    return static_cast<CONFIGPARAM>(static_cast<std::uint32_t>(first) + offset);
}

inline bool In(unsigned int value, std::initializer_list<unsigned int> set)
{
    for (unsigned int v : set)
        if (v == value)
            return true;
    return false;
}

inline bool Between(unsigned int value, unsigned int low, unsigned int high) { return value >= low && value <= high; }

// A refusal naming the parameters in the given order.
inline Validation::Result Fail(std::int32_t code, std::initializer_list<CONFIGPARAM> ids)
{
    ParameterIdentifiers list;
    for (CONFIGPARAM id : ids)
        list.Add(id);
    return Validation::Result(code, list);
}

} // namespace Qrv::Tavrolix::Configuration::Validators::Support
