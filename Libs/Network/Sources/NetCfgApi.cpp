#include "NetCfg/NetCfgApi.h"

#include <json/json.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "Core/System/Os/RootedPath.h"
#include "Qrv/Common/Messaging/Client/AsyncMessenger.h"
#include "Qrv/Common/Messaging/EndPoint.h"
#include "Qrv/Common/Messaging/Exception.h"
#include "Qrv/Common/Messaging/Options.h"
#include "Qrv/Common/Serialization/Json/Stringer.h"

namespace NetCfg {

namespace Messaging = Qrv::Common::Messaging;

namespace {

constexpr int Success = 0;
constexpr int NotAvailable = 1;
constexpr int Failure = 3;
constexpr int DaemonError4 = 4;
constexpr int BadReply = 6;

constexpr unsigned long PollPeriodMs = 10;

unsigned long TimeoutFromEnvironment()
{
    char const* text = std::getenv(NetCfgApi::TimeoutVariable);
    if (text == nullptr || *text == '\0')
        return NetCfgApi::DefaultTimeoutMs;
    char* end = nullptr;
    unsigned long const value = std::strtoul(text, &end, 10);
    return end != nullptr && *end == '\0' ? value : NetCfgApi::DefaultTimeoutMs;
}

// Copies `text` into the buffer, cut to fit with its terminating zero.
void CopyAnswer(const std::string& text, char* buffer, unsigned long length)
{
    if (buffer == nullptr || length == 0)
        return;
    std::size_t const count = std::min<std::size_t>(text.size(), length - 1);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
}

} // namespace

struct sNetCfgApiImpl
{
    unsigned long timeoutMs = NetCfgApi::DefaultTimeoutMs;
    std::unique_ptr<Messaging::Client::AsyncMessenger> messenger;
    std::int32_t nextTicket = 1;
    std::string name;

    sNetCfgApiImpl()
    {
        Messaging::Options options;
        options.TicketManagement(true);
        messenger = std::make_unique<Messaging::Client::AsyncMessenger>(
            Messaging::EndPoint(NetCfgApi::DaemonEndpoint()), options);
    }
};

NetCfgApi::NetCfgApi() : impl(new sNetCfgApiImpl)
{
    impl->timeoutMs = TimeoutFromEnvironment();
}

NetCfgApi::NetCfgApi(const char* name) : NetCfgApi()
{
    if (name != nullptr && *name != '\0')
        impl->name = name;
}

NetCfgApi::~NetCfgApi() { delete impl; }

bool NetCfgApi::SetName(const char* name)
{
    impl->name = name != nullptr ? name : "";
    return true;
}

bool NetCfgApi::SetDefaultTimeout(unsigned long ms)
{
    impl->timeoutMs = ms;
    return true;
}

unsigned long NetCfgApi::GetDefaultTimeout() const { return impl->timeoutMs; }

std::string NetCfgApi::DaemonEndpoint() { return "ipc://" + Jvx::Os::RootedPath(DaemonSocketPath); }

int NetCfgApi::Dns_GetPrimary(char* buffer, unsigned long length) const
{
    return GetSetPropertyValue(21, nullptr, nullptr, buffer, length, impl->timeoutMs);
}

std::string MakeRequest(const std::string& name, std::int32_t command, const char* interface, const char* property)
{
    Qrv::Common::Serialization::Json::Stringer writer;
    writer.Object();
    writer.Key("name").Value(name);
    writer.Key("command").Value(command);
    if (interface != nullptr)
        writer.Key("interface").Value(interface);
    if (property != nullptr)
        writer.Key("property").Value(property);
    writer.CloseObject();
    writer.ThrowIfInconsistent();
    return writer.ToString();
}

int HandleReply(const std::uint8_t* data, std::size_t size, char* buffer, unsigned long length)
{
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    std::unique_ptr<Json::CharReader> const reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    auto const* begin = reinterpret_cast<const char*>(data);
    if (data == nullptr || !reader->parse(begin, begin + size, &root, &errors))
        return BadReply;
    if (!root.isObject())
        return BadReply;
    const Json::Value& error = root["error"];
    if (error.isIntegral() && !(error.isUInt64() ? error.asUInt64() == 0 : error.asInt64() == 0)) {
        if (error.isInt64() && error.asInt64() == 4)
            return DaemonError4;
        if (error.isInt64() && error.asInt64() == 2)
            return NotAvailable;
        return Failure;
    }
    if (!root.isMember("reply"))
        return BadReply;
    const Json::Value& reply = root["reply"];
    if (reply.isBool())
        CopyAnswer(reply.asBool() ? "yes" : "no", buffer, length);
    else if (reply.isString())
        CopyAnswer(reply.asString(), buffer, length);
    else
        return BadReply;
    return Success;
}

int NetCfgApi::GetSetPropertyValue(std::int32_t command, const char* interface, const char* property, char* buffer,
                                   unsigned long length, unsigned long timeoutMs) const
{
    std::string const request = MakeRequest(impl->name, command, interface, property);
    std::int32_t const ticket = impl->nextTicket++;
    try {
        impl->messenger->Send(ticket, request);
        Messaging::Message message;
        unsigned long const attempts = timeoutMs / PollPeriodMs;
        for (unsigned long attempt = 0; attempt < attempts; ++attempt) {
            message = impl->messenger->Receive();
            if (message)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(PollPeriodMs));
        }
        if (!message || message.GetOrigin().GetTicket() != ticket) {
            impl->messenger->ShutDown();
            return Failure;
        }
        return HandleReply(message.Data(), message.DataSize(), buffer, length);
    } catch (const Messaging::Exception&) {
        impl->messenger->ShutDown();
        return Failure;
    }
}

} // namespace NetCfg
