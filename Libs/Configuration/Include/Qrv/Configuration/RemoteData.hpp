#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "Qrv/Common/Messaging/EndPoint.h"
#include "Qrv/Configuration/DataExchange.hpp"

namespace Qrv::Common::Messaging {
class EndPoint;
namespace Client {
class Subscription;
}
} // namespace Qrv::Common::Messaging

namespace Qrv::Configuration {

class ServiceClient;

// The documents of the configuration service, reached through the shared
// client of the request endpoint; a thread of its own follows the "commits"
// events so that the latest revision of each document is known without a
// request. One request at a time per object; no caller waits longer than
// `timeout` in all, the wait for an earlier caller's request included. A
// request after the shared client stopped goes through a new client.
class RemoteData : public DataExchange {
public:
    RemoteData(const Common::Messaging::EndPoint& requests, const Common::Messaging::EndPoint& events,
               uint32_t timeout);
    RemoteData(const RemoteData&) = delete;
    RemoteData& operator=(const RemoteData&) = delete;
    ~RemoteData() override;

    SetResponse Set(const std::string& id, const std::string& payload, int32_t revision,
                    const std::string& change) override;
    GetResponse Get(const std::string& id, int32_t revision) override;
    int32_t GetRevision(const std::string& id) override;
    bool Copy(const std::string& id, std::string target) override;
    void DestroyMessenger() override;
    void UpdateRevision(const std::string& id, int32_t revision);

    // The protocol, public for its tests.
    static std::string CreateGetCommand(const std::string& id, int32_t revision);
    static std::string CreateSetCommand(const std::string& id, int32_t revision, const std::string& payload,
                                        const std::string& change);
    static std::string CreateCopyCommand(const std::string& id, const std::string& target);
    static GetResponse ParseGetResponse(const std::string& reply);
    static SetResponse ParseSetResponse(const std::string& reply);
    static SetResponse ParseCopyResponse(const std::string& reply);
    // False for an event that is not an object with a string "id" and an
    // integer "revision".
    static bool ParseEvent(const std::string& event, std::string& id, int32_t& revision);

private:
    std::string Send(const std::string& command);
    void RunEventReception();
    // The turn of one request: false when an earlier caller still holds it
    // at `deadline`. A turn taken is given back when its TurnEnd goes.
    bool TakeTurn(std::chrono::steady_clock::time_point deadline);
    void TakeTurn();
    struct TurnEnd {
        RemoteData* self;
        ~TurnEnd();
    };

    Common::Messaging::EndPoint requestEndPoint;
    // Replaced in a request's turn when it stopped.
    std::shared_ptr<ServiceClient> client;
    std::unique_ptr<Common::Messaging::Client::Subscription> subscription;
    std::future<void> eventReception;
    std::atomic<bool> running{false};
    // One request's turn, held while a reply is awaited (requestBusy under
    // requestMutex); a caller waits for the turn and for its reply together
    // at most `timeout`. A condition variable carries the deadline, so the
    // turn is an ordinary mutex that every thread checker understands.
    std::mutex requestMutex;
    std::condition_variable requestFree;
    bool requestBusy = false;
    std::mutex revisionMutex;
    std::map<std::string, int32_t> revisions;
    uint32_t timeout;
};

} // namespace Qrv::Configuration
