/*
 * Compares snapshots of player and recorder channels in two ways. The equality operators answer
 * whether two states match, while CompareStatus returns a bit mask of the kinds of change. For
 * players it also updates four counters owned by the caller, which let speed changes and position
 * jumps be reported after a delay instead of on each call. The caller therefore has to keep one
 * set of counters per compared player and pass it again on the next call. The helpers at the top
 * decide what counts as the same clip, as moving and as having fields left.
 */
#include <Qrv/Tavrolix/Data/Channels/ChannelState.h>

#include <cstring>

namespace Qrv::Tavrolix::Data::Channels {

namespace {

// Stops at the first terminator, so leftover bytes behind it do not count. The size bound also
// covers a field filled to its end with no terminator.
bool SameText(const char* a, const char* b, std::size_t size) noexcept
{
    return std::strncmp(a, b, size) == 0;
}

// Only the identifier counts: a clip that was renamed or trimmed is still the same clip here.
bool SameClipId(const Clips::Clip& a, const Clips::Clip& b) noexcept
{
    return SameText(a.umId, b.umId, sizeof a.umId);
}

// Any non-zero numerator counts as moving, in either direction.
bool Moves(const PlayerState& s) noexcept
{
    return s.infoOnAir.speed.numerator != 0;
}

bool IsClipMode(std::uint32_t mode) noexcept
{
    return mode >= 2 && mode <= 6;
}

// Fields left before the end of the clip on air, scaled by a forward speed;
// 32-bit unsigned arithmetic as the players compute it.
std::uint32_t Remaining(const PlayerState& s) noexcept
{
    // With positions[8] at 5000 and positions[0] at 10 this gives 4989, and at 4999 it gives 0. At
    // 5000 it wraps to 4294967295, which callers see as non-zero.
    std::uint32_t remaining = static_cast<std::uint32_t>(s.infoOnAir.positions[8]) - 1u -
                              static_cast<std::uint32_t>(s.infoOnAir.positions[0]);
    // Multiplies before dividing, so 4989 at speed 1/2 becomes 2494. Other speeds leave the count
    // unscaled, and the denominator test prevents a division by zero.
    const Ratio& speed = s.infoOnAir.speed;
    if (speed.numerator > 0 && speed.denominator != 0)
        remaining = remaining * static_cast<std::uint32_t>(speed.numerator) /
                    static_cast<std::uint32_t>(speed.denominator);
    return remaining;
}

// The looser test, used for change bits: presence and identifier only. After the first comparison
// a.hasClip stands for both sides.
bool ClipOnAirDiffers(const PlayerClipOnAir& a, const PlayerClipOnAir& b) noexcept
{
    return a.hasClip != b.hasClip || (a.hasClip && !SameClipId(a.clip, b.clip));
}

// The stricter test, used for equality: the whole clip plus its times. With no clip on either side
// the clip contents are ignored, but the times still count.
bool SameClipOnAir(const PlayerClipOnAir& a, const PlayerClipOnAir& b) noexcept
{
    if (a.hasClip != b.hasClip)
        return false;
    if (a.hasClip && !(a.clip == b.clip))
        return false;
    return a.clipTime == b.clipTime && a.timeCode1 == b.timeCode1 && a.timeCode2 == b.timeCode2;
}

// Two empty optionals are equal, and ThisRef is reached only when both hold a value.
template <class T>
bool SameOptional(const Optional<T>& a, const Optional<T>& b)
{
    if (a.HasValue() != b.HasValue())
        return false;
    return !a.HasValue() || a.ThisRef() == b.ThisRef();
}

} // namespace

ChannelState::ChannelState(unsigned int value1_, unsigned int value2_) noexcept
    : value2(value2_), value1(value1_), label{}, value64(-1), status(0)
{
}

bool ChannelState::LabelDiffers(const ChannelState& other) const noexcept
{
    return !SameText(label, other.label, sizeof label);
}

bool ChannelState::BaseEquals(const ChannelState& other) const noexcept
{
    return value2 == other.value2 && value1 == other.value1 && !LabelDiffers(other) &&
           ChannelMode() == other.ChannelMode() && value64 == other.value64 && status == other.status;
}

PlayerInfoOnAir::PlayerInfoOnAir() noexcept
    : word0(0), infoValue(0), mode(0), speed(), ratio2(), word1(0), short0(0), positions{}
{
}

bool operator==(const PlayerInfoOnAir& a, const PlayerInfoOnAir& b) noexcept
{
    if (a.word0 != b.word0 || a.infoValue != b.infoValue || a.mode != b.mode)
        return false;
    if (!a.speed.IsSameValue(b.speed) || !a.ratio2.IsSameValue(b.ratio2))
        return false;
    if (a.word1 != b.word1 || a.short0 != b.short0)
        return false;
    for (int i = 0; i < 9; ++i)
        if (a.positions[i] != b.positions[i])
            return false;
    return true;
}

PlayerClipOnAir::PlayerClipOnAir() noexcept
    : clip(), hasClip(0), clipTime(Qrv::TimePoints::EmptyTimePoint()), timeCode1(), timeCode2()
{
}

Boundary::Boundary(const TimePoint& timepoint_) noexcept
    : kind(0), relativeTo(RelativeTo{}), timepoint(timepoint_), fieldCount(0)
{
}

Boundary::Boundary(RelativeTo relativeTo_, unsigned int fieldCount_) noexcept
    : kind(1), relativeTo(relativeTo_), timepoint(Qrv::TimePoints::EmptyTimePoint()), fieldCount(fieldCount_)
{
}

// An absolute boundary is empty when its time point is. A relative one is never empty, even with a
// field count of 0.
bool Boundary::IsEmpty() const noexcept
{
    if (IsAbsolute())
        return timepoint == Qrv::TimePoints::EmptyTimePoint();
    return !IsRelative();
}

// Compares just the fields that belong to the shared kind. An absolute and a relative boundary are
// never equal.
bool operator==(const Boundary& a, const Boundary& b) noexcept
{
    if (a.IsAbsolute() && b.IsAbsolute())
        return a.timepoint == b.timepoint;
    if (a.IsRelative() && b.IsRelative())
        return a.relativeTo == b.relativeTo && a.fieldCount == b.fieldCount;
    return false;
}

PlayerState::PlayerState(unsigned int value1_, unsigned int value2_) noexcept
    : ChannelState(value1_, value2_), playerValue(0), playerFlag(0), infoOnAir(), clipOnAir(), secondClipOnAir(),
      sequenceOnAir(),
      timePoints{Qrv::TimePoints::EmptyTimePoint(), Qrv::TimePoints::EmptyTimePoint(),
                 Qrv::TimePoints::EmptyTimePoint(), Qrv::TimePoints::EmptyTimePoint()},
      timeCodes{}, word1(0),
      boundaries{Boundary(Qrv::TimePoints::EmptyTimePoint()), Boundary(Qrv::TimePoints::EmptyTimePoint())},
      word2(-1), playOptions{}, displayWord(0), displayShorts{0, 0, 0, 8}, displayBytes{0xF0, 0x80, 0x80},
      extraRecord(), optionalNumber(), flagA(0), flagB(0)
{
}

// Each call advances the counters, so comparing the same pair twice can give different bits. c1
// and c2 serve the speed report, c3 and c4 the position report. In each pair one counter is
// cleared alone to mark an event, and the lead of the other shows later that it happened.
std::uint32_t PlayerState::CompareStatus(const PlayerState& other, unsigned int& c1, unsigned int& c2,
                                         unsigned int& c3, unsigned int& c4) const
{
    const PlayerState& self = *this;
    // These two rise together. A mode, clip or sequence change clears both, while a position
    // irregularity clears only c4 and leaves c3 ahead.
    ++c4;
    ++c3;
    std::uint32_t bits = 0;
    if (LabelDiffers(other))
        bits |= LabelChanged;
    if (other.infoOnAir.mode != self.infoOnAir.mode) {
        bits |= ModeChanged;
        c3 = 0;
        c4 = 0;
    }
    if (other.infoOnAir.infoValue != self.infoOnAir.infoValue || other.playerFlag != self.playerFlag)
        bits |= InfoChanged;
    // Raised before the speed tests so that a reset below leaves exactly 0.
    ++c2;

    const bool thisMoves = Moves(self);
    const bool otherMoves = Moves(other);
    const bool sameSpeed = other.infoOnAir.speed.IsSameValue(self.infoOnAir.speed);
    // A start or stop has a bit of its own, so both speed counters restart and no SpeedChanged
    // follows from it.
    if (!otherMoves && thisMoves) {
        c1 = 0;
        bits |= OnlyThisMoves;
        c2 = 0;
    } else if (otherMoves && !thisMoves) {
        bits |= OnlyOtherMoves;
        c1 = 0;
        c2 = 0;
    } else if (otherMoves && thisMoves) {
        ++c1;
        if (!sameSpeed)
            c2 = 0;
        // Limits speed reports to one per ten moving calls. From zero, a speed difference on call
        // 4 leaves c1 at 4 and c2 at 0; on call 10 they are 10 and 6, and the bit is set. Without
        // a further difference c2 then stays ahead.
        if (c1 > 9 && c1 > c2) {
            bits |= SpeedChanged;
            c1 = 0;
        }
    }

    // The mode of the other state picks the branch for both sides. Modes 0 and 1 skip the clip and
    // sequence checks.
    const std::uint32_t mode = other.infoOnAir.mode;
    if (IsClipMode(mode)) {
        bool checkIdentity = true;
        if (!other.clipOnAir.hasClip) {
            checkIdentity = false;
            if (self.clipOnAir.hasClip) {
                bits |= ClipChanged;
                c3 = 0;
                c4 = 0;
            }
        } else if (Remaining(other) != 0 &&
                   !(IsClipMode(self.infoOnAir.mode) && self.clipOnAir.hasClip && Remaining(self) != 0)) {
            // Set when the other side has fields left and this side does not, or has no clip in a
            // clip mode. An example is this side at 4999 of 5000 and the other at 10.
            bits |= OtherClipRemaining;
        }
        if (checkIdentity) {
            if (!self.clipOnAir.hasClip || !SameClipId(self.clipOnAir.clip, other.clipOnAir.clip)) {
                bits |= ClipChanged;
                c3 = 0;
                c4 = 0;
            } else if (!(bits & (ModeChanged | ClipChanged)) &&
                       self.clipOnAir.clip.trainStatus == Clips::TrainStatus::NotATrain &&
                       self.infoOnAir.positions[8] != other.infoOnAir.positions[8]) {
                // Same clip, not a train, but positions[8] differs: this is treated as a position
                // irregularity, so it shows up through the delayed PositionJumped test.
                c4 = 0;
            }
        }
    } else if (mode >= 7) {
        if (ClipOnAirDiffers(self.clipOnAir, other.clipOnAir)) {
            bits |= ClipChanged;
            c3 = 0;
            c4 = 0;
        }
        if (ClipOnAirDiffers(self.secondClipOnAir, other.secondClipOnAir))
            bits |= SecondClipChanged;
        // Sequence contents are read only when both sides hold one; otherwise none of the sequence
        // bits is set.
        if (self.sequenceOnAir.HasValue() && other.sequenceOnAir.HasValue()) {
            const PlayerSequenceOnAir& a = self.sequenceOnAir.ThisRef();
            const PlayerSequenceOnAir& b = other.sequenceOnAir.ThisRef();
            if (std::strncmp(a.umId.GetUmId(), b.umId.GetUmId(), 8) != 0) {
                bits |= SequenceChanged;
                c3 = 0;
                c4 = 0;
            }
            if (a.seqWords[3] != b.seqWords[3] || a.seqWords[7] != b.seqWords[7]) {
                bits |= SequenceWordsChanged;
                c3 = 0;
                c4 = 0;
            }
            if (a.seqWords[19] != b.seqWords[19])
                bits |= SequenceDetailChanged;
            // Unsigned bounds: below a position of 2 the lower test holds for
            // nearly every value, as the players have always computed it.
            const std::uint32_t here = a.seqWords[2];
            const std::uint32_t there = b.seqWords[2];
            // A step of up to two either way is tolerated: with here at 100, values from 98 to 102
            // leave c4 alone. Changes already reported by mode, info or sequence bits are not
            // counted again as a jump.
            if (!(bits & (ModeChanged | InfoChanged | SequenceChanged)) && sameSpeed &&
                a.seqWords[1] != b.seqWords[1] && (there < here - 2u || there > here + 2u))
                c4 = 0;
        }
    }

    // With both sides stopped, a different position means someone moved the picture by hand or by
    // a cue. While either side moves, a new position is expected and is not tested.
    if (!(bits & (ModeChanged | ClipChanged)) && !thisMoves && !otherMoves &&
        self.infoOnAir.positions[0] != other.infoOnAir.positions[0])
        c4 = 0;
    // If c3 and c4 are both 5 when a jump clears c4, the report comes 15 calls later, at 20
    // against 15. Clearing c3 alone puts it behind c4, so the bit stays off until another
    // irregularity clears c4.
    if (c3 > 19 && c3 > c4) {
        bits |= PositionJumped;
        c3 = 0;
    }
    if (self.playOptions[0] != other.playOptions[0] || self.playOptions[1] != other.playOptions[1])
        bits |= PlayOptionsChanged;
    bool display = self.displayWord != other.displayWord;
    for (int i = 0; i < 4; ++i)
        display = display || self.displayShorts[i] != other.displayShorts[i];
    for (int i = 0; i < 3; ++i)
        display = display || self.displayBytes[i] != other.displayBytes[i];
    if (display)
        bits |= DisplayChanged;
    // flagB shares the InfoChanged bit with infoValue and playerFlag, so the caller cannot tell
    // these apart. It is tested after the sequence block, whose InfoChanged check does not see it.
    if (self.flagB != other.flagB)
        bits |= InfoChanged;
    if (self.flagA != other.flagA)
        bits |= FlagAChanged;
    return bits;
}

// The sequence, the display fields, extraRecord and flagB take no part, so equal states can still
// give bits in CompareStatus.
bool operator==(const PlayerState& a, const PlayerState& b) noexcept
{
    if (!a.BaseEquals(b) || a.playerValue != b.playerValue || a.playerFlag != b.playerFlag ||
        a.infoOnAir != b.infoOnAir)
        return false;
    if (!SameClipOnAir(a.clipOnAir, b.clipOnAir) || !SameClipOnAir(a.secondClipOnAir, b.secondClipOnAir))
        return false;
    for (int i = 0; i < 4; ++i)
        if (a.timePoints[i] != b.timePoints[i])
            return false;
    for (int i = 0; i < 8; ++i)
        if (!(a.timeCodes[i] == b.timeCodes[i]))
            return false;
    if (a.word1 != b.word1 || a.word2 != b.word2)
        return false;
    if (a.boundaries[0] != b.boundaries[0] || a.boundaries[1] != b.boundaries[1])
        return false;
    if (a.playOptions[0] != b.playOptions[0] || a.playOptions[1] != b.playOptions[1])
        return false;
    return SameOptional(a.optionalNumber, b.optionalNumber) && a.flagA == b.flagA;
}

RecorderState::RecorderState(unsigned int value1_, unsigned int value2_) noexcept
    : ChannelState(value1_, value2_), recorderFlag(0), timePoint1(Qrv::TimePoints::EmptyTimePoint()),
      timePoint2(Qrv::TimePoints::EmptyTimePoint()), timeCode1(), timeCode2(), recorderWord0(0), hasClip(0),
      recorderWord1(0), recorderWord2(0), clip()
{
}

// Unlike the player version it keeps no counters: the result depends only on the labels and status
// values of the two states.
RecorderState::StatusChange RecorderState::CompareStatus(const RecorderState& other) const noexcept
{
    std::uint32_t bits = 0;
    if (LabelDiffers(other))
        bits |= LabelChanged;
    if (status != other.status)
        bits |= StatusChanged;
    return static_cast<StatusChange>(bits);
}

bool operator==(const RecorderState& a, const RecorderState& b) noexcept
{
    if (!a.BaseEquals(b))
        return false;
    if (a.timePoint1 != b.timePoint1 || a.timePoint2 != b.timePoint2 || !(a.timeCode1 == b.timeCode1) ||
        !(a.timeCode2 == b.timeCode2))
        return false;
    if (a.recorderWord0 != b.recorderWord0 || a.recorderWord1 != b.recorderWord1 ||
        a.recorderWord2 != b.recorderWord2 || a.hasClip != b.hasClip)
        return false;
    // hasClip is known to match by now, so testing one side is enough. Without a clip, leftover
    // clip contents are ignored.
    return !a.hasClip || a.clip == b.clip;
}

} // namespace Qrv::Tavrolix::Data::Channels
