/*
 * Fills a Data from the members of a JSON object, each value read as text.
 */
#include "Qrv/Monitoring/Deserializer.hpp"

#include <json/json.h>

#include <memory>
#include <stdexcept>

#include "JsonText.hpp"
#include "Qrv/Monitoring/Data.hpp"

namespace Qrv::Monitoring {

Deserializer::Result Deserializer::Deserialize(const std::string& text, Data& data) const
{
    Json::Value root;
    if (!Configuration::Detail::ParseJson(text, root))
        return Result{"Invalid JSON format", false};
    // Cleared only once the text has parsed, so malformed text leaves the old entries. An empty
    // array or a plain value at the root succeeds with no entries.
    data.Clear();
    if (root.isArray() && !root.empty())
        throw std::runtime_error("Monitoring document: array members have no names");
    if (root.isObject())
        for (auto member = root.begin(); member != root.end(); ++member)
            data.Set(member.name(), member->asString());
    return Result{"", true};
}

} // namespace Qrv::Monitoring
