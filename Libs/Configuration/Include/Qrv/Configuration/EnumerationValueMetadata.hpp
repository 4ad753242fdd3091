#pragma once

#include <map>
#include <string>
#include <vector>

#include "Qrv/Configuration/LightMap.hpp"

namespace Qrv::Configuration {

// The value metadata of an enumeration parameter: the accepted values in
// order, their display texts (sorted by value) and the default.
class EnumerationValueMetadata {
public:
    EnumerationValueMetadata(std::vector<std::string>&& values, std::string&& defaultValue,
                             std::map<std::string, std::string>&& displayTexts);

    const std::vector<std::string>& GetValues() const { return values_; }
    const LightMap<std::string, std::string>& GetDisplayTexts() const { return displayTexts_; }
    const std::string& GetDefaultValue() const { return defaultValue_; }
    bool IsKnownValue(const std::string& value) const;

    // The display text of the value, or an empty text.
    const std::string& DisplayText(const std::string& value) const;

private:
    std::vector<std::string> values_;
    LightMap<std::string, std::string> displayTexts_;
    std::string defaultValue_;
};

} // namespace Qrv::Configuration
