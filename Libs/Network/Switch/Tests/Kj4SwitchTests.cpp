// The Kj4 switch over the console stand-in: the tables read, the writes
// that send only differences, a silent switch, and the firmware download.
#include "DeviceFixture.h"

#include <Sim/SwitchConsole.h>
#include <Switch/Kj4Switch.h>
#include <Switch/VscSwitch.h>
#include <Switch/VscSwitchConfig.h>
#include <Switch/VscSwitchDownloader.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace Kj4SwitchTestsCases {

namespace {

using namespace Qrv::HwOsManager;
using Image = Sim::SwitchConsole::Image;
using Strings = std::vector<std::string>;
using Drv = CKJ4SwitchDrv;

// Joins the simulated console to the board and gives the tests a filtered view of the commands it
// received.
class Kj4Test : public DeviceTest::BoardFixture {
protected:
    // The commands received that begin with one of the prefixes.
    Strings Sent(std::initializer_list<const char*> prefixes) const
    {
        Strings out;
        // Commands are walked in the order received, so tests can compare sequences and not just
        // sets.
        for (const std::string& c : console.Commands())
            for (const char* p : prefixes)
                if (c.rfind(p, 0) == 0) {
                    out.push_back(c);
                    // Stops at the first match, so a command that fits two prefixes is listed
                    // once.
                    break;
                }
        return out;
    }
    Sim::SwitchConsole console{board};
};

TEST_F(Kj4Test, EveryTableIsReadFromTheConsole)
{
    // Array indexes start at 0 but console ports at 1: ports[2] here is port 3 on the console. The
    // port lists of VLANs and groups use console numbers.
    Sim::SwitchConsole::Tables t;
    t.ports[0].mode = "1000fdx";
    t.ports[0].link = "Down";
    t.ports[2].enabled = false;
    t.ports[3].flowControl = true;
    t.ports[8].maxFrame = 9600;
    t.vlanPorts[1] = {0, true, "tagged", "c-port"};
    t.vlanPorts[8] = {10, false, "untagged", "s-custom-port"};
    // Six VLANs, one more than is kept, and not in order of their IDs. They are stored as listed,
    // so 20 ends up fifth and 30 is dropped.
    t.vlans = {{1, {1, 6}}, {10, {1, 2, 3, 4, 5, 8, 9}}, {100, {2}}, {2, {1, 7}}, {20, {}}, {30, {3}}};
    t.aggrGroups = {{6, 7}, {2, 3}};
    t.aggrMode = "ip-addr";
    t.igmpEnabled = true;
    t.igmp = {{1, true, false}, {10, false, true}};
    t.forwarding[4] = false;
    console.SetTables(t);

    Kj4Switch sw;
    sw.ReadConfiguration(false);
    ASSERT_TRUE(sw.Exists());
    const auto c = sw.GetCachedConfiguration();
    // The unary plus passes a promoted copy instead of a reference to the field, and lets
    // byte-sized values print as numbers.
    EXPECT_EQ(+c.ports.portCount, 9u);
    EXPECT_EQ(+c.ports.ports[0].mode, VSC_SWITCH_PORT_SPEED_1000FDX);
    EXPECT_EQ(+c.ports.ports[0].link, VSC_SWITCH_PORT_SPEED_DOWN);
    EXPECT_EQ(+c.ports.ports[1].link, VSC_SWITCH_PORT_SPEED_1000FDX);
    EXPECT_EQ(+c.ports.ports[2].state, 0);
    EXPECT_EQ(+c.ports.ports[3].flowControl, 1);
    EXPECT_EQ(+c.ports.ports[8].maxFrame, 9600u);
    EXPECT_EQ(+c.vlan.ports[1].pvid, 0u);
    EXPECT_EQ(+c.vlan.ports[1].ingressFiltering, 1);
    EXPECT_EQ(+c.vlan.ports[1].frameType, VSC_FRAME_TAGGED);
    EXPECT_EQ(+c.vlan.ports[1].portType, VSC_PORT_C_PORT);
    EXPECT_EQ(+c.vlan.ports[8].pvid, 10u);
    EXPECT_EQ(+c.vlan.ports[8].frameType, VSC_FRAME_UNTAGGED);
    EXPECT_EQ(+c.vlan.ports[8].portType, VSC_PORT_S_CUSTOM_PORT);
    EXPECT_EQ(+c.vlan.vlanCount, 5u); // the sixth is read and dropped
    EXPECT_EQ(+c.vlan.vlans[0].vlanId, 1u);
    // Port n is bit n-1: ports 1 and 6 give 1 + 32 = 33.
    EXPECT_EQ(+c.vlan.vlans[0].portMask, 33u);
    // Ports 1 to 5 give 0x1F, port 8 adds 0x80 and port 9 adds 0x100, together 0x19F.
    EXPECT_EQ(+c.vlan.vlans[1].portMask, 0x19Fu);
    EXPECT_EQ(+c.vlan.vlans[4].vlanId, 20u);
    EXPECT_EQ(+c.vlan.vlans[4].portMask, 0u);
    EXPECT_EQ(+c.aggr.groupCount, 2u);
    // Ports 6 and 7 give 32 + 64 = 96; ports 2 and 3 in the next group give 2 + 4 = 6.
    EXPECT_EQ(+c.aggr.groupPortMask[0], 96u);
    EXPECT_EQ(+c.aggr.groupPortMask[1], 6u);
    EXPECT_EQ(+c.aggr.mode, VSC_AGGR_IP_ADDR);
    EXPECT_EQ(+c.igmp.enabled, 1);
    EXPECT_EQ(+c.igmp.vlanCount, 2u);
    EXPECT_EQ(+c.igmp.vlans[1].vlanId, 10u);
    EXPECT_EQ(+c.igmp.vlans[1].snooping, 0);
    EXPECT_EQ(+c.igmp.vlans[1].querier, 1);
    EXPECT_EQ(+c.loopStatus[4], 0);
    EXPECT_EQ(+c.loopStatus[5], 1);
    EXPECT_TRUE(sw.IsRedundancyEnabled());

    // Port states from the tables: port 1 (the control PC) is down.
    EXPECT_TRUE(sw.ReadUpState(true));
    EXPECT_FALSE(sw.IsZoltUp());
    EXPECT_TRUE(sw.IsVp4Up());
    EXPECT_FALSE(sw.IsCodec1Up()); // console port 3 disabled

    ISwitch::Version v;
    ASSERT_TRUE(sw.ReadVersion(false));
    sw.GetVersion(v);
    // Here the major number is in word 0 and the year in word 6, one place earlier than in the
    // driver's VSC_SWITCH_VERSION.
    EXPECT_EQ(+v.words[0], 4u);
    EXPECT_EQ(+v.words[6], 2019u);
    EXPECT_FALSE(v.bootloader);
}

TEST_F(Kj4Test, WritesSendOnlyWhatDiffers)
{
    Kj4Switch sw;
    sw.ReadConfiguration(false); // as the network settings do before a mode
    ASSERT_TRUE(sw.SetSinglePCLanMode());
    ASSERT_TRUE(sw.Exists());
    // Forgets the commands of the first write, so that only the repeated one is judged.
    console.ClearCommands();
    // Writing the same mode again changes nothing.
    ASSERT_TRUE(sw.SetSinglePCLanMode());
    // The prefixes name the commands that change settings. An empty command list cannot be
    // expected, because each write also sends fixed commands and reads the tables back.
    EXPECT_EQ(Sent({"Port State", "Port Flow", "Port Mode", "Port MaxFrame", "VLAN add", "VLAN delete", "VLAN PVID",
                    "VLAN Ingress", "VLAN Frame", "VLAN port", "Aggr Add", "Aggr Delete", "Aggr Mode", "IGMP Querier",
                    "IGMP State", "IGMP Mode"}), Strings{});

    console.ClearCommands();
    ASSERT_TRUE(sw.SetRedundancyMode());
    // The capital letter and the space matter: they leave out the "aggr configuration" read that
    // ends each write.
    EXPECT_EQ(Sent({"Aggr "}), (Strings{"Aggr Delete", "Aggr Add 6,7", "Aggr Mode ip-addr"}));
    // A changed VLAN is deleted and added again with its full port list, so the delete has to come
    // first.
    EXPECT_EQ(Sent({"VLAN delete", "VLAN add"}), (Strings{"VLAN delete 1", "VLAN add 1 1,6,7"}));
    // Port 7 is the only port whose settings differ between the two modes, so one command is
    // enough.
    EXPECT_EQ(Sent({"Port State", "Port Flow", "Port Mode", "Port MaxFrame"}), (Strings{"Port State 7 enable"}));
    EXPECT_EQ(Sent({"VLAN PVID"}), Strings{}); // PC LAN 2 kept its PVID 1
    EXPECT_TRUE(sw.IsRedundancyEnabled());
    EXPECT_EQ(console.GetTables().aggrGroups, (std::vector<std::vector<unsigned>>{{6, 7}}));

    console.ClearCommands();
    ASSERT_TRUE(sw.SetDualPCLanMode());
    // The group is removed by naming its ports, while the redundancy step above sent a plain
    // delete because it had no such group to name.
    EXPECT_EQ(Sent({"Aggr "}), (Strings{"Aggr Delete 6,7"}));
    // Port 7 leaves VLAN 1 for VLAN 2, while port 1 belongs to both.
    EXPECT_EQ(Sent({"VLAN delete", "VLAN add"}), (Strings{"VLAN delete 1", "VLAN add 1 1,6", "VLAN add 2 1,7"}));
    // The PVID of port 7 has to follow it into VLAN 2.
    EXPECT_EQ(Sent({"VLAN PVID"}), (Strings{"VLAN PVID 7 2"}));
    EXPECT_TRUE(sw.IsDualPcLanEnabled());
    EXPECT_FALSE(sw.IsRedundancyEnabled());

    // Each write ends with the fixed IP and LLDP commands and the five reads.
    const Strings all = console.Commands();
    // Guards the step back by eight from the end, which would leave the vector if fewer commands
    // had been recorded.
    ASSERT_GE(all.size(), 8u);
    const Strings tail(all.end() - 8, all.end());
    EXPECT_EQ(tail, (Strings{"IP mode disable", "IP Dhcp disable", "LLDP state 1-6 disabled", "port configuration",
                             "VLAN configuration", "aggr configuration", "IGMP configuration", "Loop Status"}));
}

TEST_F(Kj4Test, ASilentSwitchDoesNotExist)
{
    Sim::SwitchConsole::Faults faults;
    faults.silent = true;
    console.SetFaults(faults);
    Kj4Switch sw;
    sw.ReadConfiguration(true);
    EXPECT_FALSE(sw.Exists());
    EXPECT_FALSE(sw.SetSinglePCLanMode()); // commands go out, nothing reads back
    EXPECT_FALSE(sw.IsZoltPortCabled());

    // The switch answers again: the next fresh read finds it.
    console.SetFaults({});
    // The driver still holds the result of the silent detection, so it detects again before the
    // tables are read.
    sw.Driver().Detect();
    sw.ReadConfiguration(true);
    EXPECT_TRUE(sw.Exists());
}

TEST_F(Kj4Test, AnEightPortLoopStatusFailsAfterFourAttempts)
{
    Drv driver;
    ASSERT_TRUE(driver.Detect());
    Sim::SwitchConsole::Faults faults;
    faults.eightPortLoop = true;
    // The fault is set only after the detection has succeeded, so that it affects nothing but the
    // loop status read.
    console.SetFaults(faults);
    console.ClearCommands();
    EXPECT_FALSE(driver.ReadLoopStatus(false));
    // Exactly four equal commands: the read is repeated after a bad answer, but not without end.
    EXPECT_EQ(console.Commands(), Strings(4, "Loop Status"));
    // The other tables still read.
    EXPECT_TRUE(driver.ReadPortConfig(false));
}

TEST(Kj4Text, PortNumbersOutsideTheSwitchAreIgnored)
{
    // Nine proper port lines come first, so that only the VLAN list is at fault: it holds ports 0,
    // 10 and 40, which the switch does not have, and a number too large for 32 bits.
    const char* vlanText = "VLAN Configuration:\r\n"
                           "1: 1 enabled all c-port\r\n2: 1 enabled all c-port\r\n3: 1 enabled all c-port\r\n"
                           "4: 1 enabled all c-port\r\n5: 1 enabled all c-port\r\n6: 1 enabled all c-port\r\n"
                           "7: 1 enabled all c-port\r\n8: 1 enabled all c-port\r\n9: none enabled all c-port\r\n"
                           "VLAN ID  Ports:\r\n1   0,1,10,40,2\r\n4294967295 99999999999,9\r\n";
    VSC_SWITCH_VLAN_CONFIG<9> vlan{};
    ASSERT_TRUE(Drv::ParseVlanConfig(vlanText, vlan));
    EXPECT_EQ(+vlan.vlanCount, 2u);
    // Of 0, 1, 10, 40 and 2 only ports 1 and 2 remain: 1 + 2 = 3.
    EXPECT_EQ(+vlan.vlans[0].portMask, 3u);
    // The oversized number must not wrap into a valid port. Only port 9 is left, which is bit 8 or
    // 0x100.
    EXPECT_EQ(+vlan.vlans[1].portMask, 0x100u);

    VSC_SWITCH_AGGR_CONFIG aggr{};
    ASSERT_TRUE(Drv::ParseAggrConfig("Aggr Configuration:\r\nGroups:\r\n0,6,40,10\r\nMode: dmac\r\n", aggr));
    EXPECT_EQ(+aggr.groupCount, 1u);
    // Only port 6 of the list exists, giving 32; the group is kept for it.
    EXPECT_EQ(+aggr.groupPortMask[0], 32u);
    EXPECT_EQ(+aggr.mode, VSC_AGGR_DMAC);
    // Without its "Groups:" part the text is refused, even though the mode line is there.
    EXPECT_FALSE(Drv::ParseAggrConfig("Aggr Configuration:\r\nMode: dmac\r\n", aggr));

    // The port list walks at most 32 bits.
    char buffer[256] = "Aggr Add";
    // The third argument, 8, is the length of "Aggr Add", where the list is appended. Bits 0 and
    // 31 become ports 1 and 32, and the 40 ports asked for end at the width of the mask.
    ASSERT_TRUE(VscSwitchConfig::AppendListString(buffer, sizeof buffer, 8, 0x80000001u, 40));
    EXPECT_STREQ(buffer, "Aggr Add 1,32");
    // With a size of 8 and 8 characters already in place there is no room left, so the call fails.
    EXPECT_FALSE(VscSwitchConfig::AppendListString(buffer, 8, 8, 1, 9));
    EXPECT_FALSE(VscSwitchConfig::AppendListString(nullptr, 8, 0, 1, 9));

    // A cut port line fails the read instead of reading as "enabled".
    VSC_SWITCH_PORTS_CONFIG<9> ports{};
    EXPECT_FALSE(Drv::ParsePortConfig("Port Configuration:\r\n1: enabled auto\r\n", ports));
    std::uint8_t s, m, f, l;
    std::uint32_t frame;
    // Leading spaces are skipped. The fields come out as state 1, mode 4, flow control 0, link 6
    // and frame size 1518.
    ASSERT_TRUE(VscSwitchConfig::GetPortConfiguration("  enabled 1000fdx Disabled Down 1518", s, m, f, l, frame));
    EXPECT_EQ(std::vector<unsigned>({s, m, f, l, frame}), (std::vector<unsigned>{1, 4, 0, 6, 1518}));
}

// ---- Download ----------------------------------------------------------------

std::vector<std::pair<unsigned, unsigned>> g_progress;
// A plain function has no object to store into, so the calls are recorded in g_progress.
void Progress(unsigned done, unsigned total)
{
    g_progress.emplace_back(done, total);
}

// Adds image files and progress recording to the console tests.
class DownloadTest : public Kj4Test {
protected:
    std::string WriteImage(const std::vector<std::uint8_t>& payload, bool tagged)
    {
        // Each call writes the same file anew, so the path from an earlier call then leads to the
        // latest image.
        const std::string path = root + "/image.bin";
        std::ofstream out(path, std::ios::binary);
        if (tagged) {
            std::string header = "QRV TAG ";
            // The marker text is padded to 128 bytes, and the payload starts right behind it.
            header.resize(128, 'x');
            out << header;
        }
        out.write(reinterpret_cast<const char*>(payload.data()), static_cast<std::streamsize>(payload.size()));
        // The stream is closed when the function returns, so the image is completely on disk
        // before the caller opens it.
        return path;
    }
    // Gives 3, 10, 17, 24 and so on, cut to a byte. The pattern repeats only after 256 bytes, so
    // lost or shifted pieces show up in the comparison.
    static std::vector<std::uint8_t> Payload(std::size_t n)
    {
        std::vector<std::uint8_t> bytes(n);
        for (std::size_t i = 0; i < n; ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
        return bytes;
    }
    // Adds the bytes and keeps the low eight bits: 200 + 100 = 300 becomes 44.
    static unsigned Sum(const std::vector<std::uint8_t>& bytes)
    {
        unsigned sum = 0;
        for (std::uint8_t b : bytes)
            sum = (sum + b) & 0xFF;
        return sum;
    }
    void SetUp() override
    {
        Kj4Test::SetUp();
        // The list is global and outlives a test, so it has to be emptied before each one.
        g_progress.clear();
    }
};

TEST_F(DownloadTest, ATaggedImageIsSentWithoutItsHeader)
{
    console.SetNextFirmwareVersion("5.0.1");
    // One byte more than a full packet of 4096, so a second packet with a single byte is needed.
    const auto payload = Payload(4097);
    Kj4Switch sw;
    ASSERT_TRUE(sw.DownloadUCode(WriteImage(payload, true), Progress));
    EXPECT_EQ(console.ProgrammedImage(), payload);
    EXPECT_EQ(console.ProgrammedType(), 1u);
    // The announced size and checksum cover the payload alone; the 128 header bytes are not
    // counted.
    EXPECT_EQ(Sent({"ERASE", "program"}), (Strings{"ERASE 1", "program 1 4097 " + std::to_string(Sum(payload))}));
    // Progress is reported once before the first packet and then after each one.
    EXPECT_EQ(g_progress, (std::vector<std::pair<unsigned, unsigned>>{{0, 4097}, {4096, 4097}, {4097, 4097}}));
    EXPECT_EQ(console.Running(), Image::Managed);
    VSC_SWITCH_VERSION v{};
    sw.Driver().GetVersion(&v);
    EXPECT_EQ(+v.words[1], 5u); // detected anew after the restart
    EXPECT_EQ(+v.words[3], 1u);

    g_progress.clear();
    ASSERT_TRUE(sw.DownloadUCode(WriteImage(Payload(4096), false), Progress));
    // An image of exactly 4096 bytes ends after one packet; no empty packet or extra report
    // follows.
    EXPECT_EQ(g_progress, (std::vector<std::pair<unsigned, unsigned>>{{0, 4096}, {4096, 4096}}));
    EXPECT_FALSE(sw.DownloadUCode(root + "/missing.bin", Progress));
}

TEST_F(DownloadTest, FailuresEndTheDownload)
{
    Kj4Switch sw;
    Sim::SwitchConsole::Faults faults;
    faults.programFails = true;
    console.SetFaults(faults);
    console.ClearCommands();
    // The progress callback may be null.
    EXPECT_FALSE(sw.DownloadUCode(WriteImage(Payload(100), false), nullptr));
    // Both commands went out, so the download got as far as programming and failed on the answer
    // to it.
    EXPECT_EQ(Sent({"ERASE", "program"}).size(), 2u);

    // No erase confirmation within the minute: nothing is programmed.
    faults = {};
    // The faults were reset just before, so the missing confirmation is the only thing wrong in
    // this round.
    faults.noEraseDone = true;
    console.SetFaults(faults);
    console.ClearCommands();
    const std::uint32_t before = clock.now;
    EXPECT_FALSE(sw.DownloadUCode(WriteImage(Payload(100), false), nullptr));
    // The wait runs on the fixture's clock, so the full 60000 ms is covered without a real minute
    // passing.
    EXPECT_GE(clock.now - before, 60000u);
    EXPECT_EQ(Sent({"ERASE", "program"}), (Strings{"ERASE 1"}));
    EXPECT_TRUE(console.ProgrammedImage().empty());
}

TEST_F(DownloadTest, ABootloaderImageMayLeaveTheSwitchInItsBootloader)
{
    console.SetStayInBootloaderAfterProgram(true);
    Kj4Switch sw;
    // A switch that stays in its bootloader is accepted for this image type, as OnFileDownloaded
    // requires only that it is detected.
    EXPECT_TRUE(sw.DownloadBootloader(WriteImage(Payload(64), false), nullptr));
    EXPECT_EQ(console.ProgrammedType(), 911u);
    EXPECT_TRUE(sw.Driver().IsBootloader());
    // The console still stays in its bootloader after programming. The same end state is now a
    // failure, because an application image must leave it.
    EXPECT_FALSE(sw.DownloadUCode(WriteImage(Payload(64), false), nullptr));
}

TEST_F(DownloadTest, AnEmptyImageGoesStraightToTheFinalDetection)
{
    Kj4Switch sw;
    console.ClearCommands();
    // The file consists of the 128 header bytes alone, so nothing is left to send once they are
    // taken off.
    EXPECT_TRUE(sw.DownloadUCode(WriteImage({}, true), Progress));
    EXPECT_TRUE(Sent({"ERASE", "program"}).empty());
    // The opening report is the only one, with a total of 0.
    EXPECT_EQ(g_progress, (std::vector<std::pair<unsigned, unsigned>>{{0, 0}}));
}

TEST_F(DownloadTest, PieceSizeFollowsTheSwitch)
{
    Sim::UartModel& uart = board.SwitchBus().uart;
    std::vector<std::uint8_t> data = Payload(64);
    Sim::SwitchConsole::Faults quiet;
    quiet.silent = true;
    for (Image image : {Image::Managed, Image::Unmanaged}) {
        console.SetImage(image);
        console.SetFaults({});
        Drv driver;
        ASSERT_TRUE(driver.Detect());
        // Silenced only after the detection, which needs answers. From here on no 'c' arrives, and
        // the data must still go out.
        console.SetFaults(quiet);
        VscSwitchDownloader downloader(&driver);
        const unsigned writes = uart.txControlWrites;
        // Drops the sleeps made by the detection, so that only those of SendData are counted.
        clock.sleeps.clear();
        ASSERT_TRUE(downloader.SendData(data.data(), 64));
        // The transmitter is started once per piece, so the difference counts pieces: 64 / 16 = 4
        // or 64 / 4 = 16.
        EXPECT_EQ(uart.txControlWrites - writes, image == Image::Managed ? 4u : 16u);
        // A managed switch is paced by reading and records no sleep; an unmanaged one gets one
        // sleep before each of its 16 pieces.
        EXPECT_EQ(clock.sleeps.size(), image == Image::Managed ? 0u : 16u);
    }
    // Built without a driver, the downloader has no switch, and its methods must refuse before
    // they use the pointer.
    VscSwitchDownloader none;
    EXPECT_FALSE(none.DownloadPacket(1, 4, 0, 0, data.data(), 4));
    EXPECT_FALSE(none.OnFileDownloaded(1));
}

} // namespace

}  // namespace Kj4SwitchTestsCases
}  // namespace
