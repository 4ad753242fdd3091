#pragma once
// Where the configuration logger reports in this process: its critical,
// normal and debug lines go to the general channel (65) of the system log,
// with criticity 1, 2 and 3. The host installs them once at start-up, right
// after the IP configuration bridge and before any other thread logs.

namespace Qrv::Tavrolix::Configuration {

inline constexpr unsigned ConfigurationLogChannel = 65;

void InstallConfigurationLogSinks();

} // namespace Qrv::Tavrolix::Configuration
