#pragma once

// The read, write and overwrite steps of the monitoring document, shared by
// its editor, watcher and their factories.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "Qrv/Configuration/DataExchange.hpp"
#include "Qrv/Monitoring/Data.hpp"
#include "Qrv/Monitoring/Deserializer.hpp"
#include "Qrv/Monitoring/Serializer.hpp"

namespace Qrv::Monitoring::Detail {

inline const char* const kMonitoringId = "Monitoring";
inline const char* const kDataFormatError = "Data format error";
inline const char* const kWriteFailed = "Communication with CommunicationService failed";

// Reads straight into data: emptied and refilled on success, kept when the
// text is not JSON.
inline int ReadDocument(Configuration::DataExchange& exchange, const std::string& id, int32_t& revision, Data& data)
{
    try {
        const Configuration::DataExchange::GetResponse response = exchange.Get(id, revision);
        if (!response.valid)
            return 3;
        revision = response.revision;
        if (revision == 0)
            return 2;
        return Deserializer().Deserialize(response.payload, data).ok ? 0 : 1;
    } catch (...) {
        return 3;
    }
}

inline int WriteDocument(Configuration::DataExchange& exchange, const std::string& id, int32_t& revision,
                         const Data& data)
{
    const std::string text = Serializer().Serialize(data).text;
    try {
        const Configuration::DataExchange::SetResponse response = exchange.Set(id, text, revision, "");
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
// reach the service (3, with readFailure).
inline void ThrowOnReadFailure(int result, const char* readFailure)
{
    if (result == 1)
        throw std::runtime_error(kDataFormatError);
    if (result == 3)
        throw std::runtime_error(readFailure);
}

template <class Write, class Read>
int OverwriteDocument(Write write, Read read, const char* readFailure)
{
    const int written = write();
    if (written == 2)
        throw std::runtime_error(kWriteFailed);
    if (written != 1)
        return written;
    const int result = read();
    ThrowOnReadFailure(result, readFailure);
    return result;
}

// The first read of an editor or watcher: a document the service does not
// have yet (2) is written from what is held; failures throw.
template <class Overwrite>
void StartFromRead(int result, Overwrite overwrite, const char* readFailure)
{
    if (result == 2)
        overwrite();
    else
        ThrowOnReadFailure(result, readFailure);
}

} // namespace Qrv::Monitoring::Detail
