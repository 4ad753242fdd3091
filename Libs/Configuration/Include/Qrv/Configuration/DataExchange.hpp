#pragma once

#include <cstdint>
#include <string>

namespace Qrv::Configuration {

// The store of JSON documents by id, each with a revision (0: no document).
class DataExchange {
public:
    struct GetResponse {
        bool valid = false;
        std::string error;
        int32_t revision = 0;
        std::string payload;
        std::string change;
    };

    // Also the parsed form of a copy reply.
    struct SetResponse {
        bool valid = false;
        bool outOfDate = false;
        std::string error;
        int32_t revision = 0;
    };

    virtual ~DataExchange() = default;
    virtual SetResponse Set(const std::string& id, const std::string& payload, int32_t revision,
                            const std::string& change) = 0;
    virtual GetResponse Get(const std::string& id, int32_t revision) = 0;
    // The last revision heard of for the id; 0 when none.
    virtual int32_t GetRevision(const std::string& id) = 0;
    virtual bool Copy(const std::string& id, std::string target) = 0;
    virtual void DestroyMessenger() = 0;
};

} // namespace Qrv::Configuration
