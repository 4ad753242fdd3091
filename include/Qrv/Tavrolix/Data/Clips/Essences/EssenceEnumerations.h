/*
 * Numbers the properties of an essence and converts them to and from text, block sizes to and from
 * megabytes, and audio configurations to and from channel counts. Metadata and the compression
 * enumerations put the essence type at the start of each name, and the setters of Clip::Essence
 * refuse a value of another type.
 */
#pragma once
// The enumerations of a clip essence and their texts.
#include <cstdint>
#include <string>

namespace Qrv::Tavrolix::Data::Clips::Essences {

enum class Type : std::int32_t {
    Intra = 0,
    LongGop = 1,
    LowRes = 2,
};
const std::string& ToString(Type value);
Type ToType(const std::string& text);

enum class RecordingStatus : std::int32_t {
    NotPresent = 0,
    Reserved = 1,
    InCreation = 2,
    RecordInProgress = 3,
    OnDisk = 4,
};
const std::string& ToString(RecordingStatus value);
RecordingStatus ToRecordingStatus(const std::string& text);

enum class ArchiveStatus : std::int32_t {
    NoStore = 0,
    Stored = 1,
};
const std::string& ToString(ArchiveStatus value);
ArchiveStatus ToArchiveStatus(const std::string& text);

// Values 0 to 2 belong to Intra, 3 to LongGop and 4 to LowRes. A LongGop essence thus accepts
// LongGopNone alone, and even "none" differs by type.
enum class Metadata : std::int32_t {
    IntraEncodingBitLengthUnknown = 0,
    IntraEncodingBitLength8 = 1,
    IntraEncodingBitLength10 = 2,
    LongGopNone = 3,
    LowResNone = 4,
};
const std::string& ToString(Metadata value);
Metadata ToMetadata(const std::string& text);

// The types do not form unbroken ranges: Intra covers 0 to 23 and also 27 and 28, with LongGop at
// 24 and LowRes at 25 and 26 between them. A check such as "below 24 is Intra" would refuse
// IntraDnxHr and IntraProRes4K.
enum class VideoCompressionType : std::int32_t {
    IntraMjpegRegular = 0,
    IntraMjpegInverted = 1,
    IntraMpegIField = 2,
    IntraMpegIFrame = 3,
    IntraDnxHd = 4,
    IntraProRes = 5,
    IntraDvcPro100IField = 6,
    IntraDvcPro100IFrame = 7,
    IntraDvcPro50 = 8,
    IntraAvc100IntraIField = 9,
    IntraAvc100IntraIFrame = 10,
    IntraAvc50IntraIField = 11,
    IntraAvc50IntraIFrame = 12,
    IntraXAvc100IField = 13,
    IntraXAvc100IFrame = 14,
    IntraXAvc50IField = 15,
    IntraXAvc50IFrame = 16,
    IntraXAvc300 = 17,
    IntraAvc200IField = 18,
    IntraAvc200IFrame = 19,
    IntraXAvc200IField = 20,
    IntraXAvc200IFrame = 21,
    IntraAvcUltra = 22,
    IntraXAvc480 = 23,
    LongGopXdCam = 24,
    LowResMjpeg = 25,
    LowResH264 = 26,
    IntraDnxHr = 27,
    IntraProRes4K = 28,
};
const std::string& ToString(VideoCompressionType value);
VideoCompressionType ToVideoCompressionType(const std::string& text);

// Intra is split here too, into 0 to 8 and 11 to 18, around LongGopNone at 9 and LowResNone at 10.
enum class VideoCompressionInfo : std::int32_t {
    IntraNone = 0,
    IntraDnxHdUnknown = 1,
    IntraDnxHdLowBitrate = 2,
    IntraDnxHdHighBitrate = 3,
    IntraDnxHdHighBitrate10b = 4,
    IntraProResUnknown = 5,
    IntraProResStandardQuality = 6,
    IntraProResHighQuality = 7,
    IntraProResLt = 8,
    LongGopNone = 9,
    LowResNone = 10,
    IntraDnxHrUnknown = 11,
    IntraDnxHr8bSQ = 12,
    IntraDnxHr8bHQ = 13,
    IntraDnxHr10bHQX = 14,
    IntraProRes4KUnknown = 15,
    IntraProRes4KLT = 16,
    IntraProRes4KSQ = 17,
    IntraProRes4KHQ = 18,
};
const std::string& ToString(VideoCompressionInfo value);
VideoCompressionInfo ToVideoCompressionInfo(const std::string& text);

enum class AudioCompressionType : std::int32_t {
    IntraNone = 0,
    LongGopNone = 1,
    LowResMpeg1Layer2 = 2,
};
const std::string& ToString(AudioCompressionType value);
AudioCompressionType ToAudioCompressionType(const std::string& text);

// The number is an exponent plus one, not a size: MB16 is 5, and 1 << (5 - 1) is 16. Unknown has
// to be handled apart, because it would shift by -1.
enum class BlockSize : std::int32_t {
    Unknown = 0,
    MB1 = 1,
    MB2 = 2,
    MB4 = 3,
    MB8 = 4,
    MB16 = 5,
    MB32 = 6,
    MB64 = 7,
    MB128 = 8,
};
const std::string& ToString(BlockSize value);
BlockSize ToBlockSize(const std::string& text);

// Do not cast a channel count to this type: four channels are DualStereo, which is 3, while the
// value 4 is EightMonos.
enum class AudioConfiguration : std::int32_t {
    NoAudio = 0,
    Mono = 1,
    Stereo = 2,
    DualStereo = 3,
    EightMonos = 4,
    SixteenMonos = 5,
    TwentyFourMonos = 6,
    ThirtyTwoMonos = 7,
};
const std::string& ToString(AudioConfiguration value);
AudioConfiguration ToAudioConfiguration(const std::string& text);

// Block sizes in megabytes and audio configurations in channels.
bool MegabytesToBlockSize(std::uint32_t megabytes, BlockSize& blockSize);
bool BlockSizeToMegabytes(BlockSize blockSize, std::uint32_t& megabytes);
// This overload can report a count without a configuration, such as 3, through its result; the
// one-argument form has no separate success flag.
bool ChannelsToAudioConfiguration(std::uint32_t channels, AudioConfiguration& configuration);
AudioConfiguration ChannelsToAudioConfiguration(std::uint32_t channels);
void AudioConfigurationToChannels(AudioConfiguration configuration, std::uint32_t& channels);
std::uint32_t AudioConfigurationToChannels(AudioConfiguration configuration);

} // namespace Qrv::Tavrolix::Data::Clips::Essences
