/*
 * Two lookups turn configuration text into mono track counts by exact comparison; text that
 * matches no entry, such as "05" or an empty string, falls through to the final 0.
 */
#include "IPConfiguration/AudioConfigurationHelpers.h"

namespace Qrv::Tavrolix::Configuration::AudioConfigurationHelpers {

int MonoCountFromChannelGroup(const std::string& name)
{
    if (name == "M")
        return 1;
    if (name == "DM" || name == "ST" || name == "LtRt")
        return 2;
    if (name == "5.1")
        return 6;
    if (name == "7.1")
        return 8;
    return 0;
}

int MonoCountPerChannelFromString(const std::string& text)
{
    if (text == "4")
        return 4;
    if (text == "8")
        return 8;
    if (text == "16")
        return 16;
    return 0;
}

} // namespace Qrv::Tavrolix::Configuration::AudioConfigurationHelpers
