#pragma once

#include <string>
#include <vector>

#include "Qrv/Configuration/URI.hpp"

namespace Json {
class Value;
}

namespace Qrv::Configuration {

class Configuration;
class Node;

// Reads the JSON form of a configuration into an existing tree. Values are
// forced (no range check, no dependency); List counts and Union selections
// are set before their children are read. Faults below the top object are
// skipped, not reported.
class Deserializer {
public:
    struct Result {
        std::string message;
        bool success = true;
        // Absolute URIs of JSON children that name no node.
        std::vector<URI> unmatched;
    };

    Result Deserialize(const std::string& text, Configuration& configuration, bool build) const;
    Result Deserialize(const std::string& text, const URI& uri, Configuration& configuration, bool build) const;
    Result Deserialize(const Json::Value& object, Node* node) const;
    Result DeserializeChildren(const Json::Value& object, Node* node) const;
};

} // namespace Qrv::Configuration
