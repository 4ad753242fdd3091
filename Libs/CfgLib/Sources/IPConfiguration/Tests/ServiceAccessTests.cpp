/*
 * Runs the ServerConfigurations watchers, mergers and commits against a ConfigurationService
 * started inside the test process, and checks them by return value, stored document and logged
 * text. The fixture gives each test its own root folder and service, and routes the process-wide
 * logger into vectors. A typical case writes a line document through CommitLine or WriteRaw,
 * optionally queues a fault or a rival write in the service, commits the line to the running
 * configuration, then compares documents and messages. Faults and rival writes have to be queued
 * before the call they are meant to disturb. The last case needs no service and tests the logger
 * alone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "IPConfiguration/ConfigurationFactory.h"
#include "IPConfiguration/Logger.h"
#include "IPConfiguration/ServerConfigurations.h"
#include "Qrv/Configuration/ClientException.hpp"
#include "Qrv/Configuration/ConfigurationMerger.hpp"
#include "Qrv/Configuration/ConfigurationWatcher.hpp"
#include "Qrv/Configuration/Serializer.hpp"
#include "Qrv/Sim/ConfigurationService.hpp"
#include "TreeFixture.h"
#include <QrvTest/TempFolder.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ServiceAccessTestsCases {

using namespace Tree;
using ::Qrv::Sim::ConfigurationService;
using ::Qrv::Tavrolix::Configuration::Log;
using ::Qrv::Tavrolix::Configuration::Logger;
using ::Qrv::Tavrolix::Configuration::LiveIPFeatures;
using ::Qrv::Tavrolix::Configuration::ServerConfigurations;
namespace C = ::Qrv::Configuration;

namespace {

const std::string kRunning = "IPConfiguration_running";
// Prefix only: the tests append the reason, as in kFailed + "communication error", and compare the
// whole message.
const std::string kFailed = "Failed to commit to running configuration! Error: ";
const std::string kOutOfDate = "Cannot commit to running configuration: local copy out-of-date";

// A stand-in service on the system's endpoints under a file root of its
// own, and the critical messages of the logger.
struct ServiceAccess : ::testing::Test {
    QrvTest::TempFolder rootFolder{"ipcfg."};
    std::string root;
    std::unique_ptr<ConfigurationService> service;
    // Guards both message vectors, because the sinks can be called from several threads at once,
    // as in the eight-thread case.
    std::mutex mutex;
    std::vector<std::string> messages;
    // Normal and debug texts. TearDown expects none, so each case on this fixture also checks that
    // nothing was logged at these two levels.
    std::vector<std::string> otherMessages;

    void SetUp() override
    {
        // A fatal failure here leaves SetUp early and skips the test body, but TearDown still
        // runs; resetting the null service is then harmless.
        ASSERT_FALSE(rootFolder.Path().empty());
        root = rootFolder.Path();
        std::filesystem::create_directories(root + "/tmp");
        ::setenv("QRV_ROOT", root.c_str(), 1);
        // Made only after QRV_ROOT is set, so that anything looking the variable up from here on
        // finds the temporary root.
        service = std::make_unique<ConfigurationService>(ConfigurationService::DefaultSettings());
        service->Start();
        // The sinks are given in the order critical, normal, debug. They capture this, so they
        // must not outlive the fixture object.
        Log() = Logger([this](const char* text) { Record(messages, text); },
                       [this](const char* text) { Record(otherMessages, text); },
                       [this](const char* text) { Record(otherMessages, text); });
    }

    void TearDown() override
    {
        // The sinks go first, since they point into this fixture; the service is destroyed next,
        // while QRV_ROOT still names its root.
        Log() = Logger();
        service.reset();
        ::unsetenv("QRV_ROOT");
        EXPECT_TRUE(otherMessages.empty());
    }

    // The target must be one of the two vectors the mutex guards. The text is copied, so the
    // caller's pointer need only be valid during the call.
    void Record(std::vector<std::string>& into, const char* text)
    {
        std::lock_guard<std::mutex> lock(mutex);
        into.emplace_back(text);
    }

    // Returns a copy taken under the lock, so a test can inspect it freely; messages logged later
    // don't appear in it.
    std::vector<std::string> Messages()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return messages;
    }

    // Writes a document as a client would, whatever it holds.
    void WriteRaw(const std::string& id, const std::string& payload)
    {
        // The set command carries the revision the service holds right now, so the write is not
        // turned down as out of date.
        const int revision = service->GetDocument(id).revision;
        const std::string reply = service->Handle(R"({"command":"set","id":")" + id +
                                                  R"(","revision":)" + std::to_string(revision) +
                                                  R"(,"payload":)" + Quoted(payload) + "}");
        // A fatal assertion in a helper returns from the helper only; the calling test records the
        // failure and carries on.
        ASSERT_NE(reply.find("\"OK\""), std::string::npos) << reply;
    }

    // Makes a JSON string literal by putting a backslash before each quote and backslash: {"a":1}
    // becomes "{\"a\":1}". Control characters pass through unchanged, so payloads should hold
    // none.
    static std::string Quoted(const std::string& text)
    {
        std::string quoted = "\"";
        for (char c : text) {
            if (c == '"' || c == '\\')
                quoted.push_back('\\');
            quoted.push_back(c);
        }
        return quoted + "\"";
    }

    // A line document committed with the change applied.
    void CommitLine(int line, const std::function<void(Cfg&)>& change)
    {
        // The name "tavrolix" goes with a null validation and empty features throughout these
        // tests. Other values under the same name would log a message and upset the exact message
        // comparisons.
        auto merger = ServerConfigurations::CreateConfigurationMerger("tavrolix", line, nullptr, {});
        // The change edits the merger's own configuration in place; nothing reaches the service
        // until Commit, which returns 0 on success.
        change(merger->GetConfiguration());
        ASSERT_EQ(merger->Commit(), 0);
    }

    // The running configuration as the service holds it.
    Cfg Running()
    {
        auto merger = ServerConfigurations::CreateRunningConfigurationMerger("tavrolix", nullptr, {});
        // Cloned because the merger that owns the configuration is destroyed on return.
        return merger->GetConfiguration().clone();
    }

    // The document of a default configuration with one change, as another
    // client would commit it.
    static std::string DocumentWith(const std::function<void(Cfg&)>& change)
    {
        Cfg c = Build();
        change(c);
        return C::Serializer().Serialize(c, C::Serializer::ValuesOnly).text;
    }
};

// The line's value in the commit tests. Rival writes use 9 or 11 to 13, so the number left in the
// running configuration tells whose write came last.
void Domain7(Cfg& c)
{
    SetInt(c, "/liveip/ptp/domain", 7);
}

} // namespace

// Covers both ends of the accepted range, 1 and 16, and the values just outside it, 0 and 17, plus
// a negative one.
TEST_F(ServiceAccess, WatchersAndMergersOfLinesOneToSixteen)
{
    auto first = ServerConfigurations::CreateConfigurationWatcher(1, {});
    auto last = ServerConfigurations::CreateConfigurationMerger("tavrolix", 16, nullptr, {});
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(service->GetDocument("IPConfiguration1").revision, 1) << "created from the default";
    EXPECT_EQ(service->GetDocument("IPConfiguration16").revision, 1);
    EXPECT_EQ(List(last->GetConfiguration(), "/channels/ins"), 1u);
    EXPECT_NE(ServerConfigurations::CreateRunningConfigurationWatcher({}), nullptr);
    EXPECT_NE(ServerConfigurations::GetRunningConfigurationWatcher(), nullptr);
    // Still 1 after two requests for a running watcher: the document is created once and then
    // reused.
    EXPECT_EQ(service->GetDocument(kRunning).revision, 1);

    for (int line : {0, 17, -1}) {
        try {
            ServerConfigurations::CreateConfigurationWatcher(line, {});
            // Reached only if nothing was thrown. The failure is not fatal, so the remaining
            // numbers are still tried.
            ADD_FAILURE() << line;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Invalid configuration ID");
        }
        try {
            ServerConfigurations::CreateConfigurationMerger("tavrolix", line, nullptr, {});
            ADD_FAILURE() << line;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Invalid configuration ID");
        }
    }
    EXPECT_TRUE(Messages().empty());
}

// A watcher on unreadable data throws, while a merger stores the old text under the _invalid name
// and puts the default in its place. Both are tried on the same line for each sample.
TEST_F(ServiceAccess, AnUnreadableDocumentIsKeptThenReplaced)
{
    // Text that does not fit the tree, and text that is no configuration
    // document at all (a root that is not an object, nesting deeper than
    // the reader takes): each is the service's answer, never a failure to
    // reach it.
    const std::string unreadables[] = {
        R"({"production":{"channels":{"ins":"many"}}})",
        "[1,2]",
        R"("text")",
        std::string(5000, '['),
    };
    for (const std::string& unreadable : unreadables) {
        // Cut to 40 characters because the last sample is 5000 brackets long.
        SCOPED_TRACE(unreadable.substr(0, 40));
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Cleared each round so that the count of two below covers this sample alone.
            messages.clear();
        }
        WriteRaw("IPConfiguration3", unreadable);
        try {
            ServerConfigurations::CreateConfigurationWatcher(3, {});
            ADD_FAILURE() << "no exception";
        } catch (const C::InvalidConfigurationDataException& error) {
            EXPECT_STREQ(error.what(), "Data format error");
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }

        auto merger = ServerConfigurations::CreateConfigurationMerger("tavrolix", 3, nullptr, {});
        ASSERT_NE(merger, nullptr);
        EXPECT_EQ(List(merger->GetConfiguration(), "/channels/ins"), 1u);
        EXPECT_EQ(service->GetDocument("IPConfiguration3_invalid").payload, unreadable);
        EXPECT_NE(service->GetDocument("IPConfiguration3").payload, unreadable);
        const auto logged = Messages();
        ASSERT_EQ(logged.size(), 2u);
        // rfind with position 0 tests for a prefix. The exception text in the middle is left out
        // of the check; only the parts around it are compared.
        EXPECT_EQ(logged[0].rfind("Invalid configuration data for IPConfiguration3 (exception: ", 0), 0u) << logged[0];
        EXPECT_NE(logged[0].find("). Data will be overwritten with a default configuration."), std::string::npos);
        EXPECT_EQ(logged[1], "Invalid configuration data for IPConfiguration3 kept as IPConfiguration3_invalid.");
        EXPECT_NO_THROW(ServerConfigurations::CreateConfigurationWatcher(3, {}));
    }
}

TEST_F(ServiceAccess, AFailedKeepIsLoggedAndTheDefaultsStillReplace)
{
    WriteRaw(kRunning, R"({"production":{"video":{"resolution":"8K"}}})");
    // Spoils the reply to one copy command, the step that keeps the old text. The watcher at the
    // end shows that the default was written all the same.
    service->Inject(ConfigurationService::Fault::Garbage, 1, "copy");
    auto merger = ServerConfigurations::CreateRunningConfigurationMerger("tavrolix", nullptr, {});
    ASSERT_NE(merger, nullptr);
    const auto logged = Messages();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[1],
              "Invalid configuration data for IPConfiguration_running could not be kept as IPConfiguration_running_invalid.");
    EXPECT_NO_THROW(ServerConfigurations::CreateRunningConfigurationWatcher({}));
}

TEST_F(ServiceAccess, CommitOfAValidLine)
{
    CommitLine(2, Domain7);
    EXPECT_EQ(ServerConfigurations::CommitToRunningConfiguration("tavrolix", 2, nullptr, {}), 0);
    EXPECT_EQ(Int(Running(), "/liveip/ptp/domain"), 7);
    EXPECT_TRUE(Messages().empty());
}

// The line itself accepts this transport and format pair, as CommitLine asserts a result of 0; the
// refusal comes only on the way to the running configuration, with result 1.
TEST_F(ServiceAccess, CommitOfAnInvalidLineSendsNothing)
{
    CommitLine(4, [](Cfg& c) {
        SetEnum(c, "/liveip/transport", "2110-50");
        SetEnum(c, "/liveip/format", "SingleStream");
    });
    // Creates the running document beforehand, so that its revision is settled and an unchanged
    // number proves that nothing was written.
    ServerConfigurations::CreateRunningConfigurationWatcher({});
    const int revision = service->GetDocument(kRunning).revision;
    EXPECT_EQ(ServerConfigurations::CommitToRunningConfiguration("tavrolix", 4, nullptr, {}), 1);
    EXPECT_EQ(service->GetDocument(kRunning).revision, revision);
    EXPECT_EQ(Messages(), std::vector<std::string>{kFailed + "invalid configuration"});
}

// Separates two import failures by result: 1 for a document that can't be read, 2 for one that
// doesn't exist. The same number appears in the logged message.
TEST_F(ServiceAccess, CommitOfALineThatCannotBeImportedFails)
{
    WriteRaw("IPConfiguration5", R"({"production":{"channels":{"ins":"many"}}})");
    EXPECT_EQ(ServerConfigurations::CommitToRunningConfiguration("tavrolix", 5, nullptr, {}), 1);
    EXPECT_EQ(Messages(), std::vector<std::string>{kFailed + "import failed (result 1)"});
    const int revision = service->GetDocument(kRunning).revision;
    EXPECT_EQ(ServerConfigurations::CommitToRunningConfiguration("tavrolix", 6, nullptr, {}), 2)
        << "line 6 has no document";
    EXPECT_EQ(Messages().back(), kFailed + "import failed (result 2)");
    EXPECT_EQ(service->GetDocument(kRunning).revision, revision);
}

TEST_F(ServiceAccess, CommitOutOfDateIsUpdatedAndCommittedAgain)
{
    CommitLine(2, Domain7);
    // The running document must exist before the rival write, so that both sides have changed the
    // same starting document.
    ServerConfigurations::CreateRunningConfigurationWatcher({});
    // Slips another client's write in ahead of the commit's own. The first attempt is refused as
    // out of date, the update merges lldp with domain 7, and the second attempt succeeds. The last
    // argument lists the changed paths, each ended by a comma.
    service->InterposeSet(kRunning, DocumentWith([](Cfg& c) { SetBool(c, "/liveip/lldp", true); }), "/liveip/lldp,");
    EXPECT_EQ(ServerConfigurations::CommitToRunningConfiguration("tavrolix", 2, nullptr, {}), 0);
    Cfg running = Running();
    EXPECT_EQ(Int(running, "/liveip/ptp/domain"), 7);
    EXPECT_TRUE(Bool(running, "/liveip/lldp")) << "the other client's change is kept";
    EXPECT_EQ(Messages(), (std::vector<std::string>{kOutOfDate, "Update done"}));
}

// Here both sides change the same value, 9 by the rival and 7 by the line. The local 7 wins, and
// the conflict is logged between the refusal and the update.
TEST_F(ServiceAccess, CommitOutOfDateWithConflictsKeepsTheLine)
{
    CommitLine(2, Domain7);
    ServerConfigurations::CreateRunningConfigurationWatcher({});
    service->InterposeSet(kRunning, DocumentWith([](Cfg& c) { SetInt(c, "/liveip/ptp/domain", 9); }),
                          "/liveip/ptp/domain,");
    EXPECT_EQ(ServerConfigurations::CommitToRunningConfiguration("tavrolix", 2, nullptr, {}), 0);
    EXPECT_EQ(Int(Running(), "/liveip/ptp/domain"), 7);
    EXPECT_EQ(Messages(), (std::vector<std::string>{kOutOfDate, "Conflicts detected: resolved with local copy",
                                                    "Update done"}));
}

TEST_F(ServiceAccess, CommitGivesUpAfterThreeRefusals)
{
    CommitLine(2, Domain7);
    ServerConfigurations::CreateRunningConfigurationWatcher({});
    // One rival write for each attempt: 11, 12 and 13 each arrive first, so all three attempts are
    // refused and 13 stays. With only two queued, the third attempt would get through.
    for (int domain : {11, 12, 13})
        service->InterposeSet(kRunning, DocumentWith([domain](Cfg& c) { SetInt(c, "/liveip/ptp/domain", domain); }),
                              "/liveip/ptp/domain,");
    EXPECT_EQ(ServerConfigurations::CommitToRunningConfiguration("tavrolix", 2, nullptr, {}), 2);
    EXPECT_EQ(Int(Running(), "/liveip/ptp/domain"), 13) << "the line never reached the running configuration";
    const auto logged = Messages();
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back(), kFailed + "communication error");
    // Counts exact matches only, so conflict and update messages logged between the attempts don't
    // matter.
    EXPECT_EQ(std::count(logged.begin(), logged.end(), kOutOfDate), 3);
}

TEST_F(ServiceAccess, CommitToAServiceThatDropsItsReplies)
{
    CommitLine(2, Domain7);
    ServerConfigurations::CreateRunningConfigurationWatcher({});
    // Injected after CommitLine, whose own set would otherwise use up one of the three faults.
    // Lost replies give result 2 with a single message and no out-of-date notice.
    service->Inject(ConfigurationService::Fault::Drop, 3, "set");
    EXPECT_EQ(ServerConfigurations::CommitToRunningConfiguration("tavrolix", 2, nullptr, {}), 2);
    EXPECT_EQ(Messages(), std::vector<std::string>{kFailed + "communication error"});
}

TEST_F(ServiceAccess, CopyOfAMergerToTheRunningConfiguration)
{
    auto merger = ServerConfigurations::CreateConfigurationMerger("tavrolix", 7, nullptr, {});
    Domain7(merger->GetConfiguration());
    ASSERT_EQ(merger->Commit(), 0);
    // This overload returns true on success, whereas the one taking a line number returns 0. It
    // copies the stored document whole, hence the identical payloads below.
    EXPECT_TRUE(ServerConfigurations::CommitToRunningConfiguration(*merger));
    EXPECT_EQ(service->GetDocument(kRunning).payload, service->GetDocument("IPConfiguration7").payload);
    EXPECT_TRUE(Messages().empty());

    service->Inject(ConfigurationService::Fault::Garbage, 1, "copy");
    EXPECT_FALSE(ServerConfigurations::CommitToRunningConfiguration(*merger));
    EXPECT_EQ(Messages(), std::vector<std::string>{"Error while trying to copy IPConfiguration line to running."});
}

// All threads ask for the same name with features alternating between 0 and 4. Whichever comes
// first fixes them; the four threads with the other value still get a merger, and the mismatch is
// logged once. The name appears in no other case here, so no earlier request has settled it.
TEST_F(ServiceAccess, OneFactoryPerNameUnderEightThreads)
{
    std::vector<std::thread> threads;
    std::vector<int> made(8, 0); // not vector<bool>: its bits share words
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&made, i] {
            const LiveIPFeatures features{static_cast<uint32_t>(i % 2 == 0 ? 0 : 4)};
            auto merger = ServerConfigurations::CreateConfigurationMerger("tvqsetup_importer", 1 + i, nullptr, features);
            // Each thread writes its own element and the vector is read only after the joins, so
            // no lock is needed.
            made[i] = merger != nullptr ? 1 : 0;
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(std::count(made.begin(), made.end(), 1), 8);
    const auto logged = Messages();
    ASSERT_EQ(logged.size(), 1u) << "reported once for the name";
    EXPECT_EQ(logged[0], "IP configuration factory of tvqsetup_importer was made with another external validation "
                         "or other features; the first ones stay in use");
}

// The second request asks for 4 under a name already made with 0 and gets the behaviour of 0; a
// fresh name with 4 shows the difference. Only the second request logs a message.
TEST_F(ServiceAccess, TheFirstFeaturesOfANameStay)
{
    const char* mbb = "/channels/ins/1/video/regular/streams/1/mbbenabled";
    auto first = ServerConfigurations::CreateConfigurationMerger("admin_tests", 1, nullptr, {0});
    auto second = ServerConfigurations::CreateConfigurationMerger("admin_tests", 2, nullptr, {4});
    auto other = ServerConfigurations::CreateConfigurationMerger("command_line_option", 3, nullptr, {4});
    EXPECT_FALSE(Bool(second->GetConfiguration(), mbb)) << "chassis class 0 of the first request";
    EXPECT_TRUE(Bool(other->GetConfiguration(), mbb));
    EXPECT_EQ(Messages().size(), 1u);
}

TEST(IPConfigurationLogger, DefaultSinksDiscardAndInstalledSinksReceive)
{
    Logger quiet;
    quiet.Critical("discarded");
    quiet.Normal("discarded");
    quiet.Debug("discarded");
    std::vector<std::string> seen;
    Logger logger([&](const char* text) { seen.push_back(std::string("C ") + text); },
                  [&](const char* text) { seen.push_back(std::string("N ") + text); },
                  [&](const char* text) { seen.push_back(std::string("D ") + text); });
    logger.Critical("a");
    logger.Normal("b");
    logger.Debug("c");
    EXPECT_EQ(seen, (std::vector<std::string>{"C a", "N b", "D c"}));
    // A null sink is stored as an empty std::function and throws when called, unlike the default
    // logger, whose sinks quietly discard.
    EXPECT_THROW(Logger(nullptr, nullptr, nullptr).Critical("x"), std::bad_function_call);
    // Log returns a reference to one shared object, which is why assigning to it in SetUp also
    // redirects the messages of the code under test.
    EXPECT_EQ(&Log(), &Log());
}

}  // namespace ServiceAccessTestsCases
}  // namespace
