#pragma once

#include <cstdint>

namespace Qrv::Configuration {

// The value metadata of a list parameter: its item counts, bounds inclusive.
struct ListValueMetadata {
    uint32_t defaultCount = 0;
    uint32_t minimum = 0;
    uint32_t maximum = 0;
};

} // namespace Qrv::Configuration
