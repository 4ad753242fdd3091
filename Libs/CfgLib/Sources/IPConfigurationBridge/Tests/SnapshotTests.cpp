// The legacy snapshot against a live store.

#include "BridgeFixture.h"
#include "IPConfigurationBridge/CommonData.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace SnapshotTestsCases {

using namespace BridgeTest;
using Qrv::Tavrolix::Configuration::CommonData;

// Values put in the store must come back unchanged from the snapshot, along with the switch the
// store was made with. A snapshot compared with its own unchanged store asks for no update.
TEST(Snapshot, ReadsTheStoreAndItsSwitch)
{
    auto store = MakeStore(SH::WZ_ZUB, true);
    Put(*store, {{CFG_PARAM_NB_RECORDER, 4}, {CFG_PARAM_NB_PLAYER, 2}, {CFG_PARAM_VIDEO_MODE, 3},
                 {CFG_PARAM_YOND_QSFP_PRIMARY, 27}});
    const CommonData data(*store);
    EXPECT_EQ(data.GetNbRecorder(), 4u);
    EXPECT_EQ(data.GetNbPlayer(), 2u);
    EXPECT_EQ(data.GetResolution(), 3u);
    EXPECT_EQ(data.GetQSFPPrimaryModule(), 27u);
    EXPECT_TRUE(data.AsYondZubDetected());
    EXPECT_FALSE(data.NeedToBeUpdated(*store));
}

// A snapshot that was never filled from a store must differ from a configured one, otherwise a
// first update would be taken for unchanged.
TEST(Snapshot, DefaultAgainstAStoreWithRecorders)
{
    auto store = MakeStore();
    Put(*store, {{CFG_PARAM_NB_RECORDER, 4}});
    EXPECT_TRUE(CommonData().NeedToBeUpdated(*store));
}

// Each row changes one parameter after the snapshot is taken. Its value has to differ from the
// starting one, as QSFP module 26 does from 25, or there would be no change to detect.
TEST(Snapshot, EachComparedValueReportsAChange)
{
    struct Case
    {
        CONFIGPARAM id;
        unsigned value;
    };
    const Case cases[] = {
        {CFG_PARAM_NB_RECORDER, 3},
        {CFG_PARAM_NB_PLAYER, 1},
        {CFG_PARAM_AUDIO_MONO_COUNT, 6},
        {CFG_PARAM_SPYV_REC_SPEED, 2},
        {CFG_PARAM_SECOND_SPYV_REC_SPEED, 2},
        {CFG_PARAM_VIDEO_STANDARD, 1},
        {CFG_PARAM_UHD_FORMAT, 1},
        {CFG_PARAM_QS_HD_OUTPUT_FORMAT, 3},
        {CFG_PARAM_YOND_QSFP_PRIMARY, 26},
        {CFG_PARAM_YOND_QSFP_SECONDARY, 26},
    };
    for (const Case& c : cases) {
        auto store = MakeStore();
        Put(*store, {{CFG_PARAM_NB_RECORDER, 2}, {CFG_PARAM_NB_PLAYER, 2}, {CFG_PARAM_QS_HD_OUTPUT_FORMAT, 1},
                     {CFG_PARAM_YOND_QSFP_PRIMARY, 25}, {CFG_PARAM_YOND_QSFP_SECONDARY, 25}});
        const CommonData data(*store);
        // Without this check, a snapshot that always asked for an update would pass every row.
        ASSERT_FALSE(data.NeedToBeUpdated(*store)) << c.id;
        Put(*store, {{c.id, c.value}});
        EXPECT_TRUE(data.NeedToBeUpdated(*store)) << c.id;
    }
}

TEST(Snapshot, CameraCounts)
{
    // Both groups counted when they apply; each change seen on its own.
    for (CONFIGPARAM id : {CFG_PARAM_SPYV_REC_CAMERA_COUNT, CFG_PARAM_SECOND_SPYV_REC_CAMERA_COUNT}) {
        auto store = MakeStore();
        Put(*store, {{CFG_PARAM_NB_RECORDER, 4}});
        const CommonData data(*store);
        // A refusal skips the whole test, so if the first group cannot be set the second is not
        // tried.
        if (store->Set(id, 1) != CFG_RC_OK)
            GTEST_SKIP() << "camera count not settable here";
        EXPECT_TRUE(data.NeedToBeUpdated(*store)) << id;
    }
}

// The player resolution goes from 0 to 1 in both rows. In video mode 3 that counts as a change; in
// mode 2 the setting does not apply, and the snapshot must ignore it.
TEST(Snapshot, PlayerResolutionCountsOnlyWhereItApplies)
{
    struct Case
    {
        unsigned mode;
        bool applies;
    };
    for (const Case& c : {Case{3, true}, Case{2, false}}) {
        auto store = MakeStore(SH::WZ_ZUB);
        Put(*store, {{CFG_PARAM_VIDEO_MODE, c.mode}, {CFG_PARAM_VIDEO_PLAYER_RESOLUTION, 0}});
        const CommonData data(*store);
        Put(*store, {{CFG_PARAM_VIDEO_PLAYER_RESOLUTION, 1}});
        EXPECT_EQ(store->UsingVideoPlayerResolutionAvailable(), c.applies);
        EXPECT_EQ(data.NeedToBeUpdated(*store), c.applies) << c.mode;
    }
}

// Plugging in and unplugging must both be noticed, so the snapshot is compared with a store in the
// opposite state and then with its own.
TEST(Snapshot, SwitchConnectedOrDisconnected)
{
    for (bool connected : {true, false}) {
        auto before = MakeStore(SH::WZ_ZUB, connected);
        const CommonData data(*before);
        auto after = MakeStore(SH::WZ_ZUB, !connected);
        EXPECT_TRUE(data.NeedToBeUpdated(*after));
        EXPECT_FALSE(data.NeedToBeUpdated(*before));
    }
}

}  // namespace SnapshotTestsCases
}  // namespace
