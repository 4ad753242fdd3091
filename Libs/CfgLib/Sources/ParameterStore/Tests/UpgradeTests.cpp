// Upgrades of line files written by older versions. The fixtures are default
// stores saved with an older version text and the values an older version
// held.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "StoreTestSupport.h"
#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/ConfigUpgrader.h"
#include "ParameterStore/IPConfigurationBridgeSlot.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace UpgradeTestsCases {

using namespace Qrv::Tavrolix::Configuration;

namespace {

constexpr const char* Line3 = "/mnt/APPS/data/setup/cfg00003.lin";

struct OldLineFiles : StoreTestSupport::BridgedRoot
{
    // Writes `fixture` as line 3 with the version text it holds.
    void Write(CConfigControl& fixture, const char* version)
    {
        ASSERT_EQ(fixture.CConfigModel::Set(CFG_PARAM_VERSION, version), CFG_RC_OK);
        ASSERT_EQ(fixture.CConfigModel::Save((root / "mnt/APPS/data/setup/cfg00003.lin").c_str(), true), CFG_RC_OK);
    }
};

} // namespace

TEST_F(OldLineFiles, CurrentFileLoadsUnchangedAndReachesTheBridge)
{
    CConfigControl saved;
    ASSERT_EQ(saved.Set(CFG_PARAM_PUSH_RECEIVE_PAGE, 12u), CFG_RC_OK);
    Write(saved, "20.03.14");
    CConfigControl loaded;
    EXPECT_LE(loaded.Load(Line3, CFG_CATEGORY_FULL_MASK), CFG_RC_PROTECTED_CHANGED);
    EXPECT_EQ(loaded.GetIntegerParameterValue(CFG_PARAM_PUSH_RECEIVE_PAGE), 12u);
    EXPECT_EQ(bridge.calls, (std::vector<std::pair<std::string, int>>{{"update", 3}}));
}

TEST_F(OldLineFiles, StepsFollowTheStoredVersion)
{
    struct Case
    {
        const char* version;
        unsigned pushPage;      // 12 before the upgrade
        unsigned analogInputs;  // the audio chassis 1 gives 2 analog inputs from 15.1.2 down
    };
    const Case cases[] = {
        {"14.0.5", 4, 2},
        {"15.1.1", 12, 2},
        {"15.1.2", 12, 0},
        {"20.03.14", 12, 0},
        {"20.03.14.1", 12, 0}, // newer than the current version: no step
        {"", 4, 2},            // no version: every step
        {"garbage", 4, 2},
    };
    for (const Case& c : cases) {
        CConfigControl fixture;
        ASSERT_EQ(fixture.Set(CFG_PARAM_PUSH_RECEIVE_PAGE, 12u), CFG_RC_OK);
        ASSERT_EQ(fixture.Set(DEPRECATED_CFG_PARAM_AUDIO_CHASSIS, 1u), CFG_RC_OK);
        ASSERT_EQ(fixture.Set(CFG_PARAM_AUDIO_ANALOG_INPUT_COUNT, 0u), CFG_RC_OK);
        Write(fixture, c.version);
        CConfigControl loaded;
        EXPECT_LE(loaded.Load(Line3, CFG_CATEGORY_FULL_MASK), CFG_RC_PROTECTED_CHANGED) << c.version;
        EXPECT_EQ(loaded.GetIntegerParameterValue(CFG_PARAM_PUSH_RECEIVE_PAGE), c.pushPage) << c.version;
        EXPECT_EQ(loaded.GetIntegerParameterValue(CFG_PARAM_AUDIO_ANALOG_INPUT_COUNT), c.analogInputs) << c.version;
    }
}

TEST_F(OldLineFiles, RecorderSharesBeyondTheRecordersAreReset)
{
    CConfigControl fixture;
    ASSERT_EQ(fixture.Set(CFG_PARAM_NB_RECORDER, 4u), CFG_RC_OK);
    for (unsigned n = 0; n < 12; ++n)
        ASSERT_EQ(fixture.Set(static_cast<CONFIGPARAM>(CFG_PARAM_REC_DISKUSE_1 + n), 7u), CFG_RC_OK);
    Write(fixture, "15.0.32");
    CConfigControl loaded;
    EXPECT_LE(loaded.Load(Line3, CFG_CATEGORY_FULL_MASK), CFG_RC_PROTECTED_CHANGED);
    EXPECT_EQ(loaded.GetIntegerParameterValue(CFG_PARAM_REC_DISKUSE_1), 7u);
    for (unsigned n = 4; n < 12; ++n)
        EXPECT_EQ(loaded.GetIntegerParameterValue(static_cast<CONFIGPARAM>(CFG_PARAM_REC_DISKUSE_1 + n)), 0u) << n;
}

TEST(Upgrader, VersionsAndNewParameters)
{
    CConfigControl s;
    ASSERT_EQ(s.CConfigModel::Set(CFG_PARAM_VERSION, ""), CFG_RC_OK);
    EXPECT_EQ(ConfigUpgrader(s, CFG_PARAM_NONE).GetVersion(), Version(-1, -1, -1, -1));
    EXPECT_TRUE(ConfigUpgrader::IsVersionGreaterThanCurrent(Version(20, 3, 14, 1)));
    EXPECT_FALSE(ConfigUpgrader::IsVersionGreaterThanCurrent(Version(20, 3, 14)));
    // A file that ends before the newest parameters: those are initialised.
    ASSERT_EQ(s.Set(CFG_PARAM_TIMECODE_SOURCE, 1u), CFG_RC_OK);
    ASSERT_EQ(s.Set(DEPRECATED_CFG_PARAM_REC_TYPE_1, 9u), CFG_RC_OK);
    ConfigUpgrader(s, static_cast<CONFIGPARAM>(CFG_PARAM_TIMECODE_SOURCE - 1)).UpgradeNewParameters(CFG_CATEGORY_FULL_MASK);
    EXPECT_EQ(s.GetIntegerParameterValue(CFG_PARAM_TIMECODE_SOURCE),
              CConfigModel::Definitions().Row(CFG_PARAM_TIMECODE_SOURCE).defaultValue);
    // A file read to its last parameter initialises none; the private
    // parameters are reset all the same.
    ASSERT_EQ(s.Set(CFG_PARAM_TIMECODE_SOURCE, 1u), CFG_RC_OK);
    ConfigUpgrader upgrader(s, static_cast<CONFIGPARAM>(CFG_PARAM_LAST));
    upgrader.UpgradeNewParameters(CFG_CATEGORY_FULL_MASK);
    upgrader.UpgradePrivateParameters();
    EXPECT_EQ(s.GetIntegerParameterValue(CFG_PARAM_TIMECODE_SOURCE), 1u);
    EXPECT_NE(s.GetIntegerParameterValue(DEPRECATED_CFG_PARAM_REC_TYPE_1), 9u);
}

}  // namespace UpgradeTestsCases
}  // namespace
