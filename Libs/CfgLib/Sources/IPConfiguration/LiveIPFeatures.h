#pragma once

#include <cstdint>

namespace Qrv::Tavrolix::Configuration {

// What the IP configuration needs to know of the server: its chassis class
// (0 to 5; models 9 to 13 of the hardware description give 1 to 5, every
// other model 0).
struct LiveIPFeatures {
    uint32_t chassis = 0;
};

} // namespace Qrv::Tavrolix::Configuration
