// The store seen by the dependency engine, and the reset of one parameter.

#include <gtest/gtest.h>

#include <vector>

#include "Dependencies/UnkownParameterException.h"
#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/OldConfigAdapter.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace DependencyAdapterTestsCases {

using namespace Qrv::Tavrolix::Configuration;

namespace {

// For these block parameters the table's maximum is the size in bytes, so the buffer is sized from
// it. The check is an EXPECT because ASSERT cannot be used in a function that returns a value.
std::vector<std::uint8_t> Raw(const CConfigControl& s, CONFIGPARAM id)
{
    std::vector<std::uint8_t> bytes(CConfigModel::Definitions().Row(id).maximum);
    EXPECT_EQ(s.GetParamValue(id, static_cast<void*>(bytes.data()), static_cast<unsigned>(bytes.size())), CFG_RC_OK);
    return bytes;
}

// Every byte `fill` except the groups of four at `groups`, which hold
// `first`, first + step, first + 2 step, first + 3 step.
std::vector<std::uint8_t> Block(std::size_t size, std::uint8_t fill, std::initializer_list<unsigned> groups,
                                unsigned first, unsigned step)
{
    std::vector<std::uint8_t> bytes(size, fill);
    // Positions are not checked, so a group must start at least four bytes before the end.
    // Block(384, 128, {92}, 0, 1) puts 0, 1, 2, 3 at bytes 92 to 95.
    for (unsigned at : groups)
        for (unsigned i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<std::uint8_t>(first + i * step);
    return bytes;
}

} // namespace

// Resetting a routing block computes its contents from the transfer channel count, so that count
// is stored first.
TEST(ParameterReset, AudioRoutingBlocksFollowTheTransferChannels)
{
    CConfigControl s;
    struct Case
    {
        unsigned xfer;
        CONFIGPARAM id;
        std::vector<std::uint8_t> expected;
    };
    // Positions move with the count. The SIM group starts four below it, 92 for 96 and 188 for
    // 192, and 64 has none. The SOM groups start at 0, the count, the count plus 8 and the count
    // plus 12, and the SOM gains use the same places.
    const Case cases[] = {
        {96, CFG_PARAM_SIM, Block(384, 128, {92}, 0, 1)},
        {192, CFG_PARAM_SIM, Block(384, 128, {188}, 0, 1)},
        {64, CFG_PARAM_SIM, Block(384, 128, {}, 0, 1)},
        {96, CFG_PARAM_SOM, Block(696, 0, {0, 96, 104, 108}, 120, 1)},
        {192, CFG_PARAM_SOM, Block(696, 0, {0, 192, 200, 204}, 88, 1)},
        {96, CFG_PARAM_SOM_GAIN, Block(348, 0, {0, 96, 104, 108}, 104, 0)},
        {96, CFG_PARAM_SIM_GAIN, Block(344, 0, {0}, 104, 0)},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(s.Set(CFG_PARAM_NB_AUDIO_XFER_CODA, c.xfer), CFG_RC_OK);
        // The filler 7 occurs in no expected block, so a byte that the reset misses is noticed.
        std::vector<std::uint8_t> const junk(c.expected.size(), 7);
        ASSERT_EQ(s.Set(c.id, junk.data(), static_cast<int>(junk.size())), CFG_RC_OK);
        EXPECT_EQ(s.ResetParam(c.id), CFG_RC_OK);
        EXPECT_EQ(Raw(s, c.id), c.expected) << c.id << " " << c.xfer;
    }
}

TEST(ParameterReset, IntegersTextsAndUnknownIdentifiers)
{
    CConfigControl s;
    // The standard is set first because the default line is computed from it; 17 is a valid line
    // that differs from the default 14.
    ASSERT_EQ(s.Set(CFG_PARAM_VIDEO_STANDARD, 1u), CFG_RC_OK);
    ASSERT_EQ(s.Set(CFG_PARAM_SD_VITC_LINE_PGM_1, 17u), CFG_RC_OK);
    EXPECT_EQ(s.ResetParam(CFG_PARAM_SD_VITC_LINE_PGM_1), CFG_RC_OK);
    EXPECT_EQ(s.GetIntegerParameterValue(CFG_PARAM_SD_VITC_LINE_PGM_1), 14u); // the computed default
    ASSERT_EQ(s.Set(CFG_PARAM_CONFIG_NAME, "changed"), CFG_RC_OK);
    EXPECT_EQ(s.ResetParam(CFG_PARAM_CONFIG_NAME), CFG_RC_OK);
    char name[128] = {};
    s.GetParamValue(CFG_PARAM_CONFIG_NAME, name, sizeof name);
    // Only the change is checked, so the test does not depend on the text of the default name.
    EXPECT_STRNE(name, "changed");
    EXPECT_EQ(s.ResetParam(static_cast<CONFIGPARAM>(85)), CFG_RC_OK);
}

// Writing the video standard with SetParamValue also resets the lines that depend on it: one write
// takes all thirteen from 20 to 14.
TEST(ParameterReset, AWriteCascadesThroughTheTable)
{
    CConfigControl s;
    ASSERT_EQ(s.Set(CFG_PARAM_VIDEO_STANDARD, 0u), CFG_RC_OK);
    for (unsigned i = 0; i < 12; ++i)
        ASSERT_EQ(s.Set(static_cast<CONFIGPARAM>(CFG_PARAM_VITC_LINE_REC_1 + i), 20u), CFG_RC_OK);
    ASSERT_EQ(s.Set(CFG_PARAM_SD_VITC_LINE_PGM_1, 20u), CFG_RC_OK);
    EXPECT_EQ(s.SetParamValue(CFG_PARAM_VIDEO_STANDARD, 1u), CFG_RC_OK);
    EXPECT_EQ(s.GetIntegerParameterValue(CFG_PARAM_SD_VITC_LINE_PGM_1), 14u);
    for (unsigned i = 0; i < 12; ++i)
        EXPECT_EQ(s.GetIntegerParameterValue(static_cast<CONFIGPARAM>(CFG_PARAM_VITC_LINE_REC_1 + i)), 14u) << i;
}

TEST(DependencyAdapter, IdentifiersAndUris)
{
    CConfigControl s;
    OldConfigAdapter adapter(&s);
    ASSERT_EQ(s.Set(CFG_PARAM_VIDEO_STANDARD, 1u), CFG_RC_OK);
    // Set accepts a value outside the range, which is how an invalid value gets into the store for
    // Validate to find.
    ASSERT_EQ(s.Set(CFG_PARAM_SD_VITC_LINE_PGM_1, 30u), CFG_RC_OK); // beyond 10 to 18
    Validation::Result const refused = adapter.Validate(static_cast<int>(CFG_PARAM_SD_VITC_LINE_PGM_1));
    EXPECT_EQ(refused.GetCode(), CFG_RC_OUT_OF_BOUNDS);
    // An ASSERT, because the next line reads element 0 and the list must not be empty there.
    ASSERT_EQ(refused.GetParameters().Size(), 1u);
    EXPECT_EQ(refused.GetParameters()[0], CFG_PARAM_SD_VITC_LINE_PGM_1);
    EXPECT_EQ(adapter.ResetValue(static_cast<int>(CFG_PARAM_SD_VITC_LINE_PGM_1)), CFG_RC_OK);
    Validation::Result const valid = adapter.Validate(static_cast<int>(CFG_PARAM_SD_VITC_LINE_PGM_1));
    EXPECT_EQ(valid.GetCode(), 0);
    EXPECT_TRUE(valid.GetParameters().Empty());

    ASSERT_EQ(s.Set(CFG_PARAM_VIDEO_MODE, 0u), CFG_RC_OK);
    // The path stands for the video mode parameter, so resetting it takes the stored 0 back to the
    // default 2.
    EXPECT_EQ(adapter.ResetValue(std::string("/video/resolution")), CFG_RC_OK);
    EXPECT_EQ(s.GetIntegerParameterValue(CFG_PARAM_VIDEO_MODE), 2u);
    EXPECT_EQ(adapter.Validate(std::string("/video/resolution")).GetCode(), 0);
    // A path that names no parameter throws, while ResetParam accepted the unknown number 85 with
    // CFG_RC_OK.
    EXPECT_THROW(adapter.ResetValue(std::string("/no/such/parameter")), UnkownParameterException);
    EXPECT_THROW(adapter.Validate(std::string("/no/such/parameter")), UnkownParameterException);
}

TEST(DependencyAdapter, ParametersThatObsoleteTheUserConfiguration)
{
    CConfigControl s;
    // The sums test the ends of identifier runs: offset 11 from the first recorder secondary mode
    // still requires a reset, but offset 6 from the first player controller and offset 12 from the
    // first recorder controller do not.
    for (CONFIGPARAM const id : {CFG_PARAM_NB_PLAYER, CFG_PARAM_BASE_CONFIG, CFG_PARAM_PLAY_SECONDARY_MODE_1,
                                 static_cast<CONFIGPARAM>(CFG_PARAM_REC_SECONDARY_MODE_1 + 11),
                                 CFG_PARAM_RS422_RESOURCE_6, CFG_PARAM_OPERATOR2_NB_REMOTE, CFG_PARAM_HXQ_ONOFF})
        EXPECT_TRUE(s.IsUserConfigResetRequiredWhenParameterIsChanged(id)) << id;
    for (CONFIGPARAM const id : {CFG_PARAM_VIDEO_MODE, static_cast<CONFIGPARAM>(CFG_PARAM_PLAY_CTRL_1 + 6),
                                 static_cast<CONFIGPARAM>(CFG_PARAM_REC_CTRL_1 + 12), CFG_PARAM_NB_USER})
        EXPECT_FALSE(s.IsUserConfigResetRequiredWhenParameterIsChanged(id)) << id;
}

}  // namespace DependencyAdapterTestsCases
}  // namespace
