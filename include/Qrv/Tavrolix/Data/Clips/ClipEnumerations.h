/*
 * Gives the clip's enumerations fixed 32-bit numbers and converts them to and from text. ToString
 * is one overload set chosen by the argument's type, while each parser needs its own name because
 * overloads cannot differ by return type alone. ToString returns a reference, so the string behind
 * it has to outlive the call. Camera also converts to an index and to a letter.
 */
#pragma once
// The enumerations of a clip and their texts.
#include <cstdint>
#include <string>

namespace Qrv::Tavrolix::Data::Clips {

enum class AfdAspectRatio : std::int32_t {
    Unknown = 0,
    FullFrame = 1,
    PillarBox = 2,
    LetterBox = 3,
};
const std::string& ToString(AfdAspectRatio value);
AfdAspectRatio ToAfdAspectRatio(const std::string& text);

// These are states, not bit flags: ImportantAndStored is 2, and 2 & 1 is 0, so a mask test for
// Important would miss it.
enum class AlphaArchiveStatus : std::int32_t {
    None = 0,
    Important = 1,
    ImportantAndStored = 2,
};
const std::string& ToString(AlphaArchiveStatus value);
AlphaArchiveStatus ToAlphaArchiveStatus(const std::string& text);

enum class ArchiveStatus : std::int32_t {
    NoStore = 0,
    ToStore = 1,
    Stored = 2,
};
const std::string& ToString(ArchiveStatus value);
ArchiveStatus ToArchiveStatus(const std::string& text);

enum class AutoName : std::int32_t {
    Disabled = 0,
    TcIn = 1,
    Camera = 2,
    UmId = 3,
    VarId = 4,
};
const std::string& ToString(AutoName value);
AutoName ToAutoName(const std::string& text);

// There are fifteen cameras besides NotSet, as many as AnglesGroup has slots. A camera already in
// a group keeps its slot, so a group can hold each camera once; a further camera here would need a
// larger SlotCount.
enum class Camera : std::int32_t {
    NotSet = 0,
    A = 1,
    B = 2,
    C = 3,
    D = 4,
    E = 5,
    F = 6,
    G = 7,
    H = 8,
    I = 9,
    J = 10,
    K = 11,
    L = 12,
    X = 13,
    Y = 14,
    Z = 15,
};
const std::string& ToString(Camera value);
Camera ToCamera(const std::string& text);

enum class CodedFrameAspectRatio : std::int32_t {
    Unknown = 0,
    FourThirds = 1,
    SixteenNinths = 2,
};
const std::string& ToString(CodedFrameAspectRatio value);
CodedFrameAspectRatio ToCodedFrameAspectRatio(const std::string& text);

enum class FillAndKeyStatus : std::int32_t {
    None = 0,
    Fill = 1,
    Key = 2,
};
const std::string& ToString(FillAndKeyStatus value);
FillAndKeyStatus ToFillAndKeyStatus(const std::string& text);

enum class HdrProfile : std::int32_t {
    Unknown = 0,
    Sdr = 1,
    Pq = 2,
    Hlg = 3,
    SLog3 = 4,
    VLog = 5,
};
const std::string& ToString(HdrProfile value);
HdrProfile ToHdrProfile(const std::string& text);

enum class PreferentialCamera : std::int32_t {
    None = 0,
    Primary = 1,
    Secondary = 2,
};
const std::string& ToString(PreferentialCamera value);
PreferentialCamera ToPreferentialCamera(const std::string& text);

enum class PrimaryTimecode : std::int32_t {
    NotSet = 0,
    Tod = 1,
    User = 2,
};
const std::string& ToString(PrimaryTimecode value);
PrimaryTimecode ToPrimaryTimecode(const std::string& text);

enum class Rating : std::int32_t {
    None = 0,
    Poor = 1,
    Good = 2,
    Best = 3,
};
const std::string& ToString(Rating value);
Rating ToRating(const std::string& text);

enum class SourceEngine : std::int32_t {
    None = 0,
    EditRec = 1,
    Timeline = 2,
    Derush = 3,
};
const std::string& ToString(SourceEngine value);
SourceEngine ToSourceEngine(const std::string& text);

enum class TimecodeType : std::int32_t {
    AnalogLtc = 0,
    AtcLtc = 1,
    AtcVitc = 2,
};
const std::string& ToString(TimecodeType value);
TimecodeType ToTimecodeType(const std::string& text);

// Train's constructors turn NotATrain into InactiveTrain. Clip::MinimalEquality disregards the
// exact status, while the clip's equality operator does not.
enum class TrainStatus : std::int32_t {
    NotATrain = 0,
    InactiveTrain = 1,
    ActiveTrain = 2,
};
const std::string& ToString(TrainStatus value);
TrainStatus ToTrainStatus(const std::string& text);

enum class UhdDivisionMode : std::int32_t {
    None = 0,
    Square = 1,
    SampleInterleave = 2,
};
const std::string& ToString(UhdDivisionMode value);
UhdDivisionMode ToUhdDivisionMode(const std::string& text);

// The named values from Wxn to PyvUI are single bits that can be combined, but a scoped
// enumeration needs casts for that: Wxn with Vdcp is 1 | 4 = 5, which has no enumerator. All sets
// sixteen bits, whereas the ten named ones add up to only 1023, so setting every named bit does
// not equal All.
enum class UserProtect : std::int32_t {
    None = 0,
    Wxn = 1,
    Olvq = 2,
    Vdcp = 4,
    Odetics = 8,
    Pyv = 16,
    Dabrim = 32,
    Gbe = 64,
    SonyDd35 = 128,
    Morb = 256,
    PyvUI = 512,
    All = 65535,
};
const std::string& ToString(UserProtect value);
UserProtect ToUserProtect(const std::string& text);

enum class VideoFormat : std::int32_t {
    Sd = 0,
    Hd720p = 1,
    Hd1080i = 2,
    Hd1080p = 3,
    Uhd4k = 4,
    Uhd8k = 5,
};
const std::string& ToString(VideoFormat value);
VideoFormat ToVideoFormat(const std::string& text);

// Zero is a real standard here, not an unset mark: a zero-filled clip reads as Pal, and ClipRate
// then gives 50/1.
enum class VideoStandard : std::int32_t {
    Pal = 0,
    Ntsc = 1,
};
const std::string& ToString(VideoStandard value);
VideoStandard ToVideoStandard(const std::string& text);

enum class WideColorGamut : std::int32_t {
    Unknown = 0,
    Rec601 = 1,
    Rec709 = 2,
    Rec2020 = 3,
};
const std::string& ToString(WideColorGamut value);
WideColorGamut ToWideColorGamut(const std::string& text);

// Cameras A to L have an index 0 to 11; NotSet, X, Y and Z have none (-1).
int ToIndex(Camera camera);
// Index 4 stands for E, whose value is 5. X, Y and Z cannot make the round trip, since ToIndex
// gives -1 for them as it does for NotSet.
Camera FromCameraIndex(int index);
// The camera's letter; '?' for NotSet.
char ToCameraSymbol(Camera camera);
// Letter arithmetic holds only from A to L: 'L' - 'A' + 1 is 12, the value of L, but 'X' - 'A' + 1
// is 24 while X is 13.
Camera FromCameraSymbol(char symbol);

} // namespace Qrv::Tavrolix::Data::Clips
