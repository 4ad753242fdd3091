// The IP streaming categories of the video codec module screen: settings,
// status and PTP views from the microcode's answers, and the monitoring
// values read from (and changed in) the process's monitoring editor, which
// the codec status publication shares from another thread.
#include "ScreenProbes.h"
#include "ScreenTestSupport.h"
#include "UCodeDebugScreenCodVModule.h"

#include <Qrv/Monitoring/MonitoringEditor.hpp>
#include <Qrv/Sim/RootedConfigurationService.hpp>
#include <Qrv/Tavrolix/Monitoring/ServerMonitoring.hpp>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace CodVModuleIpScreenTestsCases {

using namespace MicrocodeDebugTest;
using Qrv::Tavrolix::Monitoring::ServerMonitoring;

namespace {
constexpr unsigned PgUp = 274, PgDn = 276;

class CodVModuleIp : public ScreenFixture {
protected:
    // The module type is reset through a static call, as it belongs to the class and not to one
    // screen; a type left by an earlier test could otherwise change what this one sees.
    CodVModuleIp() { CUCodeDebugScreenCodVModule::S_ResetModuleType(); }
    void ToCategory(unsigned category)
    {
        // 'C' goes round the categories, so a lower one is reached by wrapping.
        while (screen.Category() != category)
            screen.Key('C');
    }
    Grid Answer(std::uint32_t subPage, std::uint32_t module = 0, int full = 1)
    {
        // Takes one answer of the microcode and returns the grid drawn from it. The screen keeps
        // what each sub-page brought, so several calls in a row build up the data of several
        // views.
        Load(ScreenProbes::CodecModulePage(subPage, module));
        return Draw(screen, full);
    }
    void ToSettings(unsigned section, unsigned sub)
    {
        // Page Down walks the sections and their sub-views in one ring. Call this in category 6
        // and with a pair that exists, such as 3 and 1, or the loop does not end.
        while (screen.SettingsSection() != section || screen.SettingsSubView() != sub)
            screen.Key(PgDn);
    }
    CUCodeDebugScreenCodVModule screen;
};
} // namespace

TEST_F(CodVModuleIp, SettingsAskTheirSubPagesInTurn)
{
    ToCategory(6);
    // Each pair is the sub-page just answered and the one the screen must ask for next in word 1.
    // The settings go round 6, 7, 8, 9, and an answer from outside that range, such as 3 or 12,
    // starts the round again at 6.
    const std::uint32_t expected[][2] = {{6, 7}, {7, 8}, {8, 9}, {9, 6}, {3, 6}, {12, 6}};
    for (const auto& e : expected) {
        BlockBuilder b;
        b.Word(0, e[0]);
        Load(b);
        Draw(screen, 0);
        EXPECT_EQ(OutWord(1), e[1]) << "after answer " << e[0];
    }
    ToCategory(7);
    // The status works the same way over 10 to 13. PTP and monitoring have one sub-page each, 14
    // and 15, so no answer is needed before they ask.
    const std::uint32_t status[][2] = {{10, 11}, {11, 12}, {12, 13}, {13, 10}, {6, 10}};
    for (const auto& e : status) {
        BlockBuilder b;
        b.Word(0, e[0]);
        Load(b);
        Draw(screen, 0);
        EXPECT_EQ(OutWord(1), e[1]) << "after answer " << e[0];
    }
    ToCategory(8);
    Draw(screen, 0);
    EXPECT_EQ(OutWord(1), 14u);
    ToCategory(9);
    Draw(screen, 0);
    EXPECT_EQ(OutWord(1), 15u);
}

TEST_F(CodVModuleIp, SettingsViews)
{
    ToCategory(6);
    Answer(7);
    Answer(8);
    Answer(9);
    // Sub-page 6 is answered last and as module 3, and the title takes its module number from it.
    // The three answers before it fill the views reached below with Page Down.
    Grid g = Answer(6, 3);
    ExpectRows(g, {{3, "VCodec module #03 - IP streaming settings (01/07) - IP streaming interfaces"},
                   {5, "IF DHCP NAT  IP address       Netmask          Default gateway  NAT address"},
                   {6, "0  no   yes  010.000.000.010  255.255.255.000  010.000.000.001  192.168.001.020"},
                   {7, "1  yes  no   010.000.000.011  255.255.255.000  010.000.000.001  192.168.001.021"},
                   {25, "c/C: Category - PG UP/DOWN: Page"}});
    screen.Key(PgDn);
    g = Draw(screen, 1);
    ExpectRows(g, {{6, "0  03 sip,sp        239.001.001.001 05004 ___.___.___.___ _____ 01 y"},
                   {7, "      sip,sp        ___.___.___.___ _____ ___.___.___.___ _____ __ _"},
                   {8, "1  00 _____________ ___.___.___.___ _____ ___.___.___.___ _____ __ _"}});
    screen.Key(PgDn);
    g = Draw(screen, 1);
    // Interface fields that are not in use are drawn as underscores of the same width, so that the
    // columns stay in line.
    ExpectRows(g, {{6, "0   yes sfp1      32 r&c 07000    239.010.000.000 06000 0x00000100 0xabcd0000"},
                   {7, "        sfp2      32 r&c 07100    239.020.000.000 06100 0x00000100 0xabcd0000"},
                   {8, "1   yes sfp1             07001    239.010.000.001 06001 0x00000101 0xabcd0001"},
                   {9, "        _________ ______ _____    ___.___.___.___ _____ 0x________ 0x________"},
                   {19, "Timestamps source: PTP     - RTP payload: 96"}});
    // The second sub-view starts at output 4 and is shorter than the first, with its closing rule
    // already on row 14.
    ToSettings(6, 1);
    g = Draw(screen, 1);
    ExpectRows(g, {{3, "VCodec module #03 - IP streaming settings (07/07) - Metadatas IP output streams"},
                   {6, "4   no  _________ _________ _____    ___.___.___.___ _____ 0x________"},
                   {14, "        --------- --------- ----- ---------------- ----- ----------"},
                   {23, "RTP payload: 100"}});
    ToSettings(3, 0);
    g = Draw(screen, 1);
    ExpectRows(g, {{6, "00 02 sip,sp,dip,dp 010.001.000.000 05000 239.003.000.000 05100 00 02 01 n"},
                   {7, "      sip,sp,dip,dp 010.002.000.000 05200 239.004.000.000 05300 00 02 02 n"},
                   {9, "      _____________ ___.___.___.___ _____ ___.___.___.___ _____ __ __ __ _"}});
}

TEST_F(CodVModuleIp, TextTablesShowBlanksOutsideThem)
{
    // The texts are drawn inside table rows, so a number outside a table has to give blanks of
    // that table's full width: 6, 13, 9, 25 and 16 characters. A shorter text would shift the
    // columns after it.
    EXPECT_EQ(std::string(CUCodeDebugScreenCodVModule::getFECTypesText(9)), "      ");
    EXPECT_EQ(std::string(CUCodeDebugScreenCodVModule::getFiltersText(5)), "sip,sp       ");
    EXPECT_EQ(std::string(CUCodeDebugScreenCodVModule::getFiltersText(16)), std::string(13, ' '));
    EXPECT_EQ(std::string(CUCodeDebugScreenCodVModule::getOutputInterfacesText(4)), std::string(9, ' '));
    EXPECT_EQ(std::string(CUCodeDebugScreenCodVModule::getPTPProfileText(5)), std::string(25, ' '));
    EXPECT_EQ(std::string(CUCodeDebugScreenCodVModule::getPTPProfileText(2)), "SMPTE_2059               ");
    EXPECT_EQ(std::string(CUCodeDebugScreenCodVModule::getPacketTimeText(2)), std::string(16, ' '));
}

TEST_F(CodVModuleIp, ViewCyclingWithSubViewMemory)
{
    ToCategory(6);
    // Page Down through the ten views and back to 0.
    const unsigned down[][2] = {{1, 0}, {2, 0}, {3, 0}, {3, 1}, {4, 0}, {4, 1}, {5, 0}, {6, 0}, {6, 1}, {0, 0}};
    for (const auto& v : down) {
        screen.Key(PgDn);
        EXPECT_EQ(screen.SettingsSection(), v[0]);
        EXPECT_EQ(screen.SettingsSubView(), v[1]);
    }
    const unsigned up[][2] = {{6, 1}, {6, 0}, {5, 0}, {4, 1}, {4, 0}, {3, 1}, {3, 0}, {2, 0}};
    for (const auto& v : up) {
        screen.Key(PgUp);
        EXPECT_EQ(screen.SettingsSection(), v[0]);
        EXPECT_EQ(screen.SettingsSubView(), v[1]);
    }
    ToCategory(9);
    // The monitoring sections have 1, 1, 1, 3, 7, 3 and 1 views, 17 in all, so 17 presses come
    // back to the start.
    for (int i = 0; i < 17; ++i)
        screen.Key(PgDn);
    EXPECT_EQ(screen.MonitoringSection(), 0u);
    screen.Key(PgUp);
    EXPECT_EQ(screen.MonitoringSection(), 6u);
    screen.Key(PgUp);
    EXPECT_EQ(screen.MonitoringSection(), 5u);
    EXPECT_EQ(screen.MonitoringSubView(), 2u);
    // From the last view of section 5, two presses reach its first one and the third enters
    // section 4 at sub-view 6.
    screen.Key(PgUp);
    screen.Key(PgUp);
    screen.Key(PgUp);
    EXPECT_EQ(screen.MonitoringSection(), 4u);
    EXPECT_EQ(screen.MonitoringSubView(), 6u) << "back into 4 at the view last used there";
    // Two presses up lead to sub-view 4 of section 4. Three down pass 5 and 6 and enter section 5,
    // so that the next press up must find section 4 at sub-view 6 again.
    screen.Key(PgUp);
    screen.Key(PgUp);
    screen.Key(PgDn);
    screen.Key(PgDn);
    screen.Key(PgDn);
    EXPECT_EQ(screen.MonitoringSection(), 5u);
    screen.Key(PgUp);
    EXPECT_EQ(screen.MonitoringSection(), 4u);
    EXPECT_EQ(screen.MonitoringSubView(), 6u);
    ToCategory(7);
    // The four status views form a ring: up from 0 gives 3, and down from 3 gives 0.
    screen.Key(PgUp);
    EXPECT_EQ(screen.StatusView(), 3u);
    screen.Key(PgDn);
    EXPECT_EQ(screen.StatusView(), 0u);
}

TEST_F(CodVModuleIp, StatusViewsAndPtp)
{
    ToCategory(7);
    Answer(11);
    Grid g = Answer(10, 1);
    // The Mbps rows are worked out from the bytes per second: 125000000 x 8 / 1000000 is 1000, and
    // 2500000 gives 20.
    ExpectRows(g, {{3, "VCodec module #01 IP streaming status (01/04) - IP streaming interfaces"},
                   {5, "SFP        0              1"},
                   {6, "MacAddress 0x001122334455 0x001122334456"},
                   {7, "CRCErrors  0x00000000     0x00000010"},
                   {13, "RxBytesSec 000125000000   000002500000"},
                   {14, "RxMbps     001000         000020"},
                   {16, "TxMbps     000500         000000"},
                   {25, "c/C: Category - PG UP/DOWN: Page- r/R: Reset counters"}});
    screen.Key(PgDn);
    g = Draw(screen, 1);
    ExpectRows(g, {{5, "In Sts  Mean delay InPM InDtUs"}, {6, "0  0x01 0x000003e8 0x03 -00002"}});
    ToCategory(8);
    g = Answer(14, 1);
    ExpectRows(g, {{3, "VCodec module #01 PTP infos"},
                   {5, "PTP engine: enabled"},
                   {6, "PTP locked: yes"},
                   {9, "0  slave only   SMPTE_2059                0x7f   0x10"},
                   {10, "1  master/slave AES67_2015                0x00   0x00"},
                   {16, "ClockValue:     0x0102030405060708        PTP mean delta: 000000000250"},
                   {19, "InfosUpdateCnt: 0x11"},
                   {23, "InfosUpdateCnt: 0x12"}});
    BlockBuilder notMaster;
    // The block carries a 64-bit value, but a module that is not master is expected to show dashes
    // for its clock.
    notMaster.Word(0, 14).Word(1, 1).U8(22, 0).Be64(23, 5);
    Load(notMaster);
    g = Draw(screen, 1);
    ExpectRows(g, {{13, "Master module: no"}, {16, "ClockValue:     0x----------------        PTP mean delta: 000000000000"}});
}

// ---------------------------------------------------------------- category 9

namespace {
// One stand-in configuration service for this program, under a root of its
// own; the process's editor is bound to it once.
std::shared_ptr<Qrv::Monitoring::MonitoringEditor> BoundEditor()
{
    // Both pointers live until the program ends, and the service is declared first so that it is
    // destroyed after the editor. Tests in this file share the one editor and the data set in it.
    static std::unique_ptr<Qrv::Sim::RootedConfigurationService> service;
    static std::shared_ptr<Qrv::Monitoring::MonitoringEditor> editor;
    if (editor == nullptr) {
        const char* current = std::getenv("QRV_ROOT");
        // Copied to a string, because the pointer from getenv may no longer be valid once the
        // environment has been changed.
        const std::string saved = current != nullptr ? current : "";
        if (service == nullptr)
            service = std::make_unique<Qrv::Sim::RootedConfigurationService>("qrv-ucode-debug");
        // A failure leaves the editor null and is not passed on, so that QRV_ROOT is still put
        // back below. The next call tries again with the same service, and the fixture's SetUp
        // reports the null.
        try {
            editor = ServerMonitoring::GetMonitoringEditor();
        } catch (const std::exception&) {
        }
        // A variable that was not set is removed again and not set to an empty string, as programs
        // can tell the two apart.
        if (current != nullptr)
            ::setenv("QRV_ROOT", saved.c_str(), 1);
        else
            ::unsetenv("QRV_ROOT");
    }
    return editor;
}

void SetLocal(const std::string& key, const std::string& value)
{
    // The mutex is the one the publisher thread takes. It is not recursive, so a caller that
    // already holds it must not call this or Local(). The value is set without a commit.
    std::lock_guard<std::mutex> lock(ServerMonitoring::EditorMutex());
    BoundEditor()->GetData().Set(key, value);
}
std::string Local(const std::string& key)
{
    std::lock_guard<std::mutex> lock(ServerMonitoring::EditorMutex());
    return BoundEditor()->GetData().Get(key);
}

class Monitoring : public CodVModuleIp {
protected:
    void SetUp() override
    {
        // The base SetUp prepares the fixture before the category is chosen. If the editor is
        // missing, the assertion ends SetUp and the test body is not run. The answer sets the
        // module number, which becomes part of the keys shown, as in "IP/Module/2/".
        CodVModuleIp::SetUp();
        ASSERT_NE(BoundEditor(), nullptr);
        ToCategory(9);
        // Module 2 from its last answer.
        Answer(15, 2);
    }
};
} // namespace

TEST_F(Monitoring, KeysAndValuesWithBlanksForAbsentKeys)
{
    SetLocal("SDI/Module/2/input/0/crc_errors", "17");
    SetLocal("SDI/Module/2/input/3/pvid_errors", "4");
    Grid g = Draw(screen, 1);
    ExpectRows(g, {{3, "VCodec module #02 Monitoring status (01/07) - SDI inputs"},
                   {5, "SDI/Module/2/input/0/crc_errors:17"},
                   {6, "SDI/Module/2/input/0/pvid_errors:"},
                   {12, "SDI/Module/2/input/3/pvid_errors:4"}});
    // The key and its colon take 32 characters, so the value starts at column 33. The blanks after
    // it wipe out a longer value drawn there before.
    EXPECT_EQ(g.At(5, 33, 13), "17           ") << "padded to 12";
    screen.Key(PgDn);
    g = Draw(screen, 1);
    ExpectRows(g, {{5, "IP/Module/2/C/crc_errors:"},
                   {12, "IP/Module/2/C/mac_address:"},
                   {20, "IP/Module/2/D/mac_address:"},
                   {25, "c/C: Category - PG UP/DOWN: Page - b/B: Burst of 1 Gbps - o/O: Overflow at 10 Gb"}});
    // The four presses pass the DHCP section and two video sub-views. With two inputs in each, the
    // third sub-view shows inputs 4 and 5.
    for (int i = 0; i < 4; ++i)
        screen.Key(PgDn);
    g = Draw(screen, 1);
    ExpectRows(g, {{3, "VCodec module #02 Monitoring status (04/07) - Video IP inputs"},
                   {5, "IP/Module/2/input/4/video/management_logic_run_count:"},
                   {16, "IP/Module/2/input/5/video/receiver_input_streams_delta_us:"}});
    ToCategory(0);
    ToCategory(9);
    // Pages on until the PTP section, whichever section the category opens with.
    while (screen.MonitoringSection() != 6)
        screen.Key(PgDn);
    SetLocal("IP/Module/2/PTP/locked", "1");
    g = Draw(screen, 1);
    ExpectRows(g, {{5, "IP/Module/2/PTP/gm_clock_id:"}, {8, "IP/Module/2/PTP/locked:1"}});
}

TEST_F(Monitoring, BurstAndOverflowChangeTheLocalDataOnly)
{
    const std::string key = "IP/Module/2/C/rx_bytes_per_sec";
    std::int32_t revision;
    {
        // The lock sits in a block of its own, since SetLocal() and Local() take the same mutex
        // further down.
        std::lock_guard<std::mutex> lock(ServerMonitoring::EditorMutex());
        revision = BoundEditor()->GetRevision();
    }
    screen.Key(PgDn);
    struct Row {
        std::string before;
        unsigned key;
        std::string after;
    };
    // 'b' adds 134217728 (2^27 bytes, 1 Gbit) to the value. Text that is empty, not wholly a
    // number or too large for 64 bits counts as 0. A sum above the largest signed 64-bit number
    // stops there, and -134217728 comes to 0. 'o' ignores the old value: 5 becomes 11 x 134217728
    // = 1476395008. Upper and lower case do the same.
    const Row rows[] = {{"", 'b', "134217728"},
                        {"134217728", 'B', "268435456"},
                        {"abc", 'b', "134217728"},
                        {"12x", 'b', "134217728"},
                        {"99999999999999999999", 'b', "134217728"},
                        {"9223372036854775000", 'b', "9223372036854775807"},
                        {"-134217728", 'b', "0"},
                        {"5", 'o', "1476395008"},
                        {"5", 'O', "1476395008"}};
    for (const Row& r : rows) {
        SetLocal(key, r.before);
        screen.Key(r.key);
        EXPECT_EQ(Local(key), r.after) << r.before << " " << r.key;
    }
    // Only on the SFP section.
    screen.Key(PgDn);
    // The screen is now on the DHCP section, so the key must leave the value at 1.
    SetLocal(key, "1");
    screen.Key('b');
    EXPECT_EQ(Local(key), "1");
    // Nothing was committed.
    std::lock_guard<std::mutex> lock(ServerMonitoring::EditorMutex());
    // An equal revision shows that the bursts stayed in the editor's data. The lock is taken after
    // the last Local() call, which would block on it.
    EXPECT_EQ(BoundEditor()->GetRevision(), revision);
}

// A publisher sets and commits from another thread, as the codec status
// publication does, while the display thread draws and presses "b".
TEST_F(Monitoring, PublisherBesideDrawsAndBursts)
{
    // The SFP section is where 'b' has an effect, so that the display thread writes as well as
    // reads.
    screen.Key(PgDn);
    std::atomic<bool> stop{false};
    // The thread uses stop by reference, so it has to be joined before stop goes out of scope.
    std::thread publisher([&stop] {
        for (int i = 0; i < 200 && !stop.load(); ++i) {
            // Taken anew in each round, so that the display thread can get in between two updates.
            std::lock_guard<std::mutex> lock(ServerMonitoring::EditorMutex());
            auto editor = BoundEditor();
            editor->GetData().Set("IP/Module/2/C/crc_errors", std::to_string(i));
            // The length runs from 0 to 39 digits, so draws meet an empty value as well as ones
            // far wider than their field and too large for 64 bits.
            editor->GetData().Set("IP/Module/2/D/tx_bytes_per_sec", std::string(static_cast<std::size_t>(i % 40), '7'));
            if (i % 20 == 0)
                editor->Commit();
        }
    });
    // No lock is held around these calls, so the test relies on the screen's own locking. One draw
    // in ten is a full one.
    for (int i = 0; i < 200; ++i) {
        Draw(screen, i % 10 == 0);
        screen.Key('b');
    }
    stop = true;
    // Joining first means that the last check runs with no other thread at work; a thread still
    // joinable when destroyed would end the program.
    publisher.join();
    EXPECT_FALSE(Local("IP/Module/2/C/rx_bytes_per_sec").empty());
}

TEST_F(CodVModuleIp, RemainingSettingsAndStatusViews)
{
    ToCategory(6);
    // Sub-pages 8 and 9 hold the data of the three sections visited here.
    Answer(8);
    Answer(9);
    ToSettings(4, 0);
    Grid g = Draw(screen, 1);
    // An output takes two rows, one for each interface, so output 3 is on row 6 + 3 x 2 = 12. It
    // is disabled and shows underscores.
    ExpectRows(g, {{5, "Out Ena Interface Src port Dest IP         port  midx mcnt ts_offset"},
                   {6, "00  yes sfp1      05500    239.005.000.000 05400 00   01   0x00000200"},
                   {7, "        sfp2      05700    239.006.000.000 05600 00   01   0x00000200"},
                   {12, "03  no  _________ _____    ___.___.___.___ _____ __   __   0x________"},
                   {23, "Packet time: 1 millisecond    - RTP payload: 97 - Timestamps source: PTP"}});
    ToSettings(5, 0);
    g = Draw(screen, 1);
    ExpectRows(g, {{6, "0  01 sip,sp,dip,dp 010.003.000.000 04000 239.007.000.000 04100 01 y"},
                   {7, "      _____________ ___.___.___.___ _____ ___.___.___.___ _____ __ _"},
                   {9, "      sip,sp,dip,dp 010.004.001.000 04201 239.008.001.000 04301 02 y"},
                   {10, "1  01 _____________ ___.___.___.___ _____ ___.___.___.___ _____ __ _"}});
    ToSettings(6, 0);
    g = Draw(screen, 1);
    ExpectRows(g, {{6, "0   yes sfp1      vanc      03100    239.009.000.000 03000 0xc0de0000"},
                   {7, "        sfp1      vanc      03300    239.010.000.000 03200 0xc0de0000"},
                   {8, "0   no  _________ _________ _____    ___.___.___.___ _____ 0x________"}});
    ToCategory(7);
    // These answers fill the last two status views, which are reached with Page Down. The module
    // is 0 by default, hence #00 in the title.
    Answer(12);
    Answer(13);
    screen.Key(PgDn);
    screen.Key(PgDn);
    g = Draw(screen, 1);
    // An input takes one row here, which puts input 15 on row 6 + 15 = 21.
    ExpectRows(g, {{3, "VCodec module #00 IP streaming status (03/04) - Audio IP inputs"},
                   {21, "15 0x01 0x000003f7 0x03 +00013"}});
    screen.Key(PgDn);
    g = Draw(screen, 1);
    ExpectRows(g, {{5, "In Sts  InPM0 InDtS0 InPM1 InDtS1"}, {6, "00 0x01 0x01  +00012 0x02  -00007"}});
}

TEST_F(Monitoring, DhcpAudioAndMetadataSections)
{
    SetLocal("IP/Module/2/D/dhcp_default_gateway", "10.0.0.1");
    SetLocal("IP/Module/2/input/13/audio/receiver_input_streams_delta_samples", "-4");
    SetLocal("IP/Module/2/input/5/ancillary/receiver_input_streams_1_delta_us", "250");
    struct View {
        unsigned section, sub;
        std::vector<std::pair<int, std::string>> rows;
    };
    // Sub-view s shows inputs 2s and 2s + 1: audio sub-view 6 has 12 and 13, and metadata sub-view
    // 2 has 4 and 5. The views are listed in the order in which Page Down meets them.
    const View views[] = {
        {2, 0, {{3, "VCodec module #02 Monitoring status (03/07) - DHCP"}, {12, "IP/Module/2/D/dhcp_default_gateway:10.0.0.1"}}},
        {4, 6, {{5, "IP/Module/2/input/12/audio/management_logic_run_count:"},
                {16, "IP/Module/2/input/13/audio/receiver_input_streams_delta_samples:-4"}}},
        {5, 2, {{3, "VCodec module #02 Monitoring status (06/07) - Metadatas IP inputs"},
                {5, "IP/Module/2/input/4/ancillary/management_logic_run_count:"},
                {18, "IP/Module/2/input/5/ancillary/receiver_input_streams_1_delta_us:250"}}},
    };
    for (const View& v : views) {
        while (screen.MonitoringSection() != v.section || screen.MonitoringSubView() != v.sub)
            screen.Key(PgDn);
        ExpectRows(Draw(screen, 1), v.rows);
    }
}

}  // namespace CodVModuleIpScreenTestsCases
}  // namespace
