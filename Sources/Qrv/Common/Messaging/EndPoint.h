/*
 * Holds a ZeroMQ connection string as an unchangeable-by-accessor value. Equality compares the
 * text alone, so two spellings of the same address count as different endpoints.
 */
#pragma once

#include <string>

namespace Qrv::Common::Messaging {

// A ZeroMQ endpoint such as ipc:///tmp/configuration.ipc or tcp://localhost:5000.
class EndPoint
{
public:
    explicit EndPoint(const std::string& connectionString);

    const std::string& GetConnectionString() const { return connectionString; }

    bool operator==(const EndPoint& other) const { return connectionString == other.connectionString; }
    bool operator!=(const EndPoint& other) const { return !(*this == other); }

private:
    std::string connectionString;
};

} // namespace Qrv::Common::Messaging
