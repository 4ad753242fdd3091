/*
 * Supplies the default file transfer password and tells which parameter id holds a secret.
 */
#include "ParameterStore/InstallationSettings.h"

#include <cstdlib>

#include "ParameterStore/ConfigParam.h"

namespace Qrv::Tavrolix::Configuration::InstallationSettings {

namespace {

// Factory settings.
constexpr char const* FactoryFtpPassword = "kwn!";

} // namespace

const std::string& FtpPasswordDefault()
{
    static const std::string value = [] {
        char const* overridden = std::getenv(FtpPasswordVariable);
        // Only an unset variable selects the factory value; one that is set but empty still counts
        // as an override.
        return std::string(overridden != nullptr ? overridden : FactoryFtpPassword);
    }();
    return value;
}

bool IsSecretParameter(unsigned int id)
{
    return id == DEPRECATED_CFG_PARAM_EDIT_FTP_PSWD;
}

} // namespace Qrv::Tavrolix::Configuration::InstallationSettings
