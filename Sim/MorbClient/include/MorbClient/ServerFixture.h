#pragma once
// A remote-access server on loopback for tests: bound to 127.0.0.1 with port
// 0 everywhere, events sent to a unicast loopback listener through "lo", a
// private file root, the log channels read back, and a clock the test moves
// (or the real one, for a server stepped by its own thread).
#include "MorbClient/MorbClient.h"

#include <DeviceClock.h>
#include <FileRelease.h>
#include <MorbServer.h>
#include <SysLogCapture.h>
#include <SysLogServer.h>
#include <QrvTest/TempFolder.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Sim::Morb {

// A clock that stands still until the test moves it; sleeping moves it on.
class ManualClock : public Qrv::Device::IClock {
public:
    std::atomic<std::uint32_t> now{100000};
    std::vector<unsigned> sleeps;
    std::uint32_t NowMs() override { return now.load(); }
    void SleepMs(unsigned ms) override
    {
        sleeps.push_back(ms);
        now += ms;
    }
};

// Log lines are read back through the process's capture destination, so the
// log server's own task cannot take them first.
using SysLogCapture::DrainLog;

inline bool HasLine(const std::vector<std::pair<unsigned, std::string>>& lines, unsigned channel,
                    const std::string& start)
{
    for (const auto& line : lines)
        if (line.first == channel && line.second.rfind(start, 0) == 0)
            return true;
    return false;
}

class ServerFixture : public ::testing::Test {
protected:
    static constexpr std::uint32_t AllFlags = MORB_FLAG_ENABLED | MORB_FLAG_UDP_LINKS | MORB_FLAG_TCP;

    void SetUp() override
    {
        std::string pattern = QrvTest::TempPattern("qrv-morb-");
        const char* made = mkdtemp(pattern.data());
        ASSERT_NE(made, nullptr);
        root = made;
        // The log server's last lines come as the process ends, after the teardown.
        QrvTest::RemoveAtExit(root);
        std::filesystem::create_directories(root + "/mnt/APPS/data/log");
        setenv("QRV_ROOT", root.c_str(), 1);
        if (manualClock)
            Qrv::Device::InstallClock(&clock);
        auto& log = CSysLogServer::GetInstance();
        log.SetThreshold(221, 3);
        log.SetThreshold(263, 3);
        DrainLog(); // what earlier tests of the process left
        listener = std::make_unique<EventListener>("127.0.0.1");
        ASSERT_TRUE(listener->IsOpen());
        settings = LoopbackServerSettings(listener->Port());
        GL_MorbFlag_U32 = AllFlags;
    }

    void TearDown() override
    {
        StopThread();
        GL_pMorbServer_O = nullptr;
        server.reset();
        MorbSetSettings(MorbSettings{});
        MorbSetClipSender(nullptr);
        MorbSetPcLanProvider(nullptr);
        MorbSetTcpClientDisconnectedHook(nullptr);
        GL_pSnmpVarLayout_X = nullptr;
        GL_MorbFlag_U32 = 0;
        Qrv::Device::InstallClock(nullptr);
        unsetenv("QRV_ROOT");
        // A file the test or the server replaced may still have its old
        // copy's second name in the root, which the releasing thread removes
        // meanwhile: a removal of the root that met it gone would stop there.
        EXPECT_TRUE(QrvPlatform::FileRelease::WaitReleased(30000)) << "replaced files not freed within 30 s";
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    void Build(std::uint32_t flags = AllFlags, CGlb* hub = nullptr)
    {
        MorbSetSettings(settings);
        GL_MorbFlag_U32 = flags;
        param = MORBSERVERPARAM{flags, hub, 0};
        server = std::make_unique<MorbServer>(&param);
        ASSERT_EQ(param.Sts_U32, 0u);
        GL_pMorbServer_O = server.get();
    }

    // One full step, as after a video field.
    void Step()
    {
        server->ProcessRT();
        server->BgTask();
    }

    sockaddr_in TcpEndpoint() const { return Endpoint("127.0.0.1", server->TcpPort()); }
    sockaddr_in MgtEndpoint() const { return Endpoint("127.0.0.1", server->MgtPort()); }
    sockaddr_in LinkEndpoint(unsigned link) const { return Endpoint("127.0.0.1", server->LinkPort(link)); }

    unsigned Occupied() const
    {
        unsigned n = 0;
        for (unsigned i = 0; i < MORB_MAX_TCP_CLIENT; ++i)
            n += server->IsTcpClientConnected(i) ? 1 : 0;
        return n;
    }

    // Steps until `done` holds (bounded).
    bool StepUntil(const std::function<bool()>& done, int steps = 400)
    {
        for (int i = 0; i < steps; ++i) {
            if (thread_.joinable())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            else
                Step();
            if (done())
                return true;
            if (!thread_.joinable() && i > 20)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // A connected client whose slot the server took.
    std::unique_ptr<Client> Accepted()
    {
        auto client = std::make_unique<Client>();
        EXPECT_TRUE(client->Connect(TcpEndpoint(), 2000));
        const unsigned before = Occupied();
        EXPECT_TRUE(StepUntil([&] { return Occupied() > before; }));
        return client;
    }

    // Sends one command and steps until its answer is read.
    std::uint32_t Exchange(Client& client, MORB_CMDID id, const std::vector<std::uint32_t>& args, MORB_CMD* answer,
                           const Bytes& payload = {})
    {
        const std::uint32_t sent = client.Send(id, args, payload);
        if (sent != 0)
            return sent;
        return ReadAnswer(client, answer);
    }

    std::uint32_t ReadAnswer(Client& client, MORB_CMD* answer, int steps = 200)
    {
        std::uint32_t status = 0xFFFFFFFF;
        for (int i = 0; i < steps; ++i) {
            if (!thread_.joinable())
                Step();
            status = client.ReadAnswer(answer, 10);
            if (status == 0)
                return 0;
        }
        return status;
    }

    // A link peer through the connect handshake.
    std::unique_ptr<LinkPeer> ConnectedLink(unsigned link, const std::string& suffix = "")
    {
        auto peer = std::make_unique<LinkPeer>();
        EXPECT_TRUE(peer->SendConnect(LinkEndpoint(link), suffix));
        EXPECT_TRUE(StepUntil([&] { return server->IsLinkConnected(link); }));
        EXPECT_EQ(peer->FinishConnect(2000), 0u);
        return peer;
    }

    // The hub's background task: a step every millisecond, with a field each time.
    void StartThread()
    {
        running_ = true;
        thread_ = std::thread([this] {
            while (running_) {
                server->ProcessRT();
                server->BgTask();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }

    void StopThread()
    {
        running_ = false;
        if (thread_.joinable())
            thread_.join();
    }

    bool manualClock = true;
    ManualClock clock;
    std::string root;
    MorbSettings settings;
    MORBSERVERPARAM param{};
    std::unique_ptr<MorbServer> server;
    std::unique_ptr<EventListener> listener;

private:
    std::atomic<bool> running_{false};
    std::thread thread_;
};

} // namespace Sim::Morb
