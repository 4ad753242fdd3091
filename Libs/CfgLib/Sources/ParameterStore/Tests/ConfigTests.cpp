// The server configuration object: save with its checks, line file path,
// copies, chassis and network type conversions, gigabit status.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "Sim/ServerConfiguration.h"
#include "StoreTestSupport.h"
#include "ParameterStore/Config.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ConfigTestsCases {

using namespace Qrv::Tavrolix::Configuration;

namespace {

using ConfigFiles = StoreTestSupport::BridgedRoot;

// Counts the change notifications, whatever the parameter, so a test can prove that an operation
// raised none.
struct CountingObserver : IConfigurationObserver
{
    void OnParameterValueChanged(CONFIGPARAM) override { ++calls; }
    int calls = 0;
};

} // namespace

TEST_F(ConfigFiles, SaveRunsTheChecksUnlessToldNot)
{
    CConfig s;
    ASSERT_TRUE(Sim::ServerFixtures::MakeWzZubServer(s));
    // Values whose limits depend on the configuration take their computed
    // default first.
    CONFIGPARAM offending = CFG_PARAM_NONE;
    // Each pass resets the one parameter CheckConfig reported, which may bring the next offender
    // to light. The limit of 32 ends the loop if a reset does not cure its parameter, and the
    // assertion after it then fails with that identifier.
    for (int i = 0; i < 32 && s.CheckConfig(offending) != CFG_RC_OK; ++i)
        s.ResetParam(offending);
    ASSERT_EQ(s.CheckConfig(offending), CFG_RC_OK) << offending;
    // Save is given the absolute server path, while the file is looked for under the test's root
    // directory, where the fixture redirects it.
    const char* const path = "/mnt/APPS/data/setup/cfg00003.lin";
    std::filesystem::path const file = root / "mnt/APPS/data/setup/cfg00003.lin";
    // The second argument allows overwriting an existing file, the third skips the checks.
    EXPECT_EQ(s.Save(path, true, false), CFG_RC_OK);
    EXPECT_TRUE(std::filesystem::exists(file));
    // The file has to go first, or the check that a refused save writes nothing would find this
    // one.
    std::filesystem::remove(file);

    // A configuration that fails its check writes nothing, unless the checks
    // are skipped.
    ASSERT_EQ(s.Set(CFG_PARAM_NB_USER, 0u), CFG_RC_OK);
    // Set stored the 0 users without a range check, so the bad value is only caught here, when
    // Save runs the checks.
    EXPECT_EQ(s.Save(path, true, false), CFG_RC_OUT_OF_BOUNDS);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(s.Save(path, true, true), CFG_RC_OK);
    EXPECT_TRUE(std::filesystem::exists(file));
    // The overwrite flag is passed on.
    EXPECT_EQ(s.Save(path, false, true), CFG_RC_FILE_EXISTS);
}

TEST(ServerConfiguration, LineAndPath)
{
    CConfig s;
    ASSERT_EQ(s.Set(CFG_PARAM_QRV_LINE, 15u), CFG_RC_OK);
    EXPECT_EQ(s.GetLine(), 15u);
    char path[64];
    EXPECT_EQ(s.GetPath(path, sizeof path), path);
    EXPECT_STREQ(path, "/mnt/APPS/data/setup/cfg00016.lin");
    ASSERT_EQ(s.Set(CFG_PARAM_QRV_LINE, 0u), CFG_RC_OK);
    EXPECT_STREQ(s.GetPath(path, sizeof path), "/mnt/APPS/data/setup/cfg00001.lin");

    // The path is cut to the buffer, terminator included, and a buffer
    // shorter than four bytes is never written beyond its end.
    char small[12];
    std::memset(small, 'x', sizeof small);
    // Ten bytes hold the nine characters of "/mnt/APPS" and the terminator at index 9. Index 10 is
    // the first byte past the given size and must keep its 'x'.
    s.GetPath(small, 10);
    EXPECT_STREQ(small, "/mnt/APPS");
    EXPECT_EQ(small[10], 'x');
    std::memset(small, 'x', sizeof small);
    // Two bytes leave room for the slash and the terminator.
    s.GetPath(small, 2);
    EXPECT_STREQ(small, "/");
    EXPECT_EQ(small[2], 'x');
    // A null buffer is handed back as null, whatever size is given.
    EXPECT_EQ(s.GetPath(nullptr, 10), nullptr);
}

TEST(ServerConfiguration, BaseConfigurationChassisAndNetworkTables)
{
    CConfig s;
    for (unsigned v : {1u, 5u})
        EXPECT_TRUE(s.IsBaseConfigQuorra(v)) << v;
    for (unsigned v : {0u, 2u, 4u, 6u})
        EXPECT_FALSE(s.IsBaseConfigQuorra(v)) << v;
    ASSERT_EQ(s.Set(CFG_PARAM_BASE_CONFIG, 5u), CFG_RC_OK);
    // Without an argument the method judges the stored base configuration, here the 5 set above.
    EXPECT_TRUE(s.IsBaseConfigQuorra());

    struct Convert
    {
        unsigned value, converted;
    };
    // Both directions follow the same table: known values map to themselves and everything else to
    // 8, so 12 stays 12 while 4 and 19 become 8. A result of 8 therefore does not tell a real 8
    // from an unknown value.
    for (const Convert c : {Convert{0, 8}, {2, 8}, {3, 3}, {4, 8}, {5, 5}, {6, 8}, {7, 7}, {8, 8}, {9, 9}, {12, 12},
                            {18, 18}, {19, 8}, {0xFFFFFFFFu, 8}}) {
        EXPECT_EQ(CConfig::ChassisToCaseType(static_cast<CFG_VALUE_CHASSIS_TYPE>(c.value)), c.converted) << c.value;
        EXPECT_EQ(CConfig::CaseTypeToChassis(static_cast<WZ_CASE_TYPE>(c.value)), c.converted) << c.value;
    }

    struct Network
    {
        unsigned stored, type, maxClips;
    };
    // Several stored values read as the same type: 2 and 5 both give 20, and 0, 4 and the unknown
    // 6 all give 0. The clip limit depends on the stored value, not on the type, as only 4 gives
    // 64000.
    for (const Network n : {Network{0, 0, 32000}, {1, 19, 32000}, {2, 20, 32000}, {3, 21, 32000}, {4, 0, 64000},
                            {5, 20, 32000}, {6, 0, 32000}}) {
        ASSERT_EQ(s.Set(CFG_PARAM_NET_TYPE, n.stored), CFG_RC_OK);
        EXPECT_EQ(s.GetNetworkType(), n.type) << n.stored;
        EXPECT_EQ(s.GetMaxNetworkClips(), n.maxClips) << n.stored;
    }
    struct SetType
    {
        unsigned code, code_result, stored;
    };
    ASSERT_EQ(s.Set(CFG_PARAM_NET_TYPE, 5u), CFG_RC_OK);
    // The order matters, as each entry starts from what the previous one stored. Accepted codes
    // 19, 20 and 0 store 1, 2 and 0; the refused ones return 12546 and must leave that last 0 in
    // place. Code 21 is refused although a stored 3 reads as 21.
    for (const SetType t : {SetType{19, 0, 1}, {20, 0, 2}, {0, 0, 0}, {21, 12546, 0}, {1, 12546, 0}, {18, 12546, 0},
                            {0xFFFFFFFFu, 12546, 0}}) {
        EXPECT_EQ(s.SetNetworkType(t.code), t.code_result) << t.code;
        EXPECT_EQ(s.GetIntegerParameterValue(CFG_PARAM_NET_TYPE), t.stored) << t.code;
    }
}

TEST(ServerConfiguration, GigabitStatusIsOneWordForTheProcess)
{
    CConfig a, b;
    a.SetGbeConnectionStatus(0x5A);
    EXPECT_EQ(b.GetGbeConnectionStatus(), 0x5Au);
    // The word outlives both objects, so besides checking the other direction this puts it back to
    // 0 for the tests that follow in the same process.
    b.SetGbeConnectionStatus(0);
    EXPECT_EQ(a.GetGbeConnectionStatus(), 0u);
}

TEST(ServerConfiguration, AssignmentWritesIntoTheSharedBlobExactCopyDetaches)
{
    // Declared before the configurations that wrap it, which do not own it, so it is destroyed
    // after them.
    Data::ConfigData shared;
    CConfig source;
    ASSERT_EQ(source.Set(CFG_PARAM_CONFIG_NAME, "studio"), CFG_RC_OK);
    ASSERT_EQ(source.Set(CFG_PARAM_NB_PLAYER, 4u), CFG_RC_OK);
    CountingObserver observer;

    CConfig live(Data::MakeUndeletableDataPointer(&shared), Qrv::Tavrolix::Hardware::ServerHardware(), Features());
    live.GetNotifier().Register(observer);
    // Unlike assignment of a plain CConfigModel, which detaches, this writes through to the
    // wrapped blob. It also passes where SetParamValue on the same object is refused as a live
    // configuration.
    live = source;
    // The values went into the shared blob; the observers stay and were not
    // called.
    CConfig view(Data::MakeUndeletableDataPointer(&shared), Qrv::Tavrolix::Hardware::ServerHardware(), Features());
    // The view is a second configuration over the same blob, so it shows what really arrived in
    // shared memory.
    EXPECT_EQ(view.GetIntegerParameterValue(CFG_PARAM_NB_PLAYER), 4u);
    EXPECT_TRUE(live.HasExternalData());
    EXPECT_EQ(live.SetParamValue(CFG_PARAM_NB_PLAYER, 2u), CFG_RC_LIVE_CONFIGURATION);
    EXPECT_EQ(observer.calls, 0);

    // An exact copy gives the target a blob of its own: its writes no longer
    // reach shared memory, nor are they refused.
    ASSERT_EQ(source.Set(CFG_PARAM_NB_PLAYER, 3u), CFG_RC_OK);
    live.ExactCopyFrom(source);
    EXPECT_FALSE(live.HasExternalData());
    EXPECT_EQ(live.GetIntegerParameterValue(CFG_PARAM_NB_PLAYER), 3u);
    // The source now holds 3 and the live object has taken it over, yet the view keeps 4: the
    // exact copy did not pass through the shared blob.
    EXPECT_EQ(view.GetIntegerParameterValue(CFG_PARAM_NB_PLAYER), 4u);
    EXPECT_EQ(live.SetParamValue(CFG_PARAM_NB_PLAYER, 2u), CFG_RC_OK);
    EXPECT_EQ(view.GetIntegerParameterValue(CFG_PARAM_NB_PLAYER), 4u);

    // ExactCopyTo is the same in the other direction; self-assignment
    // changes nothing.
    CConfig target;
    live.ExactCopyTo(target);
    EXPECT_EQ(target.GetIntegerParameterValue(CFG_PARAM_NB_PLAYER), 2u);
    target = target;
    EXPECT_EQ(target.GetIntegerParameterValue(CFG_PARAM_NB_PLAYER), 2u);
    EXPECT_TRUE(target.Equals(live));
}

TEST(ServerConfiguration, SingleParameterCopiesValidateAndRespectTheLiveBlob)
{
    CConfig source, target;
    ASSERT_EQ(source.Set(CFG_PARAM_NB_PLAYER, 4u), CFG_RC_OK);
    // The copy goes through the checking setter, unlike the plain Set used to prepare the source.
    // That is why the 0 users below can be put into the source but not copied, and the target
    // keeps its 1.
    EXPECT_EQ(target.CopyNumericValueFrom(source, CFG_PARAM_NB_PLAYER), CFG_RC_OK);
    EXPECT_EQ(target.GetIntegerParameterValue(CFG_PARAM_NB_PLAYER), 4u);
    // A value the setter refuses is not copied.
    ASSERT_EQ(source.Set(CFG_PARAM_NB_USER, 0u), CFG_RC_OK);
    EXPECT_EQ(target.CopyNumericValueFrom(source, CFG_PARAM_NB_USER), CFG_RC_OUT_OF_BOUNDS);
    EXPECT_EQ(target.GetIntegerParameterValue(CFG_PARAM_NB_USER), 1u);

    // Sixteen different values, so a byte copied to the wrong place or left out shows in the
    // comparison.
    std::uint8_t board[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ASSERT_EQ(source.Set(CFG_PARAM_VIDEO_BOARD_INFOS, board, sizeof board), CFG_RC_OK);
    target.CopyRawValueFrom(source, CFG_PARAM_VIDEO_BOARD_INFOS);
    std::uint8_t copied[16] = {};
    target.GetParamValue(CFG_PARAM_VIDEO_BOARD_INFOS, static_cast<void*>(copied), sizeof copied);
    EXPECT_EQ(std::memcmp(copied, board, sizeof board), 0);
    // Identifiers without a row are ignored.
    target.CopyRawValueFrom(source, CFG_PARAM_NONE);
    target.CopyRawValueFrom(source, static_cast<CONFIGPARAM>(85));

    Data::ConfigData shared;
    CConfig live(Data::MakeUndeletableDataPointer(&shared), Qrv::Tavrolix::Hardware::ServerHardware(), Features());
    // Both single-parameter copies are refused on an external blob. The raw copy's refusal is seen
    // only by reading back: the buffer still begins with 1 from the earlier check, so the 0 proves
    // that the blob was read and not written.
    EXPECT_EQ(live.CopyNumericValueFrom(source, CFG_PARAM_NB_PLAYER), CFG_RC_LIVE_CONFIGURATION);
    live.CopyRawValueFrom(source, CFG_PARAM_VIDEO_BOARD_INFOS);
    live.GetParamValue(CFG_PARAM_VIDEO_BOARD_INFOS, static_cast<void*>(copied), sizeof copied);
    EXPECT_EQ(copied[0], 0);
}

TEST(ServerConfiguration, HardwareCopyTakesOnlyTheDetectedHardwareRows)
{
    // The rows marked as detected hardware or network status.
    const PARAMDESCRIPTOR* rows = CConfigModel::Definitions().descriptors;
    // Counts the rows whose top bit in the high category word is set, by type. A parameter added
    // to or taken out of this group changes the totals of 85 and 2 below.
    unsigned integers = 0, raws = 0;
    for (unsigned r = 0; r < CFG_PARAM_COUNT; ++r) {
        if ((rows[r].categoryMaskHigh & 0x80000000u) == 0)
            continue;
        integers += rows[r].type == CFG_TYPE_INTEGER;
        raws += rows[r].type == CFG_TYPE_RAW;
    }
    EXPECT_EQ(integers, 85u);
    EXPECT_EQ(raws, 2u);

    CConfig source, target;
    std::uint8_t board[16] = {7};
    ASSERT_EQ(source.Set(CFG_PARAM_VIDEO_BOARD_INFOS, board, sizeof board), CFG_RC_OK);
    ASSERT_EQ(source.Set(CFG_PARAM_SERIAL_NUMBER, 123456u), CFG_RC_OK);
    ASSERT_EQ(source.Set(CFG_PARAM_CHASSIS_TYPE, 12u), CFG_RC_OK);
    ASSERT_EQ(source.Set(CFG_PARAM_CONFIG_NAME, "not hardware"), CFG_RC_OK);
    ASSERT_EQ(source.Set(CFG_PARAM_NB_PLAYER, 5u), CFG_RC_OK);
    // The source differs in three marked parameters and two unmarked ones. After the copy, Compare
    // must still list the name and the player count, and none of the three hardware values.
    target.CopyHardwareFrom(source);
    ParameterIdentifiers const differing = target.Compare(source);
    EXPECT_TRUE(differing.Contains(CFG_PARAM_CONFIG_NAME));
    EXPECT_TRUE(differing.Contains(CFG_PARAM_NB_PLAYER));
    EXPECT_FALSE(differing.Contains(CFG_PARAM_VIDEO_BOARD_INFOS));
    EXPECT_FALSE(differing.Contains(CFG_PARAM_SERIAL_NUMBER));
    EXPECT_FALSE(differing.Contains(CFG_PARAM_CHASSIS_TYPE));
}

}  // namespace ConfigTestsCases
}  // namespace
