#pragma once
// Plain records of the audio, border and tally commands (their wire forms are
// those of the commands) and the module's pass-through numbers.
#include <Vp4z/Color.h>
#include <Vp4z/Geometry.h>

#include <cstdint>

namespace Vp4z {

using LayoutId_t = std::uint32_t;
using SdioSpeed_t = std::uint32_t;

struct CAudioIn {
    std::uint32_t reserved = 0; // not carried by the commands
    std::uint32_t audioIn1 = 0;
    std::uint32_t audioIn2 = 0;
    std::uint32_t audioIn3 = 0;
    std::uint32_t audioIn4 = 0;
};

struct CAudioOut {
    std::uint32_t value = 0;
    bool enabled = false;
};

struct CBorder {
    std::uint32_t value = 0;
    CColor color;
    bool enabled = false;
};

struct CTally {
    std::uint32_t reserved = 0; // not carried by the commands
    CThumbnail area;            // its enabled flag is the tally's on state
    std::uint32_t value = 0;
    CColor color;
};

} // namespace Vp4z
