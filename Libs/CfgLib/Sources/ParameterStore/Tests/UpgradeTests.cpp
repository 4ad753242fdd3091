// Upgrades of line files written by older versions. The fixtures are default
// stores saved with an older version text and the values an older version
// held.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <utility>
#include <vector>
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

// The path as Load receives it. Write stores the same file below the test root, so the load has to
// resolve this path inside that root.
constexpr const char* Line3 = "/mnt/APPS/data/setup/cfg00003.lin";

struct OldLineFiles : StoreTestSupport::BridgedRoot
{
    // Writes `fixture` as line 3 with the version text it holds.
    void Write(CConfigControl& fixture, const char* version)
    {
        // The qualified calls go straight to CConfigModel's Set and Save, whatever CConfigControl
        // declares itself. The version must be in the store before the save, because the later
        // load picks its upgrade steps by the text in the file.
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
    // Any return code up to CFG_RC_PROTECTED_CHANGED is accepted, so a load that reports changed
    // protected values still passes.
    EXPECT_LE(loaded.Load(Line3, CFG_CATEGORY_FULL_MASK), CFG_RC_PROTECTED_CHANGED);
    EXPECT_EQ(loaded.GetIntegerParameterValue(CFG_PARAM_PUSH_RECEIVE_PAGE), 12u);
    // The whole list is compared: a second update, or a copy to the running configuration, would
    // fail the test as surely as a missing call.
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
    // The two columns watch two separate steps. A 15.1.1 file is past the one that turns push page
    // 12 into 4 but still due for the analog inputs; a 15.1.2 file is past both. Text that is no
    // version counts as older than every step, like an empty one.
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
        // Stored as 0 so that a 2 after the load can only come from the upgrade, which derives it
        // from the deprecated audio chassis value.
        ASSERT_EQ(fixture.Set(CFG_PARAM_AUDIO_ANALOG_INPUT_COUNT, 0u), CFG_RC_OK);
        // Each row overwrites the same line file, so the load below sees this row's version and
        // values.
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
    // Relies on the twelve share parameters having consecutive ids, so that adding `n` to the
    // first reaches each recorder's share.
    for (unsigned n = 0; n < 12; ++n)
        ASSERT_EQ(fixture.Set(static_cast<CONFIGPARAM>(CFG_PARAM_REC_DISKUSE_1 + n), 7u), CFG_RC_OK);
    // 15.0.32 is just below 15.00.33, the version whose step clears these shares, so that step is
    // still due.
    Write(fixture, "15.0.32");
    CConfigControl loaded;
    EXPECT_LE(loaded.Load(Line3, CFG_CATEGORY_FULL_MASK), CFG_RC_PROTECTED_CHANGED);
    EXPECT_EQ(loaded.GetIntegerParameterValue(CFG_PARAM_REC_DISKUSE_1), 7u);
    // With four recorders, offsets 0 to 3 are in use and offset 4 is the first share that must be
    // cleared.
    for (unsigned n = 4; n < 12; ++n)
        EXPECT_EQ(loaded.GetIntegerParameterValue(static_cast<CONFIGPARAM>(CFG_PARAM_REC_DISKUSE_1 + n)), 0u) << n;
}

TEST(Upgrader, VersionsAndNewParameters)
{
    CConfigControl s;
    ASSERT_EQ(s.CConfigModel::Set(CFG_PARAM_VERSION, ""), CFG_RC_OK);
    // An empty version text reads as -1 in all four parts, which sorts below any real version and
    // so makes every step due.
    EXPECT_EQ(ConfigUpgrader(s, CFG_PARAM_NONE).GetVersion(), Version(-1, -1, -1, -1));
    EXPECT_TRUE(ConfigUpgrader::IsVersionGreaterThanCurrent(Version(20, 3, 14, 1)));
    EXPECT_FALSE(ConfigUpgrader::IsVersionGreaterThanCurrent(Version(20, 3, 14)));
    // A file that ends before the newest parameters: those are initialised.
    ASSERT_EQ(s.Set(CFG_PARAM_TIMECODE_SOURCE, 1u), CFG_RC_OK);
    ASSERT_EQ(s.Set(DEPRECATED_CFG_PARAM_REC_TYPE_1, 9u), CFG_RC_OK);
    // The second argument is the last parameter the file held. Stopping one id before the time
    // code source makes that the first parameter to be initialised, so its stored 1 must give way
    // to the default.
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
    // Checks only that the stored 9 is gone, not which value the reset puts in its place.
    EXPECT_NE(s.GetIntegerParameterValue(DEPRECATED_CFG_PARAM_REC_TYPE_1), 9u);
}

// Each step of a version by its version's name, on its own: the values as
// an older file left them, the step, and what it changed.
TEST(Upgrader, EachVersionStepAlone)
{
    const CConfigControl defaults;
    auto defaultOf = [&defaults](CONFIGPARAM id) { return defaults.GetIntegerParameterValue(id); };
    auto raw = [](CConfigControl& s, CONFIGPARAM id, unsigned value) {
        ASSERT_EQ(s.CConfigModel::Set(id, value), CFG_RC_OK) << id;
    };
    struct Case
    {
        const char* name;
        // A pointer to the step, so each one is called directly, without a version comparison
        // deciding whether it is due.
        void (ConfigUpgrader::*step)();
        std::function<void(CConfigControl&)> stored;
        std::vector<std::pair<CONFIGPARAM, unsigned>> expected;
    };
    const Case cases[] = {
        {"14.01.12: the private SPYV value split", &ConfigUpgrader::UpgradeTo_14_01_12,
         [&](CConfigControl& s) {
             raw(s, CFG_PARAM_VIDEO_MODE, 2);
             // The single value 33 has to come apart into one camera, speed code 6, parity 0 and
             // the 3G flag set.
             raw(s, CFG_PARAM_SPYV_REC_PRIVATE, 33);
         },
         {{CFG_PARAM_SPYV_REC_CAMERA_COUNT, 1}, {CFG_PARAM_SPYV_REC_SPEED, 6}, {CFG_PARAM_SPYV_REC_PARITY, 0},
          {CFG_PARAM_SPYV_REC_ON_3G_SDI, 1}}},
        {"15.00.33: shares of recorders beyond the count", &ConfigUpgrader::UpgradeTo_15_00_33,
         [&](CConfigControl& s) {
             // With a count of 4, the shares checked are the first one in use, the first one
             // beyond the count and the very last, which covers both ends of the range to clear.
             raw(s, CFG_PARAM_NB_RECORDER, 4);
             raw(s, CFG_PARAM_REC_DISKUSE_1, 7);
             raw(s, static_cast<CONFIGPARAM>(CFG_PARAM_REC_DISKUSE_1 + 4), 7);
             raw(s, CFG_PARAM_REC_DISKUSE_12, 7);
         },
         {{CFG_PARAM_REC_DISKUSE_1, 7}, {static_cast<CONFIGPARAM>(CFG_PARAM_REC_DISKUSE_1 + 4), 0},
          {CFG_PARAM_REC_DISKUSE_12, 0}}},
        {"15.03.20: invalid time code lines", &ConfigUpgrader::UpgradeTo_15_03_20,
         [&](CConfigControl& s) {
             // One SD line of a program and one line of a recorder, at opposite ends of their
             // numbering; both must fall back to the defaults of an untouched store.
             raw(s, CFG_PARAM_SD_VITC_LINE_PGM_1, 99);
             raw(s, CFG_PARAM_VITC_LINE_REC_12, 2);
         },
         {{CFG_PARAM_SD_VITC_LINE_PGM_1, defaultOf(CFG_PARAM_SD_VITC_LINE_PGM_1)},
          {CFG_PARAM_VITC_LINE_REC_12, defaultOf(CFG_PARAM_VITC_LINE_REC_12)}}},
        {"16.02.03: the network machine type", &ConfigUpgrader::UpgradeTo_16_02_03,
         [&](CConfigControl& s) { raw(s, CFG_PARAM_NET_MACHINE_TYPE, 2); },
         {{CFG_PARAM_TEVO_SERVER, 1}, {CFG_PARAM_TEVO_VISIBILITY, 0}}},
        {"20.03.10: an invalid second chip setting", &ConfigUpgrader::UpgradeTo_20_03_10,
         [&](CConfigControl& s) { raw(s, CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1, 100000); },
         {{CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1, defaultOf(CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CConfigControl store;
        c.stored(store);
        // CFG_PARAM_LAST says the file held every parameter, so none counts as new and the changes
        // come from the step alone.
        ConfigUpgrader upgrader(store, static_cast<CONFIGPARAM>(CFG_PARAM_LAST));
        (upgrader.*c.step)();
        for (const auto& [id, value] : c.expected)
            EXPECT_EQ(store.GetIntegerParameterValue(id), value) << id;
    }
}

}  // namespace UpgradeTestsCases
}  // namespace
