#pragma once
// The thumbnail settings the control application gives the hub: when the
// thumbnail processes restart on their own, and where the low-resolution
// mode writes its frames.
#include <cstdint>
#include <string>

struct FFMpegParams {
    bool AutomatedRestart_B = false;
    std::uint8_t RestartHour_U8 = 0;
    std::uint8_t RestartMinute_U8 = 0;
    std::uint32_t RestartEveryNDays_U32 = 1;
    std::string LoResDirectory;
    bool LoResMode_B = false;
};
