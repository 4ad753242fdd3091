// The switch screen over the switch model of the network settings, on a
// switch whose hardware is a record in memory.
#include "ScreenTestSupport.h"
#include "UCodeDebugScreenKj3pSwitch.h"

#include <Qrv/Tavrolix/SystemTools/Net/Network.h>
#include <Switch/ISwitchImpl.h>

#include <filesystem>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace SwitchScreenTestsCases {

using namespace MicrocodeDebugTest;
using Qrv::HwOsManager::ISwitch;
using Qrv::HwOsManager::ISwitchImpl;
using Qrv::Tavrolix::SystemTools::Net::Network;

namespace {
// Stands in for the switch chip below ISwitchImpl: reads copy from a record in memory, writes go
// back into it, and counters tell the tests which calls arrived. N is the number of ports.
template <unsigned N>
class MemorySwitch : public ISwitchImpl<N> {
public:
    using Config = typename ISwitchImpl<N>::Config;
    Config hardware{};
    // When false, the read, write, monitoring, restore and reset calls report failure. Requests
    // are still counted, so a test can see a key reach a switch that does not answer.
    bool answers = true;
    // refreshes counts just those reads that asked for a refresh, so it is never above reads.
    unsigned reads = 0, refreshes = 0, sets = 0, restores = 0;
    std::vector<bool> monitoring;

protected:
    bool Hardware_DownloadFile(const std::string&, unsigned, ISwitch::ProgressCallback) override { return false; }
    bool Hardware_StartStopMonitoring(bool on) override
    {
        monitoring.push_back(on);
        return answers;
    }
    bool Hardware_ReadVersion(ISwitch::Version&, bool) override { return answers; }
    // On failure the caller's config is left untouched; the hardware record is copied out only
    // when the switch answers.
    bool Hardware_ReadConfiguration(Config& config, bool refresh) override
    {
        ++reads;
        refreshes += refresh ? 1 : 0;
        if (!answers)
            return false;
        config = hardware;
        return true;
    }
    // The record is stored before the answer is given, so it changes even when the call reports
    // failure.
    bool Hardware_SetConfiguration(Config& config) override
    {
        ++sets;
        hardware = config;
        return answers;
    }
    bool Hardware_ReadUpState(bool out[N]) override
    {
        for (unsigned p = 0; p < N; ++p)
            out[p] = false;
        return answers;
    }
    // Only the call is counted; the record keeps its contents.
    bool Hardware_RestoreDefaultSettings() override
    {
        ++restores;
        return answers;
    }
    bool Hardware_Reset() override { return answers; }
    // Logical and physical ports are the same here, and a number of N or more gives -1.
    int GetPhysicalPort(unsigned logical) const override { return logical < N ? static_cast<int>(logical) : -1; }
};

// A test calls Make before drawing, because SetUp prepares only the directory and leaves network
// and screen null.
class Switch : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // The process id in the name keeps test processes running side by side out of each other's
        // settings.
        dir = std::filesystem::temp_directory_path() / ("switch-screen-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        // The network goes before the directory that its settings and marker paths point into.
        network.reset();
        std::filesystem::remove_all(dir);
        ScreenFixture::TearDown();
    }
    // Builds the network, has it create a switch through the factory below, and puts the screen on
    // top. N has to fit the type, as in 6 for Kj3p and 9 for Kj4. The returned pointer does not
    // own the switch and is null if the factory was not called.
    template <unsigned N> MemorySwitch<N>* Make(Network::SwitchType type, bool answers)
    {
        Network::Options options;
        options.settingsFile = (dir / "TavNet.config").string();
        options.markerFile = (dir / "marker").string();
        options.providePcLanSettings = false;
        MemorySwitch<N>* made = nullptr;
        options.makeSwitch = [&made, answers](Network::SwitchType) {
            auto sw = std::make_unique<MemorySwitch<N>>();
            sw->answers = answers;
            auto& c = sw->hardware;
            c.ports.portCount = N;
            for (unsigned p = 0; p < N; ++p) {
                // The second port alone gets 6 instead of 4, so it reads Down where the others
                // read 1000fdx.
                c.ports.ports[p] = {1, 5, 0, static_cast<std::uint8_t>(p == 1 ? 6 : 4), 1518};
                c.vlan.ports[p] = {static_cast<std::uint32_t>(p + 1), 1, 2, 1};
                // Only the third port is false, which shows as Blocking.
                c.loopStatus[p] = p != 2;
            }
            // The count is above the five entries filled in below, and the expected screens list
            // five VLANs, 10 to 14.
            c.vlan.vlanCount = 7;
            // The port mask 0x25 has bits 0, 2 and 5 set, which the page lists as ports 1,3,6.
            for (unsigned v = 0; v < 5; ++v)
                c.vlan.vlans[v] = {10 + v, 0x25};
            c.igmp.enabled = 1;
            c.igmp.vlanCount = 5;
            // The screen has no name for mode 9 and prints unknown.
            c.aggr.mode = 9;
            c.aggr.groupCount = 1;
            c.aggr.groupPortMask[0] = 0x3;
            // Taken before the move below, which leaves sw empty.
            made = sw.get();
            return std::unique_ptr<ISwitch>(std::move(sw));
        };
        network = std::make_unique<Network>(options);
        network->SetSwitchType(type);
        // Loads the record into the switch object before the first draw; a switch that does not
        // answer is left unread.
        if (made != nullptr && answers)
            made->ReadConfiguration(true);
        screen = std::make_unique<CUCodeDebugScreenKj3pSwitch>(network.get());
        return made;
    }
    std::filesystem::path dir;
    std::unique_ptr<Network> network;
    std::unique_ptr<CUCodeDebugScreenKj3pSwitch> screen;
};
} // namespace

// Six ports leave room for all the tables on one screen: port p is on row p + 2 in the first and
// row p + 10 in the second, with the VLANs from row 19.
TEST_F(Switch, Kj3pLayout)
{
    Make<6>(Network::Kj3p, true);
    const Grid g = Draw(*screen, 1);
    ExpectRows(g, {{2, "Port   State     Mode   Flow control   Link   MaxFrame"},
                   {3, " 1:   Enabled    auto     Disabled   1000fdx    1518"},
                   {4, " 2:   Enabled    auto     Disabled     Down     1518"},
                   {11, " 1:      1        Enabled       untagged    c-port      Forwarding"},
                   {13, " 3:      3        Enabled       untagged    c-port       Blocking"},
                   {18, " VLAN ID     Port list     IGMP Snooping     IGMP Querier"},
                   {19, "    10      1,3,6            Disabled          Disabled"},
                   {23, "    14      1,3,6            Disabled          Disabled"},
                   {24, "Aggr:  1,2  Mode: unknown   IGMP:  Enabled   Monitoring:  Enabled  Cabled: No"},
                   {25, "R:Refresh data  A:1 PC LAN  B:Dual PC LAN  C:Redundancy  D:Default S:Monitoring"}});
    EXPECT_EQ(g.Attr(25, 1), CScreen::color(2, 0));
    EXPECT_EQ(g.Attr(3, 6), CScreen::color(15, 0));
}

// With nine ports the two port tables reach row 22, so the VLANs move to a second view. Two page
// downs show the port tables again.
TEST_F(Switch, Kj4ViewsAndKeys)
{
    MemorySwitch<9>* sw = Make<9>(Network::Kj4, true);
    ASSERT_NE(sw, nullptr);
    Grid g = Draw(*screen, 1);
    ExpectRows(g, {{11, " 9:   Enabled    auto     Disabled   1000fdx    1518"},
                   {13, "Port  PVID  Ingress Filtering  Frame Type  Port Type    Loop Status"},
                   {22, " 9:      9        Enabled       untagged    c-port      Forwarding"}});
    screen->Key(CUCodeDebugScreenKj3pSwitch::KeyPgDn);
    g = Draw(*screen, 0);
    ExpectRows(g, {{1, " VLAN ID     Port list     IGMP Snooping     IGMP Querier"},
                   {2, "    10      1,3,6            Disabled          Disabled"},
                   {7, ""}});
    screen->Key(CUCodeDebugScreenKj3pSwitch::KeyPgDn);
    g = Draw(*screen, 0);
    EXPECT_EQ(g.Row(2), "Port   State     Mode   Flow control   Link   MaxFrame");
    // Page up counts from 2 through 1 and 0 to 255.
    screen->Key(CUCodeDebugScreenKj3pSwitch::KeyPgUp);
    screen->Key(CUCodeDebugScreenKj3pSwitch::KeyPgUp);
    screen->Key(CUCodeDebugScreenKj3pSwitch::KeyPgUp);
    EXPECT_EQ(screen->View(), 255u) << "the view counter wraps";

    // Earlier calls may have written already, so the checks below compare with counts taken just
    // before the keys. Letters work in either case.
    const unsigned sets = sw->sets;
    screen->Key('a');
    screen->Key('B');
    screen->Key('c');
    EXPECT_GT(sw->sets, sets) << "the mode keys act on the switch";
    screen->Key('D');
    EXPECT_EQ(sw->restores, 1u);
    const unsigned refreshes = sw->refreshes;
    screen->Key('r');
    EXPECT_EQ(sw->refreshes, refreshes + 1);
    // Monitoring starts enabled, as the layout test shows, so the first press turns it off.
    screen->Key('s');
    EXPECT_FALSE(screen->Monitoring());
    // Has to stop the test here if nothing was recorded, because back() on an empty vector is
    // undefined.
    ASSERT_FALSE(sw->monitoring.empty());
    EXPECT_FALSE(sw->monitoring.back());
}

// The switch object exists but does not answer, so the message on row 2 is all that is drawn: the
// text has 25 line ends, one for each row.
TEST_F(Switch, NoSwitchDetected)
{
    MemorySwitch<6>* sw = Make<6>(Network::Kj3p, false);
    const Grid g = Draw(*screen, 1);
    EXPECT_EQ(g.Text(), "\n No Switch detected\n" + std::string(23, '\n'));
    EXPECT_FALSE(screen->SwitchExists());
    ASSERT_NE(sw, nullptr);
    const unsigned restores = sw->restores;
    screen->Key('D');
    EXPECT_EQ(sw->restores, restores + 1) << "the keys still reach the switch object";
}

}  // namespace SwitchScreenTestsCases
}  // namespace
