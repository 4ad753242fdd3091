/*
 * Checks the value types behind sequences: enumeration texts, packed 16-byte identifiers, sequence
 * ids, elements, playlists and timelines. Enumerations run through one table-driven loop, whatever
 * their type. The identifier cases compare raw bytes as well as decoded values, which pins the
 * stored layout. The element, playlist and timeline cases start from equal objects and change one
 * thing at a time, to show which fields equality counts and which it ignores. Clones are checked
 * through the base class pointer that Clone returns.
 */
#include <Qrv/Tavrolix/Data/Sequences/Sequence.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace SequenceTestsCases {

using namespace Qrv::Tavrolix::Data;
using namespace Qrv::Tavrolix::Data::Sequences;
using Servers::ServerId;
using Sequences::Guid;

namespace {

// Reads exactly 16 bytes, so the pointer must reach that many; a vector lets a failed comparison
// print the contents.
std::vector<unsigned char> Bytes(const unsigned char* bytes)
{
    return std::vector<unsigned char>(bytes, bytes + 16);
}

// Converts through int so that tables for unrelated enumeration types fit in one vector. The first
// row must be value 0, because the loop uses its text as the expected fallback.
struct EnumTable {
    const char* name;
    std::function<std::string(int)> toString;
    std::function<int(const std::string&)> toValue;
    std::vector<std::pair<int, const char*>> rows;
};

// E is deduced from the parse function, and the cast to E then selects the matching ToString
// overload.
template <class E>
EnumTable Table(const char* name, E (*parse)(const std::string&), std::vector<std::pair<int, const char*>> rows)
{
    return {name, [](int v) { return ToString(static_cast<E>(v)); },
            [parse](const std::string& t) { return static_cast<int>(parse(t)); }, std::move(rows)};
}

// A text's position becomes its value, so texts must be listed in value order without gaps:
// "None", "Cut", "Mix" give 0, 1, 2.
template <class E>
EnumTable ElementTable(const char* name, E (*parse)(const std::string&), std::vector<const char*> texts)
{
    std::vector<std::pair<int, const char*>> rows;
    for (std::size_t i = 0; i < texts.size(); ++i)
        rows.emplace_back(static_cast<int>(i), texts[i]);
    return {name, [](int v) { return Elements::ToString(static_cast<E>(v)); },
            [parse](const std::string& t) { return static_cast<int>(parse(t)); }, std::move(rows)};
}

} // namespace

TEST(SequenceEnumerations, RowsReadBackAndUnlistedFallBackToZero)
{
    const std::vector<EnumTable> tables = {
        Table("TimeCodeRegenBase", ToTimeCodeRegenBase, {{0, "Irq"}, {1, "Field"}}),
        Table("TimeCodeRegenOutput", ToTimeCodeRegenOutput, {{0, "None"}, {1, "HangVitc"}, {2, "HangLtc"}, {3, "All"}}),
        Table("TimeCodeRegenSource", ToTimeCodeRegenSource,
              {{0, "PlaylistRefTimecode"}, {1, "ElementTodTimecode"}, {2, "ElementUserTimecode"},
               {3, "UserBitsAndTimecodeOfFirstAudioTrack"}}),
        Table("TimeCodeRegenType", ToTimeCodeRegenType, {{0, "FullPlaylist"}, {1, "ByElement"}}),
        ElementTable("AudioEffectType", Elements::ToAudioEffectType,
                     {"None", "Cut", "HardCut", "Mix", "MicroMix", "MixAfterOutBound", "FadeToMute", "FadeFromMute",
                      "FadeToFromMute"}),
        ElementTable("BoundaryType", Elements::ToBoundaryType,
                     {"Absolute", "RelativeClipCorresponding", "RelativeClipOpposite", "RelativeSelfOpposite"}),
        ElementTable("EffectPosition", Elements::ToEffectPosition, {"None", "Before", "After", "Center"}),
        ElementTable("StillMode", Elements::ToStillMode,
                     {"None", "StopOnLastFrameOfPrevious", "StopOnFirstFrame", "StopWithTransitionTimer",
                      "PauseWithTransitionTimer"}),
        ElementTable("VideoEffectType", Elements::ToVideoEffectType,
                     {"None", "Cut", "Mix", "WipeLeftRight", "WipeRightLeft", "WipeUpDown", "WipeDownUp", "MixStill",
                      "WipeLeftRightStill", "WipeRightLeftStill", "WipeUpDownStill", "WipeDownUpStill", "FadeToBlack",
                      "FadeFromBlack", "FadeToFromBlack", "FadeToWhite", "FadeFromWhite", "FadeToFromWhite",
                      "FadeToColor", "FadeFromColor", "FadeToFromColor"}),
    };
    for (const EnumTable& t : tables) {
        SCOPED_TRACE(t.name);
        for (const auto& [value, text] : t.rows) {
            EXPECT_EQ(t.toString(value), text);
            EXPECT_EQ(t.toValue(text), value);
        }
        // Values just outside both ends of the table print the first row's text; for BoundaryType,
        // -1 and 4 both give "Absolute".
        EXPECT_EQ(t.toString(-1), t.rows[0].second);
        EXPECT_EQ(t.toString(static_cast<int>(t.rows.size())), t.rows[0].second);
        // Matching is exact: a text in the wrong case, or one with a trailing space, reads as 0
        // even where a similar name exists.
        for (const std::string text : {"", "stoponfirstframe", "Mix ", "all"})
            EXPECT_EQ(t.toValue(text), 0) << text;
    }
    // Two values share "All": it reads back as the smaller.
    EXPECT_EQ(ToString(TimeCodeRegenOutput::AllOutputs), "All");
    // Writing and parsing therefore does not preserve this value: 65535 prints as "All", which
    // reads back as 3.
    EXPECT_EQ(static_cast<int>(TimeCodeRegenOutput::AllOutputs), 65535);
    EXPECT_EQ(ToTimeCodeRegenOutput("All"), TimeCodeRegenOutput::All);
    EXPECT_EQ(ToString(TimeCodeRegenOutput(4)), "None");
    EXPECT_EQ(Elements::ToStillMode("stoponfirstframe"), Elements::StillMode::None);
    EXPECT_EQ(static_cast<int>(Elements::ToVideoEffectType("WipeLeftRight")), 3);
}

TEST(SequenceGuid, PacksIdentifierChannelAndOffset)
{
    const Guid a("ABCDEFGHIJ", 0, 0);
    EXPECT_EQ(Bytes(a.bytes), (std::vector<unsigned char>{0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x00, 0x01,
                                                          0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(a.UmId(), "ABCDEFGH");
    EXPECT_EQ(a.ChannelIndexWithLocalCopy(), 0);
    EXPECT_EQ(a.OffsetInChannelStorage(), 0);

    // Numbers are stored as decimal digits, two to a byte: 1233 plus one is 1234, giving 0x12,
    // 0x34, while offset 5678 is stored unchanged as 0x56, 0x78.
    const Guid b("SEQ", 1233, 5678);
    EXPECT_EQ(b.bytes[8], 0x12);
    EXPECT_EQ(b.bytes[9], 0x34);
    EXPECT_EQ(b.bytes[10], 0x56);
    EXPECT_EQ(b.bytes[11], 0x78);
    EXPECT_EQ(b.UmId(), "SEQ");
    EXPECT_EQ(b.ChannelIndexWithLocalCopy(), 1233);
    EXPECT_EQ(b.OffsetInChannelStorage(), 5678);

    // Four digits are kept: 9999 plus one wraps to 0000, which reads as -1, and offset 12345 keeps
    // 2345.
    EXPECT_EQ(Guid("X", 9999, 12345).ChannelIndexWithLocalCopy(), -1);
    EXPECT_EQ(Guid("X", 9999, 12345).OffsetInChannelStorage(), 2345);
    EXPECT_EQ(Guid().ChannelIndexWithLocalCopy(), -1);
    EXPECT_EQ(Guid().OffsetInChannelStorage(), 0);
    EXPECT_EQ(Bytes(Guid("ABC").bytes), (std::vector<unsigned char>{'A', 'B', 'C', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    // Pairs of hex digits follow the byte order directly: 41 to 48 are the letters A to H, then
    // 1234 is channel 1233 plus one, then offset 5678.
    const std::string text = "41424344-4546-4748-1234-567800000000";
    EXPECT_EQ(Guid::FromString(text), Guid("ABCDEFGH", 1233, 5678));
    EXPECT_EQ(Guid::FromString(text.c_str(), 36), Guid("ABCDEFGH", 1233, 5678));
    // A text one character short gives a default identifier instead of an exception, so callers
    // must check for that result.
    EXPECT_EQ(Guid::FromString(text.c_str(), 35), Guid());
    EXPECT_EQ(Guid::FromString("41424344"), Guid());
}

TEST(ElementGuid, PacksNumberCategoryAndServer)
{
    using Elements::Guid;
    // The number takes ten decimal digits in bytes 0 to 4, padded with leading zeros; byte 5 is
    // the category and server 10 ends up as 0x10 in the last byte.
    const Guid a(1234567890, ServerId(10));
    EXPECT_EQ(Bytes(a.bytes), (std::vector<unsigned char>{0x12, 0x34, 0x56, 0x78, 0x90, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                          0x10}));
    EXPECT_EQ(a.ElementId(), 1234567890u);
    EXPECT_EQ(a.ServerId(), ServerId(10));
    EXPECT_EQ(a.GetCategory(), Guid::Category::None);

    // With no server the trailing bytes stay zero, and the category is stored as a letter, here
    // 'a'.
    const Guid none(42, ServerId::None(), Guid::Category::Audio);
    EXPECT_EQ(Bytes(none.bytes), (std::vector<unsigned char>{0, 0, 0, 0, 0x42, 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(none.ServerId(), ServerId::None());
    EXPECT_EQ(none.GetCategory(), Guid::Category::Audio);
    EXPECT_EQ(Guid(1, ServerId(20), Guid::Category::Video).GetCategory(), Guid::Category::Video);
    EXPECT_EQ(Guid(1, ServerId(20), Guid::Category::AudioVideo).bytes[5], 'x');
    // A category value without a letter is stored as 0, the same byte as None.
    EXPECT_EQ(Guid(1, ServerId(20), Guid::Category(4)).bytes[5], 0);
    EXPECT_EQ(Guid(4294967295u, ServerId(20)).ElementId(), 4294967295u);

    // Parsed identifiers can name no server: refused by ServerId.
    for (const char* text : {"00000000-0000-0000-0000-000000000015", "00000000-0000-0000-0000-999999999990"}) {
        // Parsing accepts both texts; the exception comes later, when the server is read, so code
        // handling parsed identifiers must expect it there.
        const Guid parsed = Guid::FromString(std::string(text));
        try {
            parsed.ServerId();
            ADD_FAILURE() << text;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "invalid ServerId");
        }
    }
    // Ten digits in five bytes: 99,999,999,999 reads back modulo 2^32.
    const Guid big = Guid::FromString(std::string("99999999-9900-0000-0000-000000000000"));
    // The digits read are 9999999999; taking off twice 4294967296 leaves 1410065407.
    EXPECT_EQ(big.ElementId(), static_cast<unsigned int>(9999999999ull % 4294967296ull));
}

TEST(SequenceId, CompareToAndText)
{
    const SequenceId a(ServerId(20), 5);
    // The server decides first: 20 minus 50 gives -30 although 5 is greater than 1. The numbers
    // count when servers match, as in 5 minus 9 below.
    EXPECT_EQ(a.CompareTo(SequenceId(ServerId(50), 1)), -30);
    EXPECT_EQ(a.CompareTo(SequenceId(ServerId(20), 9)), -4);
    EXPECT_EQ(a.CompareTo(SequenceId(ServerId(20), 5)), 0);
    // Null sorts before any id, so the result is positive.
    EXPECT_EQ(a.CompareTo(nullptr), 1);
    // The number is padded to three digits, and longer ones such as 1234 are printed whole.
    EXPECT_EQ(SequenceId(ServerId(1230), 7).ToString(), "007/ 1230");
    EXPECT_EQ(SequenceId(ServerId(1230), 1234).ToString(), "1234/ 1230");
}

namespace {

// The ratio 1/2 is set so that cases can scale it to 2/4 or change it to 1/3.
AudioVideoElement Item(std::uint32_t id)
{
    AudioVideoElement e;
    e.elementId = id;
    e.ratioNumerator = 1;
    e.ratioDenominator = 2;
    return e;
}

} // namespace

TEST(Element, EqualityRules)
{
    // One change applied to a copy of the base element, with the expected outcome of comparing the
    // two.
    struct Case {
        const char* name;
        std::function<void(AudioVideoElement&)> change;
        bool equal;
    };
    // Rows marked true are changes equality ignores: server, extra word, tags and an equivalent
    // ratio. The optional value is also ignored, but just while the optional index is absent.
    const std::vector<Case> cases = {
        {"same ratio by value", [](AudioVideoElement& e) { e.ratioNumerator = 2, e.ratioDenominator = 4; }, true},
        {"other ratio", [](AudioVideoElement& e) { e.ratioDenominator = 3; }, false},
        {"serverId", [](AudioVideoElement& e) { e.serverId = ServerId(30); }, true},
        {"extraWord", [](AudioVideoElement& e) { e.extraWord = 9; }, true},
        {"tags", [](AudioVideoElement& e) { e.tags.push_back(Tag{}); }, true},
        {"optional value while absent", [](AudioVideoElement& e) { e.optionalValue = 9; }, true},
        {"optional index set", [](AudioVideoElement& e) { e.optionalIndex = 0; }, false},
        {"umId", [](AudioVideoElement& e) { e.umId = Clips::UmId("CLIP0001"); }, false},
        {"wordE", [](AudioVideoElement& e) { e.wordE = 1; }, false},
        {"ownLongB", [](AudioVideoElement& e) { e.ownLongB = 1; }, false},
        {"ownWordG", [](AudioVideoElement& e) { e.ownWordG = 1; }, false},
        {"ownLongC", [](AudioVideoElement& e) { e.ownLongC = 1; }, false},
    };
    const AudioVideoElement base = Item(7);
    for (const Case& c : cases) {
        // A fresh copy per case keeps changes from adding up and hiding which field mattered.
        AudioVideoElement other = base;
        c.change(other);
        EXPECT_EQ(base == other, c.equal) << c.name;
    }
    AudioVideoElement x = base, y = base;
    // With the index present on both sides the value starts to count, so x differs from y until
    // both hold 1.
    x.optionalIndex = y.optionalIndex = 2;
    x.optionalValue = 1;
    EXPECT_NE(x, y);
    y.optionalValue = 1;
    EXPECT_EQ(x, y);

    VideoElement video;
    AudioElement audio;
    // Both elements are default-built, so the kind is what separates them.
    EXPECT_FALSE(video.Equals(audio)) << "the kinds differ";
    EXPECT_EQ(video.GetType(), ElementType::Video);
    EXPECT_EQ(audio.GetType(), ElementType::Audio);
}

TEST(Playlist, EqualityCountsAndClones)
{
    Playlist a;
    a.id = SequenceId(ServerId(10), 3);
    a.elements = {Item(1), Item(2)};
    // Tags nest a property map and a value list, giving the clone check below something deep to
    // compare.
    a.elements[0].tags.push_back(Tag{{1, 2, 3, 4}, {{5, TagProperty{6, {7, 8}}}}});
    Playlist b = a;
    EXPECT_EQ(a, b);
    b.elements[1].wordB = 1;
    EXPECT_NE(a, b);

    // The count field is compared in its own right: the element lists are empty in all three
    // playlists, yet 3 and 2 differ.
    Playlist counted, sameCount, otherCount;
    counted.elementCount = sameCount.elementCount = 3;
    otherCount.elementCount = 2;
    EXPECT_EQ(counted, sameCount);
    EXPECT_NE(counted, otherCount);

    Playlist regen1, regen2;
    regen2.regenSource = TimeCodeRegenSource::ElementUserTimecode;
    regen2.regenOutput = TimeCodeRegenOutput::AllOutputs;
    EXPECT_EQ(regen1, regen2) << "without a reference timecode the settings do not count";
    // Both sides get the same timecode, which brings the source and output settings into the
    // comparison; the playlists differ until those match again.
    regen1.referenceTimecode = Qrv::TimePoints::TimeCode{};
    regen2.referenceTimecode = Qrv::TimePoints::TimeCode{};
    EXPECT_NE(regen1, regen2);
    regen2.regenSource = regen1.regenSource;
    regen2.regenOutput = regen1.regenOutput;
    EXPECT_EQ(regen1, regen2);

    Playlist named = a;
    named.name.SetAscii("Morning");
    EXPECT_NE(a, named);
    Playlist second = a;
    second.secondUmId = Clips::UmId("OTHER");
    EXPECT_NE(a, second);

    const std::unique_ptr<Sequence> clone = a.Clone();
    // A fatal check, because the static_cast on the following line does not verify the type at run
    // time.
    ASSERT_EQ(clone->GetType(), SequenceType::Playlist);
    const auto& copy = static_cast<const Playlist&>(*clone);
    EXPECT_EQ(copy, a);
    // Element equality ignores tags, so the comparison above cannot prove they were cloned; they
    // are read directly here.
    EXPECT_EQ(copy.elements[0].tags[0].properties.at(5).values, (std::vector<std::uint32_t>{7, 8}));
    // Different addresses show that the clone has its own tags instead of sharing those of the
    // source.
    EXPECT_NE(&copy.elements[0].tags[0], &a.elements[0].tags[0]);

    Timeline timeline;
    // Equals takes any sequence, so it must tell the kinds apart before it compares Timeline
    // fields.
    EXPECT_FALSE(timeline.Equals(Playlist())) << "a playlist is never a timeline";
    EXPECT_TRUE(Playlist().Equals(Playlist()));
}

TEST(Timeline, EqualityTracksAndCopies)
{
    Timeline a;
    // Two video elements, and two tracks with three elements in the second, give the cases below
    // something to change or remove at each level. Shrinking these sizes would break their
    // indexing and pop_back calls.
    a.videoElements.resize(2);
    a.audioTracks.resize(2);
    a.audioTracks[1].elements.resize(3);
    a.audioTracks[1].elements[2].tags.push_back(Tag{});
    a.timelineWordA = 5;
    const Timeline copy(a);
    EXPECT_EQ(copy, a);
    const std::unique_ptr<Sequence> clone = a.Clone();
    EXPECT_EQ(clone->GetType(), SequenceType::Timeline);
    EXPECT_EQ(static_cast<const Timeline&>(*clone), a);

    struct Case {
        const char* name;
        std::function<void(Timeline&)> change;
    };
    // Each row changes one thing, from the timeline's own fields down to an element inside a
    // track, so a level left out of the comparison is reported by name.
    const std::vector<Case> differences = {
        {"timelineWordB", [](Timeline& t) { t.timelineWordB = 1; }},
        {"track count", [](Timeline& t) { t.audioTracks.pop_back(); }},
        {"video element count", [](Timeline& t) { t.videoElements.pop_back(); }},
        {"video element", [](Timeline& t) { t.videoElements[1].ownWordC = 1; }},
        {"track word", [](Timeline& t) { t.audioTracks[0].trackWord = 1; }},
        {"audio element count", [](Timeline& t) { t.audioTracks[1].elements.pop_back(); }},
        {"audio element", [](Timeline& t) { t.audioTracks[1].elements[0].wordA = 1; }},
        {"wideB", [](Timeline& t) { t.wideB = 1; }},
    };
    for (const Case& c : differences) {
        Timeline other = a;
        c.change(other);
        EXPECT_NE(a, other) << c.name;
    }
    // The extra tag sits on an element where the "audio element" case found a difference, which
    // shows that the tag is skipped and not the element.
    Timeline tagged = a;
    tagged.audioTracks[1].elements[0].tags.push_back(Tag{});
    EXPECT_EQ(a, tagged) << "tags take no part";
}

}  // namespace SequenceTestsCases
}  // namespace
