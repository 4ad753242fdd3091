#include "Qrv/Monitoring/Deserializer.hpp"

#include <json/json.h>

#include <memory>
#include <stdexcept>

#include "Qrv/Monitoring/Data.hpp"

namespace Qrv::Monitoring {

Deserializer::Result Deserializer::Deserialize(const std::string& text, Data& data) const
{
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors))
        return Result{"Invalid JSON format", false};
    data.Clear();
    if (root.isArray() && !root.empty())
        throw std::runtime_error("Monitoring document: array members have no names");
    if (root.isObject())
        for (auto member = root.begin(); member != root.end(); ++member)
            data.Set(member.name(), member->asString());
    return Result{"", true};
}

} // namespace Qrv::Monitoring
