// The codec management module run from the background task against the
// simulated board and the stand-in configuration service: what one cycle
// leaves in the service's "Monitoring" document.
#include "CodecTestSupport.h"

#include <map>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace IntegrationTestsCases {

namespace {

using namespace CodecTest;

// The service and its document outlive a single test, so exact key counts hold only because SetUp
// empties the document first.
class CodecIntegrationTest : public CodecFixture {
protected:
    void SetUp() override
    {
        CodecFixture::SetUp();
        // Start from an empty document: earlier tests of the program wrote theirs.
        auto editor = BindEditor();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without an
        // editor.
        ASSERT_NE(editor, nullptr);
        // This is the mutex the publisher waits for. It is not recursive, so nothing may publish
        // from this thread until SetUp returns.
        std::lock_guard<std::mutex> lock(ServerMonitoring::EditorMutex());
        editor->GetData().Clear();
        // A result of 1 is handled as the service holding a newer revision. Update brings that
        // document in, old keys included, so it has to be cleared again before the second commit.
        if (editor->Commit() == 1) {
            editor->Update();
            editor->GetData().Clear();
            editor->Commit();
        }
    }

    // One whole cycle from the wait step, the way the hub's background task runs it.
    void RunOneCycle()
    {
        clock.now += 1000000;
        cBrzBase::AllBgTask();
        // Without this check a cycle that did not start would end the loop below at once, and the
        // test would read an unchanged document. A failure here leaves only this helper; the
        // calling test goes on.
        ASSERT_NE(CVcodecsManagement::Instance()->RefreshState(), CVcodecsManagement::StepWait);
        // A cycle is spread over many background passes. The bound of 1000 stops a state machine
        // that does not return to the wait step from hanging the run.
        for (int pass = 0; pass < 1000 && CVcodecsManagement::Instance()->RefreshState() != CVcodecsManagement::StepWait;
             ++pass)
            cBrzBase::AllBgTask();
    }

    static std::map<std::string, std::string> WithPrefix(const std::string& prefix)
    {
        std::map<std::string, std::string> out;
        // Held in a local so that the document outlives the loop over its values.
        const auto published = Published();
        for (auto& [key, value] : published.Values())
            if (key.rfind(prefix, 0) == 0)
                out[key] = value;
        return out;
    }
};

// The 168 keys are 2 interfaces x 8, 4 video inputs x 6, 16 audio inputs x 6, 4 ancillary inputs x
// 7 and 4 for PTP: 16 + 24 + 96 + 28 + 4.
TEST_F(CodecIntegrationTest, TwoIpModulesPublish168KeysEach)
{
    for (std::uint32_t m = 0; m < 2; ++m) {
        // The base differs per module and the counters step up from it, so a swapped field or
        // module shows. Module 1 starts at 0x200: its C port has CRC errors 0x200, and its D
        // port's receive rate is 0x216, published in decimal as 534.
        sim->SetModuleStatusImage(216, m, Image(Interfaces(m, 0x100 * (m + 1), m == 0 ? "00:aa:00:00:00:01" : "00:bb:00:00:00:01")));
        // State 4 reads "running" in the video list. The delta falls by one per input, so input 3
        // gets -3 - 3 = -6.
        sim->SetModuleStatusImage(218, m, Image(Receivers<UCODE_API_VCODEC_READ_GV4_VIDEO_IP_INPUTS_STATUS>(m, 4, -3)));
        // State 11 is one past the audio list and must come out as "unknown". Input 15 gets the
        // delta 20 - 15 = 5.
        sim->SetModuleStatusImage(219, m, Image(Receivers<UCODE_API_VCODEC_READ_GV4_AUDIO_IP_INPUTS_STATUS>(m, 11, 20)));
        sim->SetModuleStatusImage(220, m, Image(Metadatas(m, 6)));
        // The last argument is the lock flag, so module 0 is unlocked and module 1 locked.
        sim->SetModuleStatusImage(221, m, Image(Ptp(m, 0x10 + m, 0xA0 + m, 1, m)));
    }
    CVcodecsManagement::Init(CVcodecsManagement::IP, 2, 3000);
    RunOneCycle();

    const auto module0 = WithPrefix("IP/Module/0/");
    const auto module1 = WithPrefix("IP/Module/1/");
    EXPECT_EQ(module0.size(), 168u);
    EXPECT_EQ(module1.size(), 168u);
    // Twice 168, which leaves no room for a key outside the two module prefixes.
    EXPECT_EQ(Published().Size(), 336u);
    const std::pair<const char*, const char*> expected[] = {
        {"IP/Module/1/C/crc_errors", "0x00000200"},
        {"IP/Module/1/D/packet_ok_counter", "0x00000213"},
        {"IP/Module/1/D/overflow_errors", "0x00000211"},
        {"IP/Module/1/D/pause_frame_counter", "0x00000214"},
        {"IP/Module/1/D/hps_rx_overflow_errors", "0x00000215"},
        {"IP/Module/1/D/rx_bytes_per_sec", "534"},
        {"IP/Module/1/D/tx_bytes_per_sec", "535"},
        {"IP/Module/1/C/mac_address", "00:bb:00:00:00:01"},
        {"IP/Module/0/D/mac_address", "00:11:22:33:44:56"},
        {"IP/Module/0/input/3/video/management_logic_run_count", "0x0000000d"},
        {"IP/Module/0/input/3/video/management_logic_status", "enabling"},
        {"IP/Module/0/input/3/video/receiver_state", "running"},
        {"IP/Module/0/input/3/video/receiver_mean_delay", "0x000003eb"},
        {"IP/Module/0/input/3/video/receiver_input_streams_valid_mask", "0x00000003"},
        {"IP/Module/0/input/3/video/receiver_input_streams_delta_us", "-6"},
        {"IP/Module/1/input/15/audio/receiver_state", "unknown"},
        {"IP/Module/1/input/15/audio/management_logic_status", "enabling"},
        {"IP/Module/1/input/15/audio/receiver_input_streams_delta_samples", "5"},
        {"IP/Module/1/input/0/ancillary/receiver_state", "waiting_valid_start"},
        {"IP/Module/1/input/0/ancillary/management_logic_status", "enabling"},
        {"IP/Module/1/input/2/ancillary/receiver_input_streams_0_valid_mask", "0x00000001"},
        {"IP/Module/1/input/2/ancillary/receiver_input_streams_1_valid_mask", "0x00000002"},
        {"IP/Module/1/input/2/ancillary/receiver_input_streams_0_delta_us", "-7"},
        {"IP/Module/1/input/2/ancillary/receiver_input_streams_1_delta_us", "9"},
        {"IP/Module/1/PTP/gm_clock_id", "0x00000000000000a1"},
        {"IP/Module/1/PTP/clock_value", "0x0000000000000011"},
        {"IP/Module/1/PTP/status", "searching"},
        {"IP/Module/1/PTP/locked", "1"},
        {"IP/Module/0/PTP/locked", "0"},
    };
    for (auto& [key, value] : expected)
        EXPECT_EQ(Published().Get(key), value) << key;
    // The cycle reads no DHCP status and publishes none.
    for (auto& [key, value] : module0)
        EXPECT_EQ(key.find("dhcp"), std::string::npos) << key;
}

// Eight keys are four inputs with two counters each. The input number is added to the module's
// base: CRC errors on input 3 of module 1 are 0x30 + 3 = 0x33, and PVID errors on input 2 are 0x40
// + 2 = 0x42.
TEST_F(CodecIntegrationTest, SdiServerPublishesEightKeysPerModule)
{
    sim->SetModuleStatusImage(222, 0, Image(SdiRecord(0, 0x10, 0x20)));
    sim->SetModuleStatusImage(222, 1, Image(SdiRecord(1, 0x30, 0x40)));
    CVcodecsManagement::Init(CVcodecsManagement::SDI, 2, 3000);
    RunOneCycle();
    EXPECT_EQ(WithPrefix("SDI/Module/0/").size(), 8u);
    EXPECT_EQ(WithPrefix("SDI/Module/1/").size(), 8u);
    EXPECT_EQ(WithPrefix("IP/").size(), 0u);
    EXPECT_EQ(Published().Get("SDI/Module/1/input/3/crc_errors"), "0x00000033");
    EXPECT_EQ(Published().Get("SDI/Module/1/input/2/pvid_errors"), "0x00000042");
    EXPECT_EQ(Published().Get("SDI/Module/0/input/0/pvid_errors"), "0x00000020");
}

// A module whose microcode never answers keeps its last values in the
// monitoring tree, and the cycle goes on with the next module.
TEST_F(CodecIntegrationTest, SilentModuleKeepsItsLastPublishedValues)
{
    sim->SetModuleStatusImage(216, 0, Image(Interfaces(0, 0x40)));
    CVcodecsManagement::Init(CVcodecsManagement::IP, 1, 3000);
    RunOneCycle();
    // Proves that the first cycle published; otherwise the comparison after the silent cycle would
    // mean nothing.
    EXPECT_EQ(Published().Get("IP/Module/0/C/crc_errors"), "0x00000040");
    // The range takes in the five status commands that the IP test above gives images for, 216 and
    // 218 to 221.
    for (std::uint8_t c = 215; c <= 221; ++c)
        sim->SetCodecPending(c, true);
    UseCountingCounter();
    RunOneCycle();
    // The counter is set through a static call and would outlast this test, so it is reset before
    // the checks.
    CTscTimer::SetCounter(nullptr);
    // Shows that the cycle came back to the wait step by itself and the helper's loop did not just
    // run out of passes.
    EXPECT_EQ(CVcodecsManagement::Instance()->RefreshState(), CVcodecsManagement::StepWait);
    EXPECT_EQ(Published().Get("IP/Module/0/C/crc_errors"), "0x00000040");
    EXPECT_EQ(Published().Get("IP/Module/0/C/mac_address"), "00:11:22:33:44:55");
}

} // namespace

}  // namespace IntegrationTestsCases
}  // namespace
