/*
 * Pins down how the override data of a multiviewer behaves: enum texts, per-player settings, clip
 * boundaries, the resizable player array and the links from PGM to preview. Each test builds its
 * own objects, so none relies on another having run. Inside a test the order of calls matters,
 * because later expectations rest on what earlier setters, moves and removals left behind. An
 * optional setting converts to true when it holds a value, and ThisRef then reads that value.
 */
#include <Qrv/Tavrolix/Data/Multiviewer/PlayerDataOverrides.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace MultiviewerTestsCases {

using namespace Qrv::Tavrolix::Multiviewer;
using ControlType = PlayerDataOverrides::ControlType;
using ProgramType = PlayerDataOverrides::ProgramType;
using Qrv::Tavrolix::Data::Channels::Guid;
using Qrv::Tavrolix::Data::Servers::ServerId;

TEST(MultiviewerNameTables, RowsFallbacksAndValidity)
{
    // Each row is checked in both directions, so value and text must lead to each other exactly.
    for (const auto& [value, text] : std::vector<std::pair<ControlType, const char*>>{
             {ControlType::Lever, "Lever"}, {ControlType::Full, "Full"}, {ControlType::None, "None"}}) {
        EXPECT_EQ(ToString(value), text);
        EXPECT_EQ(ToControlType(text), value);
        EXPECT_TRUE(IsValid(value));
        EXPECT_TRUE(IsControlTypeStringValid(text));
    }
    for (const auto& [value, text] : std::vector<std::pair<ProgramType, const char*>>{
             {ProgramType::Program, "Program"}, {ProgramType::Preview, "Preview"}}) {
        EXPECT_EQ(ToString(value), text);
        EXPECT_EQ(ToProgramType(text), value);
        EXPECT_TRUE(IsValid(value));
        EXPECT_TRUE(IsProgramTypeStringValid(text));
    }
    // Matching is case-sensitive, and a text without a row parses to None; only the validity check
    // tells a real "None" from this fallback.
    EXPECT_EQ(ToControlType("lever"), ControlType::None);
    EXPECT_FALSE(IsControlTypeStringValid("lever"));
    EXPECT_FALSE(IsControlTypeStringValid(""));
    EXPECT_FALSE(IsValid(ControlType(7)));
    EXPECT_EQ(ToString(ControlType(7)), "None");
    EXPECT_EQ(ToString(ProgramType(5)), "Program");
    EXPECT_FALSE(IsValid(ProgramType(5)));
    // A wrongly cased "preview" ends up as Program, the same fallback that the unlisted value 5
    // prints.
    EXPECT_EQ(ToProgramType("preview"), ProgramType::Program);
    EXPECT_FALSE(IsProgramTypeStringValid("Preview "));
}

TEST(PlayerDataOverrides, DefaultsSettersAndDisabling)
{
    PlayerDataOverrides o;
    EXPECT_FALSE(o.IsFirstControlledMediaOutput() || o.ControlMode() || o.ProgramMode() || o.IsPostRollEnabled() ||
                 o.Message() || o.IsAudioMetersShown() || o.IsAdvancedPlaylistAudioEditing());
    // -1 marks a position, counter, page or bank that has not been set.
    for (int v : {o.BlinkPositionX(), o.BlinkPositionY(), o.BrowseCounterCurrent(), o.BrowseCounterMax(),
                  o.CurrentPage(), o.CurrentBank()})
        EXPECT_EQ(v, -1);
    EXPECT_EQ(o.CurrentServer().Value(), -1);
    EXPECT_EQ(o.PlayerGuid(), Guid());
    EXPECT_EQ(o.GetClipCreationBoudaries().extraValue, -1);

    o.ControlMode(ControlType::Lever);
    o.ProgramMode(ProgramType::Preview);
    o.IsPostRollEnabled(false);
    o.IsAudioMetersShown(true);
    o.Message("x");
    EXPECT_EQ(o.ControlMode().ThisRef(), ControlType::Lever);
    EXPECT_EQ(o.ProgramMode().ThisRef(), ProgramType::Preview);
    // The setting is present and holds false, so presence has to be read apart from the value.
    EXPECT_FALSE(o.IsPostRollEnabled().ThisRef());
    EXPECT_EQ(o.Message().ThisRef(), "x");
    o.DisableMessage();
    o.DisableControlMode();
    EXPECT_FALSE(o.Message());
    EXPECT_FALSE(o.ControlMode());
    EXPECT_TRUE(o.ProgramMode());

    o.BlinkPosition(3, 4);
    EXPECT_EQ(o.BlinkPositionX(), 3);
    EXPECT_EQ(o.BlinkPositionY(), 4);
    o.BrowseCounter(2, 9);
    EXPECT_EQ(o.BrowseCounterMax(), 9);
    o.CurrentLocation(1, 2, ServerId(30));
    EXPECT_EQ(o.CurrentServer().Value(), 30);
    o.DisableBlink();
    o.DisableBrowse();
    o.DisableCurrentLocation();
    EXPECT_EQ(o.BlinkPositionX(), -1);
    EXPECT_EQ(o.BrowseCounterCurrent(), -1);
    EXPECT_EQ(o.CurrentPage(), -1);
    EXPECT_EQ(o.CurrentServer(), ServerId::None());
}

TEST(PlayerDataOverrides, CopyKeepsTheMessageMoveTakesItOver)
{
    PlayerDataOverrides source;
    source.Message("a long enough message to live on the heap");
    source.BlinkPosition(1, 2);
    const PlayerDataOverrides copy = source;
    EXPECT_EQ(copy.Message().ThisRef(), source.Message().ThisRef());
    PlayerDataOverrides moved = std::move(source);
    EXPECT_EQ(moved.Message().ThisRef(), "a long enough message to live on the heap");
    EXPECT_EQ(moved.BlinkPositionX(), 1);
    // The moved-from object still counts as having a message, but its text is now empty. The
    // assertion ends the test before ThisRef could read an absent value.
    ASSERT_TRUE(source.Message());
    EXPECT_EQ(source.Message().ThisRef(), "");

    PlayerDataOverrides target;
    target.Message("old");
    target = std::move(moved);
    EXPECT_EQ(target.Message().ThisRef(), "a long enough message to live on the heap");
    ASSERT_TRUE(moved.Message());
    EXPECT_EQ(moved.Message().ThisRef(), "");
}

TEST(ClipCreationBoundaries, TimePointsAndFieldCountsPerSide)
{
    ClipCreationBoundaries b;
    EXPECT_FALSE(b.IsInTimePoint() || b.IsInField());
    b.TimePointIn(Qrv::TimePoints::TimePoint(100));
    b.FieldIn(5u);
    EXPECT_TRUE(b.IsInTimePoint());
    EXPECT_TRUE(b.IsInField());
    EXPECT_EQ(b.TimePointIn().ThisRef(), Qrv::TimePoints::TimePoint(100));
    EXPECT_EQ(b.FieldIn().ThisRef(), 5u);
    b.FieldOut(9u);
    // This clears the in side alone: the field 9 on the out side keeps IsInField true until
    // DisableOut removes it.
    b.DisableIn();
    EXPECT_FALSE(b.TimePointIn() || b.FieldIn());
    EXPECT_FALSE(b.IsInTimePoint());
    EXPECT_TRUE(b.IsInField());
    b.DisableOut();
    EXPECT_FALSE(b.IsInField());
}

TEST(MultiviewerDataOverrides, PlayersIdentifiersAndResizing)
{
    MultiviewerDataOverrides all(1234, 3);
    ASSERT_EQ(all.count, 3u);
    for (unsigned int i = 0; i < 3; ++i)
        EXPECT_EQ(all[i].PlayerGuid(), Guid(Guid::Type::Player, static_cast<int>(i), 1234));
    all.Size(5);
    EXPECT_EQ(all.count, 5u);
    // Players added by growing from 3 to 5 are plain defaults without a player guid, unlike those
    // made by the constructor.
    EXPECT_EQ(all[4].PlayerGuid(), Guid());
    EXPECT_EQ(all[4].BlinkPositionX(), -1);
    all.Size(2);
    EXPECT_EQ(all.items.size(), 2u);
    EXPECT_EQ(all[1].PlayerGuid(), Guid(Guid::Type::Player, 1, 1234));
    // EXPECT_THROW would check only the type; here the text counts too, and ADD_FAILURE reports an
    // access that returns normally.
    try {
        all[2];
        ADD_FAILURE();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "MultiviewerDataOverrides: index out of range");
    }
    const MultiviewerDataOverrides& constant = all;
    EXPECT_THROW(constant[7], std::out_of_range);
}

TEST(PGMPreviewLink, LinksAreOneToOneWithinZeroToFive)
{
    PGMPreviewLink links;
    struct Step {
        unsigned int pgm, preview;
        bool accepted;
    };
    // 0->3 is stored, and 1->3 fails because preview 3 is taken. 0->4 replaces 0->3 and frees 3,
    // which is why 5->3 succeeds at the end. 2->2 fails as a link to itself, and 6 lies above the
    // highest number, 5.
    for (const Step& s : std::vector<Step>{{0, 3, true}, {1, 3, false}, {0, 4, true}, {2, 2, false},
                                           {6, 1, false}, {1, 6, false}, {5, 3, true}})
        EXPECT_EQ(links.AddLink(s.pgm, s.preview), s.accepted) << s.pgm << "->" << s.preview;
    EXPECT_EQ(links.PGMForPreview(4), 0);
    EXPECT_EQ(links.PGMForPreview(3), 5);
    EXPECT_EQ(links.PreviewForPGM(0), 4);
    EXPECT_EQ(links.PreviewForPGM(1), -1);
    EXPECT_EQ(links.PGMForPreview(1), -1);
    EXPECT_TRUE(links.IsPreview(4));
    links.RemoveLink(0);
    links.RemoveLink(2);  // no link
    EXPECT_FALSE(links.IsPreview(4));
    // Only 5->3 is left; removing the absent link of 2 changed nothing.
    EXPECT_EQ(links.links.size(), 1u);
}

}  // namespace MultiviewerTestsCases
}  // namespace
