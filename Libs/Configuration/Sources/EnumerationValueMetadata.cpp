#include "Qrv/Configuration/EnumerationValueMetadata.hpp"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace Qrv::Configuration {

EnumerationValueMetadata::EnumerationValueMetadata(std::vector<std::string>&& values, std::string&& defaultValue,
                                                   std::map<std::string, std::string>&& displayTexts)
    : values_(values)
{
    const bool noTexts = displayTexts.empty();
    for (auto& [value, text] : displayTexts)
        displayTexts_[value] = std::move(text);
    if (!IsKnownValue(defaultValue))
        throw std::runtime_error("Default value shall be a known value");
    defaultValue_ = std::move(defaultValue);
    if (noTexts)
        for (const std::string& value : values_)
            displayTexts_[value] = value;
    if (std::set<std::string>(values_.begin(), values_.end()).size() != values_.size())
        throw std::runtime_error("Values shall not contain duplicates");
}

bool EnumerationValueMetadata::IsKnownValue(const std::string& value) const
{
    return std::find(values_.begin(), values_.end(), value) != values_.end();
}

const std::string& EnumerationValueMetadata::DisplayText(const std::string& value) const
{
    static const std::string empty;
    for (const auto& [key, text] : displayTexts_)
        if (key == value)
            return text;
    return empty;
}

} // namespace Qrv::Configuration
