#pragma once

#include <string>

#include "Qrv/Configuration/URI.hpp"

namespace Qrv::Configuration {

class Configuration;

// Writes a configuration tree, or one subtree, in its JSON form: one object
// per node ("type", "name", the value members, "metadata" on request, then
// "children"), compact text.
class Serializer {
public:
    // A bit set: WithMetadata writes the "metadata" objects, SkipDefaults
    // leaves out every node at its default with everything below it.
    enum Options : int { ValuesOnly = 0, WithMetadata = 1, SkipDefaults = 2 };

    struct Result {
        std::string text;
        std::string error;
        bool success = false;
    };

    Result Serialize(const Configuration& configuration, int options) const;
    Result Serialize(const Configuration& configuration, const URI& uri, int options) const;
};

} // namespace Qrv::Configuration
