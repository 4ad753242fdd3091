/*
 * Tests how a Train takes over its clip and recording ranges, what an empty RatedTimePoint holds,
 * and how an AnglesGroup manages its slots. The Train cases run each constructor, copying and
 * moving, and look at the clip status, the ranges and what is left in the moved arguments. The
 * group cases add, replace, update and remove angles by camera, then check the primary, secondary
 * and other angles that the group reports. The small helpers build clip identifiers, numbered
 * ranges and clips with a given status.
 */
#include <Qrv/Tavrolix/Data/Clips/Train.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace TrainTestsCases {

using namespace Qrv::Tavrolix::Data::Clips;
using Groups::AnglesGroup;
using Qrv::TimePoints::RatedTimePoint;
using Qrv::TimePoints::TimeCode;

namespace {

Guid ClipId(const char* umId)
{
    return Guid(std::string(umId));
}

std::vector<RecordingRange> Ranges(int count)
{
    // Numbered from 1, so an element shows its position: the last of Ranges(5) holds 5. The
    // differing counts used below reveal it if the two range lists are swapped.
    std::vector<RecordingRange> ranges(count);
    for (int i = 0; i < count; ++i)
        ranges[i].words[0] = static_cast<std::uint32_t>(i + 1);
    return ranges;
}

Clip WithStatus(TrainStatus status)
{
    Clip clip;
    clip.trainStatus = status;
    return clip;
}

} // namespace

TEST(Train, EveryConstructorMarksAClipThatIsNotATrain)
{
    for (TrainStatus status : {TrainStatus::NotATrain, TrainStatus::InactiveTrain, TrainStatus::ActiveTrain}) {
        // Only NotATrain is changed, to InactiveTrain. A clip already marked as an active or
        // inactive train keeps its status.
        const TrainStatus expected = status == TrainStatus::NotATrain ? TrainStatus::InactiveTrain : status;
        const Clip clip = WithStatus(status);
        const Train byCopy(clip, RecordingRanges(Ranges(1)), RecordingRanges(), true, false, TimeCode{});
        EXPECT_EQ(byCopy.clip->trainStatus, expected);
        EXPECT_EQ(clip.trainStatus, status) << "the caller's clip is untouched";
        // Plain vectors carry no header, so the constructor has to supply the empty time point
        // itself.
        const Train byVectors(clip, Ranges(2), Ranges(3), false, true, TimeCode{});
        EXPECT_EQ(byVectors.clip->trainStatus, expected);
        EXPECT_EQ(byVectors.rangesA.ranges.size(), 2u);
        EXPECT_EQ(byVectors.rangesB.ranges.size(), 3u);
        EXPECT_EQ(byVectors.rangesA.header, RatedTimePoint::Empty());
        EXPECT_TRUE(byVectors.flagB);

        // This constructor takes ownership: the clip pointer must be null afterwards and the range
        // vectors empty, which shows that they were moved and not copied.
        auto owned = std::make_unique<Clip>(clip);
        RecordingRanges a(Ranges(4)), b(Ranges(5));
        // A header that differs from the empty one, to show that it travels with its ranges
        // instead of being reset.
        a.header.rate = {25, 1};
        TimeCode tc;
        tc.frameCount = 77;
        const Train taken(std::move(owned), std::move(a), std::move(b), true, true, std::move(tc));
        EXPECT_EQ(owned, nullptr);
        EXPECT_TRUE(a.ranges.empty());
        EXPECT_TRUE(b.ranges.empty());
        EXPECT_EQ(taken.clip->trainStatus, expected);
        EXPECT_EQ(taken.rangesA.ranges.size(), 4u);
        EXPECT_EQ(taken.rangesB.ranges[4].words[0], 5u);
        EXPECT_EQ(taken.rangesA.header.rate.numerator, 25);
        EXPECT_EQ(std::int64_t{taken.timecode.frameCount}, 77);

        // The same transfer with bare vectors. The clip is moved in, yet the headers are again
        // filled with the empty time point.
        auto owned2 = std::make_unique<Clip>(clip);
        std::vector<RecordingRange> va = Ranges(1), vb = Ranges(2);
        const Train taken2(std::move(owned2), std::move(va), std::move(vb), false, false, TimeCode{});
        EXPECT_EQ(owned2, nullptr);
        EXPECT_TRUE(va.empty() && vb.empty());
        EXPECT_EQ(taken2.clip->trainStatus, expected);
        EXPECT_EQ(taken2.rangesB.header, RatedTimePoint::Empty());
    }
    // A null clip is accepted and stays null, so the constructor must test the pointer before it
    // adjusts the status.
    const Train none(std::unique_ptr<Clip>(), std::vector<RecordingRange>(), std::vector<RecordingRange>(), false,
                     false, TimeCode{});
    EXPECT_EQ(none.clip, nullptr);
}

TEST(RatedTimePoint, EmptyIsTheAbsentTimePointAtRateOneOverMax)
{
    EXPECT_EQ(RatedTimePoint::Empty().timePoint, Qrv::TimePoints::EmptyTimePoint());
    EXPECT_EQ(RatedTimePoint::Empty().rate.numerator, 1);
    EXPECT_EQ(RatedTimePoint::Empty().rate.denominator, 0x7FFFFFFF);
}

TEST(AnglesGroup, EmptyGroup)
{
    const AnglesGroup group;
    EXPECT_EQ(group.Size(), 0);
    // A missing angle is returned as a value with camera NotSet and an empty identifier, not as a
    // null or an exception, so callers have to check the camera.
    for (const Groups::Angle& angle : {group.PrimaryAngle(), group.SecondaryAngle(), group.GetAngleByCamera(Camera::A)}) {
        EXPECT_EQ(angle.camera, Camera::NotSet);
        EXPECT_EQ(angle.clipId, Guid::Empty());
    }
    EXPECT_TRUE(group.OtherAngles().empty());
}

TEST(AnglesGroup, AddReplaceRemoveAndReuseSlots)
{
    AnglesGroup group(Groups::Guid(3, 1230));
    // The preference decides which query finds the angle. B is added without one, so it is the
    // only angle listed under the others.
    group.AddAngle(Camera::A, ClipId("CLIPA001"), PreferentialCamera::Primary);
    group.AddAngle(Camera::B, ClipId("CLIPB001"));
    group.AddAngle(Camera::C, ClipId("CLIPC001"), PreferentialCamera::Secondary);
    EXPECT_EQ(group.Size(), 3);
    EXPECT_EQ(group.PrimaryAngle().clipId, ClipId("CLIPA001"));
    EXPECT_EQ(group.SecondaryAngle().camera, Camera::C);
    ASSERT_EQ(group.OtherAngles().size(), 1u);
    EXPECT_EQ(group.OtherAngles()[0].camera, Camera::B);

    // Adding a camera that is already present replaces its angle, so the size stays 3. The
    // preference is replaced as well: with None, the group no longer has a primary angle.
    group.AddAngle(Camera::A, ClipId("CLIPA002"), PreferentialCamera::None);
    EXPECT_EQ(group.Size(), 3);
    EXPECT_EQ(group.GetAngleByCamera(Camera::A).clipId, ClipId("CLIPA002"));
    EXPECT_EQ(group.PrimaryAngle().camera, Camera::NotSet);

    group.RemoveAngle(Camera::B);
    // Removing a camera that is absent changes nothing, so the size goes down by one for the two
    // calls.
    group.RemoveAngle(Camera::Z);  // not in the group
    EXPECT_EQ(group.Size(), 2);
    // B's removal left a hole at index 1, between A and C. The new angle goes there instead of
    // behind C, so slot order is not the order of adding.
    group.AddAngle(Camera::D, ClipId("CLIPD001"));
    EXPECT_EQ(group.slots[1].camera, Camera::D) << "the first free slot";
    // A lost its preference above and D never had one, so both are listed, in slot order. C is
    // still the secondary angle and is left out.
    const auto others = group.OtherAngles();
    ASSERT_EQ(others.size(), 2u);
    EXPECT_EQ(others[0].camera, Camera::A);
    EXPECT_EQ(others[1].camera, Camera::D);

    group.UpdateAngle(Camera::D, PreferentialCamera::Primary);
    // Updating does not add a missing camera, and it does not take the preference from C, which
    // remains secondary.
    group.UpdateAngle(Camera::B, PreferentialCamera::Secondary);  // removed: nothing happens
    EXPECT_EQ(group.PrimaryAngle().camera, Camera::D);
    EXPECT_EQ(group.SecondaryAngle().camera, Camera::C);
}

TEST(AnglesGroup, FifteenAnglesAtMost)
{
    AnglesGroup group;
    const Camera cameras[] = {Camera::A, Camera::B, Camera::C, Camera::D, Camera::E, Camera::F,
                              Camera::G, Camera::H, Camera::I, Camera::J, Camera::K, Camera::L,
                              Camera::X, Camera::Y, Camera::Z};
    for (Camera camera : cameras)
        group.AddAngle(camera, ClipId("CLIP0001"));
    EXPECT_EQ(group.Size(), 15);
    // The group is full, so the size stays at 15 and a lookup for this camera still gives an empty
    // identifier.
    group.AddAngle(Camera::NotSet, ClipId("CLIP0002"));
    EXPECT_EQ(group.Size(), 15);
    EXPECT_EQ(group.GetAngleByCamera(Camera::NotSet).clipId, Guid::Empty());
    // A full group still accepts a camera it already holds, since replacing needs no free slot.
    group.AddAngle(Camera::Z, ClipId("CLIP0003"));
    EXPECT_EQ(group.GetAngleByCamera(Camera::Z).clipId, ClipId("CLIP0003"));
}

TEST(AnglesGroup, EqualityIgnoresSlotPositions)
{
    const Groups::Guid id(7, 1230);
    AnglesGroup a(id), b(id);
    a.AddAngle(Camera::A, ClipId("CLIPA001"), PreferentialCamera::Primary);
    a.AddAngle(Camera::B, ClipId("CLIPB001"));
    // C takes slot 0 and is removed at the end, so b holds its angles in slots 1 and 2, while a
    // has them in slots 0 and 1 in the opposite order. Equality therefore has to match angles by
    // camera.
    b.AddAngle(Camera::C, ClipId("CLIPC001"));
    b.AddAngle(Camera::B, ClipId("CLIPB001"));
    b.AddAngle(Camera::A, ClipId("CLIPA001"), PreferentialCamera::Primary);
    b.RemoveAngle(Camera::C);
    EXPECT_EQ(a, b);

    // From here on, each copy of b differs from a in one respect only: a clip identifier, a
    // preference, the group's identifier or the number of angles. Each must be enough to make the
    // groups unequal.
    AnglesGroup otherClip = b;
    otherClip.AddAngle(Camera::B, ClipId("CLIPB002"));
    EXPECT_NE(a, otherClip);
    AnglesGroup otherPreference = b;
    otherPreference.UpdateAngle(Camera::B, PreferentialCamera::Secondary);
    EXPECT_NE(a, otherPreference);
    AnglesGroup otherId = b;
    otherId.id = Groups::Guid(8, 1230);
    EXPECT_NE(a, otherId);
    AnglesGroup fewer = b;
    fewer.RemoveAngle(Camera::B);
    EXPECT_NE(a, fewer);
}

}  // namespace TrainTestsCases
}  // namespace
