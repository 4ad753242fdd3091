#pragma once
// A clip that is a train, with the recording ranges of its two sides; and an
// angles group: up to 15 camera angles of one action.
#include <Qrv/Tavrolix/Data/Clips/Clip.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Qrv::Tavrolix::Data::Clips {

// Fifteen words that the recorder gives for one recorded range.
struct RecordingRange {
    std::uint32_t words[15];
};
static_assert(sizeof(RecordingRange) == 60);

struct RecordingRanges {
    RecordingRanges() : header(Qrv::TimePoints::RatedTimePoint::Empty()), ranges() {}
    explicit RecordingRanges(const std::vector<RecordingRange>& ranges_)
        : header(Qrv::TimePoints::RatedTimePoint::Empty()), ranges(ranges_)
    {
    }
    RecordingRanges(const Qrv::TimePoints::RatedTimePoint& header_, std::vector<RecordingRange> ranges_)
        : header(header_), ranges(std::move(ranges_))
    {
    }

    Qrv::TimePoints::RatedTimePoint header;
    std::vector<RecordingRange> ranges;
};

// Owns its clip. Every constructor marks a clip that is not a train as an
// inactive train.
class Train {
public:
    using TimeCode = Qrv::TimePoints::TimeCode;

    Train(const Clip& clip, const RecordingRanges& a, const RecordingRanges& b, bool flagA, bool flagB,
          const TimeCode& timecode);
    Train(const Clip& clip, const std::vector<RecordingRange>& a, const std::vector<RecordingRange>& b, bool flagA,
          bool flagB, const TimeCode& timecode);
    // Takes over the clip and the ranges; the caller's pointer is left null
    // and its range lists empty.
    Train(std::unique_ptr<Clip>&& clip, RecordingRanges&& a, RecordingRanges&& b, bool flagA, bool flagB,
          TimeCode&& timecode);
    Train(std::unique_ptr<Clip>&& clip, std::vector<RecordingRange>&& a, std::vector<RecordingRange>&& b, bool flagA,
          bool flagB, TimeCode&& timecode);

    std::unique_ptr<Clip> clip;
    RecordingRanges rangesA;
    RecordingRanges rangesB;
    bool flagA;
    bool flagB;
    TimeCode timecode;

private:
    void MarkAsTrain() noexcept;
};

namespace Groups {

struct Angle {
    Camera camera;
    Clips::Guid clipId;
};

class AnglesGroup {
public:
    static constexpr int SlotCount = 15;

    struct Slot {
        std::uint8_t free;
        Camera camera;
        Clips::Guid clipId;
        PreferentialCamera preferential;
    };

    // Every slot free.
    AnglesGroup() noexcept;
    explicit AnglesGroup(const Groups::Guid& id) noexcept;

    // A camera already in the group takes the new clip and preference in
    // place; a full group ignores a new camera.
    void AddAngle(Camera camera, const Clips::Guid& clipId, PreferentialCamera preferential);
    void AddAngle(Camera camera, const Clips::Guid& clipId) { AddAngle(camera, clipId, PreferentialCamera::None); }
    void RemoveAngle(Camera camera);
    void UpdateAngle(Camera camera, PreferentialCamera preferential);

    // The first matching angle, or camera NotSet with the empty clip identifier.
    Angle PrimaryAngle() const;
    Angle SecondaryAngle() const;
    Angle GetAngleByCamera(Camera camera) const;
    // The angles without a preference, in slot order.
    std::vector<Angle> OtherAngles() const;
    int Size() const noexcept;

    // Same identifier and the same angles, wherever they sit.
    friend bool operator==(const AnglesGroup& a, const AnglesGroup& b) noexcept;
    friend bool operator!=(const AnglesGroup& a, const AnglesGroup& b) noexcept { return !(a == b); }

    Groups::Guid id;
    Slot slots[SlotCount];

private:
    const Slot* FindCamera(Camera camera) const noexcept;
    Slot* FindCamera(Camera camera) noexcept;
    Angle FindPreference(PreferentialCamera preferential) const;
};

} // namespace Groups
} // namespace Qrv::Tavrolix::Data::Clips
