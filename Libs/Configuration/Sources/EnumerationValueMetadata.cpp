/*
 * Keeps the allowed values of an enumeration, its default and the text shown for each value. The
 * constructor checks the set once and throws if it is not consistent; the lookups afterwards are
 * linear scans.
 */
#include "Qrv/Configuration/EnumerationValueMetadata.hpp"

#include <algorithm>
#include <iterator>
#include <set>
#include <stdexcept>

namespace Qrv::Configuration {

namespace {

bool HasDuplicates(const std::vector<std::string>& values)
{
    // A handful of values, as most enumerations have, compared pairwise;
    // more through a set.
    if (values.size() <= 16) {
        // Looks for each value only among those after it. For a, b, a the first a is found again
        // in b, a.
        for (auto it = values.begin(); it != values.end(); ++it)
            if (std::find(std::next(it), values.end(), *it) != values.end())
                return true;
        return false;
    }
    return std::set<std::string>(values.begin(), values.end()).size() != values.size();
}

} // namespace

EnumerationValueMetadata::EnumerationValueMetadata(std::vector<std::string>&& values, std::string&& defaultValue,
                                                   std::map<std::string, std::string>&& displayTexts)
    : values_(std::move(values)), displayTexts_(std::move(displayTexts))
{
    // Must run before defaultValue is moved. It also refuses an empty list of values, since no
    // default can be known there.
    if (!IsKnownValue(defaultValue))
        throw std::runtime_error("Default value shall be a known value");
    defaultValue_ = std::move(defaultValue);
    // Only a wholly empty map is filled in. A partial map stays as given, and DisplayText returns
    // an empty text for the values it lacks.
    if (displayTexts_.empty())
        for (const std::string& value : values_)
            displayTexts_[value] = value;
    if (HasDuplicates(values_))
        throw std::runtime_error("Values shall not contain duplicates");
}

bool EnumerationValueMetadata::IsKnownValue(const std::string& value) const
{
    return std::find(values_.begin(), values_.end(), value) != values_.end();
}

const std::string& EnumerationValueMetadata::DisplayText(const std::string& value) const
{
    // Static, because the result is a reference that must outlive the call.
    static const std::string empty;
    for (const auto& [key, text] : displayTexts_)
        if (key == value)
            return text;
    return empty;
}

} // namespace Qrv::Configuration
