/*
 * Packs a Clip into a fixed-size byte record and unpacks it, in either byte order, and does the
 * same for single essences and time codes. The microcode and network records share one Save and
 * one Load: the first 224 bytes have the same offsets in both, then the width of the lock owner
 * shifts the rest, as the Tail tables describe. Save and Load name the offsets separately, so a
 * layout change must be made in both. A null or short buffer gives 0 and nothing is transferred;
 * otherwise the record size is returned.
 */
#include <Qrv/Tavrolix/Data/Clips/Serializer.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace Qrv::Tavrolix::Data::Clips {

using Qrv::TimePoints::Rate;
using Qrv::TimePoints::TimeCode;
using Qrv::TimePoints::TimeCodeBuilder;
using Qrv::TimePoints::VideoRates;

namespace {

// ---- byte order ----

template <unsigned int Bytes>
void Put(unsigned char* out, std::uint64_t value, bool bigEndian) noexcept
{
    // Writes the lowest Bytes bytes of value and drops higher bits. With Bytes = 2, 0x1234 goes
    // out as 12 34 in big-endian order and as 34 12 otherwise. Working byte by byte also lets
    // fields sit at odd offsets such as 191.
    for (unsigned int i = 0; i < Bytes; ++i) {
        const unsigned int shift = 8 * (bigEndian ? Bytes - 1 - i : i);
        out[i] = static_cast<unsigned char>(value >> shift);
    }
}

template <unsigned int Bytes>
std::uint64_t Get(const unsigned char* in, bool bigEndian) noexcept
{
    std::uint64_t value = 0;
    for (unsigned int i = 0; i < Bytes; ++i) {
        const unsigned int shift = 8 * (bigEndian ? Bytes - 1 - i : i);
        // The byte is widened to 64 bits before the shift; as a plain int it could not be shifted
        // by the 32 to 56 bits that an 8-byte field needs.
        value |= std::uint64_t{in[i]} << shift;
    }
    return value;
}

// ---- timecode record ----

constexpr std::uint64_t tickMask = (std::uint64_t{1} << 52) - 1;
// Flags occupy bits 60 to 63, above the 52 bits of ticks, so they can be OR-ed into the word
// without touching the count.
constexpr std::uint64_t ntscDropBit = std::uint64_t{1} << 63;
constexpr std::uint64_t ntscNoDropBit = std::uint64_t{1} << 62;
constexpr std::uint64_t analogLtcBit = std::uint64_t{1} << 61;
constexpr std::uint64_t atcLtcBit = std::uint64_t{1} << 60;
// Ticks per frame are chosen so that the three kinds share one time scale: 50 x 11988 and 60 x
// 9990 both give 599400 ticks per second. Drop-frame counting at 60 has 215784 frames per hour,
// and 215784 x 10000 equals 3600 x 599400.
constexpr std::uint64_t ticksPal = 11988;
constexpr std::uint64_t ticksNtscDrop = 10000;
constexpr std::uint64_t ticksNtscNoDrop = 9990;

// Builds the time code of the start of 1970 in the given rate. Its frame count is what
// TimecodeWord subtracts and ReadTimecodeWord adds back, so both must use the same epoch for a
// given rate and drop setting.
TimeCode Epoch1970(const Rate& rate, bool dropFrame)
{
    TimeCodeBuilder builder;
    builder.Year = 1970;
    builder.RateNumerator = rate.numerator;
    builder.RateDenominator = rate.denominator;
    builder.DropFrame = dropFrame;
    builder.WithDate = true;
    return Qrv::TimePoints::BuildTimeCode(builder);
}

const TimeCode& Timecode1970Pal()
{
    // Built on the first call and kept, so the rate constants are not needed during static
    // initialization and later calls cost no new build. The other epoch and zero getters work the
    // same way.
    static const TimeCode epoch = Epoch1970(VideoRates::Rate50(), false);
    return epoch;
}

const TimeCode& Timecode1970NtscDrop()
{
    static const TimeCode epoch = Epoch1970(VideoRates::Rate60(), true);
    return epoch;
}

const TimeCode& Timecode1970NtscNoDrop()
{
    static const TimeCode epoch = Epoch1970(VideoRates::Rate60(), false);
    return epoch;
}

const TimeCode& ZeroPal()
{
    static const TimeCode zero = Qrv::TimePoints::ZeroTimeCode(VideoRates::Rate50(), false);
    return zero;
}

const TimeCode& ZeroNtscDrop()
{
    static const TimeCode zero = Qrv::TimePoints::ZeroTimeCode(VideoRates::Rate60(), true);
    return zero;
}

const TimeCode& ZeroNtscNoDrop()
{
    static const TimeCode zero = Qrv::TimePoints::ZeroTimeCode(VideoRates::Rate60(), false);
    return zero;
}

// The 64-bit word of a timecode record; throws before anything is written.
std::uint64_t TimecodeWord(const TimeCode& tc, TimecodeType type)
{
    // A rate that is neither Rate50 nor Rate60 leaves epoch null: the word then carries no ticks
    // and no drop flag, just the type bits. Rate50 sets neither drop flag, which is how the reader
    // recognises it.
    std::uint64_t word = 0;
    const TimeCode* epoch = nullptr;
    std::uint64_t ticksPerFrame = 0;
    if (tc.rate == VideoRates::Rate50()) {
        epoch = &Timecode1970Pal();
        ticksPerFrame = ticksPal;
    } else if (tc.rate == VideoRates::Rate60() && tc.dropFrame) {
        epoch = &Timecode1970NtscDrop();
        ticksPerFrame = ticksNtscDrop;
        word |= ntscDropBit;
    } else if (tc.rate == VideoRates::Rate60()) {
        epoch = &Timecode1970NtscNoDrop();
        ticksPerFrame = ticksNtscNoDrop;
        word |= ntscNoDropBit;
    }
    if (epoch != nullptr) {
        if (!epoch->IsCompatible(tc))
            throw std::out_of_range("TimeCode Incompatibilty");
        // The subtraction is unsigned, so it is done just for counts above the epoch; a time code
        // at or before 1970 leaves the tick bits at zero.
        if (tc.frameCount > epoch->frameCount) {
            const auto frames = static_cast<std::uint64_t>(tc.frameCount) - static_cast<std::uint64_t>(epoch->frameCount);
            // A Rate50 time code 100 frames past the epoch stores 100 x 11988 = 1198800. The mask
            // keeps a large product from spilling into the flag bits.
            word |= (frames * ticksPerFrame) & tickMask;
        }
    }
    // AtcVitc has no bit of its own: with both type bits clear, ReadTimecodeWord reports AtcVitc.
    if (type == TimecodeType::AnalogLtc)
        word |= analogLtcBit;
    else if (type == TimecodeType::AtcLtc)
        word |= atcLtcBit;
    return word;
}

void ReadTimecodeWord(std::uint64_t word, TimeCode& tc, TimecodeType& type)
{
    // The 50 rate is the starting choice and stays in force when neither drop flag is set, and
    // also when both are, since each branch below asks for exactly one.
    const TimeCode* epoch = &Timecode1970Pal();
    const TimeCode* zero = &ZeroPal();
    std::uint64_t ticksPerFrame = ticksPal;
    const bool drop = (word & ntscDropBit) != 0;
    const bool noDrop = (word & ntscNoDropBit) != 0;
    if (drop && !noDrop) {
        epoch = &Timecode1970NtscDrop();
        zero = &ZeroNtscDrop();
        ticksPerFrame = ticksNtscDrop;
    } else if (noDrop && !drop) {
        epoch = &Timecode1970NtscNoDrop();
        zero = &ZeroNtscNoDrop();
        ticksPerFrame = ticksNtscNoDrop;
    }
    const bool analog = (word & analogLtcBit) != 0;
    const bool atc = (word & atcLtcBit) != 0;
    // Equal bits, both clear or both set, mean AtcVitc; otherwise the one that is set decides.
    const TimecodeType readType = analog == atc ? TimecodeType::AtcVitc
                                  : analog      ? TimecodeType::AnalogLtc
                                                : TimecodeType::AtcLtc;
    TimeCode result;
    // Zero in the low 60 bits stands for the zero time code, not for the start of 1970. The test
    // ignores the four flag bits, so the rate still comes from the drop flags.
    if ((word & ((std::uint64_t{1} << 60) - 1)) == 0) {
        result = *zero;
    } else {
        // Division undoes the multiplication in TimecodeWord: 1198800 / 11988 gives 100 frames,
        // and adding the epoch's count restores the full frame count. A remainder is cut off, so
        // ticks inside a frame belong to that frame.
        const std::uint64_t frames = (word & tickMask) / ticksPerFrame;
        const std::int64_t count = static_cast<std::int64_t>(frames) + epoch->frameCount;
        if (count < 0)
            throw std::out_of_range("New TotalSample " + std::to_string(count) + " must be positive (after 1/1/1900) ");
        result.rate = epoch->rate;
        result.withDate = 1;
        result.frameCount = count;
        // The drop setting is taken over just for numerators 30 and 60; for other rates it is 0.
        result.dropFrame = (epoch->rate.numerator == 30 || epoch->rate.numerator == 60) ? epoch->dropFrame : 0;
    }
    // The outputs are assigned last, so when the range check above throws, the caller's time code
    // and type keep their values.
    tc = result;
    type = readType;
}

// ---- essence record ----

void WriteEssence(const Clip::Essence& e, unsigned char* out, bool bigEndian) noexcept
{
    // Eight single bytes come first, then four 2-byte numbers, 16 bytes in total. Just the 2-byte
    // numbers depend on the byte order.
    out[0] = static_cast<unsigned char>(e.recordingStatus);
    out[1] = static_cast<unsigned char>(e.archiveStatus);
    out[2] = static_cast<unsigned char>(e.metadata);
    out[3] = static_cast<unsigned char>(e.attributeA);
    out[4] = static_cast<unsigned char>(e.videoCompressionType);
    out[5] = static_cast<unsigned char>(e.audioCompressionType);
    out[6] = static_cast<unsigned char>(e.videoCompressionInfo);
    out[7] = static_cast<unsigned char>(e.attributeB);
    // The numbers are held in wider fields but stored in 16 bits, so a value must stay within 0 to
    // 65535 to come back unchanged; 70000 would return as 4464.
    Put<2>(out + 8, e.compressionRate, bigEndian);
    Put<2>(out + 10, e.value1, bigEndian);
    Put<2>(out + 12, e.value2, bigEndian);
    Put<2>(out + 14, e.value3, bigEndian);
}

void ReadEssence(const unsigned char* in, Clip::Essence& e, bool bigEndian) noexcept
{
    // Mirrors WriteEssence offset by offset; the two must change together.
    e.recordingStatus = static_cast<Essences::RecordingStatus>(in[0]);
    e.archiveStatus = static_cast<Essences::ArchiveStatus>(in[1]);
    e.Metadata(static_cast<Essences::Metadata>(in[2]));
    e.attributeA = in[3];
    e.VideoCompressionType(static_cast<Essences::VideoCompressionType>(in[4]));
    e.AudioCompressionType(static_cast<Essences::AudioCompressionType>(in[5]));
    e.VideoCompressionInfo(static_cast<Essences::VideoCompressionInfo>(in[6]));
    e.attributeB = in[7];
    e.compressionRate = static_cast<std::uint32_t>(Get<2>(in + 8, bigEndian));
    e.value1 = static_cast<std::uint32_t>(Get<2>(in + 10, bigEndian));
    e.value2 = static_cast<std::uint32_t>(Get<2>(in + 12, bigEndian));
    e.value3 = static_cast<std::uint32_t>(Get<2>(in + 14, bigEndian));
}

// ---- texts ----

void CopyId(unsigned char* out, const char (&id)[9]) noexcept
{
    // The ninth character, room for a terminator, is not stored: an id takes exactly 8 bytes in
    // the record.
    std::memcpy(out, id, 8);
}

void ReadId(const unsigned char* in, char (&id)[9]) noexcept
{
    // Clearing all 9 characters first leaves a null after the copied 8, so an id that fills its
    // whole field still ends properly.
    std::memset(id, 0, sizeof id);
    std::memcpy(id, in, 8);
}

template <unsigned int N>
void ReadText(const unsigned char* in, AsciiOrUtf16Container<N>& text, bool utf16) noexcept
{
    // The record does not mark the encoding next to the text; the caller passes in the matching
    // bit of the flag byte at offset 34.
    if (utf16) {
        text.SetUtf16(in);
    } else {
        text.SetAscii(reinterpret_cast<const char*>(in));  // reads at most N bytes
    }
}

// Offsets of the fields that follow the lock owner, which is 4 bytes in the
// microcode record and 8 in the network record.
struct Tail {
    unsigned int offsetReference;
    unsigned int sequenceNumber;
    unsigned int machineSerial;
    unsigned int channelCount;
    unsigned int attribute12;
    unsigned int todTimecode;
    unsigned int userTimecode;
    unsigned int timePoint;
    unsigned int essences;
    unsigned int size;
};

constexpr Tail TailOf(unsigned int lockUserWidth) noexcept
{
    // The running sums follow the field widths 4, 2, 4, 1, 4, 8, 8, 8 and 48, the last being three
    // essences of 16 bytes. A 4-byte lock owner gives base 228 and size 315, an 8-byte one gives
    // 232 and 319.
    const unsigned int base = 224 + lockUserWidth;
    return Tail{base, base + 4, base + 6, base + 10, base + 11, base + 15, base + 23, base + 31, base + 39, base + 87};
}

constexpr Tail uCodeTail = TailOf(4);
constexpr Tail tevoTail = TailOf(8);
// These checks stop the build when a changed width moves a field or makes a record differ from the
// size announced in the class.
static_assert(uCodeTail.size == Serializer::UCodeRecordSize);
static_assert(tevoTail.size == Serializer::TevoRecordSize);
static_assert(uCodeTail.todTimecode == 243 && uCodeTail.timePoint == 259 && uCodeTail.essences == 267);
static_assert(tevoTail.todTimecode == 247 && tevoTail.timePoint == 263 && tevoTail.essences == 271);

} // namespace

std::uint16_t Serializer::Swap16(std::uint16_t value, bool swap) noexcept
{
    // The operands are promoted to int, so the left shift leaves bits above 16 that the cast
    // removes: 0x1234 gives 0x12 | 0x123400, cut to 0x3412.
    return swap ? static_cast<std::uint16_t>((value >> 8) | (value << 8)) : value;
}

std::uint32_t Serializer::Swap32(std::uint32_t value, bool swap) noexcept
{
    return swap ? __builtin_bswap32(value) : value;
}

std::uint64_t Serializer::Swap64(std::uint64_t value, bool swap) noexcept
{
    return swap ? __builtin_bswap64(value) : value;
}

unsigned char Serializer::Utf16Flag(const Clip& clip) noexcept
{
    // Bits 0 to 2 cover name, source name and varId, and keyword i takes bit 3 + i. Five keywords
    // fill the byte; a sixth would land on bit 8 and vanish in the cast.
    unsigned int flags = 0;
    flags |= clip.name.IsUtf16() ? 0x01 : 0;
    flags |= clip.sourceName.IsUtf16() ? 0x02 : 0;
    flags |= clip.varId.IsUtf16() ? 0x04 : 0;
    for (int i = 0; i < Clip::keywordMaxIndex; ++i)
        flags |= clip.keywords[i].IsUtf16() ? 1u << (3 + i) : 0;
    return static_cast<unsigned char>(flags);
}

unsigned char Serializer::BoolFlag(const Clip& clip) noexcept
{
    // One bit per flag, so a clip with is3D and isTwinRec set gives 0x05. Load takes the flags
    // apart again from byte 183.
    return static_cast<unsigned char>((clip.is3D ? 0x01 : 0) | (clip.isDual ? 0x02 : 0) | (clip.isTwinRec ? 0x04 : 0) |
                                      (clip.isLegacyTimecodeDrop ? 0x08 : 0));
}

unsigned int Serializer::SaveEssenceToBuffer(const Clip::Essence& essence, unsigned char* buffer, unsigned int length,
                                             bool bigEndian) noexcept
{
    if (buffer == nullptr || length < EssenceRecordSize)
        return 0;
    WriteEssence(essence, buffer, bigEndian);
    return EssenceRecordSize;
}

unsigned int Serializer::LoadEssenceFromBuffer(const unsigned char* buffer, unsigned int length, Clip::Essence& essence,
                                               bool bigEndian) noexcept
{
    if (buffer == nullptr || length < EssenceRecordSize)
        return 0;
    ReadEssence(buffer, essence, bigEndian);
    return EssenceRecordSize;
}

unsigned int Serializer::SaveTimecodeToBuffer(const TimeCode& tc, TimecodeType type, unsigned char* buffer,
                                              unsigned int length, bool bigEndian)
{
    if (buffer == nullptr || length < TimecodeRecordSize)
        return 0;
    // The word is worked out before Put runs, so an incompatible time code throws while the buffer
    // is still untouched.
    Put<8>(buffer, TimecodeWord(tc, type), bigEndian);
    return TimecodeRecordSize;
}

unsigned int Serializer::LoadTimecodeFromBuffer(const unsigned char* buffer, unsigned int length, TimeCode& tc,
                                                TimecodeType& type, bool bigEndian)
{
    if (buffer == nullptr || length < TimecodeRecordSize)
        return 0;
    // May throw for an out-of-range count, in which case tc and type are left as they were.
    ReadTimecodeWord(Get<8>(buffer, bigEndian), tc, type);
    return TimecodeRecordSize;
}

unsigned int Serializer::SaveToUCodeBuffer(const Clip& clip, unsigned char* buffer, unsigned int length, bool bigEndian)
{
    return Save(clip, buffer, length, bigEndian, false);
}

unsigned int Serializer::SaveToTevoBuffer(const Clip& clip, unsigned char* buffer, unsigned int length, bool bigEndian)
{
    return Save(clip, buffer, length, bigEndian, true);
}

unsigned int Serializer::LoadFromUCodeBuffer(const unsigned char* buffer, unsigned int length, Clip& clip,
                                             bool bigEndian)
{
    return Load(buffer, length, clip, bigEndian, false);
}

unsigned int Serializer::LoadFromTevoBuffer(const unsigned char* buffer, unsigned int length, Clip& clip, bool bigEndian)
{
    return Load(buffer, length, clip, bigEndian, true);
}

unsigned int Serializer::Save(const Clip& clip, unsigned char* b, unsigned int length, bool bigEndian, bool tevo)
{
    // Selects the offsets for everything behind the lock owner, and the smallest buffer length
    // that is accepted.
    const Tail& tail = tevo ? tevoTail : uCodeTail;
    if (b == nullptr || length < tail.size)
        return 0;
    // Both timecodes are checked before the first byte is written, so a
    // failed write leaves the caller's buffer as it was.
    const std::uint64_t todWord = TimecodeWord(clip.inBoundTodTimecode, TimecodeType::AnalogLtc);
    // The time-of-day word above is written with the fixed type AnalogLtc, while this one carries
    // the clip's own type, which Load restores.
    const std::uint64_t userWord = TimecodeWord(clip.inBoundUserTimecode, clip.userTimecodeType);

    Put<2>(b, RecordVersion, bigEndian);
    CopyId(b + 2, clip.umId);
    CopyId(b + 10, clip.secondaryId);
    CopyId(b + 18, clip.fillAndKeyId);
    CopyId(b + 26, clip.materialId);
    // Must describe the same texts that are copied below, because Load relies on these bits to
    // choose between ASCII and UTF-16.
    b[34] = Utf16Flag(clip);
    // Texts are copied as raw fixed-width blocks, so bigEndian has no effect on them: UTF-16 units
    // keep the byte order they have in memory. The same goes for the user bits at 175.
    std::memcpy(b + 35, clip.name.text, 24);
    std::memcpy(b + 59, clip.sourceName.text, 24);
    std::memcpy(b + 83, clip.varId.text, 32);
    for (int i = 0; i < Clip::keywordMaxIndex; ++i)
        std::memcpy(b + 115 + 12 * i, clip.keywords[i].text, 12);
    std::memcpy(b + 175, clip.userBits, 8);
    b[183] = BoolFlag(clip);
    b[184] = static_cast<unsigned char>(clip.trainStatus);
    b[185] = clip.attribute1;
    b[186] = clip.attribute2;
    b[187] = clip.attribute3;
    b[188] = clip.attribute4;
    b[189] = clip.attribute5;
    b[190] = static_cast<unsigned char>(clip.fillAndKeyType);
    Put<2>(b + 191, clip.attribute6, bigEndian);
    b[193] = static_cast<unsigned char>(clip.camera);
    b[194] = clip.aspectRatio;
    b[195] = clip.attribute7;
    b[196] = static_cast<unsigned char>(clip.videoFormat);
    b[197] = static_cast<unsigned char>(clip.videoStandard);
    b[198] = clip.attribute8;
    b[199] = clip.attribute9;
    b[200] = clip.attribute10;
    b[201] = clip.attribute11;
    // Each of the four bounds is stored as its low 32 bits, and Load widens them without a sign,
    // so values from 0 to 4294967295 survive the round trip.
    Put<4>(b + 202, static_cast<std::uint64_t>(clip.inBound), bigEndian);
    Put<4>(b + 206, static_cast<std::uint64_t>(clip.shortInBound), bigEndian);
    Put<4>(b + 210, static_cast<std::uint64_t>(clip.shortOutBound), bigEndian);
    Put<4>(b + 214, static_cast<std::uint64_t>(clip.outBound), bigEndian);
    Put<4>(b + 218, clip.offsetTimecode, bigEndian);
    Put<2>(b + 222, clip.pyvIdPosition, bigEndian);
    // Just the network record carries the lock owner. The microcode record fills its 4 bytes with
    // zero, so loading it back gives a lockUser of 0.
    if (tevo)
        Put<8>(b + 224, static_cast<std::uint64_t>(clip.lockUser), bigEndian);
    else
        Put<4>(b + 224, 0, bigEndian);
    Put<4>(b + tail.offsetReference, clip.offsetReference, bigEndian);
    Put<2>(b + tail.sequenceNumber, clip.sequenceNumber, bigEndian);
    Put<4>(b + tail.machineSerial, clip.machineSerial, bigEndian);
    // One byte holds the count, which limits it to 0 to 255.
    b[tail.channelCount] = static_cast<unsigned char>(clip.channelCount);
    Put<4>(b + tail.attribute12, clip.attribute12, bigEndian);
    Put<8>(b + tail.todTimecode, todWord, bigEndian);
    Put<8>(b + tail.userTimecode, userWord, bigEndian);
    // The signed nanoseconds pass through an unsigned 64-bit value without losing bits, so times
    // before the zero point also survive.
    Put<8>(b + tail.timePoint, static_cast<std::uint64_t>(clip.timePoint.GetNanoseconds()), bigEndian);
    // Three blocks of 16 bytes fill the 48 bytes up to tail.size, which makes them the end of the
    // record.
    for (int i = 0; i < 3; ++i)
        WriteEssence(clip.essences[i], b + tail.essences + EssenceRecordSize * i, bigEndian);
    return tail.size;
}

unsigned int Serializer::Load(const unsigned char* b, unsigned int length, Clip& clip, bool bigEndian, bool tevo)
{
    const Tail& tail = tevo ? tevoTail : uCodeTail;
    if (b == nullptr || length < tail.size)
        return 0;
    ReadId(b + 2, clip.umId);
    ReadId(b + 10, clip.secondaryId);
    ReadId(b + 18, clip.fillAndKeyId);
    ReadId(b + 26, clip.materialId);
    // Read ahead of the texts, since each ReadText call needs its bit to know how to take the
    // bytes.
    const unsigned char textFlags = b[34];
    ReadText(b + 35, clip.name, IsNameUtf16(textFlags));
    ReadText(b + 59, clip.sourceName, IsSourceNameUtf16(textFlags));
    ReadText(b + 83, clip.varId, IsVarIdUtf16(textFlags));
    for (int i = 0; i < Clip::keywordMaxIndex; ++i)
        ReadText(b + 115 + 12 * i, clip.keywords[i], IsKeywordUtf16(textFlags, i));
    std::memcpy(clip.userBits, b + 175, 8);
    const unsigned char flags = b[183];
    clip.is3D = Is3D(flags);
    clip.isDual = IsDual(flags);
    clip.isTwinRec = IsTwinRec(flags);
    clip.trainStatus = static_cast<TrainStatus>(b[184]);
    clip.attribute1 = b[185];
    clip.attribute2 = b[186];
    clip.attribute3 = b[187];
    clip.attribute4 = b[188];
    clip.attribute5 = b[189];
    clip.fillAndKeyType = static_cast<FillAndKeyStatus>(b[190]);
    clip.attribute6 = static_cast<std::uint16_t>(Get<2>(b + 191, bigEndian));
    clip.camera = static_cast<Camera>(b[193]);
    clip.aspectRatio = b[194];
    clip.attribute7 = b[195];
    clip.videoFormat = static_cast<VideoFormat>(b[196]);
    clip.VideoStandard(static_cast<VideoStandard>(b[197]));
    clip.attribute8 = b[198];
    clip.attribute9 = b[199];
    clip.attribute10 = b[200];
    clip.attribute11 = b[201];
    clip.isLegacyTimecodeDrop = IsLegacyTimecodeDrop(flags);
    clip.inBound = static_cast<std::int64_t>(Get<4>(b + 202, bigEndian));
    clip.shortInBound = static_cast<std::int64_t>(Get<4>(b + 206, bigEndian));
    clip.shortOutBound = static_cast<std::int64_t>(Get<4>(b + 210, bigEndian));
    clip.outBound = static_cast<std::int64_t>(Get<4>(b + 214, bigEndian));
    clip.offsetTimecode = static_cast<std::uint32_t>(Get<4>(b + 218, bigEndian));
    clip.pyvIdPosition = static_cast<std::uint32_t>(Get<2>(b + 222, bigEndian));
    // The lock owner is the one field whose width differs between the records; reading 8 bytes
    // from a microcode record would run into offsetReference.
    clip.lockUser = static_cast<std::int64_t>(tevo ? Get<8>(b + 224, bigEndian) : Get<4>(b + 224, bigEndian));
    clip.offsetReference = static_cast<std::uint32_t>(Get<4>(b + tail.offsetReference, bigEndian));
    clip.sequenceNumber = static_cast<std::uint32_t>(Get<2>(b + tail.sequenceNumber, bigEndian));
    clip.machineSerial = static_cast<std::uint32_t>(Get<4>(b + tail.machineSerial, bigEndian));
    clip.channelCount = b[tail.channelCount];
    clip.attribute12 = static_cast<std::uint32_t>(Get<4>(b + tail.attribute12, bigEndian));

    TimeCode working = Clip::DefaultTimecode();
    TimecodeType type = TimecodeType::AtcVitc;
    ReadTimecodeWord(Get<8>(b + tail.todTimecode, bigEndian), working, type);
    clip.TrySetInBoundTodTimecode(working);
    // Reuses working and type, so the type read with the time-of-day word is discarded and the
    // user time code's type is the one kept in the clip.
    ReadTimecodeWord(Get<8>(b + tail.userTimecode, bigEndian), working, type);
    clip.TrySetInBoundUserTimecode(working);
    clip.userTimecodeType = type;

    clip.timePoint = Qrv::TimePoints::TimePoint(static_cast<std::int64_t>(Get<8>(b + tail.timePoint, bigEndian)));
    for (int i = 0; i < 3; ++i)
        ReadEssence(b + tail.essences + EssenceRecordSize * i, clip.essences[i], bigEndian);
    return tail.size;
}

} // namespace Qrv::Tavrolix::Data::Clips
