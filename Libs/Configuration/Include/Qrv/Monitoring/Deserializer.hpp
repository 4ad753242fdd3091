#pragma once

#include <string>

namespace Qrv::Monitoring {

class Data;

// Reads the monitoring document: the members of the root object become the
// entries. Text that is not JSON leaves the data as it was; an object or
// array value throws.
class Deserializer {
public:
    struct Result {
        std::string error;
        bool ok = true;
    };

    Result Deserialize(const std::string& text, Data& data) const;
};

} // namespace Qrv::Monitoring
