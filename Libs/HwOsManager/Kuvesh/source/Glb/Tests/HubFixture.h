#pragma once
// A hub on the simulated board: the shared RAM, genlock and DSP serial front
// ends opened on Sim::Board with the simulated microcode's families
// answering, the parameter store of the Wz-Zub server (without the parts
// whose start-up checks would wait on silent peers unless a test asks for
// them), the remote-access server on loopback, the board network on a
// loopback /24 of this process with maintenance boards answering the
// start-up link checks, and short waits. The hub is a subclass that only
// counts its hook calls (and runs a test's action in them when given one).
#include "SimMicrocodeFixture.h"

#include <Glb.h>

#include <DataSaveGrp.h>
#include <Dependencies/Features.h>
#include <DspUartDriverApi.h>
#include <GenlockDriverApi.h>
#include <MorbClient/MorbClient.h>
#include <MorbServer.h>
#include <ParameterStore/Config.h>
#include <Sim/GenlockModel.h>
#include <Sim/PeerBoards/MaintenanceBoard.h>
#include <Sim/ServerConfiguration.h>
#include <ZUQ/UdpClient.h>

#include <Core/System/Os/IpcName.h>
#include <Dependencies/ProcessLockGuard.h>
#include <ParameterStore/SharedConfiguration.h>
#include <QrvTest/IpcPrefix.h>

#include <semaphore.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace HubTest {

using Hardware = Qrv::Tavrolix::Hardware::ServerHardware;

class CountingHub : public CGlb {
public:
    using CGlb::CGlb;
    // The threads call the hooks: they stop before this part goes.
    ~CountingHub() override { stopIntr(); }

    void v_itBlanking() override
    {
        ++blanking;
        if (onBlanking)
            onBlanking();
    }
    void v_itSendCmd() override
    {
        ++sendCmd;
        if (onSendCmd)
            onSendCmd();
    }
    void v_itSendCmdEnd() override
    {
        ++sendCmdEnd;
        if (onSendCmdEnd)
            onSendCmdEnd();
    }
    void v_processClocked() override { ++clocked; }
    void v_MorbTcpClientDisconnected(const MORB_IPADDRESS&) override { ++disconnected; }

    std::atomic<unsigned> blanking{0}, sendCmd{0}, sendCmdEnd{0}, clocked{0}, disconnected{0};
    // Run inside the hooks (set before the threads start).
    std::function<void()> onBlanking, onSendCmd, onSendCmdEnd;

    // Test access to what the hub keeps to itself.
    using CGlb::m_LipSync_S16;
    using CGlb::m_SyncMode_U32;
};

// What a test changes of the hub's server before building it.
struct ServerChoice {
    Hardware::Storage storage = static_cast<Hardware::Storage>(0);

    bool vp4z = false;
    // Store values written after the Wz-Zub server's.
    std::vector<std::pair<CONFIGPARAM, unsigned>> values;
};

// The Wz-Zub hardware with another storage kind and multiviewer.
inline Hardware ServerHardwareFor(const ServerChoice& choice)
{
    namespace Hw = Qrv::Tavrolix::Hardware;
    using SH = Hw::ServerHardware;
    Hw::GV4::Slots modules;
    for (auto& slot : modules)
        slot = Hw::GV4::Module{Hw::GV4::Module::SDI_12G, true};
    return SH(SH::EMBEDDED_POOLS12_AUDIOS_PER_POOL16, SH::KJ3P, SH::WZ_ZUB, SH::REDUNDANT,
              Hw::MultiviewerBoard{1300, Hw::MultiviewerBoard::ZOLT_VP4}, choice.vp4z, choice.vp4z, false,
              SH::GBE_ZGN, std::make_shared<Hw::GV4>(Hw::GV4::SDI_12G, 2, std::move(modules), 0x400), SH::WM4,
              SH::USB, 171, true, SH::ZGN_10GB, choice.storage, SH::RAM_2GB, 4242, false);
}

class HubFixture : public MicrocodeTest::SimMicrocodeFixture {
protected:
    void SetUp() override
    {
        // A board network of this process's own: parallel test programs
        // never meet on an address.
        const unsigned pid = static_cast<unsigned>(getpid());
        char net[32];
        std::snprintf(net, sizeof net, "127.%u.%u", 100 + (pid >> 8) % 150, pid & 0xFF);
        boardNet = net;
        setenv("QRV_BOARD_NET", net, 1);
        // Shared memory and named locks of this process's own.
        QrvTest::UseIpcPrefix("qrvhub");

        SimMicrocodeFixture::SetUp();
        // The folders the host creates before it builds the hub.
        for (const char* folder : {"/mnt/APPS/data/log", "/mnt/APPS/data/qrv", "/tmp"})
            std::filesystem::create_directories(root + folder);
        genlock = GenlockDriverApi::S_GetInstance();
        ASSERT_NE(genlock, nullptr);
        GL_FeskoInterface_X.pGenlockDriverApi_O = genlock;
        dspUart = DspUartDriverApi::S_GetInstance();
        GL_FeskoInterface_X.pDspUartDriverApi_O = dspUart;

        GlbSettings& s = CGlb::ProcessSettings();
        s = GlbSettings{};
        s.UdpLocalAddress = "169.254.0.1";
        s.UdpLocalPort = 0;
        s.UdpRemoteAddress = "169.254.0.6";
        s.UdpRemotePort = 60100;
        s.MicrocodeStopWaitMs = 0;
        s.StartIntrLimitMs = 3000;
        s.ThreadStartStopLimitMs = 3000;
        s.MicrocodeShutdownLimitMs = 3000;

        DataSaveGrpSettings d;
        d.shutdownLimitMs = 2000;
        CDataSaveGrp::SetSettings(d);

        MorbSetSettings(Sim::Morb::LoopbackServerSettings(9));
        GL_MorbFlag_U32 = 0;
        gQuit_S16 = 1;
    }

    void TearDown() override
    {
        if (hub != nullptr) {
            hub->stopIntr();
            hub.reset();
        }
        GL_pConfig_O = nullptr;
        config.reset();
        maintenance.clear();
        GL_FeskoInterface_X.pGenlockDriverApi_O = nullptr;
        GL_FeskoInterface_X.pDspUartDriverApi_O = nullptr;
        GenlockDriverApi::S_ReleaseInstance(false);
        DspUartDriverApi::S_ReleaseInstance(false);
        CGlb::ProcessSettings() = GlbSettings{};
        CDataSaveGrp::SetSettings(DataSaveGrpSettings{});
        gQuit_S16 = 1;
        SimMicrocodeFixture::TearDown();
        QrvTest::RemoveIpcObjects();
        unsetenv("QRV_BOARD_NET");
    }

    // The board-network address of host `n`.
    std::string BoardAddress(unsigned n) const { return boardNet + "." + std::to_string(n); }

    // A maintenance board answering the link check of host `n`.
    void AnswerLinkCheck(unsigned n)
    {
        maintenance.push_back(
            std::make_unique<Sim::PeerBoards::MaintenanceBoard>(ZUQ::MaintenancePort, BoardAddress(n).c_str()));
    }

    // The parameter store the hub reads, published in GL_pConfig_O. The
    // Wz-Zub server's codecs answer their link check at .40.
    CConfig& MakeConfig(const ServerChoice& choice = {})
    {
        GL_pConfig_O = nullptr;
        config = std::make_unique<CConfig>(ServerHardwareFor(choice), Qrv::Tavrolix::Configuration::Features());
        EXPECT_TRUE(Sim::ServerFixtures::MakeWzZubServer(*config));
        Set(CFG_PARAM_LOADTABLE, 0);
        for (const auto& [id, value] : choice.values)
            Set(id, value);
        GL_pConfig_O = config.get();
        if (config->IsGv4() && !linkCheckAnswered) {
            AnswerLinkCheck(40);
            linkCheckAnswered = true;
        }
        return *config;
    }

    void Set(CONFIGPARAM id, unsigned value)
    {
        EXPECT_EQ(static_cast<CConfigModel&>(*config).Set(id, value), CFG_RC_OK) << "parameter " << id;
    }

    CountingHub& Build(bool thumbnailsDisabled = false)
    {
        if (config == nullptr)
            MakeConfig();
        hub = std::make_unique<CountingHub>(0, thumbnailsDisabled, false, 1000, 0, FFMpegParams{});
        return *hub;
    }

    std::string boardNet;
    // The genlock board's registers (the vertical counter follows the board's line).
    Sim::GenlockModel genlockModel{board};
    GenlockDriverApi* genlock = nullptr;
    DspUartDriverApi* dspUart = nullptr;
    std::unique_ptr<CConfig> config;
    std::vector<std::unique_ptr<Sim::PeerBoards::MaintenanceBoard>> maintenance;
    bool linkCheckAnswered = false;
    std::unique_ptr<CountingHub> hub;
};

} // namespace HubTest
