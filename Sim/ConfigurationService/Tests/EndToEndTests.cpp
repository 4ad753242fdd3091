#include "ServiceFixture.hpp"

#include <cstdlib>
#include <mutex>

#include "Qrv/Configuration/ClientException.hpp"
#include "Qrv/Configuration/ConfigurationBuilder.hpp"
#include "Qrv/Configuration/ConfigurationFactory.hpp"
#include "Qrv/Configuration/ConfigurationMergerFactory.hpp"
#include "Qrv/Configuration/ConfigurationWatcherFactory.hpp"
#include "Qrv/Configuration/IntegerParameterNode.hpp"
#include "Qrv/Configuration/Node.hpp"
#include "Qrv/Configuration/NodeBuilder.hpp"
#include "Qrv/Configuration/ServiceClient.hpp"
#include "Qrv/Configuration/ServiceClientProvider.hpp"
#include "Qrv/Configuration/ServiceEndPoints.hpp"
#include "Qrv/Monitoring/MonitoringEditor.hpp"
#include "Qrv/Tavrolix/Monitoring/MonitoringPartialFollower.hpp"
#include "Qrv/Tavrolix/Monitoring/ServerMonitoring.hpp"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace EndToEndTestsCases {

using namespace Qrv::Configuration;
using std::chrono::milliseconds;

namespace {

class PortsFactory : public ConfigurationFactory {
public:
    PortsFactory() : ConfigurationFactory("tavrolix") {}
    void ComposeConfigurationTree(ConfigurationBuilder& builder) const override
    {
        builder.SetUserGroups({{"admin", {"tavrolix"}}});
        NodeBuilder root(builder.CreateRoot("cfg"));
        root.CreateIntegerParameter("port", 80, 1, 65535);
        root.CreateIntegerParameter("backup", 81, 1, 65535);
    }
};

int Port(const Configuration& configuration, const char* uri)
{
    return configuration.GetIntegerParameter(URI(uri))->GetValue();
}

struct ConfigurationEndToEnd : Service::ServiceTest {
    std::shared_ptr<ConfigurationFactory> factory = std::make_shared<PortsFactory>();
};

using Qrv::Tavrolix::Monitoring::ServerMonitoring;
using Editor = std::shared_ptr<Qrv::Monitoring::MonitoringEditor>;

// The process-wide editor. Its making writes the document with the client's
// time-out of half a second; on a loaded machine the answer of a service
// just started can come later, and the making is tried again (as the next
// call in the product does).
Editor MonitoringEditor()
{
    Editor editor;
    Service::WaitFor([&] {
        try {
            editor = ServerMonitoring::GetMonitoringEditor();
        } catch (const std::exception&) {
        }
        return editor != nullptr;
    });
    return editor;
}

// Sets `key` to `value` and commits it under the editor's mutex. A commit
// whose answer a loaded machine delayed past the client's time-out (2) is
// made again; one that then finds its own earlier write (1) reads the
// document and sets the value anew.
bool SetAndCommit(const Editor& editor, const char* key, const char* value)
{
    return Service::WaitFor([&] {
        std::lock_guard<std::mutex> lock(ServerMonitoring::EditorMutex());
        editor->GetData().Set(key, value);
        const int result = editor->Commit();
        if (result == 1)
            editor->Update();
        return result == 0;
    });
}

TEST_F(ConfigurationEndToEnd, RevisionConflictIsMergedAndCommitted)
{
    auto first = ConfigurationMergerFactory(Remote(), "Ports", factory).Create();
    auto second = ConfigurationMergerFactory(Remote(), "Ports", factory).Create();
    EXPECT_EQ(first->GetRevision(), 1);
    EXPECT_EQ(second->GetRevision(), 1);

    first->GetConfiguration().GetIntegerParameter(URI("/port"))->SetValue(8080);
    EXPECT_EQ(first->Commit(), 0);
    second->GetConfiguration().GetIntegerParameter(URI("/backup"))->SetValue(8081);
    EXPECT_EQ(second->Commit(), 1);
    EXPECT_TRUE(Service::WaitFor([&] { return second->HasRemoteConfigurationChanged(); }));
    EXPECT_EQ(second->Update().status, 0);
    EXPECT_EQ(second->Commit(), 0);
    EXPECT_EQ(second->GetRevision(), 3);
    EXPECT_EQ(service->GetDocument("Ports").change, "/backup,");

    EXPECT_TRUE(Service::WaitFor([&] { return first->HasRemoteConfigurationChanged(); }));
    EXPECT_EQ(first->Update().status, 0);
    EXPECT_EQ(Port(first->GetConfiguration(), "/port"), 8080);
    EXPECT_EQ(Port(first->GetConfiguration(), "/backup"), 8081);
}

// A commit as a save makes it, from the merger's creation to its end, and
// the end of a watcher: each takes the time of its exchange with a service
// that answers at once, with no wait for the event threads to notice that
// they are to stop. The bound is loose for a loaded machine; a fixed wait of
// the event reception would show as a second.
TEST_F(ConfigurationEndToEnd, ACommitAndAWatcherEndWithoutAFixedWait)
{
    using Clock = std::chrono::steady_clock;
    ConfigurationMergerFactory(Remote(), "Ports", factory).Create().reset();
    for (int port : {8080, 8081}) {
        const auto start = Clock::now();
        {
            auto merger = ConfigurationMergerFactory(Remote(), "Ports", factory).Create();
            merger->GetConfiguration().GetIntegerParameter(URI("/port"))->SetValue(port);
            ASSERT_EQ(merger->Commit(), 0);
        }
        EXPECT_LT(Clock::now() - start, milliseconds(500)) << port;
        EXPECT_EQ(service->GetDocument("Ports").change, "/port,");
    }
    auto watcher = ConfigurationWatcherFactory(Remote(), "Ports", factory).Create();
    const auto start = Clock::now();
    watcher.reset();
    EXPECT_LT(Clock::now() - start, milliseconds(500));
}

TEST_F(ConfigurationEndToEnd, CommitsReachAWatcher)
{
    auto watcher = ConfigurationWatcherFactory(Remote(), "Ports", factory).Create();
    auto merger = ConfigurationMergerFactory(Remote(), "Ports", factory).Create();
    merger->GetConfiguration().GetIntegerParameter(URI("/port"))->SetValue(9000);
    ASSERT_EQ(merger->Commit(), 0);
    ASSERT_TRUE(Service::WaitFor([&] { return watcher->HasConfigurationChanged(); }));
    ConfigurationWatcher::Changes changes = watcher->ConsumeChanges();
    ASSERT_TRUE(changes);
    EXPECT_EQ(changes.GetChanges().Size(), 1u);
    EXPECT_EQ(Port(watcher->GetLocalConfiguration(), "/port"), 9000);
}

TEST_F(ConfigurationEndToEnd, ServiceThatDiesAndComesBack)
{
    auto merger = ConfigurationMergerFactory(Remote(500), "Ports", factory).Create();
    merger->GetConfiguration().GetIntegerParameter(URI("/port"))->SetValue(7000);
    ASSERT_EQ(merger->Commit(), 0);

    service.reset();
    merger->GetConfiguration().GetIntegerParameter(URI("/port"))->SetValue(7001);
    const auto start = Service::Clock::now();
    EXPECT_EQ(merger->Commit(), 2);
    EXPECT_LT(Service::Clock::now() - start, milliseconds(2000));

    // The documents were kept in the store folder.
    StartService();
    EXPECT_EQ(service->GetDocument("Ports").revision, 2);
    // The request that timed out may still be delivered when the client
    // reconnects; the merger then finds its own value at a newer revision.
    EXPECT_TRUE(Service::WaitFor(
        [&] {
            const int result = merger->Commit();
            if (result == 1)
                merger->Update();
            return result == 0 && merger->PendingChanges().Size() == 0;
        },
        milliseconds(5000)));
    EXPECT_GE(service->GetDocument("Ports").revision, 3);
    EXPECT_NE(service->GetDocument("Ports").payload.find("7001"), std::string::npos);
}

// The process-wide editor and followers reach the service through the file
// root: run in its own process by ctest, like every test here.
TEST_F(ConfigurationEndToEnd, ServerMonitoring)
{
    service.reset();
    settings.requestPath = folder + "/tmp/configuration.ipc";
    settings.eventPath = folder + "/tmp/configuration_events.ipc";
    std::filesystem::create_directories(folder + "/tmp");
    ::setenv("QRV_ROOT", folder.c_str(), 1);
    StartService();

    const Editor editor = MonitoringEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor, ServerMonitoring::GetMonitoringEditor());
    EXPECT_EQ(service->GetDocument("Monitoring").payload, "{}");
    EXPECT_EQ(editor->GetData().Size(), 0u);

    ASSERT_TRUE(SetAndCommit(editor, "IP/Module/1/crc_errors", "0"));
    std::vector<std::string> keys{"IP/Module/1/crc_errors", "IP/Module/2/crc_errors"};
    // Its watcher reads the document with the same time-out.
    std::unique_ptr<Qrv::Tavrolix::Monitoring::MonitoringPartialFollower> follower;
    Service::WaitFor([&] {
        try {
            follower = ServerMonitoring::CreatePartialFollower(keys);
        } catch (const std::exception&) {
        }
        return follower != nullptr;
    });
    ASSERT_NE(follower, nullptr);
    EXPECT_EQ(follower->GetPartialMonitoringData().at("IP/Module/1/crc_errors"), "0");
    EXPECT_EQ(follower->GetPartialMonitoringData().at("IP/Module/2/crc_errors"), "");

    ASSERT_TRUE(SetAndCommit(editor, "unfollowed", "x"));
    EXPECT_TRUE(Service::WaitFor([&] { return follower->GetMonitoringData().Get("unfollowed") == "x" ||
                                              (follower->HasRelevantChange(), false); }));
    EXPECT_FALSE(follower->HasRelevantChange());

    ASSERT_TRUE(SetAndCommit(editor, "IP/Module/2/crc_errors", "5"));
    EXPECT_TRUE(Service::WaitFor([&] { return follower->HasRelevantChange(); }));
    EXPECT_TRUE(follower->HasRelevantChange());
    EXPECT_EQ(follower->Consumechange(), (std::vector<std::string>{"IP/Module/2/crc_errors"}));
    EXPECT_FALSE(follower->HasRelevantChange());
    ::unsetenv("QRV_ROOT");
}

// The shared client of the service stops for good on a transport error; the
// process-wide editor and a merger made before reach the service again once
// it restarted: their next use goes through a new client.
TEST_F(ConfigurationEndToEnd, StoppedClientIsReplacedAndReachesARestartedService)
{
    service.reset();
    settings.requestPath = folder + "/tmp/configuration.ipc";
    settings.eventPath = folder + "/tmp/configuration_events.ipc";
    std::filesystem::create_directories(folder + "/tmp");
    ::setenv("QRV_ROOT", folder.c_str(), 1);
    StartService();

    const Editor editor = MonitoringEditor();
    ASSERT_NE(editor, nullptr);
    auto merger = ConfigurationMergerFactory(Remote(500), "Ports", factory).Create();
    ASSERT_TRUE(SetAndCommit(editor, "IP/Module/1/crc_errors", "1"));

    // What the reception thread does on a transport error.
    auto stopped = ServiceClientProvider::GetClient(ServiceEndPoints::Request());
    ASSERT_EQ(stopped, ServiceClientProvider::GetClient(Requests()));
    stopped->Stop();
    service.reset();
    StartService();

    EXPECT_TRUE(SetAndCommit(editor, "IP/Module/1/crc_errors", "2"));
    EXPECT_NE(service->GetDocument("Monitoring").payload.find("\"2\""), std::string::npos)
        << service->GetDocument("Monitoring").payload;
    merger->GetConfiguration().GetIntegerParameter(URI("/port"))->SetValue(7100);
    EXPECT_EQ(merger->Commit(), 0);
    EXPECT_NE(service->GetDocument("Ports").payload.find("7100"), std::string::npos);
    auto fresh = ServiceClientProvider::GetClient(Requests());
    EXPECT_NE(fresh, stopped);
    EXPECT_FALSE(fresh->IsStopped());
    ::unsetenv("QRV_ROOT");
}

} // namespace

}  // namespace EndToEndTestsCases
}  // namespace
