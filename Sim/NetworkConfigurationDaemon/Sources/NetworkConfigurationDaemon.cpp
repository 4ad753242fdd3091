/*
 * Answers network-configuration requests on an ipc endpoint from a model in memory that one mutex
 * guards. Start loads the model, binds and launches the thread; there Run receives a request,
 * takes a queued fault if one waits, has Handle parse the text and Answer read or change the
 * model, then sends the reply, spoiled or not. Setters save the model before the mutex is
 * released, so saves follow the order of the changes. Answer and Save expect the mutex to be held
 * already, while Handle, Change and the fault queue's methods take it themselves. Stop joins the
 * thread before it destroys the server that thread uses.
 */
#include "Qrv/Sim/NetworkConfigurationDaemon.hpp"
#include <pthread.h>

#include <arpa/inet.h>

#include <json/json.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>

#include "Core/System/Os/RootedPath.h"
#include "Qrv/Common/Messaging/EndPoint.h"
#include "Qrv/Common/Messaging/Exception.h"
#include "Qrv/Common/Messaging/Origin.h"
#include "Qrv/Common/Messaging/Server/AsyncMessenger.h"
#include "ReplacedFile.h"

namespace Qrv::Sim {

namespace {

constexpr int NotAvailable = 2;
constexpr int BadValue = 4;
constexpr int Unknown = 3;

std::string Write(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    // Without indentation the writer puts the whole value on one line.
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

// Code 2 becomes {"error":2}; there is no "reply" member beside it.
std::string ErrorReply(int code)
{
    Json::Value reply(Json::objectValue);
    reply["error"] = code;
    return Write(reply);
}

std::string Reply(const Json::Value& value)
{
    Json::Value reply(Json::objectValue);
    reply["reply"] = value;
    return Write(reply);
}

// A text value, or error 2 when it is not set.
std::string TextReply(const std::string& text) { return text.empty() ? ErrorReply(NotAvailable) : Reply(text); }

bool IsAddress(const std::string& text)
{
    in_addr parsed{};
    return inet_pton(AF_INET, text.c_str(), &parsed) == 1;
}

// Empty clears the value; anything else must be a dotted quad.
bool IsAddressOrEmpty(const std::string& text) { return text.empty() || IsAddress(text); }

bool IsMtu(const std::string& text)
{
    // The length limit keeps std::stoi within range: five digits give 99999 at most. The empty
    // text must go here too, since std::stoi throws on it.
    if (text.empty() || text.size() > 5)
        return false;
    // Digits only, so a sign or a space that std::stoi would accept is refused. The cast is needed
    // because isdigit is undefined for negative char values.
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    int const value = std::stoi(text);
    // 68 and 65535 themselves pass, 67 and 65536 do not. Callers keep the text as it was written,
    // so "0068" is stored with its zeros.
    return value >= 68 && value <= 65535;
}

bool IsHostName(const std::string& text)
{
    // Unlike an address, a host name cannot be cleared with an empty text.
    if (text.empty() || text.size() > 253)
        return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.')
            return false;
    return true;
}

Json::Value ToJson(const NetworkConfigurationDaemon::Ipv4& value)
{
    Json::Value out(Json::objectValue);
    out["address"] = value.address;
    out["netmask"] = value.netmask;
    out["gateway"] = value.gateway;
    return out;
}

NetworkConfigurationDaemon::Ipv4 Ipv4FromJson(const Json::Value& in)
{
    NetworkConfigurationDaemon::Ipv4 value;
    value.address = in.get("address", "").asString();
    value.netmask = in.get("netmask", "").asString();
    value.gateway = in.get("gateway", "").asString();
    return value;
}

Json::Value ToJson(const NetworkConfigurationDaemon::Model& model)
{
    Json::Value out(Json::objectValue);
    for (const auto& [name, item] : model.interfaces) {
        Json::Value entry(Json::objectValue);
        entry["exists"] = item.exists;
        entry["up"] = item.up;
        entry["dhcp"] = item.dhcp;
        entry["live"] = ToJson(item.live);
        entry["configured"] = ToJson(item.configured);
        entry["mtu"] = item.mtu;
        entry["configuredMtu"] = item.configuredMtu;
        entry["mac"] = item.mac;
        out["interfaces"][name] = entry;
    }
    out["hostName"] = model.hostName;
    out["primaryDns"] = model.primaryDns;
    out["secondaryDns"] = model.secondaryDns;
    out["domain"] = model.domain;
    return out;
}

// Throws std::runtime_error on a state file of another shape.
NetworkConfigurationDaemon::Model ModelFromJson(const Json::Value& in)
{
    // The object test comes first because a lookup by name is valid only on an object or null. A
    // missing "interfaces" reads as null and is refused, whereas single fields missing further
    // down take a default.
    if (!in.isObject() || !in["interfaces"].isObject())
        throw std::runtime_error("not a daemon state");
    NetworkConfigurationDaemon::Model model;
    const Json::Value& interfaces = in["interfaces"];
    for (const std::string& name : interfaces.getMemberNames()) {
        const Json::Value& entry = interfaces[name];
        if (!entry.isObject())
            throw std::runtime_error("not a daemon state");
        NetworkConfigurationDaemon::InterfaceModel item;
        item.exists = entry.get("exists", true).asBool();
        item.up = entry.get("up", true).asBool();
        item.dhcp = entry.get("dhcp", false).asBool();
        // A missing "live" or "configured" reads as null, which yields three empty texts, that is,
        // values not set.
        item.live = Ipv4FromJson(entry["live"]);
        item.configured = Ipv4FromJson(entry["configured"]);
        item.mtu = entry.get("mtu", "1500").asString();
        item.configuredMtu = entry.get("configuredMtu", "1500").asString();
        item.mac = entry.get("mac", "").asString();
        model.interfaces[name] = item;
    }
    // These four load as empty when absent and do not fall back to the defaults of Model: without
    // "hostName", command 20 answers error 2.
    model.hostName = in.get("hostName", "").asString();
    model.primaryDns = in.get("primaryDns", "").asString();
    model.secondaryDns = in.get("secondaryDns", "").asString();
    model.domain = in.get("domain", "").asString();
    return model;
}

} // namespace

// Defined here so that the header needs no messaging types. The optional lets Start create the
// server and Stop destroy it while the daemon object lives on.
struct NetworkConfigurationDaemon::Sockets {
    std::optional<Common::Messaging::Server::AsyncMessenger> server;
};

NetworkConfigurationDaemon::Model NetworkConfigurationDaemon::DefaultModel()
{
    Model model;
    InterfaceModel first;
    first.configured = {"192.168.1.5", "255.255.255.0", "192.168.1.254"};
    // Live and configured start out equal, as they are after a restart command on an interface
    // without DHCP.
    first.live = first.configured;
    first.mac = "00:1b:21:00:00:01";
    InterfaceModel second;
    // No gateway here, so commands 6 and 18 on this interface answer error 2.
    second.configured = {"192.168.2.5", "255.255.255.0", ""};
    second.live = second.configured;
    second.mac = "00:1b:21:00:00:02";
    model.interfaces["pc_lan_1"] = first;
    model.interfaces["pc_lan_2"] = second;
    return model;
}

NetworkConfigurationDaemon::Settings NetworkConfigurationDaemon::DefaultSettings()
{
    Settings settings;
    settings.socketPath = Jvx::Os::RootedPath("/tmp/socket/netcfgdaemon_in");
    return settings;
}

NetworkConfigurationDaemon::NetworkConfigurationDaemon(Settings settings_)
    : settings(std::move(settings_)), model(DefaultModel()), sockets(std::make_unique<Sockets>())
{
    // Holds only until Start finds a state file, whose model replaces this one whole, DNS server
    // included.
    model.primaryDns = settings.primaryDns;
}

// Placed where Sockets is complete, which the unique_ptr needs to delete it. Stop has to come
// first: destroying a std::thread that is still joinable ends the process.
NetworkConfigurationDaemon::~NetworkConfigurationDaemon() { Stop(); }

void NetworkConfigurationDaemon::Start()
{
    if (running)
        return;
    // The state is read before the endpoint is bound, so an unreadable one fails Start with no
    // server or thread left behind. A file that does not exist yet is no error; the current model
    // stays.
    if (!settings.stateFile.empty() && std::filesystem::exists(settings.stateFile)) {
        std::ifstream file(settings.stateFile, std::ios::binary);
        std::string const text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> const reader(builder.newCharReader());
        Json::Value root;
        std::string errors;
        if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors))
            throw std::runtime_error("network-configuration daemon: " + settings.stateFile + " is not JSON");
        try {
            // Built apart and moved in only when complete, so a file that fails halfway leaves the
            // model as it was.
            Model loaded = ModelFromJson(root);
            std::lock_guard<std::mutex> lock(mutex);
            model = std::move(loaded);
        } catch (const std::exception& e) {
            throw std::runtime_error("network-configuration daemon: " + settings.stateFile + ": " + e.what());
        }
    }
    std::error_code error;
    // The error code is not looked at; whether Start fails is decided by the bind that follows.
    std::filesystem::create_directories(std::filesystem::path(settings.socketPath).parent_path(), error);
    try {
        sockets->server.emplace(Common::Messaging::EndPoint("ipc://" + settings.socketPath));
    } catch (const Common::Messaging::Exception& e) {
        throw std::runtime_error("network-configuration daemon: cannot bind " + settings.socketPath + ": " +
                                 e.what());
    }
    // Set before the thread exists, since Run tests it first and would return at once if it were
    // still false.
    running = true;
    thread = std::thread([this] { Run(); });
    // Linux allows 15 characters for a thread name; this one has 13.
    pthread_setname_np(thread.native_handle(), "sim-netdaemon");
}

void NetworkConfigurationDaemon::Stop()
{
    // The exchange lets just one caller go on to the join. Calls before Start or after an earlier
    // Stop return here, which makes the destructor's call harmless after an explicit one.
    if (!running.exchange(false))
        return;
    if (thread.joinable())
        thread.join();
    // Only after the join, because Run holds a reference to this server until it returns. With it
    // gone, Start can bind anew.
    sockets->server.reset();
}

void NetworkConfigurationDaemon::SetPrimaryDns(const std::string& text)
{
    Change([&](Model& m) { m.primaryDns = text; });
}

NetworkConfigurationDaemon::Model NetworkConfigurationDaemon::GetModel() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return model;
}

// The callback runs with the mutex held, and the mutex is not recursive: calling GetModel, Handle
// or Inject from within it would deadlock. The new values are not checked as Answer checks them.
// If the callback throws, nothing is saved.
void NetworkConfigurationDaemon::Change(const std::function<void(Model&)>& change)
{
    std::lock_guard<std::mutex> lock(mutex);
    change(model);
    Save();
}

void NetworkConfigurationDaemon::Inject(Fault fault, int count, int value)
{
    // One lock for the whole batch keeps its faults next to each other in the queue. A count of
    // zero or less queues nothing.
    std::lock_guard<std::mutex> lock(mutex);
    for (int i = 0; i < count; ++i)
        faults.push_back({fault, value, std::string()});
}

void NetworkConfigurationDaemon::InjectReply(const std::string& raw)
{
    std::lock_guard<std::mutex> lock(mutex);
    faults.push_back({Fault::Raw, 0, raw});
}

std::string NetworkConfigurationDaemon::LastRequest() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return lastRequest;
}

// Under the mutex.
void NetworkConfigurationDaemon::Save() const
{
    if (settings.stateFile.empty())
        return;
    std::string const text = Write(ToJson(model));
    // Replaced whole and flushed; one that fails leaves the last state.
    QrvPlatform::ReplacedFile::Options options;
    options.temporarySuffix = ".tmp";
    options.releaseOld = false;
    QrvPlatform::ReplacedFile file(settings.stateFile, options);
    if (file.Write(text.data(), text.size()))
        file.Commit();
}

// Called directly, it neither counts in Requests nor uses up a queued fault; Run does both around
// its own call. Setters do take effect and are saved.
std::string NetworkConfigurationDaemon::Handle(const std::string& request)
{
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> const reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    // The order matters: the lookup of "command" is valid only once the root is known to be an
    // object.
    if (!reader->parse(request.data(), request.data() + request.size(), &root, &errors) || !root.isObject() ||
        !root["command"].isInt())
        return std::string();
    const Json::Value& interface = root["interface"];
    const Json::Value& property = root["property"];
    // Taken after the parsing, which touches no shared state, and held through Answer and the Save
    // inside it.
    std::lock_guard<std::mutex> lock(mutex);
    // An "interface" that is missing or not a string is passed as empty text, and the last
    // argument tells that case from a real empty string.
    return Answer(root["command"].asInt(), interface.isString() ? interface.asString() : std::string(),
                  property.isString() ? property.asString() : std::string(), interface.isString());
}

// Under the mutex.
std::string NetworkConfigurationDaemon::Answer(std::int32_t command, const std::string& interface,
                                               const std::string& property, bool hasInterface)
{
    // Commands on an interface.
    if (command <= 19 || (command >= 100 && command <= 104)) {
        auto const found = model.interfaces.find(interface);
        // The two existence queries answer false for an unknown interface, so they come before the
        // check that turns it into error 3.
        if (command == 0 || command == 12)
            return Reply(hasInterface && found != model.interfaces.end() && found->second.exists);
        if (!hasInterface || found == model.interfaces.end() || !found->second.exists)
            return ErrorReply(Unknown);
        InterfaceModel& item = found->second;
        // Shared by commands 100 to 102. A refused value changes nothing; an accepted one, even
        // the empty text that clears the field, also turns DHCP off. Only configured fields are
        // passed in, so the live settings wait for command 105.
        auto setAddress = [&](std::string& field) {
            if (!IsAddressOrEmpty(property))
                return ErrorReply(BadValue);
            field = property;
            item.dhcp = false;
            Save();
            return Reply("ok");
        };
        switch (command) {
        case 1: return Reply(!item.live.address.empty());
        // Looks at the live address, while command 14 looks at the configured settings and also
        // counts DHCP as having IPv4.
        case 2: return Reply(false);
        case 3: return Reply(item.up);
        case 4: return TextReply(item.live.address);
        case 5: return TextReply(item.live.netmask);
        case 6: return TextReply(item.live.gateway);
        // The model holds no IPv6 settings, so these are never set, in line with the false of
        // commands 2 and 15.
        case 7:
        case 8:
        case 9: return ErrorReply(NotAvailable);
        case 10: return TextReply(item.mac);
        case 11: return TextReply(item.mtu);
        case 13: return Reply(item.dhcp);
        case 14: return Reply(item.dhcp || !item.configured.address.empty());
        case 15: return Reply(false);
        case 16: return TextReply(item.configured.address);
        case 17: return TextReply(item.configured.netmask);
        case 18: return TextReply(item.configured.gateway);
        case 19: return TextReply(item.configuredMtu);
        case 100: return setAddress(item.configured.address);
        case 101: return setAddress(item.configured.netmask);
        case 102: return setAddress(item.configured.gateway);
        case 103:
            // Unlike the addresses, an MTU cannot be cleared, and setting it leaves DHCP as it is.
            if (!IsMtu(property))
                return ErrorReply(BadValue);
            item.configuredMtu = property;
            Save();
            return Reply("ok");
        case 104:
            // The configured address, netmask and gateway are kept and still answered by commands
            // 16 to 18.
            item.dhcp = true;
            Save();
            return Reply("ok");
        // Reached by negative numbers only: 0 and 12 were answered above and the others in this
        // range have a case.
        default: return ErrorReply(Unknown);
        }
    }
    switch (command) {
    case 20: return TextReply(model.hostName);
    case 21: return TextReply(model.primaryDns);
    case 22: return TextReply(model.secondaryDns);
    case 23: return TextReply(model.domain);
    case 105:
        // The configured settings become the live ones.
        for (auto& [name, item] : model.interfaces) {
            if (!item.dhcp)
                item.live = item.configured;
            item.mtu = item.configuredMtu;
        }
        ++restarts;
        Save();
        return Reply("ok");
    case 106:
        // The system-wide setters 106 to 109 carry their new value in "interface"; "property" is
        // not read.
        if (!IsHostName(interface))
            return ErrorReply(BadValue);
        model.hostName = interface;
        Save();
        return Reply("ok");
    case 107:
    case 108:
        // An empty text clears the server, after which command 21 or 22 answers error 2.
        if (!IsAddressOrEmpty(interface))
            return ErrorReply(BadValue);
        (command == 107 ? model.primaryDns : model.secondaryDns) = interface;
        Save();
        return Reply("ok");
    case 109:
        model.domain = interface;
        Save();
        return Reply("ok");
    // Numbers from 24 to 99 and above 109 end here.
    default: return ErrorReply(Unknown);
    }
}

void NetworkConfigurationDaemon::Run()
{
    using namespace std::chrono_literals;
    auto& server = *sockets->server;
    while (running) {
        Common::Messaging::Message message;
        try {
            // A request is taken as it comes; the wait's bound is how soon a
            // stop is seen.
            message = server.Receive(50ms);
        } catch (const Common::Messaging::Exception&) {
            // Ends the thread but leaves running true, so a later Stop still joins it and frees
            // the server.
            return;
        }
        // Nothing came within the wait; go round again to test running.
        if (!message) {
            continue;
        }
        std::string const request(reinterpret_cast<const char*>(message.Data()), message.DataSize());
        std::optional<Spoiler> spoiler;
        {
            // The block must close before Handle is called, as Handle locks the same mutex. Each
            // request takes one fault at most, oldest first.
            std::lock_guard<std::mutex> lock(mutex);
            lastRequest = request;
            if (!faults.empty()) {
                spoiler = faults.front();
                faults.pop_front();
            }
        }
        ++requests;
        // Carried out even when a fault is waiting, so a setter whose reply is spoiled or withheld
        // has still changed the model.
        std::string answer = Handle(request);
        Common::Messaging::Origin origin = message.GetOrigin();
        // Done before the faults are applied, so an empty text given to InjectReply is not turned
        // into error 3.
        if (answer.empty())
            answer = ErrorReply(Unknown);
        if (spoiler) {
            switch (spoiler->fault) {
            case Fault::Error2: answer = ErrorReply(2); break;
            case Fault::Error4: answer = ErrorReply(4); break;
            case Fault::OtherError: answer = ErrorReply(7); break;
            case Fault::ErrorCode: answer = ErrorReply(spoiler->value); break;
            case Fault::NoReply: answer = "{\"status\":\"ok\"}"; break;
            case Fault::NotJson: answer = "\x01not json{"; break;
            case Fault::JsonArray: answer = "[{\"reply\":\"ok\"}]"; break;
            case Fault::NumberReply: answer = "{\"reply\":12}"; break;
            case Fault::Raw: answer = spoiler->raw; break;
            case Fault::WrongTicket:
                // Same socket and id, but ticket 5 becomes 1005, so the reply does not match the
                // request.
                origin = Common::Messaging::Origin(origin.Socket(), origin.Id(), origin.GetTicket() + 1000);
                break;
            // Goes on with the outer loop, past the Reply below.
            case Fault::Silence: continue;
            case Fault::Delay:
                // Sleeps in steps of 1 ms so that Stop is not held up by a long delay. Other
                // requests wait meanwhile, since this thread alone answers them.
                for (int waited = 0; waited < spoiler->value && running; ++waited)
                    std::this_thread::sleep_for(1ms);
                break;
            }
        }
        try {
            server.Reply(origin, answer);
        } catch (const Common::Messaging::Exception&) {
            // The client is gone; the next request may come from another.
        }
    }
}

} // namespace Qrv::Sim
