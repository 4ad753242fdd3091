#include "ServiceFixture.hpp"

#include <thread>

#include "Qrv/Configuration/ClientException.hpp"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace RemoteDataTestsCases {

using namespace Qrv::Configuration;
using Fault = Qrv::Sim::ConfigurationService::Fault;
using Service::Clock;
using std::chrono::milliseconds;

namespace {

TEST(ConfigurationProtocol, Commands)
{
    EXPECT_EQ(RemoteData::CreateGetCommand("Monitoring", 0), R"({"command":"get","id":"Monitoring","revision":0})");
    // The payload travels as a JSON string, not as a nested object, so its quotes are escaped. An
    // empty change leaves the "change" key out altogether, as the next command shows by contrast.
    EXPECT_EQ(RemoteData::CreateSetCommand("Doc", 3, R"({"a":"1"})", ""),
              R"({"command":"set","id":"Doc","revision":3,"payload":"{\"a\":\"1\"}"})");
    EXPECT_EQ(RemoteData::CreateSetCommand("Doc", 3, "x", "/a,"),
              R"({"command":"set","id":"Doc","revision":3,"payload":"x","change":"/a,"})");
    EXPECT_EQ(RemoteData::CreateCopyCommand("Doc", "Saved"), R"({"command":"copy","id":"Doc","payload":"Saved"})");
}

TEST(ConfigurationProtocol, Replies)
{
    DataExchange::GetResponse get = RemoteData::ParseGetResponse(R"({"result":"OK","revision":4,"payload":"p","change":"/a,"})");
    EXPECT_TRUE(get.valid);
    EXPECT_EQ(get.revision, 4);
    EXPECT_EQ(get.payload, "p");
    EXPECT_EQ(get.change, "/a,");
    // A result other than OK is an answer, not an exception: the response is invalid and its error
    // holds the service's own text.
    get = RemoteData::ParseGetResponse(R"({"result":"no such thing"})");
    EXPECT_FALSE(get.valid);
    EXPECT_EQ(get.error, "no such thing");
    // Text that is not JSON only makes the response invalid, while JSON of the wrong shape throws,
    // as the loop further down checks.
    EXPECT_FALSE(RemoteData::ParseGetResponse("garbage").valid);

    // An out-of-date answer counts as valid, because the service understood the request and
    // refused it. Callers must therefore test outOfDate as well as valid.
    DataExchange::SetResponse set = RemoteData::ParseSetResponse(R"({"result":"revision_out_of_date"})");
    EXPECT_TRUE(set.valid);
    EXPECT_TRUE(set.outOfDate);
    set = RemoteData::ParseSetResponse(R"({"result":"OK","revision":9})");
    EXPECT_TRUE(set.valid);
    EXPECT_EQ(set.revision, 9);
    EXPECT_FALSE(RemoteData::ParseSetResponse("{").valid);
    EXPECT_FALSE(RemoteData::ParseCopyResponse(R"({"result":"KO"})").valid);

    // These are all readable JSON, but in turn lack the result, give it as a number, lack the
    // revision, and give the revision as a string.
    for (const char* broken : {R"({"revision":1})", R"({"result":5})", R"({"result":"OK","payload":"p"})",
                               R"({"result":"OK","revision":"1","payload":"p"})"}) {
        try {
            RemoteData::ParseGetResponse(broken);
            ADD_FAILURE() << broken;
        } catch (const CommunicationError& error) {
            EXPECT_STREQ(error.what(), "Invalid message format from Service");
        }
    }
    EXPECT_THROW(RemoteData::ParseSetResponse(R"({"result":"OK"})"), CommunicationError);

    std::string id;
    int32_t revision = 0;
    EXPECT_TRUE(RemoteData::ParseEvent(R"({"id":"Monitoring","revision":7})", id, revision));
    EXPECT_EQ(revision, 7);
    // A bad event is reported by the return value alone. Besides a missing revision, an array and
    // plain text, a numeric id and a fractional revision are refused too.
    for (const char* bad : {R"({"id":"Monitoring"})", "[1]", "x", R"({"id":1,"revision":2})",
                            R"({"id":"a","revision":1.5})"})
        EXPECT_FALSE(RemoteData::ParseEvent(bad, id, revision)) << bad;
}

struct ConfigurationRemoteData : Service::ServiceTest {};

TEST_F(ConfigurationRemoteData, GetSetCopyAndRevisions)
{
    auto remote = Remote();
    // Reading a document that was never written succeeds with revision 0, the same number a first
    // set must name as its base.
    DataExchange::GetResponse none = remote->Get("Doc", 0);
    EXPECT_TRUE(none.valid);
    EXPECT_EQ(none.revision, 0);
    EXPECT_EQ(remote->GetRevision("Doc"), 0);

    DataExchange::SetResponse set = remote->Set("Doc", "{}", 0, "/a,");
    EXPECT_TRUE(set.valid);
    EXPECT_EQ(set.revision, 1);
    EXPECT_EQ(remote->GetRevision("Doc"), 1);

    // The set names base revision 0 while the document stands at 1, so it is refused and the
    // stored revision stays 1.
    DataExchange::SetResponse stale = remote->Set("Doc", "{\"x\":1}", 0, "");
    EXPECT_TRUE(stale.valid);
    EXPECT_TRUE(stale.outOfDate);
    EXPECT_EQ(remote->GetRevision("Doc"), 1);

    DataExchange::GetResponse got = remote->Get("Doc", 1);
    EXPECT_EQ(got.payload, "{}");
    EXPECT_EQ(got.change, "/a,");

    EXPECT_TRUE(remote->Copy("Doc", "Saved"));
    EXPECT_FALSE(remote->Copy("Missing", "Saved"));
    EXPECT_EQ(service->GetDocument("Saved").payload, "{}");
    // The copy's revision arrives as a "commits" event.
    EXPECT_TRUE(Service::WaitFor([&] { return remote->GetRevision("Saved") == 1; }));
}

TEST_F(ConfigurationRemoteData, SilentOrBrokenService)
{
    // A short time-out only where the service stays silent; answers get the
    // usual one, as a loaded machine may take a while to deliver them.
    auto remote = Remote(300);
    // To the caller a lost reply and a reply with a foreign ticket look the same: neither
    // completes the request, so both end in the time-out.
    for (Fault fault : {Fault::Drop, Fault::WrongTicket}) {
        service->Inject(fault);
        const auto start = Clock::now();
        try {
            remote->Get("Doc", 0);
            ADD_FAILURE();
        } catch (const CommunicationError& error) {
            EXPECT_STREQ(error.what(), "Service is unresponsive");
        }
        // The time-out is 300 ms, which leaves 700 ms of margin.
        EXPECT_LT(Clock::now() - start, milliseconds(1000));
    }
    remote = Remote();
    // A garbled reply does arrive, so it gives an invalid response instead of the time-out
    // exception. The second Get shows that the fault is used up after one request and the object
    // still works.
    service->Inject(Fault::Garbage);
    EXPECT_FALSE(remote->Get("Doc", 0).valid);
    EXPECT_TRUE(remote->Get("Doc", 0).valid);
}

TEST_F(ConfigurationRemoteData, FaultsOfOneVerbWaitForARequestOfThatVerb)
{
    auto remote = Remote();
    // The fault is bound to "set", so the Get that comes first passes and does not use it up.
    service->Inject(Fault::Garbage, 1, "set");
    EXPECT_TRUE(remote->Get("Doc", 0).valid);
    EXPECT_FALSE(remote->Set("Doc", "{}", 0, "").valid);
    EXPECT_EQ(service->GetDocument("Doc").revision, 1) << "the set was applied, only its reply spoiled";
    // The base is 1 because the spoiled set was applied; naming 0 again would be out of date.
    EXPECT_TRUE(remote->Set("Doc", "{}", 1, "").valid);
}

TEST_F(ConfigurationRemoteData, AnInterposedWriteMakesTheNextSetOutOfDate)
{
    auto remote = Remote();
    // The interposed write takes effect ahead of the next set: it moves Doc from 0 to 1, so the
    // set based on 0 is refused. Repeated with base 1, the set is accepted and yields 2.
    service->InterposeSet("Doc", R"({"other":1})", "/other,");
    const auto refused = remote->Set("Doc", R"({"mine":1})", 0, "/mine,");
    EXPECT_TRUE(refused.valid);
    EXPECT_TRUE(refused.outOfDate);
    EXPECT_EQ(service->GetDocument("Doc").payload, R"({"other":1})");
    EXPECT_EQ(service->GetDocument("Doc").change, "/other,");
    const auto accepted = remote->Set("Doc", R"({"mine":1})", 1, "/mine,");
    EXPECT_FALSE(accepted.outOfDate);
    EXPECT_EQ(accepted.revision, 2);
}

TEST_F(ConfigurationRemoteData, DestructionEndsTheEventThreadPromptly)
{
    auto remote = Remote();
    // Leaves the event thread time to start and settle into its wait, so that destruction has to
    // end a running thread.
    std::this_thread::sleep_for(milliseconds(50));
    const auto start = Clock::now();
    remote.reset();
    EXPECT_LT(Clock::now() - start, milliseconds(2500));
}

// Two callers of one object and a silent service: the second does not wait
// for the first's time-out and then its own.
TEST_F(ConfigurationRemoteData, NoCallerWaitsLongerThanTheTimeout)
{
    constexpr auto timeout = milliseconds(1000);
    auto remote = Remote(static_cast<int>(timeout.count()));
    // Two drops, one for each caller; with a single one the other caller would be answered and its
    // expected exception would not come.
    service->Inject(Fault::Drop, 2);
    auto call = [&] { EXPECT_THROW(remote->Get("Doc", 0), CommunicationError); };
    // Callers that queued behind each other would take two time-outs together,
    // however late the second one started; callers that wait side by side
    // take one, and the rest of the second is margin for a loaded machine.
    const auto start = Clock::now();
    std::thread second(call);
    call();
    second.join();
    // With a time-out of 1000 ms the limit is 1900 ms, just below the 2000 ms that two waits in a
    // row would need.
    EXPECT_LT(Clock::now() - start, 2 * timeout - milliseconds(100));
}

} // namespace

}  // namespace RemoteDataTestsCases
}  // namespace
