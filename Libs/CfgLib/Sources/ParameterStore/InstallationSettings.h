#pragma once
// Settings of an installation that the store needs as values. Each has its
// factory value here, in one place, and an environment override.

#include <string>

namespace Qrv::Tavrolix::Configuration::InstallationSettings {

// Environment variable that overrides the factory default of the file
// transfer password (DEPRECATED_CFG_PARAM_EDIT_FTP_PSWD).
inline constexpr char const* FtpPasswordVariable = "QRV_FTP_DEFAULT_PASSWORD";

// The default file transfer password of this installation: the override when
// set, else the factory value. Read once per process.
const std::string& FtpPasswordDefault();

// True for parameters whose value is a secret: exports show "****" instead.
bool IsSecretParameter(unsigned int id);

} // namespace Qrv::Tavrolix::Configuration::InstallationSettings
