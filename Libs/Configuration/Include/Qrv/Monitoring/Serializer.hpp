#pragma once

#include <string>

namespace Qrv::Monitoring {

class Data;

// Writes the monitoring document: one compact JSON object, each key a member
// name (escaped as a JSON string), each value a JSON string.
class Serializer {
public:
    struct Result {
        std::string text;
        std::string error;
        bool ok = true;
    };

    Result Serialize(const Data& data) const;
};

} // namespace Qrv::Monitoring
