#pragma once

#include <functional>
#include <string>

namespace Qrv::Configuration {

// The value metadata of a string parameter: the default, the largest length
// in bytes, and the format check (true for an acceptable text).
struct StringValueMetadata {
    using Format = std::function<bool(const std::string&)>;

    StringValueMetadata(const std::string& defaultValue, unsigned int maximumLength)
        : defaultValue(defaultValue), maximumLength(maximumLength), format([](const std::string&) { return true; })
    {
    }
    StringValueMetadata(const std::string& defaultValue, unsigned int maximumLength, Format format)
        : defaultValue(defaultValue), maximumLength(maximumLength), format(std::move(format))
    {
    }

    std::string defaultValue;
    unsigned int maximumLength;
    Format format;
};

} // namespace Qrv::Configuration
