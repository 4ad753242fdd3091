// The switch model: the flags read from a configuration, the three modes,
// the debounced port states, and the Kj3p switch through a fake microcode
// driver and through the board simulator.
#include "ToolboxFixture.h"

#include <Switch/Kj3pSwitch.h>

#include <UcodeApiSystemRecords.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace SwitchModelTestsCases {

namespace {

using namespace Qrv::HwOsManager;

// The model on a switch whose hardware is a record in memory; the port map
// is that of the Kj3p (6 ports) or the Kj4 (9 ports) switch.
template <unsigned N>
class MemorySwitch : public ISwitchImpl<N> {
public:
    using Config = typename ISwitchImpl<N>::Config;
    // Stands for the switch itself. Tests edit it directly, and the model sees the edit only at
    // its next hardware read, so a test calls ReadConfiguration or ReadUpState(true) afterwards.
    Config hardware{};
    bool readFails = false;
    bool setFails = false;
    // Indexed by physical port, not logical. Tests may use index 0 for Zolt because both port maps
    // send logical 0 to physical 0.
    std::vector<bool> up = std::vector<bool>(N, false);
    unsigned sets = 0;

protected:
    bool Hardware_DownloadFile(const std::string&, unsigned, ISwitch::ProgressCallback) override { return false; }
    bool Hardware_StartStopMonitoring(bool) override { return true; }
    bool Hardware_ReadVersion(ISwitch::Version&, bool) override { return true; }
    bool Hardware_ReadConfiguration(Config& config, bool) override
    {
        // Fails before touching `config`, so the caller gets no partly filled record.
        if (readFails)
            return false;
        config = hardware;
        return true;
    }
    bool Hardware_SetConfiguration(Config& config) override
    {
        ++sets;
        if (setFails)
            return false;
        hardware = config;
        return true;
    }
    bool Hardware_ReadUpState(bool out[N]) override
    {
        for (unsigned p = 0; p < N; ++p)
            out[p] = up[p];
        return true;
    }
    bool Hardware_RestoreDefaultSettings() override { return true; }
    bool Hardware_Reset() override { return true; }
    int GetPhysicalPort(unsigned logical) const override
    {
        // Index is the logical port, value the physical one, and -1 marks a port the board lacks.
        // PC LAN 2 (logical 4) is physical 4 on six ports and physical 6 on nine.
        static constexpr int kj3p[9] = {0, 1, 2, 3, 4, 5, -1, -1, -1};
        static constexpr int kj4[9] = {0, 1, 4, 5, 6, 7, 8, 2, 3};
        // Both tables hold nine entries, so a larger number must be turned away before the lookup.
        if (logical > 8)
            return -1;
        return N == 6 ? kj3p[logical] : kj4[logical];
    }
};

// Builds the expected physical port mask from logical ports. It repeats the port tables so that
// the expectations do not come from the switch object under test. {0, 3, 4} gives 1 + 8 + 16 = 25
// on six ports and 1 + 32 + 64 = 97 on nine.
template <unsigned N>
unsigned Mask(std::initializer_list<unsigned> logical)
{
    static constexpr int kj3p[9] = {0, 1, 2, 3, 4, 5, -1, -1, -1};
    static constexpr int kj4[9] = {0, 1, 4, 5, 6, 7, 8, 2, 3};
    unsigned mask = 0;
    for (unsigned l : logical) {
        const int p = N == 6 ? kj3p[l] : kj4[l];
        // An absent port is -1, and shifting by a negative count is undefined, so it adds no bit.
        if (p >= 0)
            mask |= 1u << p;
    }
    return mask;
}

template <typename T>
class SwitchModelTest : public ::testing::Test {};
using Variants = ::testing::Types<MemorySwitch<6>, MemorySwitch<9>>;
// Every typed test below runs twice, once with six ports and once with nine, so port-dependent
// expectations have to branch on N.
TYPED_TEST_SUITE(SwitchModelTest, Variants);

TYPED_TEST(SwitchModelTest, DualPcLanAndRedundancyAreReadFromTheConfiguration)
{
    constexpr unsigned N = TypeParam::PortCount;
    TypeParam sw;
    EXPECT_FALSE(sw.Exists());
    struct Case {
        const char* name;
        std::vector<std::pair<unsigned, unsigned>> vlans; // id, mask
        // Kept apart from vlans.size() because the record carries its own count; a new row must
        // keep the two in step.
        unsigned count;
        unsigned groups;
        bool dual, redundancy;
    };
    const unsigned lan1 = Mask<N>({0, 3}), lan2 = Mask<N>({0, 4}), both = Mask<N>({0, 3, 4});
    // Only the first row counts as dual. The next three each spoil one condition: PC LAN 2 is also
    // in VLAN 1, the fourth VLAN is missing, or id 7 stands in place of 10.
    const Case cases[] = {
        {"dual", {{1, lan1}, {10, 7}, {100, 7}, {2, lan2}}, 4, 0, true, false},
        {"PC LAN 2 also in VLAN 1", {{1, both}, {10, 7}, {100, 7}, {2, lan2}}, 4, 0, false, false},
        {"three VLANs", {{1, lan1}, {10, 7}, {100, 7}}, 3, 0, false, false},
        {"foreign id", {{1, lan1}, {7, 7}, {100, 7}, {2, lan2}}, 4, 0, false, false},
        {"one group is redundancy", {{1, both}, {10, 7}, {100, 7}}, 3, 1, false, true},
    };
    for (const Case& c : cases) {
        // Clears the previous row; otherwise its fourth VLAN entry would linger behind a row with
        // three.
        sw.hardware = {};
        for (unsigned i = 0; i < c.vlans.size(); ++i)
            sw.hardware.vlan.vlans[i] = {c.vlans[i].first, c.vlans[i].second};
        sw.hardware.vlan.vlanCount = c.count;
        sw.hardware.aggr.groupCount = c.groups; // masks left 0
        EXPECT_TRUE(sw.ReadConfiguration(false));
        EXPECT_TRUE(sw.Exists()) << c.name;
        EXPECT_EQ(sw.IsDualPcLanEnabled(), c.dual) << c.name;
        EXPECT_EQ(sw.IsRedundancyEnabled(), c.redundancy) << c.name;
    }
    // A failed read clears all three.
    sw.readFails = true;
    // The call still answers true when the hardware read fails; the failure shows in Exists(). The
    // last row left redundancy on, so the false below proves that it was cleared.
    EXPECT_TRUE(sw.ReadConfiguration(false));
    EXPECT_FALSE(sw.Exists());
    EXPECT_FALSE(sw.IsRedundancyEnabled());
}

TYPED_TEST(SwitchModelTest, ModesBuildTheirPortVlanAndAggregationSettings)
{
    constexpr unsigned N = TypeParam::PortCount;
    TypeParam sw;
    const int lan2 = N == 6 ? 4 : 6;
    sw.ReadConfiguration(false);

    ASSERT_TRUE(sw.SetRedundancyMode());
    // A reference to the fake's record, so the checks after each mode change see what was last
    // written. The modes run one after another on the same switch, which also shows that each
    // undoes the settings of the one before.
    auto& hw = sw.hardware;
    // The unary plus hands the macro a promoted copy; gtest takes its arguments by reference and
    // would print a byte-sized value as a character.
    EXPECT_EQ(+hw.aggr.groupCount, 1u);
    EXPECT_EQ(+hw.aggr.mode, VSC_AGGR_IP_ADDR);
    // Bits 3 and 4 (8 + 16 = 24) or bits 5 and 6 (32 + 64 = 96): the two PC LAN ports in their
    // physical places.
    EXPECT_EQ(+hw.aggr.groupPortMask[0], N == 6 ? 24u : 96u);
    EXPECT_EQ(+hw.vlan.vlanCount, 3u);
    EXPECT_EQ(+hw.vlan.vlans[0].vlanId, 1u);
    EXPECT_EQ(+hw.vlan.vlans[0].portMask, Mask<N>({0, 3, 4}));
    EXPECT_EQ(+hw.vlan.ports[lan2].pvid, 1u);
    EXPECT_TRUE(sw.IsRedundancyEnabled());

    ASSERT_TRUE(sw.SetSinglePCLanMode());
    EXPECT_EQ(+hw.ports.ports[lan2].state, 0);
    EXPECT_EQ(+hw.vlan.vlans[0].portMask, Mask<N>({0, 3}));
    EXPECT_EQ(+hw.aggr.groupCount, 0u);
    EXPECT_EQ(+hw.vlan.vlanCount, 3u);

    ASSERT_TRUE(sw.SetDualPCLanMode());
    EXPECT_EQ(+hw.ports.ports[lan2].state, 1);
    EXPECT_EQ(+hw.vlan.ports[lan2].pvid, 2u);
    EXPECT_EQ(+hw.vlan.vlanCount, 4u);
    EXPECT_EQ(+hw.vlan.vlans[3].vlanId, 2u);
    EXPECT_EQ(+hw.vlan.vlans[3].portMask, Mask<N>({0, 4}));
    // Dual mode must take PC LAN 2 out of the first three VLANs, leaving it in VLAN 2 alone.
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(+hw.vlan.vlans[i].portMask & (1u << lan2), 0u) << i;
    EXPECT_EQ(+hw.aggr.groupCount, 0u);
    EXPECT_EQ(+hw.aggr.groupPortMask[0], 0u);
    EXPECT_TRUE(sw.IsDualPcLanEnabled());
    // The base settings of every present port.
    EXPECT_EQ(+hw.ports.portCount, N);
    EXPECT_EQ(+hw.ports.ports[0].maxFrame, 1518u);
    EXPECT_EQ(+hw.vlan.ports[0].portType, VSC_PORT_C_PORT);
    EXPECT_EQ(+hw.vlan.ports[N == 6 ? 2 : 4].pvid, 10u); // QrvLnk

    sw.SetQrvLnkVlan(33);
    // With the store refused, the mode change must report failure and the flags must still
    // describe the last configuration read.
    sw.setFails = true;
    EXPECT_FALSE(sw.SetSinglePCLanMode());
    EXPECT_TRUE(sw.IsDualPcLanEnabled()); // nothing re-read
}

TYPED_TEST(SwitchModelTest, DebounceTakesThreeUpAndTenDownReadings)
{
    TypeParam sw;
    // Needed first, since port queries answer false until a configuration read has found the
    // switch.
    sw.ReadConfiguration(false);
    // Flapping up, down, up, down, up: stable on the third up reading.
    const bool flaps[] = {true, false, true, false, true};
    for (unsigned i = 0; i < 5; ++i) {
        sw.up[0] = flaps[i];
        ASSERT_TRUE(sw.ReadUpState(false));
        // Before the port is stable, cabled follows the raw reading: true, false, true, false,
        // true. The up readings need not be consecutive to add up to three.
        EXPECT_EQ(sw.IsZoltPortCabled(), flaps[i] || i == 4) << i;
    }
    EXPECT_TRUE(sw.IsZoltUp());
    // Down: raw false at once, cabled for nine more readings.
    sw.up[0] = false;
    for (unsigned i = 1; i <= 10; ++i) {
        sw.ReadUpState(false);
        EXPECT_FALSE(sw.IsZoltUp());
        EXPECT_EQ(sw.IsZoltPortCabled(), i < 10) << i;
    }
}

TYPED_TEST(SwitchModelTest, PortQueriesNeedAnExistingSwitchAndAPresentPort)
{
    constexpr unsigned N = TypeParam::PortCount;
    TypeParam sw;
    sw.up.assign(N, true);
    sw.ReadUpState(false);
    EXPECT_FALSE(sw.IsZoltUp()); // not read yet: does not exist
    // The test makes no second ReadUpState, yet the queries below turn true: the port states were
    // kept and only the existence check held them back.
    sw.ReadConfiguration(false);
    EXPECT_TRUE(sw.IsZoltUp());
    EXPECT_TRUE(sw.IsPCLan2Up());
    // These three logical ports map to -1 on six ports, so they stay down although every entry of
    // `up` is true.
    EXPECT_EQ(sw.IsStrvUp(), N == 9);
    EXPECT_EQ(sw.IsCodec1Up(), N == 9);
    EXPECT_EQ(sw.IsCodec2Up(), N == 9);
    // From the configuration: state, link and loop status.
    sw.hardware.ports.ports[0] = {1, VSC_SWITCH_PORT_SPEED_AUTO, 0, VSC_SWITCH_PORT_SPEED_DOWN, 1518};
    sw.hardware.ports.ports[1] = {1, VSC_SWITCH_PORT_SPEED_AUTO, 0, VSC_SWITCH_PORT_SPEED_1000FDX, 1518};
    sw.hardware.loopStatus[1] = 1;
    EXPECT_TRUE(sw.ReadUpState(true));
    EXPECT_FALSE(sw.IsZoltUp());
    EXPECT_TRUE(sw.IsVp4Up());
}

// ---- Kj3p --------------------------------------------------------------------

class FakeBrzDrv : public IBrzDrv {
public:
    KJ3P_SWITCH_CONFIG config{};
    // The result of every command here. Any value but 0 also leaves the caller's buffers and the
    // stored configuration untouched.
    int status = 0;
    std::vector<std::uint8_t> window = std::vector<std::uint8_t>(32768, 0);
    std::vector<int> infos;
    // One mode byte, seven four-byte words at offsets 1 to 28, then the flags from offset 29.
    std::uint8_t versionImage[31] = {};
    // Starts at a value that is neither 0 nor 1, so a request that never arrived cannot pass for a
    // real one.
    std::uint8_t versionRequest = 0xFF;

    int GetSwitchVersion(SYSTEM_GET_SWITCH_VERSION_COMMAND_PARAMS* v) override
    {
        // The first byte of the buffer carries the request in and the mode out, so it must be
        // saved before the copy overwrites it.
        versionRequest = reinterpret_cast<std::uint8_t*>(v)[0];
        if (status == 0)
            std::memcpy(v, versionImage, sizeof versionImage);
        return status;
    }
    int GetSwitchConfiguration(KJ3P_SWITCH_CONFIG* c, KJ3P_SWITCH_INFO which) override
    {
        infos.push_back(which);
        if (status == 0)
            *c = config;
        return status;
    }
    int SetSwitchConfiguration(const KJ3P_SWITCH_CONFIG* c) override
    {
        if (status == 0)
            config = *c;
        return status;
    }
    int RestoreSwitchDefaultConfiguration() override { return status; }
    int StartStopSwitchMonitoring(bool) override { return status; }
    int SwitchDownloadFile(FILE*, unsigned, ProgressCallback) override { return status; }
    int ResetSwitch() override { return status; }
    volatile std::uint8_t* ComRam() override { return window.data(); }
};

class Kj3pTest : public ::testing::Test {
protected:
    // Must run before a test makes its switch, as the driver applies only to switches made
    // afterwards. TearDown puts null back because the setting is static and would otherwise reach
    // the board test below, which needs the toolbox.
    void SetUp() override { Kj3pSwitch::SetTestDriver(driver); }
    void TearDown() override { Kj3pSwitch::SetTestDriver(nullptr); }
    std::shared_ptr<FakeBrzDrv> driver = std::make_shared<FakeBrzDrv>();
};

TEST_F(Kj3pTest, HooksGoThroughTheDriver)
{
    Kj3pSwitch sw;
    sw.ReadConfiguration(true);
    sw.ReadConfiguration(false);
    // A refresh asks the microcode for record 255, a plain read for record 0.
    EXPECT_EQ(driver->infos, (std::vector<int>{255, 0}));
    EXPECT_TRUE(sw.Exists());

    // Physical port 3 is PC LAN 1. The value 7 shows that a port byte other than 1 also counts as
    // up.
    driver->window[Kj3pSwitch::PortUpOffset + 3] = 7;
    ASSERT_TRUE(sw.ReadUpState(false));
    EXPECT_TRUE(sw.IsPCLan1Up());
    EXPECT_FALSE(sw.IsZoltUp());

    // Version: mode byte 2 sets the first flag; words and flags copied.
    driver->versionImage[0] = 2;
    const std::uint32_t word = 0x01020304;
    // Copied with memcpy because the word starts at the odd offset 1, where a direct 32-bit store
    // would be misaligned.
    std::memcpy(driver->versionImage + 1, &word, 4);
    driver->versionImage[29] = 1;
    ASSERT_TRUE(sw.ReadVersion(true));
    EXPECT_EQ(driver->versionRequest, 1);
    ISwitch::Version v;
    sw.GetVersion(v);
    EXPECT_TRUE(v.modeTwo);
    EXPECT_FALSE(v.modeOne);
    EXPECT_EQ(+v.words[0], word);
    EXPECT_EQ(+v.bootloader, 1);

    // The driver still answers 0 here, so the failure comes from the file that cannot be opened.
    EXPECT_FALSE(sw.DownloadUCode("/nonexistent/image.bin", nullptr));

    driver->status = 3;
    EXPECT_FALSE(sw.Reset());
    EXPECT_FALSE(sw.ReadVersion(false));
    sw.GetVersion(v);
    EXPECT_TRUE(v.modeTwo); // a failed read leaves the version
    sw.ReadConfiguration(false);
    EXPECT_FALSE(sw.Exists());
    // The port byte is still 7; the answer turns false because the failed configuration read says
    // the switch no longer exists.
    EXPECT_FALSE(sw.IsPCLan1Up());
    EXPECT_FALSE(sw.EnableUcodePort(true));
}

class Kj3pBoardTest : public MicrocodeTest::ToolboxFixture {};

TEST_F(Kj3pBoardTest, RecordAndPortBytesRoundTripThroughTheBoard)
{
    board.Start();
    KJ3P_SWITCH_CONFIG initial{};
    initial.f52.vlanCount = 3;
    initial.f52.f46[0] = {1, 9};
    // Differs from the 5 expected after the mode change, so the later check proves that the field
    // was written.
    initial.f138.aggrMode = 2;
    initial.f155.igmpEnabled = 1;
    initial.f155.f5[2].f0 = 77;
    sim->SetSwitchConfig(initial);
    Kj3pSwitch sw;
    sw.ReadConfiguration(true);
    ASSERT_TRUE(sw.Exists());
    ASSERT_TRUE(sw.SetRedundancyMode());
    const KJ3P_SWITCH_CONFIG stored = sim->SwitchConfig();
    EXPECT_EQ(+stored.f138.aggrGroupPortMask[0], 24u);
    EXPECT_EQ(+stored.f138.aggrMode, 5);
    EXPECT_EQ(+stored.f155.f5[2].f0, 77u); // IGMP kept whole
    EXPECT_EQ(+stored.f0.portCount, 6u);
    const auto cached = sw.GetCachedConfiguration();
    // Compares raw bytes, so the model's configuration and the microcode's record must agree in
    // layout as well as in values.
    EXPECT_EQ(std::memcmp(&cached, &stored, sizeof stored), 0);
    EXPECT_TRUE(sw.IsRedundancyEnabled());

    // Listed by physical port: 0, 3 and 4 are up, which are Zolt, PC LAN 1 and PC LAN 2.
    sim->SetSwitchPortsUp({1, 0, 0, 1, 1, 0});
    // Three readings are what the debounce takes to call a port stable.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(sw.ReadUpState(false));
    EXPECT_TRUE(sw.IsZoltUp());
    EXPECT_TRUE(sw.IsZoltPortCabled());
    EXPECT_TRUE(sw.IsPCLan1Up());
    EXPECT_TRUE(sw.IsPCLan2Up());
    EXPECT_FALSE(sw.IsVp4Up());
    EXPECT_FALSE(sw.IsUcodeUp());
}

} // namespace

}  // namespace SwitchModelTestsCases
}  // namespace
