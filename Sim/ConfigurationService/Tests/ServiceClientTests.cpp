#include "ServiceFixture.hpp"

#include "Qrv/Common/Messaging/Client/AsyncMessenger.h"
#include "Qrv/Configuration/ClientException.hpp"
#include "Qrv/Configuration/MessengerBuilder.hpp"
#include "Qrv/Configuration/ServiceClient.hpp"
#include "Qrv/Configuration/ServiceClientProvider.hpp"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ServiceClientTestsCases {

using namespace Qrv::Configuration;
using Service::Clock;
using Fault = Qrv::Sim::ConfigurationService::Fault;
using std::chrono::milliseconds;

namespace {

struct ConfigurationServiceClient : Service::ServiceTest {
    std::string Text(const Qrv::Common::Messaging::Message& message)
    {
        return std::string(reinterpret_cast<const char*>(message.Data()), message.DataSize());
    }
};

TEST_F(ConfigurationServiceClient, TicketsAndReplies)
{
    ServiceClient client(MessengerBuilder::BuildMessengerAddr(Requests()));
    ServiceClient::FutureResponse first = client.Send("", R"({"command":"get","id":"A","revision":0})");
    ServiceClient::FutureResponse second = client.Send("", R"({"command":"get","id":"B","revision":0})");
    EXPECT_EQ(first.GetTicket(), 0);
    EXPECT_EQ(second.GetTicket(), 1);
    EXPECT_EQ(Text(second.GetResponse(milliseconds(3000))), R"({"result":"OK","revision":0,"payload":""})");
    EXPECT_TRUE(first.GetResponse(milliseconds(3000)));
    EXPECT_EQ(client.PendingRequests(), 0u);
}

TEST_F(ConfigurationServiceClient, LateAndStrayRepliesAreDropped)
{
    ServiceClient client(MessengerBuilder::BuildMessengerAddr(Requests()));
    service->SetDelay(milliseconds(200));
    ServiceClient::FutureResponse late = client.Send("", R"({"command":"get","id":"A","revision":0})");
    EXPECT_FALSE(late.GetResponse(milliseconds(20)));
    EXPECT_EQ(client.PendingRequests(), 0u);
    // The fault must meet the next request, not the late one.
    EXPECT_TRUE(Service::WaitFor([&] { return service->Answered() >= 1; }, milliseconds(3000)));
    service->SetDelay(milliseconds(0));
    service->Inject(Fault::WrongTicket);
    ServiceClient::FutureResponse stray = client.Send("", R"({"command":"get","id":"A","revision":0})");
    EXPECT_FALSE(stray.GetResponse(milliseconds(400)));
    ServiceClient::FutureResponse next = client.Send("", R"({"command":"get","id":"A","revision":0})");
    EXPECT_TRUE(next.GetResponse(milliseconds(3000)));
}

TEST_F(ConfigurationServiceClient, StopAnswersWaitingAndLaterRequestsAtOnce)
{
    ServiceClient client(MessengerBuilder::BuildMessengerAddr(Requests()));
    service->Inject(Fault::Drop);
    ServiceClient::FutureResponse waiting = client.Send("", R"({"command":"get","id":"A","revision":0})");
    std::thread stopper([&] {
        std::this_thread::sleep_for(milliseconds(50));
        client.Stop();
    });
    const auto start = Clock::now();
    EXPECT_FALSE(waiting.GetResponse(milliseconds(3000)));
    EXPECT_LT(Clock::now() - start, milliseconds(1500));
    stopper.join();
    for (int i = 0; i < 2; ++i) {
        ServiceClient::FutureResponse after = client.Send("", "{}");
        EXPECT_FALSE(after.Valid());
        EXPECT_FALSE(after.GetResponse(milliseconds(3000)));
    }
    EXPECT_LT(Clock::now() - start, milliseconds(1500));
}

// A messenger that fails while sending stops the client; the request that
// met the failure completes at once too, instead of waiting out its time.
TEST_F(ConfigurationServiceClient, TransportFailureStopsTheClientForGood)
{
    auto* messenger = MessengerBuilder::BuildMessengerAddr(Requests());
    messenger->ShutDown();
    ServiceClient client(messenger);
    const auto start = Clock::now();
    ServiceClient::FutureResponse response = client.Send("", R"({"command":"get","id":"A","revision":0})");
    EXPECT_FALSE(response.GetResponse(milliseconds(3000)));
    EXPECT_LT(Clock::now() - start, milliseconds(1000));
    EXPECT_TRUE(client.IsStopped());
    EXPECT_EQ(client.PendingRequests(), 0u);
}

TEST_F(ConfigurationServiceClient, OneClientPerEndpoint)
{
    auto one = ServiceClientProvider::GetClient(Requests());
    EXPECT_EQ(one, ServiceClientProvider::GetClient(Requests()));
    EXPECT_NE(one, ServiceClientProvider::GetClient(Events()));

    // Two remote-data objects on one endpoint share one ticket sequence.
    auto first = Remote();
    auto second = Remote();
    first->Get("A", 0);
    second->Get("A", 0);
    ServiceClient::FutureResponse probe = one->Send("", R"({"command":"get","id":"A","revision":0})");
    EXPECT_GE(probe.GetTicket(), 2);
}

// A client that stopped is not handed out again: the next user of the
// endpoint gets a new one that reaches the service, and so does a
// remote-data object that held the stopped one.
TEST_F(ConfigurationServiceClient, StoppedClientIsReplacedAtTheNextRequest)
{
    auto remote = Remote(1000);
    ASSERT_TRUE(remote->Get("A", 0).valid);
    auto stopped = ServiceClientProvider::GetClient(Requests());
    stopped->Stop();
    auto fresh = ServiceClientProvider::GetClient(Requests());
    ASSERT_NE(fresh, stopped);
    EXPECT_FALSE(fresh->IsStopped());
    ServiceClient::FutureResponse reply = fresh->Send("", R"({"command":"get","id":"A","revision":0})");
    EXPECT_EQ(Text(reply.GetResponse(milliseconds(3000))), R"({"result":"OK","revision":0,"payload":""})");
    EXPECT_TRUE(remote->Get("A", 0).valid);
    EXPECT_EQ(fresh, ServiceClientProvider::GetClient(Requests()));
}

} // namespace

}  // namespace ServiceClientTestsCases
}  // namespace
