/*
 * Checks the text tables of the channel enumerations in both directions. Tables lists the expected
 * rows, Table wraps the conversions of one enumeration as functions on plain int, and the first
 * test runs the same checks over every table. The second test pins texts whose number depends on
 * the table.
 */
#include <Qrv/Tavrolix/Data/Channels/ChannelEnumerations.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ChannelEnumerationsTestsCases {

namespace Ch = Qrv::Tavrolix::Data::Channels;

namespace {

// One table: its rows, its fallback, and what the fallback reads as.
struct ChannelTable {
    const char* name;
    // Taking int instead of the enumeration lets tables of different enumerations share one
    // vector.
    std::function<std::string(int)> toString;
    std::function<int(const std::string&)> toValue;
    std::vector<std::pair<int, const char*>> rows;
    const char* fallbackText;
};

// E is deduced from the parse function. The cast in the first lambda also lets numbers without an
// enumerator reach ToString.
template <class E>
ChannelTable Table(const char* name, E (*parse)(const std::string&), std::vector<std::pair<int, const char*>> rows,
                   const char* fallbackText)
{
    return {name, [](int v) { return Ch::ToString(static_cast<E>(v)); },
            [parse](const std::string& t) { return static_cast<int>(parse(t)); }, std::move(rows), fallbackText};
}

// The rows of each table count up from 0 without gaps, so the row count is the first unlisted
// value; the first test relies on this.
std::vector<ChannelTable> Tables()
{
    return {
        Table("AudioEffectType", Ch::ToAudioEffectType, {{0, "None"}, {1, "Cut"}, {2, "Mix"}}, "None"),
        Table("VideoEffectType", Ch::ToVideoEffectType,
              {{0, "None"}, {1, "Cut"}, {2, "Mix"}, {3, "WipeLeftRight"}, {4, "WipeRightLeft"}, {5, "WipeUpDown"},
               {6, "WipeDownUp"}},
              "None"),
        Table("PlayingAuxTrackMode", Ch::ToPlayingAuxTrackMode,
              {{0, "None"}, {1, "OnPgm"}, {2, "OnPreview"}, {3, "OnPreview781516"}}, "None"),
        Table("PlayingLoopMode", Ch::ToPlayingLoopMode, {{0, "Unknown"}, {1, "None"}, {2, "Loop"}, {3, "Bounce"}},
              "Unknown"),
        Table("PlayingPostRollMode", Ch::ToPlayingPostRollMode,
              {{0, "None"}, {1, "OnLast"}, {2, "OnStillModeAndLast"}}, "None"),
        Table("PlayingImageMode", Ch::ToPlayingImageMode, {{0, "Field"}, {1, "Movie"}}, "Field"),
        Table("SplitScreenMode", Ch::ToSplitScreenMode, {{0, "None"}, {1, "Horizontal"}, {2, "Vertical"}, {3, "Mix"}},
              "None"),
    };
}

} // namespace

TEST(ChannelEnumerations, EveryRowReadsBackAndUnlistedValuesAndTextsFallBackToZero)
{
    for (const ChannelTable& table : Tables()) {
        // Adds the table name to failure messages, which would otherwise not tell the tables
        // apart.
        SCOPED_TRACE(table.name);
        for (const auto& [value, text] : table.rows) {
            EXPECT_EQ(table.toString(value), text);
            EXPECT_EQ(table.toValue(text), value);
        }
        // Tries one value below the rows, the first one after them and one far beyond.
        for (int unlisted : {-1, static_cast<int>(table.rows.size()), 99})
            EXPECT_EQ(table.toString(unlisted), table.fallbackText) << unlisted;
        // Matching is exact: other case, an added space or the mere beginning of "OnPreview781516"
        // must not match. The result is 0 in each table, which for PlayingLoopMode means Unknown
        // and not None.
        for (const std::string text : {"", "none", "Cut ", " Mix", "OnPreview7", "wipeleftright", "FIELD"})
            EXPECT_EQ(table.toValue(text), 0) << text;
    }
}

TEST(ChannelEnumerations, SameTextsDifferAcrossTables)
{
    EXPECT_EQ(Ch::ToPlayingLoopMode("None"), Ch::PlayingLoopMode::None);
    // In this table "None" is row 1, since row 0 is "Unknown"; the other tables that list "None"
    // have it at 0.
    EXPECT_EQ(static_cast<int>(Ch::ToPlayingLoopMode("None")), 1);
    EXPECT_EQ(Ch::ToSplitScreenMode("Mix"), Ch::SplitScreenMode::Mix);
    EXPECT_EQ(static_cast<int>(Ch::ToAudioEffectType("Mix")), 2);
    EXPECT_EQ(static_cast<int>(Ch::ToVideoEffectType("Mix")), 2);
    // The video rows end at 6, so 7 is the first value that falls back.
    EXPECT_EQ(Ch::ToString(Ch::VideoEffectType(7)), "None");
    EXPECT_EQ(Ch::ToString(Ch::PlayingImageMode(5)), "Field");
}

}  // namespace ChannelEnumerationsTestsCases
}  // namespace
