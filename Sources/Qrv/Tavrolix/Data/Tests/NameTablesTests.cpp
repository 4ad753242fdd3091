/*
 * Checks the two-way lookup between enum values and texts, first on small tables built in the
 * tests and then on the real tables for clips and essences, together with the helpers that convert
 * cameras, block sizes and audio channels. The round-trip test collects one closure for each table
 * and runs them in turn. A second list covers texts and values without a row, where a table either
 * answers with its fallback or throws std::out_of_range. No test relies on another having run.
 */
#include <Qrv/Tavrolix/Data/Clips/ClipEnumerations.h>
#include <Qrv/Tavrolix/Data/Clips/Essences/EssenceEnumerations.h>
#include <Qrv/Tavrolix/Data/StringAssociation.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace NameTablesTestsCases {

using namespace Qrv::Tavrolix::Data;
namespace C = Qrv::Tavrolix::Data::Clips;
namespace E = Qrv::Tavrolix::Data::Clips::Essences;

namespace {

// Missing gets no row in the tables below, which lets one of them name a fallback it cannot print.
enum class Sample : std::int32_t { A = 1, B = 2, C = 3, Missing = 7 };

// Runs the call and returns the text of the std::out_of_range it throws, or "(no throw)" when it
// returns normally. Another type of exception is not caught here and fails the test. Callers must
// name T, because it cannot be deduced from a lambda passed as std::function.
template <class T>
std::string Message(const std::function<T()>& call)
{
    try {
        call();
    } catch (const std::out_of_range& e) {
        return e.what();
    }
    return "(no throw)";
}

} // namespace

TEST(StringAssociation, FirstRowOfAValueWinsAndASharedTextReadsBackAsTheSmallerValue)
{
    // The rows hold two clashes: A has two texts, and B and C share one. The row of C comes before
    // that of B, so the result for "same" shows that the value decides and not the row order: B is
    // 2 and C is 3.
    const StringAssociation<Sample> table({{Sample::C, "same"}, {Sample::A, "first"}, {Sample::A, "second"},
                                           {Sample::B, "same"}});
    EXPECT_EQ(table.ToString(Sample::A), "first");
    EXPECT_EQ(table.ToType("first"), Sample::A);
    // The second row of A is dropped for parsing too, so its text is as unknown as one that was
    // never listed.
    EXPECT_EQ(Message<Sample>([&] { return table.ToType("second"); }), "Unknown value : second");
    EXPECT_EQ(table.ToType("same"), Sample::B);
    EXPECT_EQ(table.ToString(Sample::C), "same");
}

TEST(StringAssociation, FallbackWithoutARowThrowsMapAtForUnknownValuesButParsesToIt)
{
    const StringAssociation<Sample> table({{Sample::A, "a"}}, Sample::Missing);
    // B has no row, so the lookup turns to the fallback Missing, which has none either. The
    // exception then carries "map::at" instead of the usual "Unknown value".
    EXPECT_EQ(Message<std::string>([&] { return table.ToString(Sample::B); }), "map::at");
    EXPECT_EQ(Message<std::string>([&] { return table.ToString(Sample::Missing); }), "map::at");
    // Parsing needs no row for the fallback, since it returns the value itself and not a text.
    EXPECT_EQ(table.ToType("zzz"), Sample::Missing);
}

TEST(StringAssociation, ToStringReturnsAReferenceIntoTheTable)
{
    const std::string& first = C::ToString(C::Camera::B);
    const std::string& second = C::ToString(C::Camera::B);
    // Comparing addresses instead of texts proves that both calls hand out the same string.
    // Results returned by value would live in two separate temporaries, and their addresses would
    // differ.
    EXPECT_EQ(&first, &second);
}

// Every row of every table reads back to its value; texts are exact.
namespace {
// The check of one table, held as a closure so that tables of different enum types fit into one
// vector.
struct TableCase {
    const char* name;
    std::function<void()> check;
};

// Builds the check for one clip table. Values are given as plain integers, so the test fixes the
// number of each enumerator as well as its text: the Camera row {13, "X"} demands that 13 prints
// "X" and that "X" parses to 13. A renumbered enum therefore fails even if its names stay the
// same.
template <class T>
TableCase Rows(const char* name, T (*parse)(const std::string&), std::vector<std::pair<int, const char*>> rows)
{
    // Captures by copy, since the closure runs after this function has returned and its parameters
    // are gone.
    return {name, [=] {
                for (const auto& [value, text] : rows) {
                    const auto v = static_cast<T>(value);
                    EXPECT_EQ(C::ToString(v), text) << name << " " << value;
                    EXPECT_EQ(parse(text), v) << name << " " << text;
                }
            }};
}

// Does for essence tables what Rows does for clip tables. The two are separate because ToString is
// called with its namespace, and C::ToString and E::ToString are different sets of overloads.
template <class T>
TableCase EssenceRows(const char* name, T (*parse)(const std::string&), std::vector<std::pair<int, const char*>> rows)
{
    return {name, [=] {
                for (const auto& [value, text] : rows) {
                    const auto v = static_cast<T>(value);
                    EXPECT_EQ(E::ToString(v), text) << name << " " << value;
                    EXPECT_EQ(parse(text), v) << name << " " << text;
                }
            }};
}
} // namespace

TEST(NameTables, EveryRowRoundTrips)
{
    // The values in a table run from 0 without gaps, except in UserProtect, where they double from
    // 1 to 512 and end with 65535 for All. ArchiveStatus occurs twice: the clip version has three
    // rows, the essence version two, without ToStore.
    const std::vector<TableCase> cases = {
        Rows<C::AfdAspectRatio>("AfdAspectRatio", C::ToAfdAspectRatio,
                                {{0, "Unknown"}, {1, "FullFrame"}, {2, "PillarBox"}, {3, "LetterBox"}}),
        Rows<C::AlphaArchiveStatus>("AlphaArchiveStatus", C::ToAlphaArchiveStatus,
                                    {{0, "None"}, {1, "Important"}, {2, "ImportantAndStored"}}),
        Rows<C::ArchiveStatus>("ArchiveStatus", C::ToArchiveStatus, {{0, "NoStore"}, {1, "ToStore"}, {2, "Stored"}}),
        Rows<C::AutoName>("AutoName", C::ToAutoName,
                          {{0, "Disabled"}, {1, "TcIn"}, {2, "Camera"}, {3, "UmId"}, {4, "VarId"}}),
        Rows<C::Camera>("Camera", C::ToCamera,
                        {{0, "NotSet"}, {1, "A"}, {2, "B"}, {3, "C"}, {4, "D"}, {5, "E"}, {6, "F"}, {7, "G"}, {8, "H"},
                         {9, "I"}, {10, "J"}, {11, "K"}, {12, "L"}, {13, "X"}, {14, "Y"}, {15, "Z"}}),
        Rows<C::CodedFrameAspectRatio>("CodedFrameAspectRatio", C::ToCodedFrameAspectRatio,
                                       {{0, "Unknown"}, {1, "FourThirds"}, {2, "SixteenNinths"}}),
        Rows<C::FillAndKeyStatus>("FillAndKeyStatus", C::ToFillAndKeyStatus, {{0, "None"}, {1, "Fill"}, {2, "Key"}}),
        Rows<C::HdrProfile>("HdrProfile", C::ToHdrProfile,
                            {{0, "Unknown"}, {1, "Sdr"}, {2, "Pq"}, {3, "Hlg"}, {4, "SLog3"}, {5, "VLog"}}),
        Rows<C::PreferentialCamera>("PreferentialCamera", C::ToPreferentialCamera,
                                    {{0, "None"}, {1, "Primary"}, {2, "Secondary"}}),
        Rows<C::PrimaryTimecode>("PrimaryTimecode", C::ToPrimaryTimecode, {{0, "NotSet"}, {1, "Tod"}, {2, "User"}}),
        Rows<C::Rating>("Rating", C::ToRating, {{0, "None"}, {1, "Poor"}, {2, "Good"}, {3, "Best"}}),
        Rows<C::SourceEngine>("SourceEngine", C::ToSourceEngine,
                              {{0, "None"}, {1, "EditRec"}, {2, "Timeline"}, {3, "Derush"}}),
        Rows<C::TimecodeType>("TimecodeType", C::ToTimecodeType, {{0, "AnalogLtc"}, {1, "AtcLtc"}, {2, "AtcVitc"}}),
        Rows<C::TrainStatus>("TrainStatus", C::ToTrainStatus,
                             {{0, "NotATrain"}, {1, "InactiveTrain"}, {2, "ActiveTrain"}}),
        Rows<C::UhdDivisionMode>("UhdDivisionMode", C::ToUhdDivisionMode,
                                 {{0, "None"}, {1, "Square"}, {2, "SampleInterleave"}}),
        Rows<C::UserProtect>("UserProtect", C::ToUserProtect,
                             {{0, "None"}, {1, "Wxn"}, {2, "Olvq"}, {4, "Vdcp"}, {8, "Odetics"}, {16, "Pyv"},
                              {32, "Dabrim"}, {64, "Gbe"}, {128, "SonyDd35"}, {256, "Morb"}, {512, "PyvUI"},
                              {65535, "All"}}),
        Rows<C::VideoFormat>("VideoFormat", C::ToVideoFormat,
                             {{0, "Sd"}, {1, "Hd720p"}, {2, "Hd1080i"}, {3, "Hd1080p"}, {4, "Uhd4k"}, {5, "Uhd8k"}}),
        Rows<C::VideoStandard>("VideoStandard", C::ToVideoStandard, {{0, "Pal"}, {1, "Ntsc"}}),
        Rows<C::WideColorGamut>("WideColorGamut", C::ToWideColorGamut,
                                {{0, "Unknown"}, {1, "Rec601"}, {2, "Rec709"}, {3, "Rec2020"}}),
        EssenceRows<E::Type>("Type", E::ToType, {{0, "Intra"}, {1, "LongGop"}, {2, "LowRes"}}),
        EssenceRows<E::RecordingStatus>(
            "RecordingStatus", E::ToRecordingStatus,
            {{0, "NotPresent"}, {1, "Reserved"}, {2, "InCreation"}, {3, "RecordInProgress"}, {4, "OnDisk"}}),
        EssenceRows<E::ArchiveStatus>("ArchiveStatus", E::ToArchiveStatus, {{0, "NoStore"}, {1, "Stored"}}),
        EssenceRows<E::Metadata>("Metadata", E::ToMetadata,
                                 {{0, "IntraEncodingBitLengthUnknown"}, {1, "IntraEncodingBitLength8"},
                                  {2, "IntraEncodingBitLength10"}, {3, "LongGopNone"}, {4, "LowResNone"}}),
        EssenceRows<E::VideoCompressionType>(
            "VideoCompressionType", E::ToVideoCompressionType,
            {{0, "IntraMjpegRegular"},       {1, "IntraMjpegInverted"},     {2, "IntraMpegIField"},
             {3, "IntraMpegIFrame"},         {4, "IntraDnxHd"},             {5, "IntraProRes"},
             {6, "IntraDvcPro100IField"},    {7, "IntraDvcPro100IFrame"},   {8, "IntraDvcPro50"},
             {9, "IntraAvc100IntraIField"},  {10, "IntraAvc100IntraIFrame"}, {11, "IntraAvc50IntraIField"},
             {12, "IntraAvc50IntraIFrame"},  {13, "IntraXAvc100IField"},    {14, "IntraXAvc100IFrame"},
             {15, "IntraXAvc50IField"},      {16, "IntraXAvc50IFrame"},     {17, "IntraXAvc300"},
             {18, "IntraAvc200IField"},      {19, "IntraAvc200IFrame"},     {20, "IntraXAvc200IField"},
             {21, "IntraXAvc200IFrame"},     {22, "IntraAvcUltra"},         {23, "IntraXAvc480"},
             {24, "LongGopXdCam"},           {25, "LowResMjpeg"},           {26, "LowResH264"},
             {27, "IntraDnxHr"},             {28, "IntraProRes4K"}}),
        EssenceRows<E::VideoCompressionInfo>(
            "VideoCompressionInfo", E::ToVideoCompressionInfo,
            {{0, "IntraNone"},           {1, "IntraDnxHdUnknown"},         {2, "IntraDnxHdLowBitrate"},
             {3, "IntraDnxHdHighBitrate"}, {4, "IntraDnxHdHighBitrate10b"}, {5, "IntraProResUnknown"},
             {6, "IntraProResStandardQuality"}, {7, "IntraProResHighQuality"}, {8, "IntraProResLt"},
             {9, "LongGopNone"},         {10, "LowResNone"},               {11, "IntraDnxHrUnknown"},
             {12, "IntraDnxHr8bSQ"},     {13, "IntraDnxHr8bHQ"},           {14, "IntraDnxHr10bHQX"},
             {15, "IntraProRes4KUnknown"}, {16, "IntraProRes4KLT"},        {17, "IntraProRes4KSQ"},
             {18, "IntraProRes4KHQ"}}),
        EssenceRows<E::AudioCompressionType>("AudioCompressionType", E::ToAudioCompressionType,
                                             {{0, "IntraNone"}, {1, "LongGopNone"}, {2, "LowResMpeg1Layer2"}}),
        EssenceRows<E::BlockSize>("BlockSize", E::ToBlockSize,
                                  {{0, "Unknown"}, {1, "MB1"}, {2, "MB2"}, {3, "MB4"}, {4, "MB8"}, {5, "MB16"},
                                   {6, "MB32"}, {7, "MB64"}, {8, "MB128"}}),
        EssenceRows<E::AudioConfiguration>("AudioConfiguration", E::ToAudioConfiguration,
                                           {{0, "NoAudio"}, {1, "Mono"}, {2, "Stereo"}, {3, "DualStereo"},
                                            {4, "EightMonos"}, {5, "SixteenMonos"}, {6, "TwentyFourMonos"},
                                            {7, "ThirtyTwoMonos"}}),
    };
    // Notices a table that slips out of the list, which holds 19 for clips and 9 for essences.
    // Adding a table means raising this number too.
    EXPECT_EQ(cases.size(), 28u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

// Unlisted texts and values: the fallback where there is one, else the fixed messages.
TEST(NameTables, UnlistedTextsAndValues)
{
    struct Case {
        const char* what;
        std::function<std::string()> call;
        // Either the text the call returns or the message of the exception it throws; the loop
        // below compares both in the same way.
        std::string expected;
    };
    // Wraps f so that its result becomes a std::string, as the call member requires. The inner
    // closure keeps its own copy of f and stays usable after the wrapper has returned.
    auto text = [](auto f) { return [f] { return std::string(f()); }; };
    // UserProtect has no rows for combined flags: 3 is 1 plus 2, and 1023 is the sum of the ten
    // single flags, yet both throw. All is a row of its own and is compared as a number. A failed
    // parse names the rejected text after the colon, while a failed print says only "Unknown
    // value". Fallbacks need not be the row for 0: TimecodeType uses AtcVitc and WideColorGamut
    // uses Rec709.
    const std::vector<Case> cases = {
        {"pal lower case", [] { return C::ToString(C::ToVideoStandard("pal")); }, "Unknown value : pal"},
        {"PAL", [] { return C::ToString(C::ToVideoStandard("PAL")); }, "Unknown value : PAL"},
        {"Pal with a blank", [] { return C::ToString(C::ToVideoStandard("Pal ")); }, "Unknown value : Pal "},
        {"empty archive text", [] { return C::ToString(C::ToArchiveStatus("")); }, "Unknown value : "},
        {"empty camera text", [] { return C::ToString(C::ToCamera("")); }, "NotSet"},
        {"timecode fallback", [] { return C::ToString(C::ToTimecodeType("nothing")); }, "AtcVitc"},
        {"gamut fallback", [] { return C::ToString(C::ToWideColorGamut("nothing")); }, "Rec709"},
        {"timecode 99", text([] { return C::ToString(static_cast<C::TimecodeType>(99)); }), "AtcVitc"},
        {"gamut 99", text([] { return C::ToString(static_cast<C::WideColorGamut>(99)); }), "Rec709"},
        {"standard 99", text([] { return C::ToString(static_cast<C::VideoStandard>(99)); }), "Unknown value"},
        {"two protect flags", text([] { return C::ToString(static_cast<C::UserProtect>(3)); }), "Unknown value"},
        {"all protect flags", text([] { return C::ToString(static_cast<C::UserProtect>(1023)); }), "Unknown value"},
        {"All", text([] { return std::to_string(static_cast<int>(C::ToUserProtect("All"))); }), "65535"},
        {"block size lower case", [] { return E::ToString(E::ToBlockSize("mb16")); }, "Unknown"},
        {"block size 9", text([] { return E::ToString(static_cast<E::BlockSize>(9)); }), "Unknown"},
        {"essence ToStore", [] { return E::ToString(E::ToArchiveStatus("ToStore")); }, "NoStore"},
        {"compression Unknown", [] { return E::ToString(E::ToVideoCompressionType("Unknown")); },
         "Unknown value : Unknown"},
        {"type 3", text([] { return E::ToString(static_cast<E::Type>(3)); }), "Unknown value"},
        {"recording 9", text([] { return E::ToString(static_cast<E::RecordingStatus>(9)); }), "NotPresent"},
        {"audio 9", text([] { return E::ToString(static_cast<E::AudioConfiguration>(9)); }), "NoAudio"},
        {"metadata -1", text([] { return E::ToString(static_cast<E::Metadata>(-1)); }), "Unknown value"},
    };
    for (const auto& c : cases) {
        std::string got;
        try {
            got = c.call();
        } catch (const std::out_of_range& e) {
            got = e.what();
        }
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST(CameraHelpers, IndicesAndLetters)
{
    // -1 is the answer for a camera without an index, here X, NotSet and a value outside the
    // table.
    EXPECT_EQ(C::ToIndex(C::Camera::X), -1);
    EXPECT_EQ(C::ToIndex(C::Camera::NotSet), -1);
    EXPECT_EQ(C::ToIndex(static_cast<C::Camera>(99)), -1);
    // Index 11 is L and 12 already falls outside, although X, Y and Z follow L by value.
    EXPECT_EQ(C::FromCameraIndex(12), C::Camera::NotSet);
    EXPECT_EQ(C::FromCameraIndex(-1), C::Camera::NotSet);
    EXPECT_EQ(C::FromCameraIndex(11), C::Camera::L);
    EXPECT_EQ(C::ToCameraSymbol(C::Camera::NotSet), '?');
    EXPECT_EQ(C::FromCameraSymbol('?'), C::Camera::NotSet);
    // Value 16 has no row and gives 'N', which differs from the '?' of NotSet. As 'N' is not a
    // camera letter, it does not lead back to 16 but to NotSet.
    EXPECT_EQ(C::ToCameraSymbol(static_cast<C::Camera>(16)), 'N');
    EXPECT_EQ(C::FromCameraSymbol('N'), C::Camera::NotSet);
    EXPECT_EQ(C::FromCameraSymbol('a'), C::Camera::NotSet);
    EXPECT_EQ(C::ToCameraSymbol(C::Camera::Z), 'Z');
    // The fifteen cameras all survive the trip through their symbol, but the trip through the
    // index is checked for values 1 to 12 only, A to L.
    for (int v = 1; v <= 15; ++v) {
        const auto camera = static_cast<C::Camera>(v);
        if (v <= 12) {
            EXPECT_EQ(C::FromCameraIndex(C::ToIndex(camera)), camera) << v;
        }
        EXPECT_EQ(C::FromCameraSymbol(C::ToCameraSymbol(camera)), camera) << v;
    }
}

TEST(EssenceConversions, BlockSizesAndAudioConfigurations)
{
    struct BlockCase {
        std::uint32_t megabytes;
        E::BlockSize size;
        bool ok;
    };
    // 3 lies between two sizes and 256 is above the largest, 128; both must be refused, as must 0.
    for (const BlockCase& c : std::vector<BlockCase>{{1, E::BlockSize::MB1, true},
                                                     {16, E::BlockSize::MB16, true},
                                                     {128, E::BlockSize::MB128, true},
                                                     {0, E::BlockSize::Unknown, false},
                                                     {3, E::BlockSize::Unknown, false},
                                                     {256, E::BlockSize::Unknown, false}}) {
        // The start value MB64 is not expected in any case, so a call that left the output
        // untouched would be noticed. A refused size has to write Unknown.
        E::BlockSize size = E::BlockSize::MB64;
        EXPECT_EQ(E::MegabytesToBlockSize(c.megabytes, size), c.ok) << c.megabytes;
        EXPECT_EQ(size, c.size) << c.megabytes;
    }
    std::uint32_t mb = 99;
    EXPECT_FALSE(E::BlockSizeToMegabytes(E::BlockSize::Unknown, mb));
    EXPECT_EQ(mb, 0u);
    EXPECT_TRUE(E::BlockSizeToMegabytes(E::BlockSize::MB4, mb));
    EXPECT_EQ(mb, 4u);
    // Sets the marker again, because the successful call left 4 behind. 9 is one past MB128, and
    // the failure must reset the output to 0.
    mb = 99;
    EXPECT_FALSE(E::BlockSizeToMegabytes(static_cast<E::BlockSize>(9), mb));
    EXPECT_EQ(mb, 0u);

    struct AudioCase {
        std::uint32_t channels;
        E::AudioConfiguration configuration;
        bool ok;
    };
    // 0 channels is a valid count and means NoAudio. 3 and 64 are refused but also give NoAudio,
    // so only the returned flag tells these cases apart.
    for (const AudioCase& c : std::vector<AudioCase>{{0, E::AudioConfiguration::NoAudio, true},
                                                     {3, E::AudioConfiguration::NoAudio, false},
                                                     {4, E::AudioConfiguration::DualStereo, true},
                                                     {24, E::AudioConfiguration::TwentyFourMonos, true},
                                                     {32, E::AudioConfiguration::ThirtyTwoMonos, true},
                                                     {64, E::AudioConfiguration::NoAudio, false}}) {
        E::AudioConfiguration configuration = E::AudioConfiguration::Mono;
        EXPECT_EQ(E::ChannelsToAudioConfiguration(c.channels, configuration), c.ok) << c.channels;
        EXPECT_EQ(configuration, c.configuration) << c.channels;
        // This overload returns the configuration alone, so its caller cannot tell 0 channels from
        // an unsupported count.
        EXPECT_EQ(E::ChannelsToAudioConfiguration(c.channels), c.configuration) << c.channels;
    }
    EXPECT_EQ(E::AudioConfigurationToChannels(E::AudioConfiguration::DualStereo), 4u);
    // 8 is one past ThirtyTwoMonos, and a configuration outside the list counts as 0 channels.
    EXPECT_EQ(E::AudioConfigurationToChannels(static_cast<E::AudioConfiguration>(8)), 0u);
    std::uint32_t channels = 7;
    E::AudioConfigurationToChannels(E::AudioConfiguration::ThirtyTwoMonos, channels);
    EXPECT_EQ(channels, 32u);
}

}  // namespace NameTablesTestsCases
}  // namespace
