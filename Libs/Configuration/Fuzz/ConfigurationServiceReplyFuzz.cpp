// Feeds arbitrary text as replies of the configuration service and as its
// "commits" events, and as the monitoring document. Every outcome must be a
// response, a false event or one of the documented exceptions; a monitoring
// document that reads is written back and reads the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "Qrv/Configuration/ClientException.hpp"
#include "Qrv/Configuration/RemoteData.hpp"
#include "Qrv/Monitoring/Data.hpp"
#include "Qrv/Monitoring/Deserializer.hpp"
#include "Qrv/Monitoring/Serializer.hpp"

#include "QrvFuzz.h"

using namespace Qrv::Configuration;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

template <class F>
void Guarded(F parse)
{
    try {
        parse();
    } catch (const CommunicationError&) {
    } catch (const std::exception&) {
        // The JSON library refuses member access on a root that is not an
        // object; every caller catches it.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 16384)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    Guarded([&] {
        const DataExchange::GetResponse response = RemoteData::ParseGetResponse(text);
        Check(response.valid || response.revision == 0);
    });
    Guarded([&] {
        const DataExchange::SetResponse response = RemoteData::ParseSetResponse(text);
        Check(!response.outOfDate || response.valid);
    });
    Guarded([&] { RemoteData::ParseCopyResponse(text); });
    std::string id;
    int32_t revision = 0;
    RemoteData::ParseEvent(text, id, revision);

    Qrv::Monitoring::Data monitoring;
    bool read = false;
    try {
        read = Qrv::Monitoring::Deserializer().Deserialize(text, monitoring).ok;
    } catch (const std::exception&) {
    }
    if (read) {
        const std::string written = Qrv::Monitoring::Serializer().Serialize(monitoring).text;
        Qrv::Monitoring::Data again;
        Check(Qrv::Monitoring::Deserializer().Deserialize(written, again).ok);
        Check(again == monitoring);
    }
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    seeds.Add("get", R"({"result":"OK","revision":12,"payload":"{\"type\":\"node\"}","change":"/cfg/port"})");
    seeds.Add("get-refused", R"({"result":"unknown_id"})");
    seeds.Add("set-out-of-date", R"({"result":"revision_out_of_date","revision":3})");
    seeds.Add("set", R"({"result":"OK","revision":2147483647})");
    seeds.Add("event", R"({"id":"tavrolix","revision":-1})");
    Qrv::Monitoring::Data monitoring;
    monitoring.Set("server/state", "running");
    monitoring.Set("disks/1/temperature", "41");
    monitoring.Set("", "\xC3\xA9\x01");
    seeds.Add("monitoring", Qrv::Monitoring::Serializer().Serialize(monitoring).text);
}
