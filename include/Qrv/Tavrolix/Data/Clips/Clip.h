/*
 * Keeps one clip as public fields, with methods for the writes that follow a rule. Set the video
 * standard first: a change of standard resets both in-point timecodes, so values set earlier are
 * lost. The in points have stored timecodes; the other bounds are held only as positions, which
 * the private TrySetPosition derives from a timecode. Serializer moves the clip to and from byte
 * records, and Train owns a clip and marks it as a train.
 */
#pragma once
// The clip record of the data model: identifiers, texts, flags and attribute
// codes, four positions, two in-point timecodes, a time point and three
// essences. A plain value: copied byte for byte, no heap storage.
#include <Qrv/Tavrolix/Data/AsciiOrUtf16Container.h>
#include <Qrv/Tavrolix/Data/Clips/ClipEnumerations.h>
#include <Qrv/Tavrolix/Data/Clips/Essences/EssenceEnumerations.h>
#include <Qrv/Tavrolix/Data/Clips/Identifiers.h>
#include <Qrv/Tavrolix/Data/TimeCodes.h>

#include <cstdint>
#include <type_traits>

namespace Qrv::Tavrolix::Data::Clips {

class Clip {
public:
    using TimeCode = Qrv::TimePoints::TimeCode;
    using TimePoint = Qrv::TimePoints::TimePoint;

    class Essence {
    public:
        // No field below has a default initializer, so a new field needs a value in both
        // constructors and in Clear; otherwise it starts indeterminate or survives a reset.
        Essence() noexcept;
        explicit Essence(Essences::Type essenceType) noexcept;

        // Resets the essence to the values of its type.
        void Clear(Essences::Type essenceType) noexcept;
        // Each stores the value only when it belongs to the essence's type.
        bool Metadata(Essences::Metadata value) noexcept;
        bool VideoCompressionType(Essences::VideoCompressionType value) noexcept;
        bool AudioCompressionType(Essences::AudioCompressionType value) noexcept;
        bool VideoCompressionInfo(Essences::VideoCompressionInfo value) noexcept;

        bool MinimalEquality(const Essence& other) const noexcept;
        friend bool operator==(const Essence& a, const Essence& b) noexcept
        {
            return a.MinimalEquality(b) && a.recordingStatus == b.recordingStatus;
        }
        friend bool operator!=(const Essence& a, const Essence& b) noexcept { return !(a == b); }

        // The checked setters accept or refuse a value by this type. Change it through Clear,
        // since a direct write leaves the metadata and compression values of the former type in
        // place.
        Essences::Type type;
        Essences::RecordingStatus recordingStatus;
        // The qualifier matters: plain ArchiveStatus would find the clip's own enumeration, where
        // Stored is 2 instead of 1.
        Essences::ArchiveStatus archiveStatus;
        Essences::Metadata metadata;
        std::uint32_t attributeA;
        Essences::VideoCompressionType videoCompressionType;
        Essences::AudioCompressionType audioCompressionType;
        Essences::VideoCompressionInfo videoCompressionInfo;
        std::uint32_t attributeB;
        std::uint32_t compressionRate;
        std::uint32_t value1;
        std::uint32_t value2;
        std::uint32_t value3;
    };

    static constexpr int nameMaxLength = 24;
    static constexpr int varIdMaxLength = 32;
    static constexpr int keywordMaxLength = 12;
    // A count, not a last index: keywords run from 0 to 4. Serializer's UTF-16 flag byte gives
    // keyword i the bit 3 + i, so keyword 4 takes bit 7 and a sixth keyword would have no bit.
    static constexpr int keywordMaxIndex = 5;
    static constexpr int userBitsMaxIndex = 8;
    static constexpr int umIdMaxLength = 8;
    static constexpr int materialIdMaxLength = 8;

    Clip() noexcept;

    // 1 January 1900, 00:00:00, frame 0, 50/1, with date.
    static const TimeCode& DefaultTimecode();

    bool IsEditClip() const noexcept;
    int EditNumber() const noexcept;
    Guid GetId() const noexcept;

    // A new standard resets both in-point timecodes to the zero timecode of its rate.
    void VideoStandard(Clips::VideoStandard value);
    // 50/1 for Pal, 60/1 otherwise.
    const Qrv::TimePoints::Rate& ClipRate() const noexcept;

    bool TrySetInBoundTodTimecode(const TimeCode& tc) noexcept;
    // The short in, short out and out points have no timecode field, so their timecodes have to
    // become positions. TrySetPosition needs a reference timecode for that, so set the in point
    // first.
    bool TrySetShortInBoundTodTimecode(const TimeCode& tc);
    bool TrySetShortOutBoundTodTimecode(const TimeCode& tc);
    bool TrySetOutBoundTodTimecode(const TimeCode& tc);
    bool TrySetInBoundUserTimecode(const TimeCode& tc) noexcept;
    // Tod and User timecodes share one set of position fields, so a successful call here replaces
    // the position that the Tod form stored.
    bool TrySetShortInBoundUserTimecode(const TimeCode& tc);
    bool TrySetShortOutBoundUserTimecode(const TimeCode& tc);
    bool TrySetOutBoundUserTimecode(const TimeCode& tc);
    void InBoundTodTimecode(const TimeCode& tc);
    void ShortInBoundTodTimecode(const TimeCode& tc);
    void ShortOutBoundTodTimecode(const TimeCode& tc);
    void OutBoundTodTimecode(const TimeCode& tc);
    void InBoundUserTimecode(const TimeCode& tc);
    void ShortInBoundUserTimecode(const TimeCode& tc);
    void ShortOutBoundUserTimecode(const TimeCode& tc);
    void OutBoundUserTimecode(const TimeCode& tc);

    // Equality without the local flags, attribute1, attribute4, lockUser,
    // machineSerial, the exact train status and exact essence recording states.
    bool MinimalEquality(const Clip& other) const noexcept;
    friend bool operator==(const Clip& a, const Clip& b) noexcept;
    friend bool operator!=(const Clip& a, const Clip& b) noexcept { return !(a == b); }

    char umId[9];
    char secondaryId[9];
    char fillAndKeyId[9];
    char materialId[9];
    AsciiOrUtf16Container<24> name;
    AsciiOrUtf16Container<24> sourceName;
    AsciiOrUtf16Container<32> varId;
    AsciiOrUtf16Container<12> keywords[keywordMaxIndex];
    unsigned char userBits[userBitsMaxIndex];
    // In Serializer's flag byte is3D is bit 0, isDual bit 1, isTwinRec bit 2 and
    // isLegacyTimecodeDrop bit 3; 0x0A therefore means dual with legacy drop.
    bool is3D;
    bool isDual;
    bool isTwinRec;
    bool localFlag1;
    bool localFlag2;
    bool localFlag3;
    bool isLegacyTimecodeDrop;
    Clips::TrainStatus trainStatus;
    std::uint8_t attribute1;
    std::uint8_t attribute2;
    std::uint8_t attribute3;
    std::uint8_t attribute4;
    std::uint8_t attribute5;
    FillAndKeyStatus fillAndKeyType;
    std::uint16_t attribute6;
    Clips::Camera camera;
    std::uint8_t aspectRatio;
    std::uint8_t attribute7;
    Clips::VideoFormat videoFormat;
    Clips::VideoStandard videoStandard;
    TimecodeType userTimecodeType;
    std::uint8_t attribute8;
    std::uint8_t attribute9;
    std::uint8_t attribute10;
    std::uint8_t attribute11;
    std::int64_t inBound;
    std::int64_t shortInBound;
    std::int64_t shortOutBound;
    std::int64_t outBound;
    std::uint32_t offsetTimecode;
    std::uint32_t pyvIdPosition;
    std::int64_t lockUser;
    std::uint32_t offsetReference;
    std::uint32_t sequenceNumber;
    std::uint32_t machineSerial;
    std::uint32_t channelCount;
    std::uint32_t attribute12;
    TimeCode inBoundTodTimecode;
    TimeCode inBoundUserTimecode;
    TimePoint timePoint;
    Essence essences[3];

private:
    bool TrySetPosition(std::int64_t& position, const TimeCode& reference, const TimeCode& tc);
};

// A member such as std::string would stop the build here. Byte copying does not make byte
// comparison valid, because padding may differ between equal clips; compare with the operators.
static_assert(std::is_trivially_copyable_v<Clip>, "a clip is copied byte for byte");
static_assert(std::is_trivially_copyable_v<Clip::Essence>);

} // namespace Qrv::Tavrolix::Data::Clips
