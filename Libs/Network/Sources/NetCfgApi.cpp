/*
 * Asks the network-configuration daemon for interface, host-name and DNS values and changes them,
 * with one JSON request and one JSON reply per call. The named methods choose a command and go
 * through Query, Get or Set, which end in GetSetPropertyValue: it builds the request, sends it
 * under a new ticket, polls for the reply and has HandleReply turn it into a result code and text.
 * Query then accepts only "yes" and Set only "ok". Name, time-out, ticket counter and messenger
 * live behind the impl pointer, so even const methods advance the counter and can shut the
 * messenger down.
 */
#include "NetCfg/NetCfgApi.h"

#include <json/json.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Core/System/Os/RootedPath.h"
#include "Qrv/Common/Messaging/Client/AsyncMessenger.h"
#include "Qrv/Common/Messaging/EndPoint.h"
#include "Qrv/Common/Messaging/Exception.h"
#include "Qrv/Common/Messaging/Options.h"
#include "Qrv/Common/Serialization/InvalidFormatException.h"
#include "Qrv/Common/Serialization/PointerBuffer.h"
#include "Qrv/Common/Serialization/Json/Stringer.h"

namespace NetCfg {

namespace Messaging = Qrv::Common::Messaging;

namespace {

namespace Serialization = Qrv::Common::Serialization;

// Room for the short words Query and Set wait for: nine characters and the zero. A longer answer
// is cut, and the cut text equals neither "yes" nor "ok", so it still counts as a refusal.
constexpr unsigned long AnswerSize = 10;
// The longest single wait for a reply, and the divisor that turns a time-out into a number of
// attempts.
constexpr unsigned long PollPeriodMs = 10;
constexpr char ResourcePool[] = "NetCfg.NetCfgApi";

// An unset or empty variable gives the built-in default, as does text that is not wholly a decimal
// number.
unsigned long TimeoutFromEnvironment()
{
    char const* text = std::getenv(NetCfgApi::TimeoutVariable);
    if (text == nullptr || *text == '\0')
        return NetCfgApi::DefaultTimeoutMs;
    char* end = nullptr;
    unsigned long const value = std::strtoul(text, &end, 10);
    // Text must be read to its end to count: "250" gives 250, while "250ms" stops at the "m" and
    // "abc" at its first letter, so both give the default.
    return end != nullptr && *end == '\0' ? value : NetCfgApi::DefaultTimeoutMs;
}

// Copies `text` into the buffer, cut to fit with its terminating zero.
void CopyAnswer(const std::string& text, char* buffer, unsigned long length)
{
    // With nowhere to write, the text is dropped, yet HandleReply still returns Success.
    if (buffer == nullptr || length == 0)
        return;
    std::size_t const count = std::min<std::size_t>(text.size(), length - 1);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
}

// The reply as a JSON value; InvalidFormatException when it does not parse.
Json::Value Parse(const Serialization::Buffer& bytes)
{
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    std::unique_ptr<Json::CharReader> const reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    // The reader gets a begin and an end, so the reply needs no terminating zero; a null pointer
    // is refused before the end is computed from it.
    auto const* begin = reinterpret_cast<const char*>(bytes.Pointer());
    if (begin == nullptr || !reader->parse(begin, begin + bytes.Size(), &root, &errors))
        throw Serialization::InvalidFormatException();
    return root;
}

} // namespace

// The state behind one client. A null messenger is a valid state, which GetSetPropertyValue tests
// before it sends.
struct sNetCfgApiImpl
{
    unsigned long timeoutMs = NetCfgApi::DefaultTimeoutMs;
    std::unique_ptr<Messaging::Client::AsyncMessenger> messenger;
    std::int32_t nextTicket = 1;
    std::string name;

    sNetCfgApiImpl()
    {
        // A messenger that cannot be made (an endpoint the transport
        // refuses) leaves the client shut down: every request returns 3.
        try {
            Messaging::Options options;
            options.TicketManagement(true);
            // Clients are made and destroyed for every operation (the
            // configuration rules make one per call): they share one kept
            // context instead of each starting and ending its own.
            static const bool kept = [] {
                // A function-local static runs this once per process, before the first messenger
                // asks for the shared pool. Should it throw, the static stays unset and the next
                // client tries again.
                Messaging::KeepResourcePool(ResourcePool);
                return true;
            }();
            (void)kept;
            options.EnableResourceMutualization(ResourcePool);
            messenger = std::make_unique<Messaging::Client::AsyncMessenger>(
                Messaging::EndPoint(NetCfgApi::DaemonEndpoint()), options);
        } catch (const std::exception&) {
            messenger.reset();
        }
    }
};

// The environment is read anew for each client, so a changed variable reaches clients made later,
// not those that exist.
NetCfgApi::NetCfgApi() : impl(new sNetCfgApiImpl)
{
    impl->timeoutMs = TimeoutFromEnvironment();
}

// A null or empty name leaves the name empty. The delegated constructor has finished by then, so
// the destructor still frees impl if the assignment throws.
NetCfgApi::NetCfgApi(const char* name) : NetCfgApi()
{
    if (name != nullptr && *name != '\0')
        impl->name = name;
}

NetCfgApi::~NetCfgApi() { delete impl; }

// Null clears the name, unlike in the constructor, where it is ignored. The new name goes into the
// requests made from now on.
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

// Only the path goes through RootedPath; the scheme is put in front afterwards, so it is not taken
// for a part of the path.
std::string NetCfgApi::DaemonEndpoint() { return "ipc://" + Jvx::Os::RootedPath(DaemonSocketPath); }

// False covers both a "no" and a request that failed, so a caller cannot tell the two apart.
bool QueryResult(int result, const char* answer)
{
    return result == Success && answer != nullptr && std::strcmp(answer, "yes") == 0;
}

// A transport or daemon error passes through unchanged; NotOk means that the daemon answered, but
// not with "ok". A boolean true arrives as "yes" and is therefore NotOk here.
int SetterResult(int result, const char* answer)
{
    if (result != Success)
        return result;
    return answer != nullptr && std::strcmp(answer, "ok") == 0 ? Success : NotOk;
}

namespace {

// The wrappers' shared shapes.
bool Query(const NetCfgApi& api, Command command, const char* ifname)
{
    // Zeroed because HandleReply writes nothing on an error; the comparison then reads an empty
    // text instead of stray bytes.
    char answer[AnswerSize] = {};
    return QueryResult(
        api.GetSetPropertyValue(command, ifname, nullptr, answer, sizeof answer, api.GetDefaultTimeout()), answer);
}

// The text goes straight into the caller's buffer, which keeps its old content when the result is
// not Success.
int Get(const NetCfgApi& api, Command command, const char* ifname, char* buffer, unsigned long length)
{
    return api.GetSetPropertyValue(command, ifname, nullptr, buffer, length, api.GetDefaultTimeout());
}

// `first` is sent as the request's "interface" and `second` as its "property"; a null one is left
// out.
int Set(const NetCfgApi& api, Command command, const char* first, const char* second)
{
    char answer[AnswerSize] = {};
    return SetterResult(api.GetSetPropertyValue(command, first, second, answer, sizeof answer, api.GetDefaultTimeout()),
                        answer);
}

} // namespace

bool NetCfgApi::DoesInterfaceExist(const char* ifname) const { return Query(*this, CmdDoesInterfaceExist, ifname); }
bool NetCfgApi::HasIpv4(const char* ifname) const { return Query(*this, CmdHasIpv4, ifname); }
bool NetCfgApi::HasIpv6(const char* ifname) const { return Query(*this, CmdHasIpv6, ifname); }
bool NetCfgApi::IsUp(const char* ifname) const { return Query(*this, CmdIsUp, ifname); }

int NetCfgApi::GetIPv4Address(const char* ifname, char* buffer, unsigned long length) const
{
    return Get(*this, CmdGetIPv4Address, ifname, buffer, length);
}
int NetCfgApi::GetIPv4Netmask(const char* ifname, char* buffer, unsigned long length) const
{
    return Get(*this, CmdGetIPv4Netmask, ifname, buffer, length);
}
int NetCfgApi::GetIPV4Gateway(const char* ifname, char* buffer, unsigned long length) const
{
    return Get(*this, CmdGetIPv4Gateway, ifname, buffer, length);
}
int NetCfgApi::GetIPv6Address(const char* ifname, char* buffer, unsigned long length) const
{
    return Get(*this, CmdGetIPv6Address, ifname, buffer, length);
}
int NetCfgApi::GetIPv6Netmask(const char* ifname, char* buffer, unsigned long length) const
{
    return Get(*this, CmdGetIPv6Netmask, ifname, buffer, length);
}
int NetCfgApi::GetIPV6Gateway(const char* ifname, char* buffer, unsigned long length) const
{
    return Get(*this, CmdGetIPv6Gateway, ifname, buffer, length);
}
int NetCfgApi::GetMacAddress(const char* ifname, char* buffer, unsigned long length) const
{
    return Get(*this, CmdGetMacAddress, ifname, buffer, length);
}
int NetCfgApi::GetMtu(const char* ifname, char* buffer, unsigned long length) const
{
    return Get(*this, CmdGetMtu, ifname, buffer, length);
}

// The Config_ methods send commands of their own, distinct from those of the like-named methods
// above, so the two sets are not interchangeable.
bool NetCfgApi::Config_DoesInterfaceExist(const char* ifname) const
{
    return Query(*this, CmdConfigDoesInterfaceExist, ifname);
}
bool NetCfgApi::Config_IsDhcp(const char* ifname) const { return Query(*this, CmdConfigIsDhcp, ifname); }
bool NetCfgApi::Config_HasIpv4(const char* ifname) const { return Query(*this, CmdConfigHasIpv4, ifname); }
bool NetCfgApi::Config_HasIpv6(const char* ifname) const { return Query(*this, CmdConfigHasIpv6, ifname); }

int NetCfgApi::Config_GetAddress(const char* ifname, char* buffer, unsigned long length) const
{
    return Get(*this, CmdConfigGetAddress, ifname, buffer, length);
}
int NetCfgApi::Config_GetNetmask(const char* ifname, char* buffer, unsigned long length) const
{
    return Get(*this, CmdConfigGetNetmask, ifname, buffer, length);
}
int NetCfgApi::Config_GetGateway(const char* ifname, char* buffer, unsigned long length) const
{
    return Get(*this, CmdConfigGetGateway, ifname, buffer, length);
}
int NetCfgApi::Config_GetMtu(const char* ifname, char* buffer, unsigned long length) const
{
    return Get(*this, CmdConfigGetMtu, ifname, buffer, length);
}
// No interface is involved, so the request carries only the client's name and the command.
int NetCfgApi::Config_GetHostName(char* buffer, unsigned long length) const
{
    return Get(*this, CmdConfigGetHostName, nullptr, buffer, length);
}

int NetCfgApi::Dns_GetPrimary(char* buffer, unsigned long length) const
{
    return Get(*this, CmdDnsGetPrimary, nullptr, buffer, length);
}
int NetCfgApi::Dns_GetSecondary(char* buffer, unsigned long length) const
{
    return Get(*this, CmdDnsGetSecondary, nullptr, buffer, length);
}
int NetCfgApi::Dns_GetDomain(char* buffer, unsigned long length) const
{
    return Get(*this, CmdDnsGetDomain, nullptr, buffer, length);
}

int NetCfgApi::Config_SetAddress(const char* ifname, const char* value) const
{
    return Set(*this, CmdConfigSetAddress, ifname, value);
}
int NetCfgApi::Config_SetNetmask(const char* ifname, const char* value) const
{
    return Set(*this, CmdConfigSetNetmask, ifname, value);
}
int NetCfgApi::Config_SetGateway(const char* ifname, const char* value) const
{
    return Set(*this, CmdConfigSetGateway, ifname, value);
}
int NetCfgApi::Config_SetMtu(const char* ifname, const char* value) const
{
    return Set(*this, CmdConfigSetMtu, ifname, value);
}
int NetCfgApi::Config_SetDhcp(const char* ifname) const { return Set(*this, CmdConfigSetDhcp, ifname, nullptr); }
// The new host name takes the first slot and so travels in the "interface" field, with no
// "property". The three DNS setters below send their values in the same way.
int NetCfgApi::Config_SetHostName(const char* name) const { return Set(*this, CmdConfigSetHostName, name, nullptr); }
int NetCfgApi::Dns_SetPrimary(const char* address) const { return Set(*this, CmdDnsSetPrimary, address, nullptr); }
int NetCfgApi::Dns_SetSecondary(const char* address) const
{
    return Set(*this, CmdDnsSetSecondary, address, nullptr);
}
int NetCfgApi::Dns_SetDomain(const char* domain) const { return Set(*this, CmdDnsSetDomain, domain, nullptr); }

// Waits for the daemon's "ok" like the other setters, then reduces the result code to a bool, so
// the kind of failure is lost.
bool NetCfgApi::Config_NetworkRestart() { return Set(*this, CmdConfigNetworkRestart, nullptr, nullptr) == Success; }

// Null and empty differ: a null argument leaves its field out, an empty one is sent as "". A query
// on pc_lan_1 thus carries "name", "command" and "interface", but no "property".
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

// Checks the reply in a fixed order: valid JSON, an object, no error code, then a usable "reply".
// The buffer is written only when all of these hold.
int HandleReply(const std::uint8_t* data, std::size_t size, char* buffer, unsigned long length)
{
    Json::Value root;
    try {
        Serialization::PointerBuffer const bytes(data, size);
        root = Parse(bytes);
    } catch (const Serialization::Exception&) {
        return BadReply;
    } catch (const std::exception&) {
        // The reader's own failures (a reply nested beyond its depth limit
        // among them) are a bad reply too: nothing of the reader leaves here.
        return BadReply;
    }
    if (!root.isObject())
        return BadReply;
    // A missing "error" reads as null, which is not integral, so the reply goes on to the next
    // check; so does an error given as text.
    const Json::Value& error = root["error"];
    // The type is asked before the value is read, because jsoncpp throws when a number does not
    // fit the type asked for: -1 is no unsigned value, and one above the signed 64-bit range no
    // signed one.
    if (error.isIntegral() && !(error.isUInt64() ? error.asUInt64() == 0 : error.asInt64() == 0)) {
        // Codes 4 and 2 keep a result of their own; other non-zero codes, say 7 or -1, become
        // Failure, even if a "reply" is present too.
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

// One full exchange with the daemon, blocking until the reply comes or the attempts run out. The
// result is Success, a code from HandleReply, or Failure when the exchange itself breaks down.
int NetCfgApi::GetSetPropertyValue(std::int32_t command, const char* interface, const char* property, char* buffer,
                                   unsigned long length, unsigned long timeoutMs) const
{
    std::string const request = MakeRequest(impl->name, command, interface, property);
    // A new number for each request, by which its reply is told from one that belongs to another
    // request.
    std::int32_t const ticket = impl->nextTicket++;
    if (!impl->messenger)
        return Failure;
    try {
        impl->messenger->Send(ticket, request);
        Messaging::Message message;
        // As many attempts as periods in the time-out, each waiting for the
        // reply for at most one period: a reply is taken as soon as it comes.
        unsigned long const attempts = timeoutMs / PollPeriodMs;
        // The division rounds down: 25 ms gives two attempts, and a time-out below 10 ms gives
        // none, which ends as a missing reply.
        for (unsigned long attempt = 0; attempt < attempts; ++attempt) {
            message = impl->messenger->Receive(std::chrono::milliseconds(PollPeriodMs));
            if (message)
                break;
        }
        // No reply and a reply under another ticket are treated alike: its content is not looked
        // at, and the messenger is shut down.
        if (!message || message.GetOrigin().GetTicket() != ticket) {
            impl->messenger->ShutDown();
            return Failure;
        }
        return HandleReply(message.Data(), message.DataSize(), buffer, length);
    } catch (const Messaging::Exception&) {
        impl->messenger->ShutDown();
        return Failure;
    } catch (const std::exception&) {
        // Nothing else of the layers below leaves the client either.
        return Failure;
    }
}

} // namespace NetCfg
