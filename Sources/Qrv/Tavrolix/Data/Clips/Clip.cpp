/*
 * Implements the clip record: its defaults, its three essences, its timecode setters and two
 * levels of equality. An essence's type decides which metadata and compression values its setters
 * accept, and Clear moves it to another type with matching defaults. The clip's standard fixes the
 * rate its timecode setters accept, and the in-bound timecodes are the references from which later
 * timecodes become frame positions. Set the standard first, then inBound and the in-bound
 * timecodes, then the other bounds, because positions already computed are not updated afterwards.
 */
#include <Qrv/Tavrolix/Data/Clips/Clip.h>

#include <cstring>
#include <stdexcept>

namespace Qrv::Tavrolix::Data::Clips {

using Qrv::TimePoints::Rate;
using Qrv::TimePoints::TimeCode;
using Qrv::TimePoints::VideoRates;

// ---- Essence ----

namespace {


// The essence type that a value belongs to, by the type rules.
bool Belongs(Essences::Type type, Essences::Metadata value) noexcept
{
    // The ranges do not overlap, so value 3 is accepted for LongGop and refused for Intra and
    // LowRes. They are compared as numbers, so renumbering the enumeration means changing them
    // too.
    const auto v = static_cast<std::uint32_t>(value);
    switch (type) {
    case Essences::Type::Intra:
        return v <= 2;
    case Essences::Type::LongGop:
        return v == 3;
    case Essences::Type::LowRes:
        return v == 4;
    }
    // Reached only for a type that is none of the three cases; nothing belongs to it.
    return false;
}

// Intra owns two blocks here, 0 to 23 and 27 to 28, with the LongGop and LowRes values between
// them. So 26 belongs to LowRes while 27 is Intra again, and a single upper limit would not do.
bool Belongs(Essences::Type type, Essences::VideoCompressionType value) noexcept
{
    const auto v = static_cast<std::uint32_t>(value);
    switch (type) {
    case Essences::Type::Intra:
        return v <= 23 || v == 27 || v == 28;
    case Essences::Type::LongGop:
        return v == 24;
    case Essences::Type::LowRes:
        return v == 25 || v == 26;
    }
    return false;
}

// Each type has exactly one audio value, which makes the default chosen by Clear the only one the
// setter can store.
bool Belongs(Essences::Type type, Essences::AudioCompressionType value) noexcept
{
    const auto v = static_cast<std::uint32_t>(value);
    switch (type) {
    case Essences::Type::Intra:
        return v == 0;
    case Essences::Type::LongGop:
        return v == 1;
    case Essences::Type::LowRes:
        return v == 2;
    }
    return false;
}

// Intra is split again, into 0 to 8 and 11 to 18, around 9 for LongGop and 10 for LowRes.
bool Belongs(Essences::Type type, Essences::VideoCompressionInfo value) noexcept
{
    const auto v = static_cast<std::uint32_t>(value);
    switch (type) {
    case Essences::Type::Intra:
        return v <= 8 || (v >= 11 && v <= 18);
    case Essences::Type::LongGop:
        return v == 9;
    case Essences::Type::LowRes:
        return v == 10;
    }
    return false;
}

} // namespace

Clip::Essence::Essence() noexcept : Essence(Essences::Type::Intra) {}

// The initialisers give Intra values whatever type is asked for; the Clear call in the body then
// replaces them with those that fit essenceType.
Clip::Essence::Essence(Essences::Type essenceType) noexcept
    : type(essenceType),
      recordingStatus(Essences::RecordingStatus::NotPresent),
      archiveStatus(Essences::ArchiveStatus::NoStore),
      metadata(Essences::Metadata::IntraEncodingBitLengthUnknown),
      attributeA(4),
      videoCompressionType(Essences::VideoCompressionType::IntraMjpegRegular),
      audioCompressionType(Essences::AudioCompressionType::IntraNone),
      videoCompressionInfo(Essences::VideoCompressionInfo::IntraNone),
      attributeB(0),
      compressionRate(0),
      value1(0),
      value2(0),
      value3(0)
{
    Clear(essenceType);
}

// Resets the essence and changes its type in one step, so type and dependent values cannot
// disagree. It assigns the fields directly, without the checked setters. A type outside the three
// cases would leave the metadata, compression and attributeA fields as they were.
void Clip::Essence::Clear(Essences::Type essenceType) noexcept
{
    type = essenceType;
    recordingStatus = Essences::RecordingStatus::NotPresent;
    archiveStatus = Essences::ArchiveStatus::NoStore;
    attributeB = 0;
    compressionRate = value1 = value2 = value3 = 0;
    switch (essenceType) {
    case Essences::Type::Intra:
        metadata = Essences::Metadata::IntraEncodingBitLengthUnknown;
        videoCompressionType = Essences::VideoCompressionType::IntraMjpegRegular;
        audioCompressionType = Essences::AudioCompressionType::IntraNone;
        videoCompressionInfo = Essences::VideoCompressionInfo::IntraNone;
        attributeA = 4;
        break;
    case Essences::Type::LongGop:
        metadata = Essences::Metadata::LongGopNone;
        videoCompressionType = Essences::VideoCompressionType::LongGopXdCam;
        audioCompressionType = Essences::AudioCompressionType::LongGopNone;
        videoCompressionInfo = Essences::VideoCompressionInfo::LongGopNone;
        attributeA = 4;
        break;
    case Essences::Type::LowRes:
        metadata = Essences::Metadata::LowResNone;
        videoCompressionType = Essences::VideoCompressionType::LowResMjpeg;
        audioCompressionType = Essences::AudioCompressionType::LowResMpeg1Layer2;
        videoCompressionInfo = Essences::VideoCompressionInfo::LowResNone;
        // LowRes starts with 2 here, where the other two types start with 4.
        attributeA = 2;
        break;
    }
}

// A value of another type is refused with false and the stored one stays. The check uses the
// current type, so after Clear to LongGop an Intra value no longer gets in.
bool Clip::Essence::Metadata(Essences::Metadata value) noexcept
{
    if (!Belongs(type, value))
        return false;
    metadata = value;
    return true;
}

// Judged by the current type in the same way: a LongGop essence accepts 24 and nothing else.
bool Clip::Essence::VideoCompressionType(Essences::VideoCompressionType value) noexcept
{
    if (!Belongs(type, value))
        return false;
    videoCompressionType = value;
    return true;
}

bool Clip::Essence::AudioCompressionType(Essences::AudioCompressionType value) noexcept
{
    if (!Belongs(type, value))
        return false;
    audioCompressionType = value;
    return true;
}

// Returns false without storing when the value lies outside the current type's ranges, for example
// 10 on an Intra essence.
bool Clip::Essence::VideoCompressionInfo(Essences::VideoCompressionInfo value) noexcept
{
    if (!Belongs(type, value))
        return false;
    videoCompressionInfo = value;
    return true;
}

// Recording status counts only as present or not: RecordInProgress and OnDisk compare equal here,
// while NotPresent differs from both. The other fields must match exactly.
bool Clip::Essence::MinimalEquality(const Essence& o) const noexcept
{
    const bool present = recordingStatus != Essences::RecordingStatus::NotPresent;
    const bool otherPresent = o.recordingStatus != Essences::RecordingStatus::NotPresent;
    return type == o.type && present == otherPresent && archiveStatus == o.archiveStatus &&
           metadata == o.metadata && attributeA == o.attributeA && videoCompressionType == o.videoCompressionType &&
           audioCompressionType == o.audioCompressionType && videoCompressionInfo == o.videoCompressionInfo &&
           attributeB == o.attributeB && compressionRate == o.compressionRate && value1 == o.value1 &&
           value2 == o.value2 && value3 == o.value3;
}

// ---- Clip ----

namespace {

// Fills the eight characters and sets the ninth to the terminator, which the string functions used
// on these ids rely on.
void EightSpaces(char (&text)[9]) noexcept
{
    std::memset(text, ' ', 8);
    text[8] = '\0';
}

// The comparison stops at the first NUL, so bytes behind a shorter id do not count. Padding does
// count: "AB" followed by spaces differs from "AB" followed by a NUL.
bool SameText(const char (&a)[9], const char (&b)[9]) noexcept
{
    return std::strncmp(a, b, 9) == 0;
}

} // namespace

// The defaults agree with each other: the standard is Pal, so ClipRate is the 50 rate, and both
// in-bound timecodes start as a zero of that rate. The essences are built in the order Intra,
// LongGop, LowRes, which the index-by-index comparisons below depend on.
Clip::Clip() noexcept
    : name(),
      sourceName(),
      varId(),
      keywords(),
      userBits{},
      is3D(false),
      isDual(false),
      isTwinRec(false),
      localFlag1(false),
      localFlag2(false),
      localFlag3(false),
      isLegacyTimecodeDrop(false),
      trainStatus(TrainStatus::NotATrain),
      attribute1(0),
      attribute2(0),
      attribute3(1),
      attribute4(0),
      attribute5(0),
      fillAndKeyType(FillAndKeyStatus::None),
      attribute6(0),
      camera(Camera::NotSet),
      aspectRatio(0),
      attribute7(0),
      videoFormat(VideoFormat::Sd),
      videoStandard(VideoStandard::Pal),
      userTimecodeType(TimecodeType::AtcVitc),
      attribute8(0),
      attribute9(0),
      attribute10(0),
      attribute11(2),
      inBound(0),
      shortInBound(0),
      shortOutBound(0),
      outBound(0),
      offsetTimecode(0),
      pyvIdPosition(0),
      lockUser(0),
      offsetReference(0),
      sequenceNumber(0xFFFF),
      machineSerial(0),
      channelCount(1),
      attribute12(0),
      inBoundTodTimecode(DefaultTimecode()),
      inBoundUserTimecode(DefaultTimecode()),
      timePoint(Qrv::TimePoints::EmptyTimePoint()),
      essences{Essence(Essences::Type::Intra), Essence(Essences::Type::LongGop), Essence(Essences::Type::LowRes)}
{
    // Unset ids are eight spaces and not empty text, the same form that UmId::IsNullOrEmpty looks
    // for.
    EightSpaces(umId);
    EightSpaces(secondaryId);
    EightSpaces(fillAndKeyId);
    EightSpaces(materialId);
}

// The zero timecode is built on the first call and then shared by reference. It has the 50 rate,
// matching the Pal default and not a clip that was switched to another standard.
const TimeCode& Clip::DefaultTimecode()
{
    static const TimeCode zero = Qrv::TimePoints::ZeroTimeCode(VideoRates::Rate50(), false);
    return zero;
}

// The pattern is "@PLS", three decimal digits and "!", as in "@PLS042!". All eight characters must
// fit.
bool Clip::IsEditClip() const noexcept
{
    return std::strncmp(umId, "@PLS", 4) == 0 && umId[7] == '!' && umId[4] >= '0' && umId[4] <= '9' &&
           umId[5] >= '0' && umId[5] <= '9' && umId[6] >= '0' && umId[6] <= '9';
}

// For "@PLS042!" the digits give 0 * 100 + 4 * 10 + 2 = 42. Since "000" is a valid number 0, test
// for -1 to detect a clip that is no edit clip.
int Clip::EditNumber() const noexcept
{
    if (!IsEditClip())
        return -1;
    return (umId[4] - '0') * 100 + (umId[5] - '0') * 10 + (umId[6] - '0');
}

// The strnlen bound keeps the read inside the array even if no terminator is found. Padding spaces
// are part of the text and go into the id.
Guid Clip::GetId() const noexcept
{
    return Guid(std::string(umId, strnlen(umId, sizeof umId)));
}

// Every standard other than Pal is given the 60 rate.
const Rate& Clip::ClipRate() const noexcept
{
    return videoStandard == Clips::VideoStandard::Pal ? VideoRates::Rate50() : VideoRates::Rate60();
}

void Clip::VideoStandard(Clips::VideoStandard value)
{
    // Setting the same standard again must not wipe timecodes that are still valid.
    if (value == videoStandard)
        return;
    videoStandard = value;
    // ClipRate reads videoStandard, so the assignment above has to come first. Both in-bound
    // timecodes are reset because their old rate would no longer match; the frame positions are
    // kept.
    const TimeCode zero = Qrv::TimePoints::ZeroTimeCode(ClipRate(), false);
    inBoundTodTimecode = zero;
    inBoundUserTimecode = zero;
}

// On a rate mismatch the old timecode stays and the result is false. Success replaces only the
// reference: short in, short out and out positions computed from the former one are not shifted.
bool Clip::TrySetInBoundTodTimecode(const TimeCode& tc) noexcept
{
    if (!(tc.rate == ClipRate()))
        return false;
    inBoundTodTimecode = tc;
    return true;
}

// The user timecode is a second reference, independent of the time-of-day one, under the same rate
// rule.
bool Clip::TrySetInBoundUserTimecode(const TimeCode& tc) noexcept
{
    if (!(tc.rate == ClipRate()))
        return false;
    inBoundUserTimecode = tc;
    return true;
}

// Converts a timecode to a position by its distance from the reference, which stands for inBound.
// With inBound 1000, reference frame 500 and tc frame 560, the position is 1000 + 60 = 1060. A
// wrong rate returns false, but an incompatible timecode of the right rate throws, so the TrySet
// methods built on this can throw as well. In both cases position is untouched.
bool Clip::TrySetPosition(std::int64_t& position, const TimeCode& reference, const TimeCode& tc)
{
    if (!(tc.rate == ClipRate()))
        return false;
    if (!reference.IsCompatible(tc))
        throw std::out_of_range("TimeCode Incompatibilty");
    // Unsigned arithmetic wraps where signed overflow would be undefined. A tc before the
    // reference still works: with inBound 1000, reference 500 and tc 480, the difference wraps and
    // the sum comes back as 980.
    position = static_cast<std::int64_t>(static_cast<std::uint64_t>(inBound) +
                                         (static_cast<std::uint64_t>(tc.frameCount) -
                                          static_cast<std::uint64_t>(reference.frameCount)));
    return true;
}

// Measured from the time-of-day reference, so that and inBound must already hold their final
// values.
bool Clip::TrySetShortInBoundTodTimecode(const TimeCode& tc)
{
    return TrySetPosition(shortInBound, inBoundTodTimecode, tc);
}

bool Clip::TrySetShortOutBoundTodTimecode(const TimeCode& tc)
{
    return TrySetPosition(shortOutBound, inBoundTodTimecode, tc);
}

bool Clip::TrySetOutBoundTodTimecode(const TimeCode& tc)
{
    return TrySetPosition(outBound, inBoundTodTimecode, tc);
}

// Writes the same shortInBound as the time-of-day setter, only measured from the user reference;
// whichever is called last wins.
bool Clip::TrySetShortInBoundUserTimecode(const TimeCode& tc)
{
    return TrySetPosition(shortInBound, inBoundUserTimecode, tc);
}

bool Clip::TrySetShortOutBoundUserTimecode(const TimeCode& tc)
{
    return TrySetPosition(shortOutBound, inBoundUserTimecode, tc);
}

// Shares outBound with the time-of-day variant in the same way.
bool Clip::TrySetOutBoundUserTimecode(const TimeCode& tc)
{
    return TrySetPosition(outBound, inBoundUserTimecode, tc);
}

namespace {
// Turns a false result, which means a rate mismatch, into an exception. The out_of_range thrown
// for incompatible timecodes passes through unchanged, so callers of the position setters may meet
// either type.
void Require(bool set)
{
    if (!set)
        throw std::invalid_argument("Timecode Rate inconsistent with Clip Rate");
}
} // namespace

// When this throws, the earlier timecode is still in place, because the TrySet call stores nothing
// on a mismatch.
void Clip::InBoundTodTimecode(const TimeCode& tc)
{
    Require(TrySetInBoundTodTimecode(tc));
}

void Clip::ShortInBoundTodTimecode(const TimeCode& tc)
{
    Require(TrySetShortInBoundTodTimecode(tc));
}

void Clip::ShortOutBoundTodTimecode(const TimeCode& tc)
{
    Require(TrySetShortOutBoundTodTimecode(tc));
}

void Clip::OutBoundTodTimecode(const TimeCode& tc)
{
    Require(TrySetOutBoundTodTimecode(tc));
}

void Clip::InBoundUserTimecode(const TimeCode& tc)
{
    Require(TrySetInBoundUserTimecode(tc));
}

void Clip::ShortInBoundUserTimecode(const TimeCode& tc)
{
    Require(TrySetShortInBoundUserTimecode(tc));
}

void Clip::ShortOutBoundUserTimecode(const TimeCode& tc)
{
    Require(TrySetShortOutBoundUserTimecode(tc));
}

void Clip::OutBoundUserTimecode(const TimeCode& tc)
{
    Require(TrySetOutBoundUserTimecode(tc));
}

// Compares two clips while leaving out localFlag1 to localFlag3, attribute1, attribute4, lockUser
// and machineSerial, which operator== adds. A new field belongs in one of the two functions, or
// differences in it go unnoticed.
bool Clip::MinimalEquality(const Clip& o) const noexcept
{
    for (int i = 0; i < keywordMaxIndex; ++i) {
        if (keywords[i] != o.keywords[i])
            return false;
    }
    if (std::memcmp(userBits, o.userBits, sizeof userBits) != 0)
        return false;
    if (!SameText(umId, o.umId) || !SameText(secondaryId, o.secondaryId) || !SameText(fillAndKeyId, o.fillAndKeyId) ||
        !SameText(materialId, o.materialId))
        return false;
    if (name != o.name || sourceName != o.sourceName || varId != o.varId)
        return false;
    // Train status counts only as train or no train here; two different train states compare
    // equal.
    if (is3D != o.is3D || isDual != o.isDual || isTwinRec != o.isTwinRec ||
        isLegacyTimecodeDrop != o.isLegacyTimecodeDrop ||
        (trainStatus == TrainStatus::NotATrain) != (o.trainStatus == TrainStatus::NotATrain))
        return false;
    if (attribute2 != o.attribute2 || attribute3 != o.attribute3 || attribute5 != o.attribute5 ||
        fillAndKeyType != o.fillAndKeyType || attribute6 != o.attribute6 || camera != o.camera ||
        aspectRatio != o.aspectRatio || attribute7 != o.attribute7 || videoFormat != o.videoFormat ||
        videoStandard != o.videoStandard || userTimecodeType != o.userTimecodeType || attribute8 != o.attribute8 ||
        attribute9 != o.attribute9 || attribute10 != o.attribute10 || attribute11 != o.attribute11)
        return false;
    if (inBound != o.inBound || shortInBound != o.shortInBound || shortOutBound != o.shortOutBound ||
        outBound != o.outBound || offsetTimecode != o.offsetTimecode || pyvIdPosition != o.pyvIdPosition ||
        offsetReference != o.offsetReference || sequenceNumber != o.sequenceNumber || channelCount != o.channelCount ||
        attribute12 != o.attribute12)
        return false;
    if (!(inBoundTodTimecode == o.inBoundTodTimecode) || !(inBoundUserTimecode == o.inBoundUserTimecode) ||
        timePoint != o.timePoint)
        return false;
    // Essences are paired by index, so equal clips need the same essence at the same place.
    for (int i = 0; i < 3; ++i) {
        if (!essences[i].MinimalEquality(o.essences[i]))
            return false;
    }
    return true;
}

// Full equality is the minimal one plus the fields it skips, so clips equal here are equal under
// MinimalEquality too, but not the other way round.
bool operator==(const Clip& a, const Clip& b) noexcept
{
    if (!a.MinimalEquality(b))
        return false;
    if (a.localFlag1 != b.localFlag1 || a.localFlag2 != b.localFlag2 || a.localFlag3 != b.localFlag3 ||
        a.trainStatus != b.trainStatus || a.attribute1 != b.attribute1 || a.attribute4 != b.attribute4 ||
        a.lockUser != b.lockUser || a.machineSerial != b.machineSerial)
        return false;
    // The essences already passed their looser test; their own comparison operator now decides.
    for (int i = 0; i < 3; ++i) {
        if (a.essences[i] != b.essences[i])
            return false;
    }
    return true;
}

} // namespace Qrv::Tavrolix::Data::Clips
