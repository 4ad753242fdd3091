#pragma once
// What the network-proxy screen's tests share: a table-only engine put in
// place of the process-wide one, node and snapshot builders, the monitoring
// cache fed by the proxy stand-in on a loopback port of its own, and a
// bounded wait.
#include "ScreenTestSupport.h"

#include "ITevoDebugScreen.h"
#include "TevoDebugEngine.h"

#include <QRV/Tevo/Discovery/Engine.h>
#include <QRV/Tevo/TevoMonitoring.h>
#include <Sim/PeerBoards/NetworkProxyBoard.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace TevoTest {

namespace DM = QRV::Tevo::DataModel;
using QRV::Tevo::Node;
using QRV::Tevo::NodeId;

class SwitchableDiscovery : public QRV::Tevo::Discovery::IDiscoveryService {
public:
    bool Start() override { active = true; return true; }
    bool Stop() override { active = false; return true; }
    bool IsActive() override { return active; }
    std::atomic<bool> active{true};
};

// The node table, with a discovery switch.
class TableEngine : public TevoDebug::TableEngine {
public:
    TableEngine() { SetDiscoveryService(discovery); }
    std::shared_ptr<SwitchableDiscovery> discovery = std::make_shared<SwitchableDiscovery>();
};

inline Node MakeNode(const std::string& id, std::uint16_t net, Node::Role role = Node::Allowed)
{
    return Node(NodeId(id), QRV::Tevo::NetNumber(net), role);
}

inline Node WithService(Node node, const std::string& name, const std::string& address)
{
    node.AddService(QRV::Tevo::Service(name, "", QRV::Tevo::IpText(address), QRV::Tevo::Port(1), "tcp"));
    return node;
}

// A machine record whose node id is `id`.
inline DM::LocalMonitoringInfo Machine(const std::string& id)
{
    DM::LocalMonitoringInfo m;
    DM::TevoBandwidthInfo bw;
    bw.SetLocal(DM::BandwidthInfo(DM::MachineId(id), {}, {}, {}));
    m.SetLocalBandwidthInfo(bw);
    return m;
}

inline DM::Bandwidth Bytes(std::uint64_t perSecond) { return DM::Bandwidth(DM::BytePerSecond(perSecond)); }
inline DM::Bandwidth MiB(std::uint32_t count) { return DM::Bandwidth(DM::Mbs(count)); }

// Waits for `done`, up to `limit`.
inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The table-only engine in place of the process-wide one, the proxy stand-in
// on an ephemeral loopback port, and the monitoring cache connected to it.
class TevoFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        access = std::make_unique<TevoDebug::ScopedEngineAccess>(Access());
        ASSERT_TRUE(proxy.Start(Sim::PeerBoards::NetworkProxyBoard::Loopback()));
        endpoint = "tcp://127.0.0.1:" + std::to_string(proxy.MonitoringPort());
        ITevoMonitoring::SetEndpoint(endpoint);
        // The cache is the process's: start from the stand-in's empty snapshot.
        ASSERT_TRUE(ITevoMonitoring::RefreshData());
        CScreen::getInstance().setColor(7, 0);
        CScreen::getInstance().clear();
    }
    void TearDown() override
    {
        ITevoMonitoring::Shutdown();
        proxy.Stop();
        access.reset();
    }
    virtual TevoDebug::EngineAccess Access()
    {
        TevoDebug::EngineAccess a;
        a.engine = &engine;
        a.messagingDebug = [this] {
            ++messagingCalls;
            return DM::ServiceInfo();
        };
        a.resetMessagingStats = [this] { ++resetCalls; };
        return a;
    }
    // The stand-in answers `info`; one refresh brings it into the cache.
    void Publish(const DM::NetworkMonitoringInfo& info)
    {
        proxy.SetMonitoring(info, 0);
        ASSERT_TRUE(ITevoMonitoring::RefreshData());
    }
    void Publish(std::vector<DM::LocalMonitoringInfo> machines)
    {
        DM::NetworkMonitoringInfo info;
        info.SetInfos(std::move(machines));
        Publish(info);
    }
    void SetNodes(const std::vector<Node>& nodes)
    {
        for (const auto& n : nodes)
            engine.AddNode(n);
    }
    // `count` nodes "n0".."n<count-1>" with net numbers 1..count.
    void SetNumberedNodes(unsigned count)
    {
        for (unsigned i = 0; i < count; ++i)
            engine.AddNode(MakeNode("n" + std::to_string(i), static_cast<std::uint16_t>(i + 1)));
    }
    MicrocodeDebugTest::Grid Render(ITevoDebugScreen& page)
    {
        page.RenderScreen();
        return MicrocodeDebugTest::Grid::Snapshot();
    }

    TableEngine engine;
    std::atomic<int> messagingCalls{0};
    std::atomic<int> resetCalls{0};
    std::unique_ptr<TevoDebug::ScopedEngineAccess> access;
    Sim::PeerBoards::NetworkProxyBoard proxy;
    std::string endpoint;
};

} // namespace TevoTest
