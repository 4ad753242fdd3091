/*
 * Exchanges JSON commands with a service and tracks the latest known revision of each id. Get, Set
 * and Copy build a command, pass it through Send, which lets one request run at a time, and parse
 * the reply. Meanwhile a background thread receives commit events and records their revisions in
 * the same map, so GetRevision answers without a request. Two separate mutexes guard the request
 * turn and the map.
 */
#include "Qrv/Configuration/RemoteData.hpp"

#include <json/json.h>

#include <algorithm>
#include <chrono>

#include "JsonText.hpp"
#include "Qrv/Common/Messaging/Client/Subscription.h"
#include "Qrv/Common/Messaging/EndPoint.h"
#include "Qrv/Common/Messaging/Exception.h"
#include "Qrv/Common/Serialization/Json/Stringer.h"
#include "Qrv/Configuration/ClientException.hpp"
#include "Qrv/Configuration/MessengerBuilder.hpp"
#include "Qrv/Configuration/ServiceClient.hpp"
#include "Qrv/Configuration/ServiceClientProvider.hpp"

namespace Qrv::Configuration {

namespace {

constexpr const char* kUnresponsive = "Service is unresponsive";
constexpr const char* kInvalidFormat = "Invalid message format from Service";

// The "result" member; throws when it is missing or not a string.
std::string ResultOf(const Json::Value& root)
{
    // A missing member reads as null in jsoncpp, so the string test covers both the missing and
    // the mistyped case.
    const Json::Value& result = root["result"];
    if (!result.isString())
        throw CommunicationError(kInvalidFormat);
    return result.asString();
}

} // namespace

RemoteData::RemoteData(const Common::Messaging::EndPoint& requests, const Common::Messaging::EndPoint& events,
                       uint32_t timeout)
    : requestEndPoint(requests), client(ServiceClientProvider::GetClient(requests)),
      subscription(MessengerBuilder::BuildSubscription(events, "commits")), timeout(timeout)
{
    // Set before the thread starts, because its loop tests the flag first and would otherwise end
    // at once.
    running = true;
    eventReception = std::async(std::launch::async, [this] { RunEventReception(); });
}

// The order matters: the flag and the shutdown tell the reception loop to stop, and the
// subscription is freed only after the wait, since the thread uses it until it ends.
RemoteData::~RemoteData()
{
    running = false;
    subscription->ShutDown();
    if (eventReception.valid())
        eventReception.wait();
    subscription.reset();
    client.reset();
}

// Waits for the running request to finish, up to the deadline. On false the turn was not taken, so
// no TurnEnd may be created. The turn is a flag and not a held lock, so the mutex is free during
// the request itself.
bool RemoteData::TakeTurn(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock<std::mutex> lock(requestMutex);
    if (!requestFree.wait_until(lock, deadline, [this] { return !requestBusy; }))
        return false;
    requestBusy = true;
    return true;
}

// Waits without a limit, for work that has to happen however long the current request takes.
void RemoteData::TakeTurn()
{
    std::unique_lock<std::mutex> lock(requestMutex);
    requestFree.wait(lock, [this] { return !requestBusy; });
    requestBusy = true;
}

// Gives the turn back on every way out of the scope, exceptions included. The flag is cleared
// under the mutex so that a waiter cannot miss it, and one wake-up is enough as only one waiter
// can take the turn.
RemoteData::TurnEnd::~TurnEnd()
{
    {
        std::lock_guard<std::mutex> lock(self->requestMutex);
        self->requestBusy = false;
    }
    self->requestFree.notify_one();
}

// One deadline covers both the wait for the turn and the wait for the reply. With a timeout of
// 1000 ms and 300 ms spent waiting for the turn, about 700 ms are left for the reply.
std::string RemoteData::Send(const std::string& command)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
    if (!TakeTurn(deadline))
        throw CommunicationError(kUnresponsive);
    const TurnEnd turn{this};
    // Replacing a stopped client needs the turn, as other threads use the same pointer.
    if (client->IsStopped())
        client = ServiceClientProvider::GetClient(requestEndPoint);
    ServiceClient::FutureResponse response = client->Send("", command);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The time left may already be negative here, so it is raised to zero.
    const Common::Messaging::Message reply = response.GetResponse(std::max(left, std::chrono::milliseconds(0)));
    if (!reply)
        throw CommunicationError(kUnresponsive);
    return std::string(reinterpret_cast<const char*>(reply.Data()), reply.DataSize());
}

DataExchange::GetResponse RemoteData::Get(const std::string& id, int32_t revision)
{
    GetResponse response = ParseGetResponse(Send(CreateGetCommand(id, revision)));
    if (response.valid)
        UpdateRevision(id, response.revision);
    return response;
}

DataExchange::SetResponse RemoteData::Set(const std::string& id, const std::string& payload, int32_t revision,
                                          const std::string& change)
{
    // An out-of-date reply counts as valid but carries no revision that was read, so recording it
    // would overwrite the known one.
    SetResponse response = ParseSetResponse(Send(CreateSetCommand(id, revision, payload, change)));
    if (response.valid && !response.outOfDate)
        UpdateRevision(id, response.revision);
    return response;
}

bool RemoteData::Copy(const std::string& id, std::string target)
{
    return ParseCopyResponse(Send(CreateCopyCommand(id, target))).valid;
}

// An id with no recorded revision gives 0.
int32_t RemoteData::GetRevision(const std::string& id)
{
    std::lock_guard<std::mutex> lock(revisionMutex);
    auto found = revisions.find(id);
    return found == revisions.end() ? 0 : found->second;
}

// Called by requesting threads and by the event thread. Its mutex is separate from the turn, so
// events are recorded even while a request waits for its reply.
void RemoteData::UpdateRevision(const std::string& id, int32_t revision)
{
    std::lock_guard<std::mutex> lock(revisionMutex);
    revisions[id] = revision;
}

// Takes the turn first, so the messenger is not destroyed under a request in progress.
void RemoteData::DestroyMessenger()
{
    TakeTurn();
    const TurnEnd turn{this};
    client->DestroyMessenger();
}

std::string RemoteData::CreateGetCommand(const std::string& id, int32_t revision)
{
    Common::Serialization::Json::Stringer json;
    json.Object().Key("command").Value("get").Key("id").Value(id).Key("revision").Value(revision).CloseObject();
    return json.ToString();
}

std::string RemoteData::CreateSetCommand(const std::string& id, int32_t revision, const std::string& payload,
                                         const std::string& change)
{
    Common::Serialization::Json::Stringer json;
    json.Object().Key("command").Value("set").Key("id").Value(id).Key("revision").Value(revision);
    json.Key("payload").Value(payload);
    // The key is left out altogether when there is no change text.
    if (!change.empty())
        json.Key("change").Value(change);
    json.CloseObject();
    return json.ToString();
}

// The target travels under the payload key.
std::string RemoteData::CreateCopyCommand(const std::string& id, const std::string& target)
{
    Common::Serialization::Json::Stringer json;
    json.Object().Key("command").Value("copy").Key("id").Value(id).Key("payload").Value(target).CloseObject();
    return json.ToString();
}

// Failures come out in two ways: text that is not JSON gives a response left invalid, and a result
// other than OK is returned as its error, while an OK reply with a missing or mistyped revision or
// payload throws.
DataExchange::GetResponse RemoteData::ParseGetResponse(const std::string& reply)
{
    GetResponse response;
    Json::Value root;
    if (!Detail::ParseJson(reply, root))
        return response;
    const std::string result = ResultOf(root);
    if (result != "OK") {
        response.error = result;
        return response;
    }
    const Json::Value& revision = root["revision"];
    const Json::Value& payload = root["payload"];
    if (!revision.isInt() || !payload.isString())
        throw CommunicationError(kInvalidFormat);
    response.valid = true;
    response.revision = revision.asInt();
    response.payload = payload.asString();
    const Json::Value& change = root["change"];
    // The change is optional; without it the response keeps its default.
    if (!change.isNull())
        response.change = change.asString();
    return response;
}

DataExchange::SetResponse RemoteData::ParseSetResponse(const std::string& reply)
{
    SetResponse response;
    Json::Value root;
    if (!Detail::ParseJson(reply, root))
        return response;
    const std::string result = ResultOf(root);
    // A refused revision is an expected answer, not an error: it is marked valid and out of date,
    // and no revision is read.
    if (result == "revision_out_of_date") {
        response.valid = true;
        response.outOfDate = true;
        return response;
    }
    if (result != "OK") {
        response.error = result;
        return response;
    }
    const Json::Value& revision = root["revision"];
    if (!revision.isInt())
        throw CommunicationError(kInvalidFormat);
    response.valid = true;
    response.revision = revision.asInt();
    return response;
}

// Only the result matters for a copy, so OK needs no revision beside it.
DataExchange::SetResponse RemoteData::ParseCopyResponse(const std::string& reply)
{
    SetResponse response;
    Json::Value root;
    if (!Detail::ParseJson(reply, root))
        return response;
    const std::string result = ResultOf(root);
    response.valid = result == "OK";
    if (!response.valid)
        response.error = result;
    return response;
}

// Writes the outputs only once both members have the right type. Bad events give false and do not
// throw, unlike bad replies.
bool RemoteData::ParseEvent(const std::string& event, std::string& id, int32_t& revision)
{
    Json::Value root;
    if (!Detail::ParseJson(event, root) || !root.isObject())
        return false;
    const Json::Value& idValue = root["id"];
    const Json::Value& revisionValue = root["revision"];
    if (!idValue.isString() || !revisionValue.isInt())
        return false;
    id = idValue.asString();
    revision = revisionValue.asInt();
    return true;
}

void RemoteData::RunEventReception()
{
    while (running) {
        if (subscription->IsShutDown())
            return;
        Common::Messaging::Client::Subscription::Event event;
        try {
            event = subscription->Receive();
        } catch (const Common::Messaging::Exception&) {
            // A messaging failure ends reception for good, since nothing sets the flag again; from
            // then on only Get and Set update revisions.
            running = false;
            return;
        } catch (const std::exception&) {
            // A malformed event is dropped.
            continue;
        }
        const Common::Messaging::Message& payload = event.Payload();
        // Receive may return without content, which is skipped before the data is read.
        if (!payload || payload.DataSize() == 0)
            continue;
        std::string id;
        int32_t revision = 0;
        if (ParseEvent(std::string(reinterpret_cast<const char*>(payload.Data()), payload.DataSize()), id, revision))
            UpdateRevision(id, revision);
    }
}

} // namespace Qrv::Configuration
