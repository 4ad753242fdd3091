#pragma once
// Snapshots of a player and of a recorder channel, the playback boundary, and
// the comparison that tells which aspects of a player changed between two
// snapshots.
#include <Qrv/Tavrolix/Data/Channels/Guid.h>
#include <Qrv/Tavrolix/Data/Clips/Clip.h>
#include <Qrv/Tavrolix/Data/Optional.h>
#include <Qrv/Tavrolix/Data/TimeCodes.h>

#include <cstdint>

namespace Qrv::Tavrolix::Data::Channels {

using TimePoint = Qrv::TimePoints::TimePoint;
using TimeCode = Qrv::TimePoints::TimeCode;

// Numerator over denominator, compared by value (1/2 equals 2/4).
struct Ratio {
    std::int32_t numerator = 0;
    std::int32_t denominator = 1;

    bool IsSameValue(const Ratio& other) const noexcept
    {
        return std::int64_t{numerator} * other.denominator == std::int64_t{other.numerator} * denominator;
    }
};

// Base of the two channel snapshots. The destructor is not virtual: snapshots
// are values, never deleted through this base.
class ChannelState {
public:
    virtual Guid::Type ChannelMode() const = 0;

    std::uint32_t value2;
    std::uint32_t value1;
    char label[28];
    std::int64_t value64;
    std::uint32_t status;

protected:
    ChannelState() noexcept : ChannelState(0, 0) {}
    ChannelState(unsigned int value1_, unsigned int value2_) noexcept;
    ChannelState(const ChannelState&) = default;
    ChannelState& operator=(const ChannelState&) = default;
    ~ChannelState() = default;

    bool BaseEquals(const ChannelState& other) const noexcept;
    bool LabelDiffers(const ChannelState& other) const noexcept;
};

struct PlayerInfoOnAir {
    PlayerInfoOnAir() noexcept;

    friend bool operator==(const PlayerInfoOnAir& a, const PlayerInfoOnAir& b) noexcept;
    friend bool operator!=(const PlayerInfoOnAir& a, const PlayerInfoOnAir& b) noexcept { return !(a == b); }

    std::uint32_t word0;
    std::uint32_t infoValue;
    // 2 to 6: a clip is on air; 7 and above: a sequence; 0 and 1: neither.
    std::uint32_t mode;
    Ratio speed;
    Ratio ratio2;
    std::uint32_t word1;
    std::uint16_t short0;
    // positions[0] is the current position, positions[8] the end.
    std::int64_t positions[9];
};

struct PlayerClipOnAir {
    PlayerClipOnAir() noexcept;

    Clips::Clip clip;
    std::uint8_t hasClip;
    TimePoint clipTime;
    TimeCode timeCode1;
    TimeCode timeCode2;
};

struct PlayerSequenceOnAir {
    Servers::ServerId serverId;
    Clips::UmId umId;
    std::uint32_t seqWords[27];
    std::uint8_t seqByte;
};

struct PlayOptions {
    friend bool operator==(const PlayOptions& a, const PlayOptions& b) noexcept
    {
        return a.option0 == b.option0 && a.option1 == b.option1 && a.option64 == b.option64 &&
               a.option2 == b.option2 && a.option3 == b.option3;
    }
    friend bool operator!=(const PlayOptions& a, const PlayOptions& b) noexcept { return !(a == b); }

    std::uint32_t option0 = 1;
    std::uint32_t option1 = 0;
    std::int64_t option64 = 0;
    std::uint32_t option2 = 0;
    std::uint32_t option3 = 0;
};

// An absolute time point, or a count of fields relative to a reference.
class Boundary {
public:
    enum class RelativeTo : std::int32_t {};

    explicit Boundary(const TimePoint& timepoint) noexcept;
    Boundary(RelativeTo relativeTo, unsigned int fieldCount) noexcept;

    static Boundary AbsoluteBoundary(const TimePoint& timepoint) noexcept { return Boundary(timepoint); }
    static Boundary RelativeBoundary(RelativeTo relativeTo, unsigned int fieldCount) noexcept
    {
        return Boundary(relativeTo, fieldCount);
    }

    bool IsAbsolute() const noexcept { return kind == 0; }
    bool IsRelative() const noexcept { return kind == 1; }
    bool IsEmpty() const noexcept;
    const TimePoint& Timepoint() const noexcept { return timepoint; }
    unsigned int FieldCount() const noexcept { return fieldCount; }
    RelativeTo GetRelativeTo() const noexcept { return relativeTo; }

    friend bool operator==(const Boundary& a, const Boundary& b) noexcept;
    friend bool operator!=(const Boundary& a, const Boundary& b) noexcept { return !(a == b); }

    std::uint32_t kind;
    RelativeTo relativeTo;
    TimePoint timepoint;
    std::uint32_t fieldCount;
};

// Nine 32-bit words and two bytes that the player carries for its owner.
struct PlayerExtraRecord {
    std::uint32_t words[9];
    std::uint8_t bytes[2];
};

class PlayerState final : public ChannelState {
public:
    enum StatusChange : std::uint32_t {
        LabelChanged = 0x1,
        ModeChanged = 0x2,
        InfoChanged = 0x4,
        OnlyThisMoves = 0x8,
        OnlyOtherMoves = 0x10,
        OtherClipRemaining = 0x20,
        ClipChanged = 0x40,
        SequenceChanged = 0x80,
        SequenceWordsChanged = 0x100,
        SequenceDetailChanged = 0x200,
        SecondClipChanged = 0x800,
        SpeedChanged = 0x1000,
        PositionJumped = 0x2000,
        PlayOptionsChanged = 0x4000,
        FlagAChanged = 0x8000,
        DisplayChanged = 0x10000,
    };

    PlayerState() noexcept : PlayerState(0, 0) {}
    PlayerState(unsigned int value1, unsigned int value2) noexcept;
    PlayerState(const PlayerState&) = default;
    PlayerState& operator=(const PlayerState&) = default;
    ~PlayerState() = default;

    Guid::Type ChannelMode() const override { return Guid::Type::Player; }

    // The aspects in which `other` differs from this state. The four counters
    // belong to the caller, who keeps them between calls for one player (all
    // start at 0): they pace the reports of speed changes (at most once in ten
    // comparisons) and of position jumps (at most once in twenty).
    std::uint32_t CompareStatus(const PlayerState& other, unsigned int& speedRunCount, unsigned int& speedStableCount,
                                unsigned int& jumpRunCount, unsigned int& jumpStableCount) const;

    // Leaves out the sequence on air, the display fields, extraRecord and flagB.
    friend bool operator==(const PlayerState& a, const PlayerState& b) noexcept;
    friend bool operator!=(const PlayerState& a, const PlayerState& b) noexcept { return !(a == b); }

    std::uint32_t playerValue;
    std::uint8_t playerFlag;
    PlayerInfoOnAir infoOnAir;
    PlayerClipOnAir clipOnAir;
    PlayerClipOnAir secondClipOnAir;
    Optional<PlayerSequenceOnAir> sequenceOnAir;
    TimePoint timePoints[4];
    TimeCode timeCodes[8];
    std::uint32_t word1;
    Boundary boundaries[2];
    std::int32_t word2;
    PlayOptions playOptions[2];
    std::uint32_t displayWord;
    std::uint16_t displayShorts[4];
    std::uint8_t displayBytes[3];
    Optional<PlayerExtraRecord> extraRecord;
    Optional<unsigned int> optionalNumber;
    std::uint8_t flagA;
    std::uint8_t flagB;
};

class RecorderState final : public ChannelState {
public:
    enum StatusChange : std::uint32_t { LabelChanged = 0x1, StatusChanged = 0x2 };

    RecorderState() noexcept : RecorderState(0, 0) {}
    RecorderState(unsigned int value1, unsigned int value2) noexcept;
    RecorderState(const RecorderState&) = default;
    RecorderState& operator=(const RecorderState&) = default;
    ~RecorderState() = default;

    Guid::Type ChannelMode() const override { return Guid::Type::Recorder; }

    StatusChange CompareStatus(const RecorderState& other) const noexcept;

    // Leaves out recorderFlag.
    friend bool operator==(const RecorderState& a, const RecorderState& b) noexcept;
    friend bool operator!=(const RecorderState& a, const RecorderState& b) noexcept { return !(a == b); }

    std::uint8_t recorderFlag;
    TimePoint timePoint1;
    TimePoint timePoint2;
    TimeCode timeCode1;
    TimeCode timeCode2;
    std::uint32_t recorderWord0;
    std::uint8_t hasClip;
    std::uint32_t recorderWord1;
    std::uint32_t recorderWord2;
    Clips::Clip clip;
};

} // namespace Qrv::Tavrolix::Data::Channels
