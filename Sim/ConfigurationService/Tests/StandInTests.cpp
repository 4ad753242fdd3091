#include "ServiceFixture.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "Qrv/Configuration/ClientException.hpp"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace StandInTestsCases {

using Qrv::Sim::ConfigurationService;
using std::chrono::milliseconds;

namespace {

struct ConfigurationStandIn : Service::ServiceTest {};

TEST_F(ConfigurationStandIn, AnswersAsTheServiceDoes)
{
    // The steps share one service and depend on their order. The first set brings A to revision 1,
    // which makes the second, still based on 0, out of date and gives the later get and copy
    // something to find.
    struct Step {
        const char* command;
        const char* reply;
    } steps[] = {
        {R"({"command":"get","id":"A","revision":0})", R"({"result":"OK","revision":0,"payload":""})"},
        {R"({"command":"set","id":"A","revision":0,"payload":"{}","change":"/x,"})", R"({"result":"OK","revision":1})"},
        {R"({"command":"set","id":"A","revision":0,"payload":"{}"})", R"({"result":"revision_out_of_date"})"},
        {R"({"command":"get","id":"A","revision":1})", R"({"result":"OK","revision":1,"payload":"{}","change":"/x,"})"},
        {R"({"command":"copy","id":"A","payload":"B"})", R"({"result":"OK"})"},
        {R"({"command":"copy","id":"Z","payload":"B"})", R"({"result":"document Z does not exist"})"},
        {R"({"command":"drop","id":"A"})", R"({"result":"unknown command drop"})"},
        {"nonsense", R"({"result":"invalid command"})"},
    };
    for (const Step& step : steps)
        EXPECT_EQ(service->Handle(step.command), step.reply) << step.command;
    EXPECT_EQ(service->GetDocument("B").revision, 1);
}

// Ids name files only in hexadecimal: no id reaches outside the store.
TEST_F(ConfigurationStandIn, DocumentsSurviveARestart)
{
    service->Handle(R"({"command":"set","id":"../../escape","revision":0,"payload":"p"})");
    service->Handle(R"({"command":"set","id":"Monitoring","revision":0,"payload":"{}"})");
    service->Handle(R"({"command":"set","id":"Monitoring","revision":1,"payload":"{\"a\":\"1\"}"})");
    EXPECT_FALSE(std::filesystem::exists(folder + "/escape"));
    // Looks at whatever the sets left in the store: a leftover file with another extension would
    // fail here.
    for (const auto& entry : std::filesystem::directory_iterator(settings.storeDirectory))
        EXPECT_EQ(entry.path().extension(), ".document") << entry.path();
    service.reset();
    StartService();
    EXPECT_EQ(service->GetDocument("Monitoring").revision, 2);
    EXPECT_EQ(service->GetDocument("Monitoring").payload, R"({"a":"1"})");
    EXPECT_EQ(service->GetDocument("../../escape").payload, "p");

    service.reset();
    // The name is a proper hexadecimal one, so the file is taken for a document and its broken
    // content has to be met. Start must throw instead of running with a document missing.
    std::ofstream(settings.storeDirectory + "/41.document") << "{damaged";
    ConfigurationService damaged(settings);
    EXPECT_THROW(damaged.Start(), std::runtime_error);
}

TEST_F(ConfigurationStandIn, RunsAsItsOwnProgram)
{
    service.reset();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child either becomes the program or leaves through _exit, which skips the exit handlers
    // and buffered output inherited from the test process. Status 127 makes the final check fail
    // when the program cannot be run.
    if (child == 0) {
        ::execl(CONFIGURATION_SERVICE_PROGRAM, CONFIGURATION_SERVICE_PROGRAM, "--requests",
                settings.requestPath.c_str(), "--events", settings.eventPath.c_str(), "--store",
                settings.storeDirectory.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Wait with reads, which can be repeated; a write that timed out may
    // still have been applied, so it is sent once the program answers.
    auto remote = Remote(2000);
    const bool answered = Service::WaitFor(
        [&] {
            // Until the program has opened its sockets a request ends in this exception, which
            // here means "not yet" and lets WaitFor try again.
            try {
                return remote->Get("Doc", 0).valid;
            } catch (const Qrv::Configuration::CommunicationError&) {
                return false;
            }
        },
        milliseconds(10000));
    EXPECT_TRUE(answered);
    if (answered) {
        EXPECT_EQ(remote->Set("Doc", "{}", 0, "").revision, 1);
    }
    ::kill(child, SIGTERM);
    int status = 0;
    // With WNOHANG waitpid returns 0 while the child runs and its pid once, when it is reaped.
    // WaitFor stops at that first success, so status is not lost to a further call.
    bool ended = Service::WaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, milliseconds(5000));
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    EXPECT_TRUE(ended);
    // Death by the signal itself does not pass: the program has to catch SIGTERM and exit with 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace

}  // namespace StandInTestsCases
}  // namespace
