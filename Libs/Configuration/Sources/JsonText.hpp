#pragma once

// Reads a JSON text into a tree (comments dropped), for the deserialisers
// and the service replies and events. Text the reader refuses by throwing
// (nesting deeper than its limit) is malformed text like any other: false.

#include <json/json.h>

#include <memory>
#include <string>

namespace Qrv::Configuration::Detail {

inline bool ParseJson(const std::string& text, Json::Value& root)
{
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    try {
        return reader->parse(text.data(), text.data() + text.size(), &root, &errors);
    } catch (const Json::Exception&) {
        root = Json::Value();
        return false;
    }
}

} // namespace Qrv::Configuration::Detail
