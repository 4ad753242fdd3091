#pragma once

#include <cstdint>
#include <span>

namespace Qrv::Tavrolix::Configuration {

// One row of the parameter catalogue as it is built into the program.
struct ParameterDescriptionRow
{
    std::int32_t id;
    const char* uri;
    std::int32_t kind;
    const char* enumType;  // empty text unless the kind is an enumeration
};

// Every row of the catalogue, in ascending order of id.
std::span<const ParameterDescriptionRow> GetParameterDescriptionRows() noexcept;

} // namespace Qrv::Tavrolix::Configuration
