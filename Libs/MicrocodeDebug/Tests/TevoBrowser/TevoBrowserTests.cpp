// The network-proxy screen through the browser, on a server of the Tevo
// network: the browser creates it for screen id 9 and draws it once the
// simulated microcode has answered data id 10. The screen's monitoring
// cache talks to the proxy stand-in at its board endpoint, moved onto a
// loopback /24 of this process's own.
#include "BrowserFixture.h"
#include "TevoTestSupport.h"
#include "UCodeDebugScreenTevo.h"

#include <ParameterStore/Config.h>
#include <Sim/DebugFixturesTevo.h>

#include <unistd.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace TevoBrowserTestsCases {

using namespace MicrocodeDebugTest;
using namespace TevoTest;

namespace {

class TevoBrowser : public BrowserFixture {
protected:
    static void SetUpTestSuite()
    {
        const unsigned pid = static_cast<unsigned>(::getpid());
        const std::string net = "127." + std::to_string(1 + (pid >> 8) % 254) + "." + std::to_string(pid & 255);
        ::setenv("QRV_BOARD_NET", net.c_str(), 1);
    }
    void SetUp() override
    {
        ASSERT_EQ(static_cast<CConfigModel&>(config).Set(CFG_PARAM_NET_TYPE, 4), 0);
        savedConfig = GL_pConfig_O;
        GL_pConfig_O = &config;
        engine.AddNode(MakeNode("alpha", 1));
        engine.AddNode(MakeNode("beta", 2));
        engine.SetMyNodeId("beta");
        engine.SetMasterId("alpha");
        TevoDebug::EngineAccess a;
        a.engine = &engine;
        a.messagingDebug = [] { return DM::ServiceInfo(); };
        a.resetMessagingStats = [] {};
        access = std::make_unique<TevoDebug::ScopedEngineAccess>(a);
        ASSERT_TRUE(proxy.Start());
        BrowserFixture::SetUp();
        Sim::DebugFixtures::Install(*mailbox);
    }
    void TearDown() override
    {
        BrowserFixture::TearDown();
        proxy.Stop();
        access.reset();
        GL_pConfig_O = savedConfig;
    }

    CConfig config;
    CConfig* savedConfig = nullptr;
    TableEngine engine;
    std::unique_ptr<TevoDebug::ScopedEngineAccess> access;
    Sim::PeerBoards::NetworkProxyBoard proxy;
};

TEST_F(TevoBrowser, ScreenIdNineShowsTheNetworkProxyPagesOnceDataIdTenIsAnswered)
{
    auto* screen = dynamic_cast<CUCodeDebugScreenTevo*>(CUCodeDebugScreen::S_Instance(9));
    ASSERT_NE(screen, nullptr) << "the factory builds the network-proxy screen in Tevo mode";
    Select(0, 1, 7); // "HAL - Tevo", data 10
    ExpectRows(Show(true), {{13, "WAITING DATAS (ID=0xa)"}});
    Round();
    Round();
    ASSERT_TRUE(WaitFor([&] { return !proxy.ReceivedKeys().empty() && screen->DataAvailable(); }));
    Grid g = Show(false);
    ExpectRows(g, {{3, " Node info (Discovery is active)"},
                   {5, " 000:   001         alpha  ---.---.---.---/---.---.---.---  Master"},
                   {6, " 001:   002          beta  ---.---.---.---/---.---.---.---  Me"}});
    browser->v_key(276);
    Round(); // the browser draws again at the next answer
    g = Show(false);
    EXPECT_EQ(screen->CurrentPage(), 1u);
    ExpectRows(g, {{3, " ZUQ hardware info"}});
}

TEST_F(TevoBrowser, ScreenIdTwelveCreatesNothing)
{
    EXPECT_EQ(CUCodeDebugScreen::S_Instance(12), nullptr);
    std::unique_ptr<CUCodeDebugScreen> sdtiUser(browser->CreateInterpreter(12));
    EXPECT_EQ(sdtiUser, nullptr) << "no SDTI user screen on a server of the Tevo network";
}

TEST_F(TevoBrowser, TheSimulatedMicrocodeAnswersDataIdTen)
{
    Select(0, 1, 7);
    Show(true);
    Round();
    Round();
    EXPECT_EQ(std::vector<std::uint8_t>(CUCodeDebugScreen::S_mpDebugInfosFromWZ_U8,
                                         CUCodeDebugScreen::S_mpDebugInfosFromWZ_U8 + 4),
              (std::vector<std::uint8_t>{'T', 'E', 'V', 'O'}));
}

} // namespace

}  // namespace TevoBrowserTestsCases
}  // namespace
