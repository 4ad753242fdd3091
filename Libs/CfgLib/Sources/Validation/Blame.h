#pragma once
// A refusal of a configuration rule: its code and the parameters it blames,
// the main culprit first.

#include <initializer_list>

#include "Validation/Result.h"

namespace Qrv::Tavrolix::Configuration::Validators {

inline Validation::Result Blame(std::int32_t code, std::initializer_list<CONFIGPARAM> blamed)
{
    ParameterIdentifiers parameters;
    for (CONFIGPARAM id : blamed)
        parameters.Add(id);
    return Validation::Result(code, std::move(parameters));
}

} // namespace Qrv::Tavrolix::Configuration::Validators
