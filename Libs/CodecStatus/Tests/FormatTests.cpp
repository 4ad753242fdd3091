// The texts the codec management module publishes: hexadecimal, decimal and
// state texts.
#include <VcodecsManagement.h>

#include <gtest/gtest.h>

#include <functional>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace FormatTestsCases {

namespace {

using M = CVcodecsManagement;

// The digit count follows the width of the type, not the value: two digits per byte after "0x", in
// lower case. So 31 as a 4-byte unsigned int gives eight digits, and 1 as an unsigned long long
// gives sixteen.
TEST(CodecFormats, Hexify)
{
    EXPECT_EQ(M::Hexify<unsigned int>(31), "0x0000001f");
    EXPECT_EQ(M::Hexify<unsigned int>(255), "0x000000ff");
    EXPECT_EQ(M::Hexify<unsigned int>(0xFFFFFFFFu), "0xffffffff");
    EXPECT_EQ(M::Hexify<unsigned long long>(1), "0x0000000000000001");
    EXPECT_EQ(M::Hexify<unsigned long long>(0xABCDEF0123456789ull), "0xabcdef0123456789");
    // The clock ID comes out like a 64-bit Hexify, leading zero kept.
    EXPECT_EQ(M::PTPGMClockIDToString(0x0123456789ABCDEFull), "0x0123456789abcdef");
}

TEST(CodecFormats, StateTexts)
{
    struct Row {
        const char* name;
        std::function<std::string(unsigned char)> text;
        // Position is meaning here: the index of a text is the raw state value it stands for, so a
        // text put in mid-list shifts the values after it.
        std::vector<const char*> texts;
    };
    const Row rows[] = {
        {"PTP engine", M::PTPEngineStateToString, {"idle", "searching", "locked"}},
        {"management logic",
         M::IPReceiverManagementLogicStatusToString,
         {"configured", "disabling", "waiting_break", "enabling"}},
        {"video receiver",
         M::IPReceiverVideoInternalStateToString,
         {"idle", "waiting_first_irq", "waiting_stable", "waiting_valid_start", "running", "glk_phase_chg_req",
          "running_hyst_off", "stop_requested", "clean_stop_requested", "waiting_clean_stop"}},
        {"audio receiver",
         M::IPReceiverAudioInternalStateToString,
         {"idle", "waiting_first_irq", "waiting_stable", "waiting_valid_start", "starting", "running",
          "glk_phase_chg_req", "stabilization", "stop_requested", "clean_stop_requested", "waiting_clean_stop"}},
        {"ancillary-data receiver",
         M::IPReceiverMetadatasInternalStateToString,
         {"idle", "waiting_first_start", "running", "stop_requested", "clean_stop_requested", "waiting_clean_stop",
          "waiting_valid_start", "waiting_one_more"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (std::size_t v = 0; v < row.texts.size(); ++v)
            EXPECT_EQ(row.text(static_cast<unsigned char>(v)), row.texts[v]);
        // The first value past each list, such as 3 for the PTP engine or 10 for the video
        // receiver, must already be unknown. A state added to the module but not to its row fails
        // here.
        EXPECT_EQ(row.text(static_cast<unsigned char>(row.texts.size())), "unknown");
        // 11 is the length of the longest list, the audio one, so it lies outside every row; 255
        // is the top of the unsigned char range.
        EXPECT_EQ(row.text(11), "unknown");
        EXPECT_EQ(row.text(255), "unknown");
    }
    EXPECT_EQ(M::PTPEngineStateToString(3), "unknown");
}

} // namespace

}  // namespace FormatTestsCases
}  // namespace
