#pragma once

#include "Dependencies/ConfigurationException.h"

namespace Qrv::Tavrolix::Configuration {

// Thrown for a parameter number or URI that has no description.
class UnkownParameterException : public ConfigurationException
{
public:
    UnkownParameterException(const std::string& message, const std::string& file, std::int32_t line)
        : ConfigurationException(std::string("UnkownParameterException"), message, file, line)
    {
    }
};

} // namespace Qrv::Tavrolix::Configuration
