#pragma once

#include <chrono>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Qrv/Common/Messaging/Message.h"

namespace Qrv::Common::Messaging::Client {
class AsyncMessenger;
}

namespace Qrv::Configuration {

// Sends requests to the configuration service under tickets over one
// asynchronous messenger and hands each reply to the request with the same
// ticket. Shared by every user of one endpoint. A stopped client stays
// stopped: every later request completes at once with an empty message
// (ServiceClientProvider then hands out a new client for the endpoint).
class ServiceClient {
public:
    class FutureResponse {
    public:
        FutureResponse(ServiceClient& client, std::future<Common::Messaging::Message>&& future,
                       const int32_t& ticket, bool valid);
        FutureResponse(FutureResponse&& other) noexcept;
        FutureResponse(const FutureResponse&) = delete;
        FutureResponse& operator=(const FutureResponse&) = delete;
        FutureResponse& operator=(FutureResponse&&) = delete;
        ~FutureResponse();

        bool Valid() const { return valid; }
        int32_t GetTicket() const { return ticket; }
        // The reply, or an empty message when none came in time or the
        // request was aborted or the client stopped.
        Common::Messaging::Message GetResponse(const std::chrono::milliseconds& timeout);
        void Abort();

    private:
        ServiceClient* client;
        std::future<Common::Messaging::Message> future;
        int32_t ticket;
        bool valid;
    };

    explicit ServiceClient(Common::Messaging::Client::AsyncMessenger* messenger);
    ServiceClient(const ServiceClient&) = delete;
    ServiceClient& operator=(const ServiceClient&) = delete;
    ~ServiceClient();

    FutureResponse Send(const std::string& header, const std::string& payload);
    FutureResponse NullResponse();
    void Abort(const FutureResponse& response);
    void Stop();
    bool IsStopped() const;
    std::size_t PendingRequests() const;
    void DestroyMessenger();

private:
    void StopLocked();
    Common::Messaging::Message Receive();
    void StartReception();

    bool stopped = false;
    std::unique_ptr<Common::Messaging::Client::AsyncMessenger> messenger;
    std::thread receptionThread;
    mutable std::mutex mutex;
    std::map<int32_t, std::promise<Common::Messaging::Message>> pendingRequests;
    int32_t nextTicket = 0;
};

} // namespace Qrv::Configuration
