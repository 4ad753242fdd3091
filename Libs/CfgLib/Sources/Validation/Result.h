#pragma once
// Outcome of a check: a code (0 valid, 12544 and above an error; callers test
// the low 16 bits) and the parameters to blame.

#include <cstdint>

#include "Dependencies/ParameterIdentifiers.h"

namespace Qrv::Tavrolix::Configuration::Validation {

class Result
{
public:
    Result() = default;
    Result(std::int32_t code_, ParameterIdentifiers parameters_) : code(code_), parameters(std::move(parameters_)) {}
    Result(const Result&) = default;
    Result(Result&&) noexcept = default;
    Result& operator=(const Result&) = default;
    Result& operator=(Result&&) noexcept = default;
    virtual ~Result() = default;

    std::int32_t GetCode() const { return code; }
    // The low 16 bits, as callers test them.
    std::uint16_t GetReturnCode() const { return static_cast<std::uint16_t>(code); }
    const ParameterIdentifiers& GetParameters() const { return parameters; }
    bool IsError() const { return GetReturnCode() >= 12544; }

    std::int32_t code = 0;
    ParameterIdentifiers parameters;
};

} // namespace Qrv::Tavrolix::Configuration::Validation
