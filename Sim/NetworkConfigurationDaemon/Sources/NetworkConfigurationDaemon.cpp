#include "Qrv/Sim/NetworkConfigurationDaemon.hpp"

#include <json/json.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "Core/System/Os/RootedPath.h"
#include "Qrv/Common/Messaging/EndPoint.h"
#include "Qrv/Common/Messaging/Exception.h"
#include "Qrv/Common/Messaging/Origin.h"
#include "Qrv/Common/Messaging/Server/AsyncMessenger.h"

namespace Qrv::Sim {

namespace {

constexpr std::int32_t DnsGetPrimary = 21;
constexpr int NotAvailable = 2;

std::string Write(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

std::string ErrorReply(int code)
{
    Json::Value reply(Json::objectValue);
    reply["error"] = code;
    return Write(reply);
}

} // namespace

struct NetworkConfigurationDaemon::Sockets {
    std::optional<Common::Messaging::Server::AsyncMessenger> server;
};

NetworkConfigurationDaemon::Settings NetworkConfigurationDaemon::DefaultSettings()
{
    Settings settings;
    settings.socketPath = Jvx::Os::RootedPath("/tmp/socket/netcfgdaemon_in");
    return settings;
}

NetworkConfigurationDaemon::NetworkConfigurationDaemon(Settings settings_)
    : settings(std::move(settings_)), sockets(std::make_unique<Sockets>())
{
}

NetworkConfigurationDaemon::~NetworkConfigurationDaemon() { Stop(); }

void NetworkConfigurationDaemon::Start()
{
    if (running)
        return;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(settings.socketPath).parent_path(), error);
    try {
        sockets->server.emplace(Common::Messaging::EndPoint("ipc://" + settings.socketPath));
    } catch (const Common::Messaging::Exception& e) {
        throw std::runtime_error("network-configuration daemon: cannot bind " + settings.socketPath + ": " +
                                 e.what());
    }
    running = true;
    thread = std::thread([this] { Run(); });
}

void NetworkConfigurationDaemon::Stop()
{
    if (!running.exchange(false))
        return;
    if (thread.joinable())
        thread.join();
    sockets->server.reset();
}

void NetworkConfigurationDaemon::SetPrimaryDns(const std::string& text)
{
    std::lock_guard<std::mutex> lock(mutex);
    settings.primaryDns = text;
}

void NetworkConfigurationDaemon::Inject(Fault fault, int count)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (int i = 0; i < count; ++i)
        faults.push_back(fault);
}

std::string NetworkConfigurationDaemon::LastRequest() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return lastRequest;
}

std::string NetworkConfigurationDaemon::Handle(const std::string& request)
{
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> const reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(request.data(), request.data() + request.size(), &root, &errors) || !root.isObject() ||
        !root["command"].isInt())
        return std::string();
    if (root["command"].asInt() != DnsGetPrimary)
        return ErrorReply(NotAvailable);
    Json::Value reply(Json::objectValue);
    {
        std::lock_guard<std::mutex> lock(mutex);
        reply["reply"] = settings.primaryDns;
    }
    return Write(reply);
}

void NetworkConfigurationDaemon::Run()
{
    using namespace std::chrono_literals;
    auto& server = *sockets->server;
    while (running) {
        Common::Messaging::Message message;
        try {
            message = server.Receive();
        } catch (const Common::Messaging::Exception&) {
            return;
        }
        if (!message) {
            std::this_thread::sleep_for(1ms);
            continue;
        }
        std::string const request(reinterpret_cast<const char*>(message.Data()), message.DataSize());
        std::optional<Fault> fault;
        {
            std::lock_guard<std::mutex> lock(mutex);
            lastRequest = request;
            if (!faults.empty()) {
                fault = faults.front();
                faults.pop_front();
            }
        }
        ++requests;
        std::string answer = Handle(request);
        Common::Messaging::Origin origin = message.GetOrigin();
        if (answer.empty())
            answer = ErrorReply(3);
        if (fault) {
            switch (*fault) {
            case Fault::Error2: answer = ErrorReply(2); break;
            case Fault::Error4: answer = ErrorReply(4); break;
            case Fault::OtherError: answer = ErrorReply(7); break;
            case Fault::NoReply: answer = "{\"status\":\"ok\"}"; break;
            case Fault::NotJson: answer = "\x01not json{"; break;
            case Fault::WrongTicket:
                origin = Common::Messaging::Origin(origin.Socket(), origin.Id(), origin.GetTicket() + 1000);
                break;
            case Fault::Silence: continue;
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
