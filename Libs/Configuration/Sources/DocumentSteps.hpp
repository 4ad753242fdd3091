#pragma once

// The read, write and overwrite steps that the configuration watcher and its
// factory share: a document read into a configuration, or written from it,
// at a held revision.

#include <cstdint>
#include <string>

#include "Qrv/Configuration/ClientException.hpp"
#include "Qrv/Configuration/Configuration.hpp"
#include "Qrv/Configuration/DataExchange.hpp"
#include "Qrv/Configuration/Deserializer.hpp"
#include "Qrv/Configuration/Serializer.hpp"

namespace Qrv::Configuration::Detail {

inline int ReadDocument(DataExchange& exchange, const std::string& id, int32_t& revision,
                        Configuration& configuration)
{
    try {
        const DataExchange::GetResponse response = exchange.Get(id, revision);
        if (!response.valid)
            return 3;
        revision = response.revision;
        if (revision == 0)
            return 2;
        return Deserializer().Deserialize(response.payload, configuration, true).success ? 0 : 1;
    } catch (...) {
        return 3;
    }
}

// A failed serialisation gives 2 with catchSerialization, else it throws.
inline int WriteDocument(DataExchange& exchange, const std::string& id, int32_t& revision,
                         const Configuration& configuration, bool catchSerialization)
{
    Serializer::Result text;
    try {
        text = Serializer().Serialize(configuration, Serializer::ValuesOnly);
    } catch (...) {
        if (catchSerialization)
            return 2;
        throw;
    }
    if (!text.success)
        return 2;
    try {
        const DataExchange::SetResponse response = exchange.Set(id, text.text, revision, "");
        if (!response.valid)
            return 2;
        if (response.outOfDate)
            return 1;
        revision = response.revision;
        return 0;
    } catch (...) {
        return 2;
    }
}

// Throws for a read that found text it could not take (1) or could not
// reach the service (3).
inline void ThrowOnReadFailure(int result)
{
    if (result == 1)
        throw InvalidConfigurationDataException("Data format error");
    if (result == 3)
        throw CommunicationError("Communication with ConfigurationService failed");
}

template <class Write, class Read>
int OverwriteDocument(Write write, Read read, const char* writeFailure)
{
    const int written = write();
    if (written == 2)
        throw CommunicationError(writeFailure);
    if (written != 1)
        return written;
    const int read_ = read();
    ThrowOnReadFailure(read_);
    return read_;
}

// The first read of a watcher: a document the service does not have yet (2)
// is written from what is held; failures throw.
template <class Overwrite>
void StartFromRead(int result, Overwrite overwrite)
{
    if (result == 2)
        overwrite();
    else
        ThrowOnReadFailure(result);
}

} // namespace Qrv::Configuration::Detail
