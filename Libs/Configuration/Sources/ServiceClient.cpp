/*
 * Matches asynchronous replies to the requests that wait for them. Send gives each request a
 * ticket and a promise and returns a FutureResponse; the reception thread polls the messenger and
 * fulfils the promise whose ticket the reply carries. An empty Message stands for no answer,
 * whether through timeout, abort or stop. One mutex guards the messenger, the ticket counter, the
 * pending requests and the stopped flag, and a stopped client never starts again.
 */
#include "Qrv/Configuration/ServiceClient.hpp"

#include "Qrv/Common/Messaging/Client/AsyncMessenger.h"
#include "Qrv/Common/Messaging/ObjectShutDownException.h"
#include "Qrv/Common/Messaging/TransportException.h"

namespace Qrv::Configuration {

using Common::Messaging::Message;

namespace {
constexpr std::chrono::milliseconds kPollPeriod(10);
}

// FutureResponse

ServiceClient::FutureResponse::FutureResponse(ServiceClient& client, std::future<Message>&& future,
                                              const int32_t& ticket, bool valid)
    : client(&client), future(std::move(future)), ticket(ticket), valid(valid)
{
}

// Takes over the duty to abort: without clearing the source's flag, its destructor would cancel
// the request just moved.
ServiceClient::FutureResponse::FutureResponse(FutureResponse&& other) noexcept
    : client(other.client), future(std::move(other.future)), ticket(other.ticket), valid(other.valid)
{
    other.valid = false;
}

// Drops the pending entry of a response that was never read. It goes through the raw client
// pointer, so a response that is still valid must not outlive its client.
ServiceClient::FutureResponse::~FutureResponse()
{
    Abort();
}

void ServiceClient::FutureResponse::Abort()
{
    if (!valid)
        return;
    valid = false;
    client->Abort(*this);
}

// Gives the reply once; later calls return an empty Message at once. A timeout gives up the
// request, so a reply that comes afterwards is dropped.
Message ServiceClient::FutureResponse::GetResponse(const std::chrono::milliseconds& timeout)
{
    if (!valid || !future.valid())
        return Message();
    if (future.wait_for(timeout) != std::future_status::ready) {
        Abort();
        return Message();
    }
    valid = false;
    return future.get();
}

// ServiceClient

ServiceClient::ServiceClient(Common::Messaging::Client::AsyncMessenger* messenger) : messenger(messenger)
{
    // Started in the body, when the members the thread uses are already constructed.
    receptionThread = std::thread([this] { StartReception(); });
}

ServiceClient::~ServiceClient()
{
    // Stopping makes the reception loop end, so the join can return; the messenger goes only after
    // that, when the thread can no longer use it.
    Stop();
    if (receptionThread.joinable())
        receptionThread.join();
    messenger.reset();
    pendingRequests.clear();
}

ServiceClient::FutureResponse ServiceClient::NullResponse()
{
    return FutureResponse(*this, std::future<Message>(), 0, false);
}

ServiceClient::FutureResponse ServiceClient::Send(const std::string& header, const std::string& payload)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (stopped)
        return NullResponse();
    const int32_t ticket = nextTicket;
    if (messenger) {
        try {
            // Sent before the promise is registered, so a failed send leaves no pending entry. A
            // quick reply cannot get lost, since the reception thread needs the mutex held here to
            // look up its ticket.
            messenger->Send(ticket, header, payload.data(), payload.size());
        } catch (const Common::Messaging::ObjectShutDownException&) {
            // A stopped client answers every request at once, this one too.
            StopLocked();
            return NullResponse();
        } catch (const Common::Messaging::TransportException&) {
            StopLocked();
            return NullResponse();
        }
    }
    // After the counter has wrapped, a ticket may still be pending; its old waiter is released
    // with an empty Message before the promise is replaced.
    auto found = pendingRequests.find(ticket);
    if (found != pendingRequests.end()) {
        found->second.set_value(Message());
        found->second = std::promise<Message>();
    } else {
        found = pendingRequests.emplace(ticket, std::promise<Message>()).first;
    }
    // Added as unsigned because signed overflow is undefined: after 2147483647 comes -2147483648.
    nextTicket = static_cast<int32_t>(static_cast<uint32_t>(nextTicket) + 1u);
    return FutureResponse(*this, found->second.get_future(), ticket, true);
}

// Does nothing when the reply has already been delivered or the client stopped, as the ticket is
// then no longer pending.
void ServiceClient::Abort(const FutureResponse& response)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (stopped)
        return;
    auto found = pendingRequests.find(response.GetTicket());
    if (found == pendingRequests.end())
        return;
    found->second.set_value(Message());
    pendingRequests.erase(found);
}

void ServiceClient::Stop()
{
    std::lock_guard<std::mutex> lock(mutex);
    StopLocked();
}

// The caller must hold the mutex. Send calls this instead of Stop, which would lock the same mutex
// a second time.
void ServiceClient::StopLocked()
{
    if (stopped)
        return;
    stopped = true;
    if (messenger)
        messenger->ShutDown();
    // Wakes the waiting callers now instead of letting them run into their timeouts.
    for (auto& request : pendingRequests)
        request.second.set_value(Message());
    pendingRequests.clear();
}

bool ServiceClient::IsStopped() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return stopped;
}

std::size_t ServiceClient::PendingRequests() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return pendingRequests.size();
}

void ServiceClient::DestroyMessenger()
{
    std::lock_guard<std::mutex> lock(mutex);
    messenger.reset();
}

// Returns an empty Message only once the client is stopped; messenger exceptions pass through to
// StartReception.
Message ServiceClient::Receive()
{
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (stopped)
                return Message();
            if (messenger) {
                Message message = messenger->Receive();
                if (message)
                    return message;
            }
        }
        // Slept outside the lock, so that Send, Abort and Stop get their turn between polls.
        std::this_thread::sleep_for(kPollPeriod);
    }
}

void ServiceClient::StartReception()
{
    for (;;) {
        Message message;
        try {
            message = Receive();
        } catch (const Common::Messaging::ObjectShutDownException&) {
            Stop();
            return;
        } catch (const Common::Messaging::TransportException&) {
            Stop();
            return;
        } catch (const std::exception&) {
            // A reply that breaks the framing is dropped.
            continue;
        }
        if (!message) {
            if (IsStopped())
                return;
            continue;
        }
        std::lock_guard<std::mutex> lock(mutex);
        // The mutex was free between Receive and here, so the request may have been aborted
        // meanwhile; a reply with an unknown ticket is dropped.
        auto found = pendingRequests.find(message.GetOrigin().GetTicket());
        if (found == pendingRequests.end())
            continue;
        found->second.set_value(std::move(message));
        pendingRequests.erase(found);
    }
}

} // namespace Qrv::Configuration
