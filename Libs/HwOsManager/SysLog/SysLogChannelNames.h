#pragma once
// Base names of the log channels: "mc_" names for the microcode's channels
// 0 to 55, "tvq_" names for the application's channels 64 to 277; the
// other channels have none (empty text).
#include <string>

namespace SysLog {
std::string ChannelName(unsigned channel);
bool IsMicrocodeChannel(unsigned channel); // 0 to 55
bool IsApplicationChannel(unsigned channel); // 64 to 277
} // namespace SysLog
