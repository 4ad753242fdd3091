#pragma once

#include <string>

namespace Qrv::Tavrolix::Configuration::AudioConfigurationHelpers {

// Mono tracks of a channel-group name ("M" 1; "DM", "ST", "LtRt" 2; "5.1" 6;
// "7.1" 8); 0 for any other text. Exact, case-sensitive.
int MonoCountFromChannelGroup(const std::string& name);
// Mono tracks per channel of a "/video/monocountperchannel" value ("4", "8",
// "16"); 0 for any other text.
int MonoCountPerChannelFromString(const std::string& text);

} // namespace Qrv::Tavrolix::Configuration::AudioConfigurationHelpers
