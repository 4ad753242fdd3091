/*
 * Builds trains, each owning a clip together with two sets of recording ranges, and manages groups
 * of camera angles. The Train constructors either copy their inputs or take them over, and each
 * path ends in MarkAsTrain. An AnglesGroup keeps its angles in a fixed set of slots with a free
 * mark; lookups, counting and comparison skip free slots, so removing an angle just sets the mark.
 */
#include <Qrv/Tavrolix/Data/Clips/Train.h>

#include "../TypedGuid.h"

namespace Qrv::Tavrolix::Data::Clips {

// Copies the clip into a new object owned by the train, so the status change in MarkAsTrain does
// not reach the caller's clip.
Train::Train(const Clip& clip_, const RecordingRanges& a, const RecordingRanges& b, bool flagA_, bool flagB_,
             const TimeCode& timecode_)
    : clip(std::make_unique<Clip>(clip_)), rangesA(a), rangesB(b), flagA(flagA_), flagB(flagB_), timecode(timecode_)
{
    MarkAsTrain();
}

Train::Train(const Clip& clip_, const std::vector<RecordingRange>& a, const std::vector<RecordingRange>& b,
             bool flagA_, bool flagB_, const TimeCode& timecode_)
    : Train(clip_, RecordingRanges(a), RecordingRanges(b), flagA_, flagB_, timecode_)
{
}

Train::Train(std::unique_ptr<Clip>&& clip_, RecordingRanges&& a, RecordingRanges&& b, bool flagA_, bool flagB_,
             TimeCode&& timecode_)
    : clip(std::move(clip_)), rangesA(a.header, std::move(a.ranges)), rangesB(b.header, std::move(b.ranges)),
      flagA(flagA_), flagB(flagB_), timecode(timecode_)
{
    // A moved-from vector has unspecified contents, so clearing it guarantees that the caller is
    // left with empty ranges.
    a.ranges.clear();
    b.ranges.clear();
    MarkAsTrain();
}

// Bare vectors bring no header, so both range sets get the empty rated time point in its place.
Train::Train(std::unique_ptr<Clip>&& clip_, std::vector<RecordingRange>&& a, std::vector<RecordingRange>&& b,
             bool flagA_, bool flagB_, TimeCode&& timecode_)
    : clip(std::move(clip_)), rangesA(Qrv::TimePoints::RatedTimePoint::Empty(), std::move(a)),
      rangesB(Qrv::TimePoints::RatedTimePoint::Empty(), std::move(b)), flagA(flagA_), flagB(flagB_),
      timecode(timecode_)
{
    a.clear();
    b.clear();
    MarkAsTrain();
}

void Train::MarkAsTrain() noexcept
{
    // Raises a plain clip to InactiveTrain and leaves other statuses alone. The null check matters
    // for the constructors that take over a pointer, which may be empty.
    if (clip && clip->trainStatus == TrainStatus::NotATrain)
        clip->trainStatus = TrainStatus::InactiveTrain;
}

namespace Groups {

namespace {

Angle EmptyAngle()
{
    // Serves as the "not found" answer of the lookups: camera NotSet with the empty guid.
    return Angle{Camera::NotSet, Clips::Guid::Empty()};
}

} // namespace

AnglesGroup::AnglesGroup() noexcept : AnglesGroup(Groups::Guid()) {}

AnglesGroup::AnglesGroup(const Groups::Guid& id_) noexcept : id(id_)
{
    // Slots start out free, with NotSet as camera, so AddAngle can fill them in order.
    for (Slot& slot : slots)
        slot = Slot{1, Camera::NotSet, Clips::Guid(), PreferentialCamera::None};
}

const AnglesGroup::Slot* AnglesGroup::FindCamera(Camera camera) const noexcept
{
    for (const Slot& slot : slots)
        if (!slot.free && slot.camera == camera)
            return &slot;
    return nullptr;
}

AnglesGroup::Slot* AnglesGroup::FindCamera(Camera camera) noexcept
{
    for (Slot& slot : slots)
        if (!slot.free && slot.camera == camera)
            return &slot;
    return nullptr;
}

void AnglesGroup::AddAngle(Camera camera, const Clips::Guid& clipId, PreferentialCamera preferential)
{
    // A slot that held this camera, even a freed one, takes it back.
    for (Slot& slot : slots) {
        // Free slots are searched too, because taking a different slot would leave the camera's
        // old entry behind. This keeps a camera in at most one used slot.
        if (slot.camera == camera) {
            slot.free = 0;
            slot.clipId = clipId;
            slot.preferential = preferential;
            return;
        }
    }
    // Reached when no slot carries the camera: the first free one is overwritten whole. If none is
    // free, the group stays as it was.
    for (Slot& slot : slots) {
        if (slot.free) {
            slot = Slot{0, camera, clipId, preferential};
            return;
        }
    }
}

void AnglesGroup::RemoveAngle(Camera camera)
{
    // Camera and clip id stay in the freed slot, which lets AddAngle find it again. An absent
    // camera changes nothing.
    if (Slot* slot = FindCamera(camera))
        slot->free = 1;
}

void AnglesGroup::UpdateAngle(Camera camera, PreferentialCamera preferential)
{
    // Other slots are not adjusted, so two angles can hold the same preference; FindPreference
    // then returns the one in the earlier slot.
    if (Slot* slot = FindCamera(camera))
        slot->preferential = preferential;
}

Angle AnglesGroup::FindPreference(PreferentialCamera preferential) const
{
    for (const Slot& slot : slots)
        if (!slot.free && slot.preferential == preferential)
            return Angle{slot.camera, slot.clipId};
    return EmptyAngle();
}

Angle AnglesGroup::PrimaryAngle() const
{
    return FindPreference(PreferentialCamera::Primary);
}

Angle AnglesGroup::SecondaryAngle() const
{
    return FindPreference(PreferentialCamera::Secondary);
}

Angle AnglesGroup::GetAngleByCamera(Camera camera) const
{
    if (const Slot* slot = FindCamera(camera))
        return Angle{slot->camera, slot->clipId};
    return EmptyAngle();
}

std::vector<Angle> AnglesGroup::OtherAngles() const
{
    std::vector<Angle> result;
    // Collects used slots without a preference, in slot order; the result is empty when there are
    // none.
    for (const Slot& slot : slots)
        if (!slot.free && slot.preferential == PreferentialCamera::None)
            result.push_back(Angle{slot.camera, slot.clipId});
    return result;
}

int AnglesGroup::Size() const noexcept
{
    int count = 0;
    for (const Slot& slot : slots)
        count += slot.free ? 0 : 1;
    return count;
}

bool operator==(const AnglesGroup& a, const AnglesGroup& b) noexcept
{
    // Equal sizes make the one-way search below sufficient: with a camera in at most one used
    // slot, finding each of a's angles in b accounts for b's as well. Slot order therefore does
    // not matter.
    if (a.id != b.id || a.Size() != b.Size())
        return false;
    for (const AnglesGroup::Slot& slot : a.slots) {
        if (slot.free)
            continue;
        const AnglesGroup::Slot* match = b.FindCamera(slot.camera);
        if (match == nullptr || !TypedGuid::SameBytes(match->clipId, slot.clipId) || match->preferential != slot.preferential)
            return false;
    }
    return true;
}

} // namespace Groups
} // namespace Qrv::Tavrolix::Data::Clips
