// Loading, saving and applying whole configurations, and the IP
// configuration bridge that follows the line files.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "StoreTestSupport.h"
#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/Fuzz/StoreQueries.h"
#include "ParameterStore/IPConfigurationBridgeSlot.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace LoadSaveApplyTestsCases {

using namespace Qrv::Tavrolix::Configuration;

namespace {

using StoreTestSupport::RecordingBridge;
using BridgedLineFiles = StoreTestSupport::BridgedRoot;

using Calls = std::vector<std::pair<std::string, int>>;

} // namespace

TEST(BridgeSlot, LineNumberOfAPath)
{
    struct Case
    {
        const char* path;
        bool found;
        int line;
    };
    // The number may be padded with blanks, as "cfg  16.lin" gives 16. 2147483647 is the largest
    // int, and one more is refused rather than wrapped to a negative line. A name without digits,
    // a different folder and a null path are refused as well.
    const Case cases[] = {
        {"/mnt/APPS/data/setup/cfg00003.lin", true, 3},
        {"/mnt/APPS/data/setup/cfg  16.lin", true, 16},
        {"/mnt/APPS/data/setup/cfg2147483647.lin", true, 2147483647},
        {"/mnt/APPS/data/setup/cfg2147483648.lin", false, 0},
        {"/mnt/APPS/data/setup/cfg99999999999999999999.lin", false, 0},
        {"/mnt/APPS/data/setup/cfg.lin", false, 0},
        {"/mnt/APPS/data/setup/cfg", false, 0},
        {"/mnt/APPS/data/other/cfg00003.lin", false, 0},
        {nullptr, false, 0},
    };
    for (const Case& c : cases) {
        int line = 0;
        EXPECT_EQ(IPConfigurationBridgeSlot::LineOfPath(c.path, line), c.found) << (c.path ? c.path : "null");
        // The output is compared only on success, so the line number of a refused path is left
        // open.
        if (c.found) {
            EXPECT_EQ(line, c.line) << c.path;
        }
    }
}

TEST(BridgeSlot, WithoutABridgeCallsDoNothing)
{
    // The installed bridge is shared by the whole process, so the previous one is kept and put
    // back at the end. The checks in between are EXPECTs, which do not leave the function early
    // and skip that step.
    IIPConfigurationBridge* const previous = InstallIPConfigurationBridge(nullptr);
    CConfigControl s;
    IPConfigurationBridgeSlot::UpdateIPConfiguration(s, 1);
    IPConfigurationBridgeSlot::CopyToRunning(1);
    EXPECT_FALSE(IPConfigurationBridgeSlot::NeedToUpdateRunningConfiguration());
    InstallIPConfigurationBridge(previous);
}

TEST_F(BridgedLineFiles, SaveReachesTheBridgeOnlyForAWrittenIpConfiguration)
{
    CConfigControl s;
    ASSERT_EQ(s.Set(CFG_PARAM_VIDEO_3G_DUAL_MODE, 7u), CFG_RC_OK);
    // The path is absolute, but the file arrives below the fixture's root, as the next check
    // shows, so the machine's own folders are not touched.
    EXPECT_EQ(s.Save("/mnt/APPS/data/setup/cfg00016.lin", true), CFG_RC_OK);
    EXPECT_TRUE(std::filesystem::exists(root / "mnt/APPS/data/setup/cfg00016.lin"));
    // Exactly one call is expected, with the 16 taken from the digits of the file name.
    EXPECT_EQ(bridge.calls, (Calls{{"update", 16}}));
    // The version is stamped into the store.
    char version[128] = {};
    s.GetParamValue(CFG_PARAM_VERSION, version, sizeof version);
    EXPECT_STREQ(version, ConfigurationVersion().c_str());

    bridge.calls.clear();
    // A save that writes nothing never reaches the bridge.
    EXPECT_EQ(s.Save("/mnt/APPS/data/setup/cfg00016.lin", false), CFG_RC_FILE_EXISTS);
    // Relies on the clear above: the call list is cumulative, so the first save's entry would
    // otherwise still be in it.
    EXPECT_TRUE(bridge.calls.empty());
    // Nor does a path without a line number, or beyond int.
    EXPECT_EQ(s.Save("/mnt/APPS/data/setup/cfg.lin", true), CFG_RC_OK);
    // 99999999999 does not fit an int, so there is no line to report. The save itself still
    // succeeds and writes its file.
    EXPECT_EQ(s.Save("/mnt/APPS/data/setup/cfg99999999999.lin", true), CFG_RC_OK);
    EXPECT_TRUE(bridge.calls.empty());
    // Without IP codecs the bridge is not asked.
    ASSERT_EQ(s.Set(CFG_PARAM_VIDEO_3G_DUAL_MODE, 0u), CFG_RC_OK);
    // This path has a valid line number, so the cleared dual mode is what keeps the bridge out.
    EXPECT_EQ(s.Save("/mnt/APPS/data/setup/cfg00002.lin", true), CFG_RC_OK);
    EXPECT_TRUE(bridge.calls.empty());
}

TEST_F(BridgedLineFiles, RefusedAndFailedLoadsNeverReachTheBridge)
{
    Data::ConfigData shared;
    // A controller built over an external blob counts as the live configuration, and loading a
    // line file straight into it is refused. The blob is a local variable, so it must not be
    // deleted through the pointer handed over.
    CConfigControl live(Data::MakeUndeletableDataPointer(&shared), Qrv::Tavrolix::Hardware::ServerHardware(), Features());
    EXPECT_EQ(live.Load("/mnt/APPS/data/setup/cfg00003.lin", CFG_CATEGORY_FULL_MASK), 12573);
    CConfigControl s;
    // This controller owns its data, so the load is allowed to start, but no such file was written
    // in this case. Comparing with the first error code accepts whichever failure is reported.
    EXPECT_GE(s.Load("/mnt/APPS/data/setup/cfg00004.lin", CFG_CATEGORY_FULL_MASK), CFG_RC_FIRST_ERROR);
    EXPECT_TRUE(bridge.calls.empty());
}

TEST(ApplyConfiguration, GigabitAddressSwapCheck)
{
    CConfigControl store, candidate;
    for (auto* s : {&store, &candidate}) {
        ASSERT_EQ(s->Set(CFG_PARAM_EDIT_GBE1_IP_ADDRESS, 0x0A000001u), CFG_RC_OK);
        ASSERT_EQ(s->Set(CFG_PARAM_EDIT_GBE1_MASK_ADDRESS, 0xFFFFFF00u), CFG_RC_OK);
        ASSERT_EQ(s->Set(CFG_PARAM_EDIT_GBE2_IP_ADDRESS, 0x0A000101u), CFG_RC_OK);
        ASSERT_EQ(s->Set(CFG_PARAM_EDIT_GBE2_MASK_ADDRESS, 0xFFFFFF00u), CFG_RC_OK);
    }
    EXPECT_EQ(store.CheckGbeIPAddressesAreNotSwitched(&candidate).GetCode(), 0);
    // The candidate's port 1 now takes the address the store still has on port 2. The result names
    // the port 2 parameter, the one holding the address, not the one that was changed.
    ASSERT_EQ(candidate.Set(CFG_PARAM_EDIT_GBE1_IP_ADDRESS, 0x0A000101u), CFG_RC_OK);
    auto result = store.CheckGbeIPAddressesAreNotSwitched(&candidate);
    EXPECT_EQ(result.GetCode(), 15172);
    ASSERT_EQ(result.GetParameters().Size(), 1u);
    EXPECT_EQ(result.GetParameters()[0], CFG_PARAM_EDIT_GBE2_IP_ADDRESS);
    // Port 1 gets its own address back first, so that the mirrored case has a single conflict:
    // port 2 taking port 1's address, reported with the other code.
    ASSERT_EQ(candidate.Set(CFG_PARAM_EDIT_GBE1_IP_ADDRESS, 0x0A000001u), CFG_RC_OK);
    ASSERT_EQ(candidate.Set(CFG_PARAM_EDIT_GBE2_IP_ADDRESS, 0x0A000001u), CFG_RC_OK);
    result = store.CheckGbeIPAddressesAreNotSwitched(&candidate);
    EXPECT_EQ(result.GetCode(), 15171);
    ASSERT_EQ(result.GetParameters().Size(), 1u);
    EXPECT_EQ(result.GetParameters()[0], CFG_PARAM_EDIT_GBE1_IP_ADDRESS);
}

TEST(ApplyConfiguration, CopiesTheChangedParametersOfTheMask)
{
    CConfigControl store, candidate;
    // Nothing differs: nothing to apply.
    EXPECT_EQ(store.SetConfig(candidate, std::uint64_t{1} << 42, SECURITY_LEVEL{}, false, nullptr).GetCode(), 0);
    // A mask of categories above bit 39 copies without validating.
    const PARAMDESCRIPTOR* chosen = nullptr;
    for (std::uint32_t r = 0; r < CFG_PARAM_COUNT && chosen == nullptr; ++r) {
        const PARAMDESCRIPTOR& row = CConfigModel::Definitions().descriptors[r];
        // Bit 10 of the high word is category bit 42, the one set in the mask passed to SetConfig.
        // Parameters whose change would rebuild the users are left out, because the rebuild would
        // change further values.
        if (row.type == CFG_TYPE_INTEGER && (row.categoryMaskHigh & (1u << 10)) != 0 &&
            !store.IsUserConfigResetRequiredWhenParameterIsChanged(row.id))
            chosen = &row;
    }
    ASSERT_NE(chosen, nullptr);
    // The new value may lie outside the parameter's range; that does not matter with this mask,
    // which copies without validating.
    unsigned const value = store.GetIntegerParameterValue(chosen->id) + 1;
    ASSERT_EQ(candidate.Set(chosen->id, value), CFG_RC_OK);
    auto const result = store.SetConfig(candidate, std::uint64_t{1} << 42, SECURITY_LEVEL{}, false, nullptr);
    // A successful apply may still return a code that reports something, so the limit is the first
    // error code and not zero.
    EXPECT_LT(result.GetCode(), CFG_RC_FIRST_ERROR);
    EXPECT_EQ(store.GetIntegerParameterValue(chosen->id), value);
    // A restriction list that does not hold it keeps the store unchanged.
    ASSERT_EQ(candidate.Set(chosen->id, value + 1), CFG_RC_OK);
    ParameterIdentifiers const others(CFG_PARAM_NB_USER);
    // The candidate is now one ahead of the store, and the list names a different parameter, so
    // the store must keep the value of the first apply.
    store.SetConfig(candidate, std::uint64_t{1} << 42, SECURITY_LEVEL{}, false, &others);
    EXPECT_EQ(store.GetIntegerParameterValue(chosen->id), value);
}

TEST(ResetByCategory, ReportsTheFirstFailureAndKeepsWalking)
{
    CConfigControl s;
    // A parameter whose default its own range refuses.
    const PARAMDESCRIPTOR* refused = nullptr;
    for (std::uint32_t r = 0; r < CFG_PARAM_COUNT && refused == nullptr; ++r) {
        const PARAMDESCRIPTOR& row = CConfigModel::Definitions().descriptors[r];
        PARAM_DATA data{};
        data.descriptor.id = row.id;
        // The default is judged by the limits that hold under this store's configuration, which
        // GetParamData fills in, and not by the static row.
        if (row.type == CFG_TYPE_INTEGER && s.GetParamData(data) == CFG_RC_OK &&
            s.CheckParamValue(row.id, data.descriptor.defaultValue) >= CFG_RC_FIRST_ERROR)
            refused = &row;
    }
    // Whether such a parameter exists depends on the table, so its absence skips the case instead
    // of failing it.
    if (refused == nullptr)
        GTEST_SKIP() << "every default passes its checks";
    // The high word is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // Its bit 10 would become bit 42.
    std::uint64_t const mask = refused->categoryMaskLow | std::uint64_t{refused->categoryMaskHigh} << 32;
    EXPECT_GE(s.ResetConfig(mask, true), CFG_RC_FIRST_ERROR);
}

namespace {

// The categories of the channels' controllers and of the users, both
// validated on apply.
constexpr std::uint64_t ControllerAndUserCategories = 0x24;

} // namespace

TEST(ApplyConfiguration, TheForceFlagRebuildsTheUsersOfAnEqualCandidate)
{
    // The guard has to be a named object: an unnamed one would be destroyed at the end of this
    // statement, before the applies it is meant for.
    StoreTestSupport::WithoutConfigurationRules const rulesAside;
    CConfigControl store, candidate;
    // A leftover in a user slot that no rebuild keeps.
    ASSERT_EQ(store.Set(CFG_PARAM_RES_USER_6, 5u), CFG_RC_OK);
    ASSERT_EQ(candidate.Set(CFG_PARAM_RES_USER_6, 5u), CFG_RC_OK);
    ASSERT_TRUE(store.Equals(candidate));

    // Without the force flag an equal candidate ends the apply early, so the leftover 5 survives.
    auto result = store.SetConfig(candidate, ControllerAndUserCategories, SECURITY_LEVEL{}, false, nullptr);
    EXPECT_EQ(result.GetCode(), 0);
    EXPECT_EQ(store.GetIntegerParameterValue(CFG_PARAM_RES_USER_6), 5u);

    // The fourth argument is the force flag. The stores are still equal, so the change from 5 to 0
    // can come only from the rebuild.
    result = store.SetConfig(candidate, ControllerAndUserCategories, SECURITY_LEVEL{}, true, nullptr);
    EXPECT_LT(result.GetCode(), CFG_RC_FIRST_ERROR);
    EXPECT_EQ(store.GetIntegerParameterValue(CFG_PARAM_RES_USER_6), 0u);
    // The rebuilt store is copied back into the candidate.
    EXPECT_TRUE(store.Equals(candidate));
}

TEST(ApplyConfiguration, AChangedControllerRebuildsTheUsers)
{
    StoreTestSupport::WithoutConfigurationRules const rulesAside;
    CConfigControl store, candidate;
    // Both stores get the same setup, so the values put into the candidate afterwards are the
    // whole difference. The 5 in the first user slot is stale and has to be replaced by the
    // rebuild.
    for (CConfigControl* s : {&store, &candidate})
        StoreTestSupport::Put(*s, {{CFG_PARAM_BASE_CONFIG, 4}, {CFG_PARAM_NB_PLAYER, 1}, {CFG_PARAM_PLAY_CTRL_1, 0},
                                   {CFG_PARAM_RS422_RESOURCE_3, 0}, {CFG_PARAM_RES_USER_1, 5}});
    // A precondition of the case: if changing this parameter did not require the reset, the checks
    // on the user slots would prove nothing.
    ASSERT_TRUE(store.IsUserConfigResetRequiredWhenParameterIsChanged(CFG_PARAM_PLAY_CTRL_1));
    // The candidate puts player 1 on an edit controller on port 2.
    StoreTestSupport::Put(candidate, {{CFG_PARAM_PLAY_CTRL_1, 3}, {CFG_PARAM_PLAY_PORT_1, 2}, {CFG_PARAM_RS422_RESOURCE_3, 9}});
    auto const result = store.SetConfig(candidate, ControllerAndUserCategories, SECURITY_LEVEL{1}, false, nullptr);
    ASSERT_LT(result.GetCode(), CFG_RC_FIRST_ERROR);
    EXPECT_EQ(store.GetIntegerParameterValue(CFG_PARAM_PLAY_CTRL_1), 3u);
    // The candidate was not given this value; it still held 5 when the apply began, so 0x39 was
    // computed during the apply and not copied.
    EXPECT_EQ(store.GetIntegerParameterValue(CFG_PARAM_RES_USER_1), 0x39u);
    EXPECT_EQ(store.GetIntegerParameterValue(CFG_PARAM_COM_USER_1), 0x44u);
    // The computed value also replaces the candidate's 5, which is what makes the two stores equal
    // in the end.
    EXPECT_EQ(candidate.GetIntegerParameterValue(CFG_PARAM_RES_USER_1), 0x39u);
    EXPECT_TRUE(store.Equals(candidate));
}

TEST(ApplyConfiguration, TheLiveStoreTakesTheRebuiltUsers)
{
    StoreTestSupport::WithoutConfigurationRules const rulesAside;
    // Applying onto the live shared configuration: the rebuild's writes
    // reach it while the apply runs, and refuse it again afterwards.
    Data::ConfigData shared;
    CConfigControl source;
    // The shared blob is filled directly with a default controller's data, because the live
    // controller built on it refuses ordinary writes.
    std::memcpy(shared.blob, source.Adapter().data->blob, sizeof shared.blob);
    CConfigControl live(Data::MakeUndeletableDataPointer(&shared), Qrv::Tavrolix::Hardware::ServerHardware(), Features());
    CConfigControl candidate;
    StoreTestSupport::Put(candidate, {{CFG_PARAM_BASE_CONFIG, 4}, {CFG_PARAM_NB_PLAYER, 1}, {CFG_PARAM_PLAY_CTRL_1, 3},
                                      {CFG_PARAM_PLAY_PORT_1, 2}, {CFG_PARAM_RS422_RESOURCE_3, 9}});
    auto const result = live.SetConfig(candidate, ControllerAndUserCategories, SECURITY_LEVEL{1}, false, nullptr);
    ASSERT_LT(result.GetCode(), CFG_RC_FIRST_ERROR);
    EXPECT_EQ(live.GetIntegerParameterValue(CFG_PARAM_RES_USER_1), 0x39u);
    // The slot was writable during the apply, yet a direct write is refused again once it has
    // returned.
    EXPECT_EQ(live.SetParamValue(CFG_PARAM_RES_USER_1, 0x3Au), 12571);
}

// Random blobs, as a damaged line file or shared configuration could present
// them: parameter data, availability, validation and an apply onto the
// defaults all answer with codes (ASan and UBSan watch the rest).
TEST(ApplyConfiguration, RandomCandidatesAnswerWithCodes)
{
    // The fixed seed gives the same sequence of random numbers on each run, so a failing round can
    // be repeated.
    std::mt19937 random(27);
    CConfigControl const defaults;
    for (int round = 0; round < 6; ++round) {
        // The second argument alternates, true in rounds 0, 2 and 4, so both kinds of blob are
        // tried three times.
        CConfigControl store(StoreTestSupport::RandomBlob(random, round % 2 == 0),
                             Qrv::Tavrolix::Hardware::ServerHardware(), Features());
        EXPECT_NO_THROW(Testing::RunWholeConfigurationQueries(store, defaults)) << round;
    }
}

namespace {

// The live shared configuration: an external blob holding the defaults.
struct LiveStore
{
    // The members are built before this body runs, so live already refers to the blob when the
    // defaults are copied in behind it.
    LiveStore()
    {
        CConfigControl const defaults;
        std::memcpy(shared.blob, defaults.Adapter().data->blob, sizeof shared.blob);
    }
    // Has to stay declared before live: members are initialized in declaration order and destroyed
    // in reverse, so the blob exists for as long as the controller that points to it.
    Data::ConfigData shared;
    CConfigControl live{Data::MakeUndeletableDataPointer(&shared), Qrv::Tavrolix::Hardware::ServerHardware(),
                        Features()};
};

} // namespace

TEST(ApplyConfiguration, ProtectedChangesNeedTheCallersLevel)
{
    StoreTestSupport::WithoutConfigurationRules const rulesAside;
    LiveStore store;
    // The copy accepts the write below, which the live store would refuse, so it serves as an
    // editable version of the same configuration.
    CConfigControl candidate(store.live);
    ASSERT_EQ(CConfigModel::Definitions().Row(CFG_PARAM_ASPECT_RATIO).securityLevel, 1u);
    unsigned const before = store.live.GetIntegerParameterValue(CFG_PARAM_ASPECT_RATIO);
    // Picks 1 when the present value is 0, and 0 otherwise, so the candidate differs from the
    // store whatever the default is.
    ASSERT_EQ(candidate.SetParamValue(CFG_PARAM_ASPECT_RATIO, before == 0 ? 1u : 0u), CFG_RC_OK);

    // The caller's level 0 is below the parameter's level 1, so the whole apply is refused. The
    // result lists no parameters, and the store keeps its value.
    auto result = store.live.SetConfig(candidate, CFG_CATEGORY_FULL_MASK, SECURITY_LEVEL{0}, false, nullptr);
    EXPECT_EQ(result.GetCode(), 12548);
    EXPECT_EQ(result.GetParameters().Size(), 0u);
    EXPECT_EQ(store.live.GetIntegerParameterValue(CFG_PARAM_ASPECT_RATIO), before);

    // Level 1 is enough. The code is still not zero, because a protected change that went through
    // is reported as such.
    result = store.live.SetConfig(candidate, CFG_CATEGORY_FULL_MASK, SECURITY_LEVEL{1}, false, nullptr);
    EXPECT_EQ(result.GetCode(), CFG_RC_PROTECTED_CHANGED);
    EXPECT_EQ(store.live.GetIntegerParameterValue(CFG_PARAM_ASPECT_RATIO), before == 0 ? 1u : 0u);

    // A store of its own is not the live configuration: no level is asked.
    CConfigControl own, ownCandidate;
    ASSERT_EQ(ownCandidate.SetParamValue(CFG_PARAM_ASPECT_RATIO, before == 0 ? 1u : 0u), CFG_RC_OK);
    EXPECT_EQ(own.SetConfig(ownCandidate, CFG_CATEGORY_FULL_MASK, SECURITY_LEVEL{0}, false, nullptr).GetCode(),
              CFG_RC_PROTECTED_CHANGED);
}

TEST(ApplyConfiguration, ADolbyChangeNeedsTheCallersLevel)
{
    LiveStore store;
    CConfigControl candidate(store.live);
    unsigned pairs = 0, converters = 0;
    // A precondition: the live store must start without a Dolby recording, so that the candidate
    // brings the change.
    ASSERT_FALSE(store.live.GetDolbyRecStatus(pairs, converters));
    // Recorder 1's first two tracks as a Dolby pair of the first two inputs.
    StoreTestSupport::Put(candidate, {{CFG_PARAM_AUDIO_RECORDER1_TYPE_MONO_1, 5},
                                      {static_cast<CONFIGPARAM>(CFG_PARAM_AUDIO_RECORDER1_TYPE_MONO_1 + 1), 5},
                                      {CFG_PARAM_AUDIO_RECORDER1_MONO_1, 0},
                                      {static_cast<CONFIGPARAM>(CFG_PARAM_AUDIO_RECORDER1_MONO_1 + 1), 1}});
    ASSERT_TRUE(candidate.GetDolbyRecStatus(pairs, converters));
    // Applying the track kind alone: refused for the Dolby change.
    ParameterIdentifiers const kindOnly(CFG_PARAM_AUDIO_RECORDER1_TYPE_MONO_1);
    // The list limits the apply to the first track's kind, which keeps the other protected
    // differences out and lets the Dolby refusal show in the result.
    auto result = store.live.SetConfig(candidate, CFG_CATEGORY_FULL_MASK, SECURITY_LEVEL{0}, false, &kindOnly);
    EXPECT_EQ(result.GetCode(), 12547);
    EXPECT_EQ(result.GetParameters().Size(), 0u);
    // Applying everything: the candidate's recomputed audio matrices are
    // protected too, and that refusal replaces the Dolby one.
    result = store.live.SetConfig(candidate, CFG_CATEGORY_FULL_MASK, SECURITY_LEVEL{0}, false, nullptr);
    EXPECT_EQ(result.GetCode(), 12548);
    // The live blob was filled from a default controller, so equality with a new one shows that
    // both refused applies left the track kind alone.
    EXPECT_EQ(store.live.GetIntegerParameterValue(CFG_PARAM_AUDIO_RECORDER1_TYPE_MONO_1),
              CConfigControl().GetIntegerParameterValue(CFG_PARAM_AUDIO_RECORDER1_TYPE_MONO_1));
}

TEST(ApplyConfiguration, AnInvalidCandidateIsRefusedWithItsParameter)
{
    CConfigControl store, candidate;
    // More players than the table allows, written raw.
    ASSERT_EQ(candidate.Set(CFG_PARAM_NB_PLAYER, 9u), CFG_RC_OK);
    // The caller's level is 1, so the refusal comes from the player count and not from a lack of
    // rights.
    auto const result = store.SetConfig(candidate, CFG_CATEGORY_FULL_MASK, SECURITY_LEVEL{1}, false, nullptr);
    EXPECT_GE(result.GetCode(), CFG_RC_FIRST_ERROR);
    EXPECT_TRUE(result.GetParameters().Contains(CFG_PARAM_NB_PLAYER));
    EXPECT_EQ(store.GetIntegerParameterValue(CFG_PARAM_NB_PLAYER), CConfigControl().GetIntegerParameterValue(CFG_PARAM_NB_PLAYER));
}

}  // namespace LoadSaveApplyTestsCases
}  // namespace
