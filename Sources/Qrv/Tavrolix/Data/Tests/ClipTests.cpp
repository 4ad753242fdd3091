/*
 * These cases pin down how a clip record behaves: the timecodes a builder gives it, what its
 * essences reset to and accept, which fields count in its two kinds of equality, and how its
 * identifiers and text containers are laid out in bytes. Most tests build fresh objects inside a
 * loop over a table of rows, so a row leaves nothing behind for the next one. The timecode setter
 * test is the exception: it drives one clip through a long chain of calls, and its later numbers
 * depend on the earlier ones. Exact exception texts are compared too, so rewording a message
 * breaks a test.
 */
#include <Qrv/Tavrolix/Data/Clips/Clip.h>

#include "TimeCodeCases.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ClipTestsCases {

using namespace Qrv::Tavrolix::Data;
using namespace Qrv::Tavrolix::Data::Clips;
namespace E = Qrv::Tavrolix::Data::Clips::Essences;
using Qrv::TimePoints::TimeCode;
using DataTest::Tc;

namespace {

// Runs f and turns the text of a thrown Ex into a plain string, so type and message are checked in
// one comparison. Ex has to be named by the caller, while F is deduced. An exception of another
// type passes through and fails the test, and a call that throws nothing gives "(no throw)", which
// shows up in the failure output.
template <class Ex, class F>
std::string Thrown(F f)
{
    try {
        f();
    } catch (const Ex& e) {
        return e.what();
    }
    return "(no throw)";
}

} // namespace

TEST(TimeCodes, ZeroAndEpochTimecodesFromTheBuilder)
{
    using Qrv::TimePoints::BuildTimeCode;
    using Qrv::TimePoints::TimeCodeBuilder;
    const TimeCode zero = Clip::DefaultTimecode();
    EXPECT_EQ(zero, Tc(50, 0));
    struct Case {
        int rate;
        bool drop;
        std::int64_t frames;
        bool dropOut;
    };
    // With a date, frames count from the start of 1900. 1970 is 25567 days or 2208988800 seconds
    // later, which gives 110449440000 at 50 fps and 132539328000 at 60. Drop frame takes 4 numbers
    // from 9 of every 10 minutes: 33134832 minutes times 4 is 132539328 fewer, leaving
    // 132406788672.
    for (const Case& c : std::vector<Case>{{50, false, 110449440000, false},
                                           {60, true, 132406788672, true},
                                           {60, false, 132539328000, false},
                                           {25, true, 0, false}}) {
        TimeCodeBuilder b;
        // A frame count of 0 marks the row that must be refused; it also gets another date and
        // time than the rows that build.
        b.Year = c.frames ? 1970 : 1900;
        b.Minute = c.frames ? 0 : 1;
        b.Second = c.frames ? 0 : 1;
        b.RateNumerator = c.rate;
        b.DropFrame = c.drop;
        b.WithDate = true;
        if (!c.frames) {
            // 25/1 with drop frame is refused by the builder's checks.
            EXPECT_THROW(BuildTimeCode(b), std::out_of_range);
            continue;
        }
        const TimeCode tc = BuildTimeCode(b);
        EXPECT_EQ(tc.frameCount, c.frames) << c.rate;
        EXPECT_EQ(tc.dropFrame != 0, c.dropOut) << c.rate;
    }
    // Without a date only the time of day counts. Sample is 4 because 01:01 is a minute in which
    // numbers 0 to 3 are dropped, so 4 is the first one that exists there. Minutes 1 to 61 less
    // the six multiples of ten give the 55, and the result is 219384.
    TimeCodeBuilder b;
    b.Hour = 1;
    b.Minute = 1;
    b.Second = 0;
    b.Sample = 4;
    b.RateNumerator = 60;
    b.DropFrame = true;
    b.WithDate = false;
    // 61 minutes at 60 fps less 4 frame numbers in each of 55 minutes.
    EXPECT_EQ(BuildTimeCode(b).frameCount, 61 * 3600 + 4 - 55 * 4);
    // The empty time point is the lowest 64-bit value plus one, not the lowest value itself and
    // not zero.
    EXPECT_EQ(Qrv::TimePoints::EmptyTimePoint().GetNanoseconds(), static_cast<std::int64_t>(0x8000000000000001ull));
}

// Fields are first filled with values that differ from the reset ones, so a field that Clear
// forgets shows up as a failure.
TEST(Essence, ClearAppliesTheResetValuesOfEachType)
{
    Clip::Essence e(E::Type::Intra);
    e.recordingStatus = E::RecordingStatus::OnDisk;
    e.archiveStatus = E::ArchiveStatus::Stored;
    e.attributeB = 7;
    e.compressionRate = e.value1 = e.value2 = e.value3 = 9;
    e.Clear(E::Type::LongGop);
    EXPECT_EQ(e.type, E::Type::LongGop);
    EXPECT_EQ(e.metadata, E::Metadata::LongGopNone);
    EXPECT_EQ(e.videoCompressionType, E::VideoCompressionType::LongGopXdCam);
    EXPECT_EQ(e.audioCompressionType, E::AudioCompressionType::LongGopNone);
    EXPECT_EQ(e.videoCompressionInfo, E::VideoCompressionInfo::LongGopNone);
    EXPECT_EQ(e.attributeA, 4u);
    EXPECT_EQ(e.attributeB, 0u);
    EXPECT_EQ(e.recordingStatus, E::RecordingStatus::NotPresent);
    EXPECT_EQ(e.archiveStatus, E::ArchiveStatus::NoStore);
    EXPECT_EQ(e.compressionRate + e.value1 + e.value2 + e.value3, 0u);
    // A second Clear on the same object shows that the type-dependent values are replaced on a
    // change of type, not only set on a new essence.
    e.Clear(E::Type::LowRes);
    EXPECT_EQ(e.attributeA, 2u);
    EXPECT_EQ(e.audioCompressionType, E::AudioCompressionType::LowResMpeg1Layer2);
    // Another type value keeps the five type-dependent fields.
    e.Clear(static_cast<E::Type>(5));
    // LowResMjpeg is still there from the Clear before. The setter then refuses even a LowRes
    // value, because type 5 has no accepted values of its own.
    EXPECT_EQ(e.videoCompressionType, E::VideoCompressionType::LowResMjpeg);
    EXPECT_FALSE(e.Metadata(E::Metadata::LowResNone));
}

// Each setter reports by its bool result whether the value belongs to the essence's type, and a
// refused value must leave the whole essence as it was.
TEST(Essence, SettersAcceptOnlyValuesOfTheEssenceType)
{
    struct Case {
        E::Type type;
        std::function<bool(Clip::Essence&)> set;
        bool accepted;
        const char* what;
    };
    using VCT = E::VideoCompressionType;
    using VCI = E::VideoCompressionInfo;
    // The Intra info rows show that the accepted values are not one unbroken range: 8 and 11 pass
    // while 9 and 10 between them do not. A simple lower and upper bound in the setter would fail
    // here.
    const std::vector<Case> cases = {
        {E::Type::Intra, [](auto& e) { return e.VideoCompressionType(VCT::LongGopXdCam); }, false, "intra LongGopXdCam"},
        {E::Type::Intra, [](auto& e) { return e.VideoCompressionType(VCT::IntraDnxHr); }, true, "intra DnxHr"},
        {E::Type::Intra, [](auto& e) { return e.VideoCompressionType(VCT::IntraProRes4K); }, true, "intra ProRes4K"},
        {E::Type::Intra, [](auto& e) { return e.VideoCompressionType(VCT::IntraXAvc480); }, true, "intra 23"},
        {E::Type::Intra, [](auto& e) { return e.VideoCompressionType(static_cast<VCT>(-1)); }, false, "intra -1"},
        {E::Type::Intra, [](auto& e) { return e.VideoCompressionInfo(static_cast<VCI>(8)); }, true, "intra info 8"},
        {E::Type::Intra, [](auto& e) { return e.VideoCompressionInfo(static_cast<VCI>(11)); }, true, "intra info 11"},
        {E::Type::Intra, [](auto& e) { return e.VideoCompressionInfo(static_cast<VCI>(9)); }, false, "intra info 9"},
        {E::Type::Intra, [](auto& e) { return e.VideoCompressionInfo(static_cast<VCI>(10)); }, false, "intra info 10"},
        {E::Type::Intra, [](auto& e) { return e.VideoCompressionInfo(static_cast<VCI>(19)); }, false, "intra info 19"},
        {E::Type::Intra, [](auto& e) { return e.Metadata(E::Metadata::IntraEncodingBitLength10); }, true, "intra md"},
        {E::Type::LowRes, [](auto& e) { return e.VideoCompressionType(VCT::LowResH264); }, true, "lowres H264"},
        {E::Type::LowRes, [](auto& e) { return e.AudioCompressionType(E::AudioCompressionType::LowResMpeg1Layer2); },
         true, "lowres audio"},
        {E::Type::LowRes, [](auto& e) { return e.Metadata(E::Metadata::IntraEncodingBitLength8); }, false,
         "lowres intra metadata"},
        {E::Type::LongGop, [](auto& e) { return e.AudioCompressionType(E::AudioCompressionType::IntraNone); }, false,
         "longgop intra audio"},
        {E::Type::LongGop, [](auto& e) { return e.VideoCompressionInfo(VCI::LongGopNone); }, true, "longgop info"},
    };
    for (const auto& c : cases) {
        Clip::Essence e(c.type);
        // The copy is taken before the setter runs, so a refusal that still changed some field is
        // caught by the comparison below.
        const Clip::Essence before = e;
        EXPECT_EQ(c.set(e), c.accepted) << c.what;
        if (!c.accepted) {
            EXPECT_EQ(e, before) << c.what;
        }
    }
    Clip::Essence odd(E::Type::Intra);
    // Writing the field directly gives the essence a type that the setters do not know; then even
    // a value that Intra accepts is refused.
    odd.type = static_cast<E::Type>(3);
    EXPECT_FALSE(odd.VideoCompressionType(VCT::IntraMjpegRegular));
}

// MinimalEquality only asks whether both recordings are present, so RecordInProgress matches
// OnDisk but NotPresent does not. The == operator compares the exact status and tells the first
// two apart.
TEST(Essence, EqualityTellsPresenceFromExactRecordingState)
{
    Clip::Essence a(E::Type::Intra), b(E::Type::Intra);
    a.recordingStatus = E::RecordingStatus::RecordInProgress;
    b.recordingStatus = E::RecordingStatus::OnDisk;
    EXPECT_TRUE(a.MinimalEquality(b));
    EXPECT_FALSE(a == b);
    a.recordingStatus = E::RecordingStatus::NotPresent;
    EXPECT_FALSE(a.MinimalEquality(b));
}

TEST(Clip, Defaults)
{
    const Clip clip;
    EXPECT_EQ(std::string(clip.umId), "        ");
    EXPECT_FALSE(clip.IsEditClip());
    EXPECT_EQ(clip.EditNumber(), -1);
    const Clips::Guid id = clip.GetId();
    // The id is the 8 bytes of umId followed by 8 zero bytes. The explicit length of 16 is needed,
    // since a string built from the bare literal would end at the first zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(id.bytes), 16), std::string("        \0\0\0\0\0\0\0\0", 16));
    EXPECT_EQ(clip.sequenceNumber, 65535u);
    EXPECT_EQ(clip.channelCount, 1u);
    EXPECT_EQ(clip.userTimecodeType, TimecodeType::AtcVitc);
    EXPECT_EQ(clip.attribute3, 1);
    EXPECT_EQ(clip.attribute11, 2);
    EXPECT_EQ(clip.inBoundTodTimecode, Tc(50, 0));
    EXPECT_EQ(clip.inBoundUserTimecode, Tc(50, 0));
    EXPECT_EQ(clip.timePoint, Qrv::TimePoints::EmptyTimePoint());
    EXPECT_EQ(clip.essences[0].type, E::Type::Intra);
    EXPECT_EQ(clip.essences[1].type, E::Type::LongGop);
    EXPECT_EQ(clip.essences[2].type, E::Type::LowRes);
    EXPECT_EQ(clip.name, AsciiOrUtf16Container<24>());
    // The field holds 32 spaces and two closing zero bytes, 34 bytes in all.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(clip.varId.text), 34), std::string(32, ' ') + std::string(2, '\0'));
}

TEST(Clip, EditClipIdentifiers)
{
    struct Case {
        const char* umId;
        bool edit;
        int number;
    };
    // An edit clip needs "@PLS" in capitals, three digits and a closing "!". "@PLS07!!" fails
    // because its third digit place holds "!", and a clip that fails the pattern has edit number
    // -1, not 0.
    for (const Case& c : std::vector<Case>{{"@PLS007!", true, 7}, {"@PLS07!!", false, -1}, {"@PLS999!", true, 999},
                                           {"@PLS007?", false, -1}, {"@pls007!", false, -1}}) {
        Clip clip;
        // Nine bytes are the 8 characters and the terminating zero.
        std::memcpy(clip.umId, c.umId, 9);
        EXPECT_EQ(clip.IsEditClip(), c.edit) << c.umId;
        EXPECT_EQ(clip.EditNumber(), c.number) << c.umId;
    }
}

TEST(Clip, TimecodeSettersFollowTheClipRate)
{
    Clip pal;
    // A new clip runs at 50, so a timecode at 60 is refused. The Try form answers false, the plain
    // form throws, and neither changes the stored value.
    EXPECT_FALSE(pal.TrySetInBoundTodTimecode(Tc(60, 10)));
    EXPECT_EQ(Thrown<std::invalid_argument>([&] { pal.InBoundTodTimecode(Tc(60, 10)); }),
              "Timecode Rate inconsistent with Clip Rate");
    EXPECT_EQ(pal.inBoundTodTimecode, Tc(50, 0));
    EXPECT_TRUE(pal.TrySetInBoundUserTimecode(Tc(50, 500)));
    EXPECT_EQ(pal.inBoundUserTimecode, Tc(50, 500));

    Clip ntsc;
    // Changing the standard replaces both inbound timecodes with zero at the new rate, so it has
    // to come before the timecodes are set.
    ntsc.VideoStandard(VideoStandard::Ntsc);
    EXPECT_EQ(ntsc.inBoundTodTimecode, Tc(60, 0));
    // From here on, frame 1000 and time-of-day timecode 5000 are the same point. The other setters
    // turn a timecode into a frame by its distance from that point: 5100 gives 1000 + (5100 -
    // 5000) = 1100.
    ntsc.inBound = 1000;
    ntsc.InBoundTodTimecode(Tc(60, 5000));
    // The rate fits here, but the third argument differs from the inbound timecode's. This
    // mismatch throws even from the Try form, so a caller cannot rely on the bool alone.
    EXPECT_EQ(Thrown<std::out_of_range>([&] { ntsc.TrySetShortInBoundTodTimecode(Tc(60, 5100, true)); }),
              "TimeCode Incompatibilty");
    EXPECT_EQ(ntsc.shortInBound, 0);
    EXPECT_TRUE(ntsc.TrySetShortInBoundTodTimecode(Tc(60, 5100)));
    EXPECT_EQ(ntsc.shortInBound, 1100);
    ntsc.ShortOutBoundTodTimecode(Tc(60, 5200));
    EXPECT_EQ(ntsc.shortOutBound, 1200);
    // A timecode before the inbound one gives a negative distance, 1000 - 100 = 900. The setter
    // does not insist that the end lies after the start.
    ntsc.OutBoundTodTimecode(Tc(60, 4900));
    EXPECT_EQ(ntsc.outBound, 900);
    // User timecodes have their own zero point, tied to the same frame 1000: 160 lies 60 after
    // 100, which gives 1060. The results overwrite the frames set through the time-of-day
    // timecodes.
    ntsc.InBoundUserTimecode(Tc(60, 100));
    ntsc.OutBoundUserTimecode(Tc(60, 160));
    EXPECT_EQ(ntsc.outBound, 1060);
    ntsc.ShortInBoundUserTimecode(Tc(60, 110));
    ntsc.ShortOutBoundUserTimecode(Tc(60, 150));
    EXPECT_EQ(ntsc.shortInBound, 1010);
    EXPECT_EQ(ntsc.shortOutBound, 1050);
    EXPECT_FALSE(ntsc.TrySetOutBoundUserTimecode(Tc(50, 1)));
    EXPECT_EQ(Thrown<std::invalid_argument>([&] { ntsc.ShortOutBoundUserTimecode(Tc(50, 1)); }),
              "Timecode Rate inconsistent with Clip Rate");
    EXPECT_EQ(ntsc.outBound, 1060);

    // The same standard again keeps what was set since.
    ntsc.VideoStandard(VideoStandard::Ntsc);
    EXPECT_EQ(ntsc.inBoundTodTimecode, Tc(60, 5000));
    // A real change of standard resets both timecodes, yet the frame numbers stay, so outBound is
    // still 1060.
    ntsc.VideoStandard(VideoStandard::Pal);
    EXPECT_EQ(ntsc.inBoundTodTimecode, Tc(50, 0));
    EXPECT_EQ(ntsc.inBoundUserTimecode, Tc(50, 0));
    EXPECT_EQ(ntsc.outBound, 1060);
}

TEST(Clip, EqualityLeavesOutLocalAndOwnerFields)
{
    struct Case {
        const char* what;
        std::function<void(Clip&)> change;
        bool minimalEqual;
    };
    // Each row changes one field of one clip. Every change must break ==, while the flag tells
    // whether MinimalEquality notices it too; a field that moves from one group to the other has
    // to change its flag here.
    const std::vector<Case> cases = {
        {"lockUser", [](Clip& c) { c.lockUser = 5; }, true},
        {"machineSerial", [](Clip& c) { c.machineSerial = 5; }, true},
        {"attribute1", [](Clip& c) { c.attribute1 = 5; }, true},
        {"attribute4", [](Clip& c) { c.attribute4 = 5; }, true},
        {"localFlag2", [](Clip& c) { c.localFlag2 = true; }, true},
        {"train 1 against 2", [](Clip& c) { c.trainStatus = TrainStatus::ActiveTrain; }, true},
        {"essence 3 against 4", [](Clip& c) { c.essences[1].recordingStatus = E::RecordingStatus::OnDisk; }, true},
        {"attribute2", [](Clip& c) { c.attribute2 = 5; }, false},
        {"keyword", [](Clip& c) { c.keywords[4].SetAscii("k"); }, false},
        {"user bits", [](Clip& c) { c.userBits[7] = 1; }, false},
        {"material", [](Clip& c) { c.materialId[0] = 'M'; }, false},
        {"name ABC", [](Clip& c) { c.name.SetAscii("ABC"); }, false},
        {"timePoint", [](Clip& c) { c.timePoint = Qrv::TimePoints::TimePoint(1); }, false},
        {"user timecode", [](Clip& c) { c.inBoundUserTimecode.frameCount = 1; }, false},
        {"attribute12", [](Clip& c) { c.attribute12 = 1; }, false},
        {"legacy drop", [](Clip& c) { c.isLegacyTimecodeDrop = true; }, false},
    };
    for (const auto& c : cases) {
        // Both clips start as inactive trains with a recording in progress, so the train and
        // essence rows move between two related states and not away from the default.
        Clip a, b;
        a.trainStatus = TrainStatus::InactiveTrain;
        b.trainStatus = TrainStatus::InactiveTrain;
        a.essences[1].recordingStatus = E::RecordingStatus::RecordInProgress;
        b.essences[1].recordingStatus = E::RecordingStatus::RecordInProgress;
        // The rows prove something only if the clips are equal before the change, hence the
        // assertion that stops the test.
        ASSERT_TRUE(a == b);
        c.change(b);
        EXPECT_EQ(a.MinimalEquality(b), c.minimalEqual) << c.what;
        EXPECT_FALSE(a == b) << c.what;
    }
    // Active and inactive trains match minimally, but a clip that is no train does not match one
    // that is.
    Clip notATrain, train;
    train.trainStatus = TrainStatus::InactiveTrain;
    EXPECT_FALSE(notATrain.MinimalEquality(train));
}

TEST(AsciiOrUtf16Container, FillingFromTextAndFromUtf16)
{
    AsciiOrUtf16Container<12> text;
    // Sixteen letters are cut to the capacity of 12, and the two bytes behind them stay zero.
    text.SetAscii("ABCDEFGHIJKLMNOP");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.text), 14), std::string("ABCDEFGHIJKL\0\0", 14));
    // A shorter text must also clear what the longer one left behind it.
    text.SetAscii("AB");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.text), 14), std::string("AB") + std::string(12, '\0'));
    EXPECT_FALSE(text.IsUtf16());
    // The zero unit in the middle shows that SetUtf16 copies all 12 bytes and does not stop at a
    // terminator.
    const unsigned char utf16[12] = {0x41, 0, 0xAC, 0x20, 0, 0, 0x42, 0};
    text.SetUtf16(utf16);
    EXPECT_TRUE(text.IsUtf16());
    EXPECT_EQ(0, std::memcmp(text.text, utf16, 12));
    EXPECT_EQ(text.text[12] | text.text[13], 0);
}

}  // namespace ClipTestsCases
}  // namespace
