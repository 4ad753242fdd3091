/*
 * Checks cue points, the per-clip lists that hold them, the store of a single user and the outer
 * store that serves several users by index. Small builders make train and clip cue points; the
 * cases feed them to a store and read back return codes, numbers, timecode order and events. The
 * outer store adds events and a cache per controller to what a single user's store does. Its event
 * delegate is static, so the cases that watch events run in a fixture that empties it before and
 * after each test.
 */
#include <Qrv/Tavrolix/Data/CuePoints/CuePoint.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace CuePointTestsCases {

using namespace Qrv::Tavrolix::BusinessObjects::CuePoints;
using Qrv::Data::CuePointData;

namespace {

// Two servers are enough to show both sorting and search limits, since the server ranks above the
// timecode.
const ServerId S10(10);
const ServerId S20(20);
const UmId ClipA("CLIPA001");
const UmId ClipB("CLIPB001");

// A train cue point here has an empty clip identifier and the train flag set. Number and zoom stay
// as the constructor leaves them, so that the store's own numbering shows.
CuePoint Train(long long tc, const ServerId& server = S10)
{
    return CuePoint(tc, 0, 'A', server, UmId(), true);
}

CuePoint OnClip(long long tc, const UmId& clip = ClipA, const ServerId& server = S10)
{
    return CuePoint(tc, 0, 'A', server, clip, false);
}

// Reduces a list to its timecodes, so that one comparison checks content, length and order
// together.
std::vector<long long> Timecodes(const std::vector<CuePoint>& list)
{
    std::vector<long long> result;
    for (const CuePoint& cp : list)
        result.push_back(cp.tc);
    return result;
}

// Records the cue-point events for the life of a test.
class CuePointEvents : public ::testing::Test {
protected:
    // The delegate outlives any single test, so handlers left behind by another one are dropped
    // before the recorder goes in. Otherwise the event counts would depend on which tests ran
    // earlier.
    void SetUp() override
    {
        CuePointUsers::cuePointDbDelegate.Clear();
        CuePointUsers::cuePointDbDelegate.Add([this](const CuePointDbEventArgs& e) { events.push_back(e); });
    }
    // The recorder holds this fixture's address, so it has to leave the static delegate before the
    // fixture is destroyed. A later event would otherwise write into a dead vector.
    void TearDown() override { CuePointUsers::cuePointDbDelegate.Clear(); }

    // Copies of the events in order of arrival. Tests address them by position, so an added call
    // that sends an event shifts all later indexes.
    std::vector<CuePointDbEventArgs> events;
    CuePointUsers store;
};

} // namespace

// A CuePoint orders by server first and by timecode second: timecode 9 on server 10 comes before
// timecode 1 on server 20. The operators must agree with CompareTo, because list sorting and
// duplicate detection go by the same two keys.
TEST(CuePoint, OrderAndEquality)
{
    struct Case {
        CuePoint a, b;
        int sign;
    };
    const std::vector<Case> cases = {
        {Train(5), OnClip(5, ClipB), 0},  // clip, train flag, number play no part
        {Train(5, S10), Train(5, S20), -1},
        {Train(9, S10), Train(1, S20), -1},
        {Train(9), Train(1), 1},
        {Train(-1), Train(0), -1},
    };
    for (const Case& c : cases) {
        const int cmp = c.a.CompareTo(c.b);
        // Folds the result to -1, 0 or 1, so that only the sign of CompareTo counts and its size
        // stays free.
        EXPECT_EQ((cmp > 0) - (cmp < 0), c.sign) << c.a.tc << " " << c.b.tc;
        EXPECT_EQ(c.a == c.b, c.sign == 0);
        EXPECT_EQ(c.a < c.b, c.sign < 0);
        EXPECT_EQ(c.a > c.b, c.sign > 0);
    }
    // The base compares timecode and clip.
    const CuePointData a(5, ClipA), b(5, ClipB), later(6, ClipA);
    // In the base a zero from CompareTo does not mean equality: timecode 5 on two different clips
    // compares as 0, yet == is false. Code that mixes the two tests gets different answers.
    EXPECT_FALSE(a == b);
    EXPECT_EQ(a.CompareTo(b), 0);
    EXPECT_TRUE(a < later && later >= a && a <= b && a >= b);
    EXPECT_TRUE(a != later);
}

// The pointer overloads do not treat null alike. Equals of the base and EqualsFind throw,
// CompareTo returns 1 as if null sorted first, and Equals of CuePoint and CuePointClip returns
// false.
TEST(CuePoint, NullAddressesOfThePointerOverloads)
{
    const CuePointData data(1, ClipA);
    try {
        data.Equals(static_cast<const CuePointData*>(nullptr));
        // Reached only when nothing was thrown. The try block is written out because the message
        // is checked as well as the type.
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Null CuePointData");
    }
    EXPECT_EQ(data.CompareTo(static_cast<const CuePointData*>(nullptr)), 1);
    EXPECT_FALSE(Train(1).Equals(static_cast<const CuePoint*>(nullptr)));
    const CuePointClip clip(ClipA, 4);
    EXPECT_FALSE(clip.Equals(static_cast<const CuePointClip*>(nullptr)));
    try {
        clip.EqualsFind(static_cast<const CuePointClip*>(nullptr));
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Null CuePointClip");
    }
    EXPECT_TRUE(clip.EqualsFind(&clip));
}

// Copying a CuePointClip shares its list and counter instead of duplicating them. The copy is made
// before anything is added, yet it sees the cue point and the counter value 7 set through the
// original.
TEST(CuePointClip, CopiesShareTheListAndCounter)
{
    CuePointClip clip(ClipA, 4);
    const CuePointClip copy = clip;
    clip.GetList()->push_back(OnClip(3));
    *clip.GetIndex() = 7;
    EXPECT_EQ(copy.GetCuePointCount(), 1);
    EXPECT_EQ(*copy.GetIndex(), 7);
    EXPECT_EQ(copy.GetItem(0).tc, 3);
    EXPECT_THROW(copy.GetItem(1), std::out_of_range);
    EXPECT_THROW(copy.GetItem(-1), std::out_of_range);
    EXPECT_FALSE(clip.RemoveCuePoint(OnClip(4)));
    EXPECT_TRUE(clip.RemoveCuePoint(OnClip(3, ClipB)));  // same server and timecode
    clip.GetList()->push_back(OnClip(3));
    // Clearing empties the shared list for both objects but leaves the counter at 7, so numbering
    // goes on from there.
    clip.ClearCuePointList();
    EXPECT_EQ(copy.GetCuePointCount(), 0);
    EXPECT_EQ(*copy.GetIndex(), 7);

    // A default-constructed entry can still be asked for its count and items: it counts 0, and
    // index 0 is already out of range.
    const CuePointClip placeholder;
    EXPECT_EQ(placeholder.GetCuePointCount(), 0);
    EXPECT_THROW(placeholder.GetItem(0), std::out_of_range);
}

// AddCuePointToList returns 2 for an added cue point, 1 when an equal one is already there and 0
// when it is refused. Its argument works both ways: the call writes the resulting number and zoom
// back into it, which is why the cases pass named variables.
TEST(CuePointUser, AddingNumbersSortsAndReportsDuplicates)
{
    // The first value limits the train list, the second the list of each clip.
    CuePointUser user(256, 32);
    CuePoint late = Train(300), early = Train(100, S20), middle = Train(200);
    middle.zoom = 40;
    EXPECT_EQ(user.AddCuePointToList(late), 2);
    EXPECT_EQ(user.AddCuePointToList(early), 2);
    EXPECT_EQ(user.AddCuePointToList(middle), 2);
    // Numbers follow the order of adding, not the timecode: 300 came first and gets 1. A cue point
    // without a zoom gets its number as zoom.
    EXPECT_EQ(late.number, 1);
    EXPECT_EQ(late.zoom, 1);
    EXPECT_EQ(early.number, 2);
    EXPECT_EQ(middle.number, 3);
    EXPECT_EQ(middle.zoom, 40) << "a given zoom stays";
    EXPECT_EQ(Timecodes(*user.GetCuePoints()), (std::vector<long long>{200, 300, 100})) << "server 10 before 20";

    // Equal to the stored cue point by server 10 and timecode 300, although pcx, camera and clip
    // differ. The stored one is copied back over the argument, so zoom 9 becomes 1 and pcx 55
    // becomes 0, and the counter stays at 3.
    CuePoint again(300, 55, 'C', S10, ClipB, true);
    again.zoom = 9;
    EXPECT_EQ(user.AddCuePointToList(again), 1);
    EXPECT_EQ(again.number, 1);
    EXPECT_EQ(again.zoom, 1);
    EXPECT_EQ(again.pcx, 0);
    EXPECT_EQ(user.GetIndex(), 3);
    EXPECT_EQ(user.GetCuePointCount(UmId(), true), 3);
}

// Timecodes 1000 to 1255 fill the train list. Adding 5000 drops 1000, so the list runs from 1001
// to 5000 and still holds 256. The number comes from the counter and not from the size, hence 257.
TEST(CuePointUser, TrainListKeeps256AndDropsTheLowest)
{
    CuePointUser user(256, 32);
    for (int i = 0; i < 256; ++i) {
        CuePoint cp = Train(1000 + i);
        ASSERT_EQ(user.AddCuePointToList(cp), 2);
    }
    CuePoint extra = Train(5000);
    EXPECT_EQ(user.AddCuePointToList(extra), 2);
    EXPECT_EQ(extra.number, 257);
    EXPECT_EQ(user.GetCuePoints()->size(), 256u);
    EXPECT_EQ(user.GetCuePoints()->front().tc, 1001);
    EXPECT_EQ(user.GetCuePoints()->back().tc, 5000);
}

// The lowest entry goes before the new one is in: with 100 to 131 stored, adding 1 removes 100 and
// keeps 1. Trimming after the sort would throw away the cue point just added.
TEST(CuePointUser, ClipListKeeps32EvenWhenTheNewOneSortsLowest)
{
    CuePointUser user(256, 32);
    for (int i = 0; i < 32; ++i) {
        CuePoint cp = OnClip(100 + i);
        ASSERT_EQ(user.AddCuePointToList(cp), 2);
    }
    CuePoint lowest = OnClip(1);
    EXPECT_EQ(user.AddCuePointToList(lowest), 2);
    std::vector<CuePoint> list;
    user.GetCuePointList(ClipA, false, list);
    ASSERT_EQ(list.size(), 32u);
    EXPECT_EQ(list[0].tc, 1);
    EXPECT_EQ(list[1].tc, 101) << "the previous lowest went";
    EXPECT_EQ(user.GetCuePointCount(ClipA, false), 32);
    EXPECT_EQ(user.GetClipCount(), 1);
}

// A list gives out the numbers 1 to 999 and then refuses with 0, however much room it has. Each
// clip has its own counter, and so has the train list.
TEST(CuePointUser, NumbersRunOutAt999UntilTheCounterIsReset)
{
    CuePointUser user(256, 32);
    CuePoint cp;
    for (int i = 1; i <= 999; ++i) {
        cp = OnClip(i);
        ASSERT_EQ(user.AddCuePointToList(cp), 2) << i;
    }
    EXPECT_EQ(cp.number, 999);
    // The clip list holds the last 32 timecodes, 968 to 999. Removing one leaves 31, so the
    // refusal that follows comes from the spent counter and not from a full list.
    ASSERT_TRUE(user.RemoveCuePointToListOfClip(OnClip(999)));
    EXPECT_EQ(user.GetCuePointCount(ClipA, false), 31);
    CuePoint refused = OnClip(5000);
    EXPECT_EQ(user.AddCuePointToList(refused), 0);
    EXPECT_EQ(refused.number, 0);
    EXPECT_EQ(user.GetCuePointCount(ClipA, false), 31);
    UmId clip = ClipA;
    user.ClearCuePointList(clip);
    EXPECT_EQ(user.AddCuePointToList(refused), 0) << "clearing a clip's list keeps its counter";

    // The spent counter of the clip does not touch the train list, which can still number 999 cue
    // points of its own.
    for (int i = 1; i <= 999; ++i) {
        cp = Train(i);
        ASSERT_EQ(user.AddCuePointToList(cp), 2);
    }
    cp = Train(5000);
    EXPECT_EQ(user.AddCuePointToList(cp), 0);
    // Unlike clearing one clip's list, this resets the train counter too, so the cue point refused
    // just before is now added as number 1.
    user.RemoveAllCuePoint();
    EXPECT_TRUE(user.IsListEmpty());
    EXPECT_EQ(user.AddCuePointToList(cp), 2);
    EXPECT_EQ(cp.number, 1);
}

// The searches stay within the server of the key. In the sorted list 300 on server 10 is followed
// by 150 on server 20, but a search after 300 finds nothing instead of crossing over.
TEST(CuePointUser, FindingStaysOnTheKeysServer)
{
    CuePointUser user(256, 32);
    // Each cue point is copied out of the list because adding writes into its argument. They get
    // numbers, and with them zooms, 1 to 5 in this order; the search by zoom further down relies
    // on 300 having zoom 3.
    for (CuePoint cp : {Train(100), Train(200), Train(300), Train(150, S20), Train(250, S20)})
        user.AddCuePointToList(cp);
    struct Case {
        const char* name;
        std::function<bool(const CuePoint&, CuePoint&)> find;
        CuePoint key;
        bool found;
        long long tc;
    };
    // A key need not be stored itself: searching before 250 on server 10 gives 200, though 250
    // exists only on server 20. The exact search needs both server and timecode to match.
    const std::vector<Case> cases = {
        {"after", [&](auto& k, auto& o) { return user.FindCuePointAfter(k, o); }, Train(200), true, 300},
        {"after the last of server 10", [&](auto& k, auto& o) { return user.FindCuePointAfter(k, o); }, Train(300),
         false, 0},
        {"after, server 20", [&](auto& k, auto& o) { return user.FindCuePointAfter(k, o); }, Train(150, S20), true,
         250},
        {"before", [&](auto& k, auto& o) { return user.FindCuePointBefore(k, o); }, Train(250), true, 200},
        {"before the first of server 20", [&](auto& k, auto& o) { return user.FindCuePointBefore(k, o); },
         Train(150, S20), false, 0},
        {"in list", [&](auto& k, auto& o) { return user.FindCuePointInList(k, o); }, Train(300), true, 300},
        {"in list, other server", [&](auto& k, auto& o) { return user.FindCuePointInList(k, o); }, Train(300, S20),
         false, 0},
    };
    for (const Case& c : cases) {
        // The value -7 occurs in no list, so it shows that a failed search leaves the output as it
        // was.
        CuePoint out = Train(-7);
        EXPECT_EQ(c.find(c.key, out), c.found) << c.name;
        EXPECT_EQ(out.tc, c.found ? c.tc : -7) << c.name;
    }
    // Only zoom and server of the key count here; its timecode 0 matches nothing. With server 20
    // the same zoom is not found, because zoom 3 belongs to server 10.
    CuePoint key = Train(0);
    key.zoom = 3;
    CuePoint out;
    ASSERT_TRUE(user.FindCuePointInListByZoom(key, out));
    EXPECT_EQ(out.tc, 300);
    key.serverId = S20;
    EXPECT_FALSE(user.FindCuePointInListByZoom(key, out));
}

// The range 5 to 44 includes both ends and holds 40 cue points of server 10. A clip list takes 32,
// so the last ones are copied: 13 to 44.
TEST(CuePointUser, CopyingTheLast32OfATrainRange)
{
    CuePointUser user(256, 32);
    for (int i = 0; i < 50; ++i) {
        CuePoint cp = Train(i);
        user.AddCuePointToList(cp);
    }
    // Timecode 20 lies inside the range but on the other server. The result must still be the
    // unbroken run 13 to 44, without an extra entry for it.
    CuePoint other = Train(20, S20);
    user.AddCuePointToList(other);
    const CuePointCopyCommand command(UmId(), true, ClipB, 5, 44, 'C', S10, PyvId(12, 'C', S10));
    user.CopyCuePoint(command);
    std::vector<CuePoint> copied;
    user.GetCuePointList(ClipB, false, copied);
    ASSERT_EQ(copied.size(), 32u);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(copied[i].tc, 13 + i);
        // The copies are numbered anew by the destination's counter, while the zoom keeps the
        // train numbering: timecode 13 was the 14th cue point added, so it has number 1 and zoom
        // 14.
        EXPECT_EQ(copied[i].number, i + 1);
        EXPECT_EQ(copied[i].zoom, 14 + i) << "the zoom of the train cue point stays";
        EXPECT_FALSE(copied[i].train);
        EXPECT_EQ(copied[i].camera, 'C');
        EXPECT_EQ(copied[i].umId, ClipB);
    }
}

TEST(CuePointUser, CopyingFromAClipAddsAnEntryForTheDestinationEveryTime)
{
    CuePointUser user(256, 32);
    for (long long tc : {10, 20}) {
        CuePoint a = OnClip(tc, ClipA), b = OnClip(tc + 1, ClipB);
        user.AddCuePointToList(a);
        user.AddCuePointToList(b);
    }
    EXPECT_EQ(user.GetClipCount(), 2);
    // With a clip as source the range does not filter: it is 0 to 0 here, yet the cue points at 10
    // and 20 are both copied. The copies take the server of the command, 20.
    const CuePointCopyCommand command(ClipA, false, ClipB, 0, 0, 'D', S20, PyvId());
    user.CopyCuePoint(command);
    std::vector<CuePointClip> clips;
    user.GetClipList(clips);
    ASSERT_EQ(clips.size(), 3u);
    // The two cue points the destination had, at 11 and 21, plus the two copies. The copies sort
    // last because server 20 follows server 10, so item 3 is one of them.
    EXPECT_EQ(clips[1].GetCuePointCount(), 4) << "the older entry of the destination is filled";
    EXPECT_EQ(clips[2].GetCuePointCount(), 0);
    EXPECT_EQ(clips[1].GetItem(3).serverId, S20);
    EXPECT_EQ(*clips[1].GetIndex(), 4);

    // A source clip that has no entry ends the copy before anything is added for the destination,
    // so the count stays at 3.
    const CuePointCopyCommand unknown(UmId("NOSUCH01"), false, ClipB, 0, 0, 'D', S20, PyvId());
    user.CopyCuePoint(unknown);
    EXPECT_EQ(user.GetClipCount(), 3);
}

TEST(CuePointUser, ClipEntriesComeAndGo)
{
    CuePointUser user(256, 32);
    CuePoint key = OnClip(5, ClipB);
    CuePoint out;
    EXPECT_FALSE(user.FindCuePointInList(key, out));
    EXPECT_EQ(user.GetClipCount(), 1) << "a lookup leaves an empty entry";
    // Unlike the lookup above, asking for the counter of an unknown clip throws and makes no
    // entry. The count of 0 two lines on depends on that.
    EXPECT_THROW(user.GetIndex(OnClip(1, UmId("NOSUCH01"))), std::out_of_range);
    // True although no cue point matched: the list was empty, so its entry was dropped, and that
    // counts as removed. With no entry left, the same call then returns false.
    EXPECT_TRUE(user.RemoveCuePointToListOfClip(OnClip(99, ClipB)));
    EXPECT_EQ(user.GetClipCount(), 0);
    EXPECT_FALSE(user.RemoveCuePointToListOfClip(OnClip(99, ClipB)));

    CuePoint a = OnClip(1), b = OnClip(2);
    user.AddCuePointToList(a);
    user.AddCuePointToList(b);
    EXPECT_FALSE(user.RemoveCuePointToListOfClip(OnClip(3))) << "nothing removed, the list keeps its entry";
    EXPECT_TRUE(user.RemoveCuePointToListOfClip(OnClip(1)));
    EXPECT_EQ(user.GetClipCount(), 1);
    EXPECT_FALSE(user.IsListEmpty(ClipA, false));
    EXPECT_TRUE(user.IsListEmpty(UmId(), false));
    user.RemoveAllCuePoint(CuePointDeleteCommand(UmId(), false));
    EXPECT_EQ(user.GetClipCount(), 1) << "an empty clip identifier deletes nothing";
    user.RemoveAllCuePoint(CuePointDeleteCommand(ClipA, false));
    EXPECT_EQ(user.GetClipCount(), 0);
    EXPECT_TRUE(user.IsListEmpty(ClipA, false));

    CuePoint c = OnClip(1, ClipA), d = OnClip(1, ClipB);
    user.AddCuePointToList(c);
    user.AddCuePointToList(d);
    // The entry is found by its clip identifier, so a second removal has nothing to find. The
    // other clip stays until all entries are removed.
    EXPECT_TRUE(user.RemoveCuePointClip(CuePointClip(ClipB, 0)));
    EXPECT_FALSE(user.RemoveCuePointClip(CuePointClip(ClipB, 0)));
    user.RemoveAllclips();
    EXPECT_EQ(user.GetClipCount(), 0);
}

// Kept as the application relies on it: restored cue points are appended as
// they are, after whatever the train list holds, unsorted.
TEST(CuePointUser, SetCuePointAppendsAsItIs)
{
    CuePointUser user(256, 32);
    CuePoint cp = Train(500);
    user.AddCuePointToList(cp);
    CuePoint saved = Train(100);
    saved.number = 42;
    // Neither sorting nor the check for duplicates runs here, so 500 ends up in the list twice.
    // The second argument replaces the counter, and the saved number 42 is kept.
    user.SetCuePoint({saved, Train(500), Train(50)}, 300);
    EXPECT_EQ(Timecodes(*user.GetCuePoints()), (std::vector<long long>{500, 100, 500, 50}));
    EXPECT_EQ(user.GetCuePoints()->at(1).number, 42);
    EXPECT_EQ(user.GetIndex(), 300);
    // The next addition sorts the whole list again.
    CuePoint next = Train(70);
    EXPECT_EQ(user.AddCuePointToList(next), 2);
    // Numbering goes on from the restored counter: 300 + 1.
    EXPECT_EQ(next.number, 301);
    EXPECT_EQ(Timecodes(*user.GetCuePoints()), (std::vector<long long>{50, 70, 100, 500, 500}));
    EXPECT_EQ(user.GetCuePoints()->at(3).number, 1) << "equal cue points keep their order";
}

// There are ten slots, 0 to 9. Writing outside them is ignored, and reading outside them gives a
// default command, as does a slot that was cleared.
TEST(CuePointUser, DeleteSlotsAndUserCommand)
{
    CuePointUser user;
    EXPECT_EQ(user.trainCapacity, 256);
    const CuePointDeleteCommand command(ClipA, false);
    for (int slot : {0, 9, 10, -1})
        user.SetCurrentClipToDelete(slot, command);
    EXPECT_EQ(user.GetCurrentClipToDelete(0), command);
    EXPECT_EQ(user.GetCurrentClipToDelete(9), command);
    EXPECT_EQ(user.GetCurrentClipToDelete(10), CuePointDeleteCommand());
    EXPECT_EQ(user.GetCurrentClipToDelete(-1), CuePointDeleteCommand());
    user.ClearAllCurrentClipToDelete();
    EXPECT_EQ(user.GetCurrentClipToDelete(9), CuePointDeleteCommand());
    user.SetCurrentUserCommand(CuePointUserCommand::cue_point_user_command{3});
    EXPECT_EQ(user.GetCurrentUserCommand(), 3);
}

// Events go out only for calls that changed or reported something: a removal that finds nothing
// and the searches send none. This is why the positions checked below are fixed.
TEST_F(CuePointEvents, AddAndRemoveSendTheirEvents)
{
    CuePoint cp(100, 0, 'A', S10, ClipA, true);
    EXPECT_EQ(store.AddCuePoint(2, cp), 2);
    CuePoint again(100, 3, 'B', S10, ClipB, true);  // another clip, same server and timecode
    EXPECT_EQ(store.AddCuePoint(2, again), 1);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, CuePointDbEventType::Added);
    EXPECT_EQ(events[0].user, 2);
    EXPECT_EQ(events[0].cuePoint.number, 1);
    EXPECT_EQ(events[1].type, CuePointDbEventType::AlreadyExists);
    // The event carries the stored cue point, so it shows the clip of the first addition and not
    // the one passed in the second.
    EXPECT_EQ(events[1].cuePoint.umId, ClipA);

    EXPECT_TRUE(store.RemoveCuePoint(2, Train(100)));
    EXPECT_FALSE(store.RemoveCuePoint(2, Train(100)));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].type, CuePointDbEventType::Removed);

    CuePoint found = OnClip(7);
    EXPECT_EQ(store.FindCuePoint(2, found), 0);
    CuePoint t = Train(5);
    store.AddCuePoint(2, t);
    // The removed cue point had used number 1, and removal does not give numbers back. The one at
    // timecode 5 therefore has number and zoom 2.
    CuePoint byZoom = Train(0);
    byZoom.zoom = 2;
    // Returns the number of the cue point found, or 0 for none, and overwrites the argument with
    // the stored one; that is how its timecode turns from 0 into 5.
    EXPECT_EQ(store.FindCuePointByZoom(2, byZoom), 2);
    EXPECT_EQ(byZoom.tc, 5);

    // The event is sent even though this clip has no cue points, and it carries the command so
    // that a handler knows what was cleared.
    store.RemoveAllCuePointOfUser(2, CuePointDeleteCommand(ClipB, false));
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[4].type, CuePointDbEventType::RemovedAll);
    EXPECT_EQ(events[4].deleteCommand, CuePointDeleteCommand(ClipB, false));
}

// Users are 0 to 3. The values -1 and 4 lie just outside; each call must then return its neutral
// result, send no event and leave its output arguments alone.
TEST_F(CuePointEvents, BadUserIndexesDoNothing)
{
    for (int user : {-1, 4, 1000}) {
        CuePoint cp = Train(1);
        // One entry to begin with, so that a list that was cleared or filled by mistake would show
        // in its size.
        std::vector<CuePoint> list = {Train(9)};
        std::vector<CuePointClip> clips;
        EXPECT_EQ(store.AddCuePoint(user, cp), 0);
        EXPECT_FALSE(store.RemoveCuePoint(user, cp));
        store.RemoveAllCuePointOfUser(user);
        store.RemoveAllCuePointOfUser(user, CuePointDeleteCommand());
        store.RemoveAllCuePointOfClip(user);
        store.CopyCuePoint(user, CuePointCopyCommand());
        EXPECT_EQ(store.FindCuePoint(user, cp), 0);
        EXPECT_EQ(store.FindCuePointByZoom(user, cp), 0);
        EXPECT_FALSE(store.FindCuePointAfter(user, cp, cp));
        EXPECT_FALSE(store.FindCuePointBefore(user, cp, cp));
        EXPECT_EQ(store.GetCuePointCount(user, UmId(), true), 0);
        EXPECT_EQ(store.GetCuePointCount(user, std::string("A"), true), 0);
        store.GetCuePointList(user, UmId(), true, list);
        store.GetCuePointList(user, std::string("A"), true, list);
        EXPECT_EQ(list.size(), 1u);
        store.GetClipList(user, clips);
        store.SetCurrentClipToDelete(user, 0, CuePointDeleteCommand(ClipA, true));
        EXPECT_EQ(store.GetCurrentClipToDelete(user, 0), CuePointDeleteCommand());
        store.SetCurrentUserCommand(user, CuePointUserCommand::cue_point_user_command{5});
        EXPECT_EQ(store.GetCurrentUserCommand(user), 0);
        store.ClearAllCurrentClipToDelete(user);
        EXPECT_TRUE(store.IsListEmpty(user, "CLIPA001", false));
        store.SetCuePointsIntoCache(static_cast<short>(user));
        store.SetCuePoint(1, user);
    }
    EXPECT_TRUE(events.empty());
    // Makes sure that no call with a bad index ended up at a valid user instead.
    for (int user = 0; user < 4; ++user)
        EXPECT_TRUE(store.users[user]->IsListEmpty());
}

// Removing everything of a user without a command first saves the train list under that user and
// controller, then clears it. SetCuePoint brings the saved list and its counter back.
TEST_F(CuePointEvents, TrainListsAreSavedPerControllerAndRestored)
{
    store.SetCacheUser(1, 7);
    for (long long tc : {30, 10, 20}) {
        CuePoint cp = Train(tc);
        store.AddCuePoint(1, cp);
    }
    EXPECT_FALSE(store.HasCacheCuePoints(1, 7));
    store.RemoveAllCuePointOfUser(1);
    EXPECT_TRUE(store.HasCacheCuePoints(1, 7));
    EXPECT_FALSE(store.HasCacheCuePoints(1, 8));
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[3].type, CuePointDbEventType::RemovedAll);
    EXPECT_EQ(events[3].deleteCommand, CuePointDeleteCommand(UmId::Empty(), true));
    EXPECT_TRUE(store.users[1]->IsListEmpty());

    // The controller comes first and the user second here, the reverse of SetCacheUser and
    // HasCacheCuePoints. Both are plain integers, so the compiler does not notice a swap.
    store.SetCuePoint(8, 1);  // another controller: nothing saved
    EXPECT_TRUE(store.users[1]->IsListEmpty());
    store.SetCuePoint(7, 1);
    EXPECT_EQ(Timecodes(*store.users[1]->GetCuePoints()), (std::vector<long long>{10, 20, 30}));
    EXPECT_EQ(store.users[1]->GetIndex(), 3);
    CuePoint next = Train(40);
    store.AddCuePoint(1, next);
    EXPECT_EQ(next.number, 4);

    // A user without a controller saves nothing; an empty save restores nothing.
    store.RemoveAllCuePointOfUser(2);
    EXPECT_FALSE(store.HasCacheCuePoints(2, 0));
    store.SetCacheUser(3, 9);
    store.RemoveAllCuePointOfUser(3);
    // An empty list is saved too and counts as present, but restoring it leaves the list and
    // counter built up since then unchanged.
    EXPECT_TRUE(store.HasCacheCuePoints(3, 9));
    CuePoint other = Train(1);
    store.AddCuePoint(3, other);
    store.SetCuePoint(9, 3);
    EXPECT_EQ(store.users[3]->GetCuePoints()->size(), 1u);
    EXPECT_EQ(store.users[3]->GetIndex(), 1);
}

// Handlers run in the order they were added: the fixture's recorder, the throwing one, then a
// second recorder that is never reached, hence one event. The cue point is stored before the
// delivery starts, so the exception does not undo the addition.
TEST_F(CuePointEvents, AThrowingHandlerEndsTheDeliveryAfterTheChange)
{
    CuePointUsers::cuePointDbDelegate.Add([](const CuePointDbEventArgs&) { throw std::runtime_error("handler"); });
    CuePointUsers::cuePointDbDelegate.Add([this](const CuePointDbEventArgs& e) { events.push_back(e); });
    CuePoint cp = Train(1);
    EXPECT_THROW(store.AddCuePoint(0, cp), std::runtime_error);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(store.GetCuePointCount(0, UmId(), true), 1);
}

TEST(CuePointUsers, FillCuePointFromControllerData)
{
    CuePoint out;
    out.number = 77;
    CuePointUsers::FillCuePoint(1234, 2, 'B', false, 9, "XYZ", 123, out);
    EXPECT_EQ(out.tc, 1234);
    // The controller counts servers 1, 2, 3, while a ServerId counts in tens, so 2 becomes 20.
    EXPECT_EQ(out.serverId, S20);
    EXPECT_EQ(out.pyvId.GetServerId(), S20);
    EXPECT_EQ(out.pyvId.GetPosition(), 123);
    // A short name is padded on the left to eight characters, here with five spaces. A longer one
    // is cut after the eighth.
    EXPECT_STREQ(out.umId.GetUmId(), "     XYZ");
    EXPECT_EQ(out.camera, 'B');
    EXPECT_EQ(out.pcx, 9);
    EXPECT_EQ(out.zoom, -1);
    // The call leaves the number as it finds it, so an object that is used again keeps its old
    // one.
    EXPECT_EQ(out.number, 77);
    CuePointUsers::FillCuePoint(1, 1, 'A', true, 0, "LONGCLIPNAME", 1, out);
    EXPECT_STREQ(out.umId.GetUmId(), "LONGCLIP");
    EXPECT_TRUE(out.train);

    CuePoint refused;
    // Times ten, 0 and -3 give no valid ServerId, and 300000000 would exceed a 32-bit int.
    for (int server : {0, -3, 300000000}) {
        EXPECT_THROW(CuePointUsers::FillCuePoint(55, server, 'A', true, 1, "X", 1, refused), std::invalid_argument);
        // The timecode is written before the server is checked, the server and train flag after
        // it. A caller that catches the exception holds a partly filled cue point.
        EXPECT_EQ(refused.tc, 55);
        EXPECT_EQ(refused.serverId, ServerId::None());
        EXPECT_FALSE(refused.train);
    }

    CuePointUsers store;
    // Stored under the padded identifier. The overloads taking text pad "XYZ" the same way,
    // otherwise they would not find it.
    CuePoint cp = OnClip(5, UmId("     XYZ"));
    store.AddCuePoint(0, cp);
    EXPECT_EQ(store.GetCuePointCount(0, std::string("XYZ"), false), 1);
    EXPECT_FALSE(store.IsListEmpty(0, "XYZ", false));
    std::vector<CuePoint> list;
    store.GetCuePointList(0, std::string("XYZ"), false, list);
    EXPECT_EQ(list.size(), 1u);
}

}  // namespace CuePointTestsCases
}  // namespace
