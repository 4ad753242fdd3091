/*
 * Pins how channel states compare: plain equality, the change bits that CompareStatus returns, and
 * the kinds of Boundary. Most player cases start from default states, change a few fields and
 * compare with fresh counters. CompareStatus also updates four counters that its caller keeps,
 * because speed changes and position jumps are reported only after a run of comparisons. Two tests
 * therefore pass the same counters through many calls. Equality and CompareStatus look at
 * different fields, so a state can be equal and still report a change, or the reverse.
 */
#include <Qrv/Tavrolix/Data/Channels/ChannelState.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ChannelStateTestsCases {

using namespace Qrv::Tavrolix::Data;
using Channels::Boundary;
using Channels::PlayerState;
using Channels::RecorderState;
using Qrv::TimePoints::EmptyTimePoint;
using Qrv::TimePoints::TimePoint;

namespace {

// Holds what CompareStatus carries from one call to the next. In these tests c1 and c2 follow the
// speeds, c3 and c4 the positions; a fresh object starts a new run.
struct Counters {
    unsigned int c1 = 0, c2 = 0, c3 = 0, c4 = 0;
};

// The argument order matters: bits such as OnlyThisMoves are seen from self, and OnlyOtherMoves
// from other.
std::uint32_t Compare(const PlayerState& self, const PlayerState& other, Counters& c)
{
    return self.CompareStatus(other, c.c1, c.c2, c.c3, c.c4);
}

// Copies one character less than the field holds, so its last byte keeps the value a new Clip
// gives it.
Clips::Clip ClipNamed(const char* umId)
{
    Clips::Clip clip;
    std::strncpy(clip.umId, umId, sizeof clip.umId - 1);
    return clip;
}

// Puts a clip on air with its position in positions[0] and its end in positions[8]. The cases
// below count end - 1 - position as the fields left: 99 of 100 leaves 0, and 96 of 100 leaves 3.
void PutClip(PlayerState& s, const char* umId, std::int64_t position, std::int64_t end)
{
    s.clipOnAir.hasClip = 1;
    s.clipOnAir.clip = ClipNamed(umId);
    s.infoOnAir.positions[0] = position;
    s.infoOnAir.positions[8] = end;
}

// The server number must be a positive multiple of ten or -1, or ServerId throws; 10 is the
// smallest positive one.
Channels::PlayerSequenceOnAir Sequence(const char* umId)
{
    Channels::PlayerSequenceOnAir seq{Servers::ServerId(10), Clips::UmId(umId), {}, 0};
    return seq;
}

} // namespace

TEST(PlayerInfoOnAir, SpeedsCompareByValue)
{
    struct Case {
        int n1, d1, n2, d2;
        bool equal;
    };
    // The results agree with cross products: 1/2 and 2/4 give 4 and 4, -1/2 and 1/-2 give 2 and 2,
    // and 1/2 and 1/3 give 3 and 2. With both denominators 0 the products are 0, so 1/0 equals
    // 2/0.
    for (const Case& c : std::vector<Case>{{1, 2, 2, 4, true}, {0, 1, 0, 5, true}, {1, 2, 1, 3, false},
                                           {-1, 2, 1, -2, true}, {1, 0, 2, 0, true}}) {
        Channels::PlayerInfoOnAir a, b;
        a.speed = {c.n1, c.d1};
        b.speed = {c.n2, c.d2};
        EXPECT_EQ(a == b, c.equal) << c.n1 << "/" << c.d1 << " " << c.n2 << "/" << c.d2;
    }
}

// Checks the defaults, then changes a single field at a time to sort the fields into those
// operator== ignores and those it compares. The bits are listed beside each field because the two
// answers are independent.
TEST(PlayerState, DefaultsAndWhatEqualityLeavesOut)
{
    const PlayerState a;
    EXPECT_EQ(a.ChannelMode(), Channels::Guid::Type::Player);
    EXPECT_EQ(a.value64, -1);
    EXPECT_EQ(a.word2, -1);
    EXPECT_EQ(a.timePoints[3], EmptyTimePoint());
    EXPECT_EQ(a.playOptions[1].option0, 1u);
    EXPECT_EQ(a.displayShorts[3], 8);
    EXPECT_EQ(a.displayBytes[0], 0xF0);
    EXPECT_TRUE(a.boundaries[0].IsAbsolute() && a.boundaries[0].IsEmpty());
    EXPECT_EQ(a.timeCodes[7].withDate, 1);
    const PlayerState made(7, 9);
    EXPECT_EQ(made.value1, 7u);
    EXPECT_EQ(made.value2, 9u);

    // Equal by operator== but reported by CompareStatus.
    struct Case {
        const char* name;
        std::function<void(PlayerState&)> change;
        std::uint32_t bits;
    };
    // A sequence on one side only reports nothing here, just as in the later case with mode 8.
    // flagB counts as an info change although equality ignores it.
    const std::vector<Case> ignored = {
        {"sequence", [](PlayerState& s) { s.sequenceOnAir = Sequence("SEQ"); }, 0},
        {"displayWord", [](PlayerState& s) { s.displayWord = 1; }, PlayerState::DisplayChanged},
        {"displayShorts", [](PlayerState& s) { s.displayShorts[2] = 1; }, PlayerState::DisplayChanged},
        {"displayBytes", [](PlayerState& s) { s.displayBytes[2] = 1; }, PlayerState::DisplayChanged},
        {"extraRecord", [](PlayerState& s) { s.extraRecord = Channels::PlayerExtraRecord{}; }, 0},
        {"flagB", [](PlayerState& s) { s.flagB = 1; }, PlayerState::InfoChanged},
    };
    for (const Case& c : ignored) {
        PlayerState b;
        c.change(b);
        EXPECT_TRUE(a == b) << c.name;
        // New counters for each case keep one row from pushing the next towards a delayed report.
        Counters counters;
        EXPECT_EQ(Compare(a, b, counters), c.bits) << c.name;
    }

    // These fields break equality, yet many of them give no bits after one comparison: a player's
    // value1 or status can change without CompareStatus telling.
    const std::vector<Case> compared = {
        {"value1", [](PlayerState& s) { s.value1 = 1; }, 0},
        {"label", [](PlayerState& s) { std::strcpy(s.label, "P1"); }, PlayerState::LabelChanged},
        {"status", [](PlayerState& s) { s.status = 3; }, 0},
        {"infoOnAir", [](PlayerState& s) { s.infoOnAir.short0 = 3; }, 0},
        {"second clip time", [](PlayerState& s) { s.secondClipOnAir.timeCode2.frameCount = 1; }, 0},
        {"clip content", [](PlayerState& s) { s.clipOnAir.hasClip = 1; }, 0},
        {"timeCodes", [](PlayerState& s) { s.timeCodes[5].frameCount = 1; }, 0},
        {"boundary", [](PlayerState& s) { s.boundaries[1] = Boundary::RelativeBoundary({}, 2); }, 0},
        {"playOptions", [](PlayerState& s) { s.playOptions[1].option64 = 2; }, PlayerState::PlayOptionsChanged},
        {"optionalNumber", [](PlayerState& s) { s.optionalNumber = 4u; }, 0},
        {"flagA", [](PlayerState& s) { s.flagA = 1; }, PlayerState::FlagAChanged},
    };
    for (const Case& c : compared) {
        PlayerState b;
        c.change(b);
        EXPECT_FALSE(a == b) << c.name;
        Counters counters;
        EXPECT_EQ(Compare(a, b, counters), c.bits) << c.name;
    }
}

// Each row compares two states once, starting from zero counters, and gives the expected bits and
// counters. A pair of identical stopped players ends at 0, 1, 1, 1. In the rows where the mode,
// the clip or the sequence is reported as changed, c3 and c4 stay at 0.
TEST(PlayerStateCompareStatus, SingleComparisonBits)
{
    struct Case {
        const char* name;
        std::function<void(PlayerState& self, PlayerState& other)> setup;
        std::uint32_t bits;
        Counters after;  // from four zero counters
    };
    const std::vector<Case> cases = {
        {"identical", [](PlayerState&, PlayerState&) {}, 0, {0, 1, 1, 1}},
        {"mode", [](PlayerState&, PlayerState& o) { o.infoOnAir.mode = 1; }, PlayerState::ModeChanged, {0, 1, 0, 0}},
        {"info value", [](PlayerState&, PlayerState& o) { o.infoOnAir.infoValue = 1; }, PlayerState::InfoChanged,
         {0, 1, 1, 1}},
        {"player flag", [](PlayerState&, PlayerState& o) { o.playerFlag = 1; }, PlayerState::InfoChanged,
         {0, 1, 1, 1}},
        {"only this moves", [](PlayerState& s, PlayerState&) { s.infoOnAir.speed = {1, 1}; },
         PlayerState::OnlyThisMoves, {0, 0, 1, 1}},
        {"only other moves", [](PlayerState&, PlayerState& o) { o.infoOnAir.speed = {1, 1}; },
         PlayerState::OnlyOtherMoves, {0, 0, 1, 1}},
        {"stopped, position differs", [](PlayerState&, PlayerState& o) { o.infoOnAir.positions[0] = 5; }, 0,
         {0, 1, 1, 0}},
        {"clip mode: other has no clip, this has one",
         [](PlayerState& s, PlayerState& o) {
             // In mode 3 a clip on this side alone is a clip change, but the remaining bit stays
             // off, since that one concerns the other player.
             o.infoOnAir.mode = s.infoOnAir.mode = 3;
             PutClip(s, "CLIP0001", 0, 100);
         },
         PlayerState::ClipChanged, {0, 1, 0, 0}},
        {"clip mode: other has a clip with fields left, this none",
         [](PlayerState& s, PlayerState& o) {
             // The mirrored case adds OtherClipRemaining: the other player has 100 - 1 - 0 = 99
             // fields left and this one has no clip.
             o.infoOnAir.mode = s.infoOnAir.mode = 3;
             PutClip(o, "CLIP0001", 0, 100);
         },
         PlayerState::OtherClipRemaining | PlayerState::ClipChanged, {0, 1, 0, 0}},
        {"clip mode: same clip, both with fields left, end differs on a plain clip",
         [](PlayerState& s, PlayerState& o) {
             // The clip and position match and both sides have fields left, so no bit is set. The
             // ends 100 and 200 differ, which keeps c4 at 0.
             o.infoOnAir.mode = s.infoOnAir.mode = 2;
             PutClip(s, "CLIP0001", 10, 100);
             PutClip(o, "CLIP0001", 10, 200);
         },
         0, {0, 1, 1, 0}},
        {"clip mode: same train, end differs",
         [](PlayerState& s, PlayerState& o) {
             // The values are those of the case before, but this clip is an active train, so the
             // different end is accepted and c4 becomes 1.
             o.infoOnAir.mode = s.infoOnAir.mode = 2;
             PutClip(s, "CLIP0001", 10, 100);
             PutClip(o, "CLIP0001", 10, 200);
             s.clipOnAir.clip.trainStatus = Clips::TrainStatus::ActiveTrain;
         },
         0, {0, 1, 1, 1}},
        {"clip mode: other at its end, this has fields left in another clip",
         [](PlayerState& s, PlayerState& o) {
             // The other player is at its end with 100 - 1 - 99 = 0 fields left, so only the
             // different clip is reported.
             o.infoOnAir.mode = s.infoOnAir.mode = 6;
             PutClip(s, "CLIP0001", 10, 100);
             PutClip(o, "CLIP0002", 99, 100);
         },
         PlayerState::ClipChanged, {0, 1, 0, 0}},
        {"clip mode: other has fields left, this is at its end",
         [](PlayerState& s, PlayerState& o) {
             // Here the other player has 100 - 1 - 10 = 89 fields left and this one has 0. The
             // clip is the same, so only the remaining bit is set.
             o.infoOnAir.mode = s.infoOnAir.mode = 4;
             PutClip(s, "CLIP0001", 99, 100);
             PutClip(o, "CLIP0001", 10, 100);
         },
         PlayerState::OtherClipRemaining, {0, 1, 1, 0}},
        {"clip mode: a forward speed scales what remains",
         [](PlayerState& s, PlayerState& o) {
             // 3 fields left at 1/4 speed: 0 remain for the other player.
             o.infoOnAir.mode = s.infoOnAir.mode = 4;
             // The other player has 100 - 1 - 96 = 3 fields left, and 3 * 1 / 4 is 0 in whole
             // numbers, so the remaining bit stays off. Both players move, which is why c1 becomes
             // 1 here.
             PutClip(s, "CLIP0001", 99, 100);
             PutClip(o, "CLIP0001", 96, 100);
             o.infoOnAir.speed = s.infoOnAir.speed = {1, 4};
         },
         0, {1, 1, 1, 1}},
        {"sequence mode: clips and second clips",
         [](PlayerState& s, PlayerState& o) {
             // Mode 7 reports the clip on air and the second clip separately, so both bits are
             // expected together.
             o.infoOnAir.mode = s.infoOnAir.mode = 7;
             PutClip(s, "CLIP0001", 0, 0);
             PutClip(o, "CLIP0002", 0, 0);
             o.secondClipOnAir.hasClip = 1;
         },
         PlayerState::ClipChanged | PlayerState::SecondClipChanged, {0, 1, 0, 0}},
        {"sequence mode: another sequence",
         [](PlayerState& s, PlayerState& o) {
             // Mode 8 compares the sequences themselves; different ids give a sequence change and
             // leave the position counters at 0.
             o.infoOnAir.mode = s.infoOnAir.mode = 8;
             s.sequenceOnAir = Sequence("SEQ00001");
             o.sequenceOnAir = Sequence("SEQ00002");
         },
         PlayerState::SequenceChanged, {0, 1, 0, 0}},
        {"sequence mode: words 3, 7 and 19",
         [](PlayerState& s, PlayerState& o) {
             // Only words 7 and 19 are changed, and together they give the two bits, while the id
             // stays the same and raises no SequenceChanged.
             o.infoOnAir.mode = s.infoOnAir.mode = 8;
             s.sequenceOnAir = Sequence("SEQ00001");
             auto seq = Sequence("SEQ00001");
             seq.seqWords[7] = 1;
             seq.seqWords[19] = 1;
             o.sequenceOnAir = seq;
         },
         PlayerState::SequenceWordsChanged | PlayerState::SequenceDetailChanged, {0, 1, 0, 0}},
        {"sequence mode: only one side holds a sequence",
         [](PlayerState& s, PlayerState& o) {
             // The sequences are compared only when both sides have one, so nothing is reported
             // and the position still counts as matching.
             o.infoOnAir.mode = s.infoOnAir.mode = 8;
             s.sequenceOnAir = Sequence("SEQ00001");
         },
         0, {0, 1, 1, 1}},
        {"sequence mode: position within tolerance",
         [](PlayerState& s, PlayerState& o) {
             // Word 2 is 100 against 102. A distance of 2 still counts as the same position, so c4
             // goes up, and the different word 1 sets no bit.
             o.infoOnAir.mode = s.infoOnAir.mode = 8;
             auto a = Sequence("SEQ00001");
             auto b = a;
             a.seqWords[2] = 100;
             b.seqWords[2] = 102;
             b.seqWords[1] = 1;
             s.sequenceOnAir = a;
             o.sequenceOnAir = b;
         },
         0, {0, 1, 1, 1}},
        {"sequence mode: position beyond tolerance",
         [](PlayerState& s, PlayerState& o) {
             // One step further, 100 against 103, is outside the tolerance: c4 stays at 0, but a
             // single mismatch sets no bit yet.
             o.infoOnAir.mode = s.infoOnAir.mode = 8;
             auto a = Sequence("SEQ00001");
             auto b = a;
             a.seqWords[2] = 100;
             b.seqWords[2] = 103;
             b.seqWords[1] = 1;
             s.sequenceOnAir = a;
             o.sequenceOnAir = b;
         },
         0, {0, 1, 1, 0}},
        // Kept as the players compute it: below 2 the lower bound wraps.
        {"sequence mode: unsigned wrap below position 2",
         [](PlayerState& s, PlayerState& o) {
             // Word 2 is 1 against 2, only one apart, but the lower bound 1 - 2 wraps to a huge
             // number that 2 doesn't reach. The position therefore counts as different and c4
             // stays at 0.
             o.infoOnAir.mode = s.infoOnAir.mode = 8;
             auto a = Sequence("SEQ00001");
             auto b = a;
             a.seqWords[2] = 1;
             b.seqWords[2] = 2;
             b.seqWords[1] = 1;
             s.sequenceOnAir = a;
             o.sequenceOnAir = b;
         },
         0, {0, 1, 1, 0}},
        {"play options and display",
         [](PlayerState&, PlayerState& o) {
             // Independent groups of fields add up in one result, and neither change disturbs the
             // counters.
             o.playOptions[0].option3 = 1;
             o.displayBytes[1] = 0;
         },
         PlayerState::PlayOptionsChanged | PlayerState::DisplayChanged, {0, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        // States and counters are new for each row, so the rows don't depend on their order.
        PlayerState self, other;
        c.setup(self, other);
        Counters counters;
        EXPECT_EQ(Compare(self, other, counters), c.bits) << c.name;
        EXPECT_EQ(counters.c1, c.after.c1) << c.name;
        EXPECT_EQ(counters.c2, c.after.c2) << c.name;
        EXPECT_EQ(counters.c3, c.after.c3) << c.name;
        EXPECT_EQ(counters.c4, c.after.c4) << c.name;
    }
}

// The expected counters show the rule: c3 counts comparisons and c4 those whose positions agree.
// One mismatch followed by 19 matches brings c3 to 20 with c4 at 19, and that gap is what reports
// the jump.
TEST(PlayerStateCompareStatus, PositionJumpIsReportedOnceInTwentyComparisons)
{
    PlayerState self, other;
    other.infoOnAir.positions[0] = 5;
    Counters c;
    // The mismatch itself returns no bits; it only leaves c4 one behind c3 for the rest of the
    // run.
    EXPECT_EQ(Compare(self, other, c), 0u);
    EXPECT_EQ(c.c3, 1u);
    EXPECT_EQ(c.c4, 0u);
    // From here on both players have default positions, so the later report stems from the first
    // comparison alone.
    const PlayerState still;
    for (int i = 1; i <= 19; ++i) {
        const std::uint32_t bits = Compare(self, still, c);
        if (i < 19) {
            EXPECT_EQ(bits, 0u) << i;
        } else {
            EXPECT_EQ(bits, PlayerState::PositionJumped);
            // The report starts a new run by setting c3 back to 0, while c4 still shows the 19
            // matches at this point.
            EXPECT_EQ(c.c3, 0u);
            EXPECT_EQ(c.c4, 19u);
        }
    }
}

// With both players moving, c1 counts comparisons and c2 those with equal speeds. Speeds 1/1 and
// 2/1 never agree, so c2 stays at 0 and the tenth comparison reports the change and sets c1 back
// to 0.
TEST(PlayerStateCompareStatus, SpeedChangeIsReportedOnTheTenthComparisonOnlyWhenSpeedsDiffer)
{
    PlayerState self, other;
    self.infoOnAir.speed = {1, 1};
    other.infoOnAir.speed = {2, 1};
    Counters c;
    for (int i = 1; i <= 10; ++i) {
        const std::uint32_t bits = Compare(self, other, c);
        EXPECT_EQ(c.c2, 0u);
        if (i < 10) {
            EXPECT_EQ(bits, 0u) << i;
            EXPECT_EQ(c.c1, static_cast<unsigned int>(i));
        } else {
            EXPECT_EQ(bits, PlayerState::SpeedChanged);
            EXPECT_EQ(c.c1, 0u);
        }
    }
    // 2/2 is the same speed as 1/1, so both counters stay level, and even 30 comparisons, three
    // times the reporting interval, give no speed bit.
    other.infoOnAir.speed = {2, 2};
    Counters same;
    for (int i = 1; i <= 30; ++i) {
        EXPECT_EQ(Compare(self, other, same) & PlayerState::SpeedChanged, 0u) << i;
        EXPECT_EQ(same.c1, same.c2);
    }
}

// Recorder states take no counters, so their result depends only on the two states. recorderFlag
// is left out of equality.
TEST(RecorderState, ComparisonAndEquality)
{
    RecorderState a, b;
    EXPECT_EQ(a.ChannelMode(), Channels::Guid::Type::Recorder);
    EXPECT_EQ(a.CompareStatus(b), 0u);
    b.recorderFlag = 1;
    EXPECT_TRUE(a == b);
    std::strcpy(b.label, "REC");
    b.status = 2;
    // Label and status differ from the defaults by now, and the expected mask is 3.
    EXPECT_EQ(static_cast<unsigned int>(a.CompareStatus(b)), 3u);
    EXPECT_FALSE(a == b);

    RecorderState c, d;
    c.clip = ClipNamed("AAAAAAAA");
    EXPECT_TRUE(c == d) << "a clip counts only while hasClip is set";
    // Setting hasClip on both sides leaves the clip names as the only difference, so the stored
    // clip now counts.
    c.hasClip = d.hasClip = 1;
    EXPECT_FALSE(c == d);
    // The clips are made equal next, so the result below rests on timeCode2 alone.
    d.timeCode2.frameCount = 1;
    d.clip = c.clip;
    EXPECT_FALSE(c == d);
}

// A relative boundary is defined by its reference and field count, an absolute one by its time
// point. Emptiness is tied to the empty time point for absolute boundaries, while the relative one
// here is not empty although its Timepoint() is.
TEST(Boundary, KindsEmptinessAndEquality)
{
    const auto relative = Boundary::RelativeBoundary(Boundary::RelativeTo{1}, 3);
    EXPECT_TRUE(relative.IsRelative());
    EXPECT_FALSE(relative.IsEmpty());
    EXPECT_EQ(relative.FieldCount(), 3u);
    EXPECT_EQ(relative.Timepoint(), EmptyTimePoint());
    const auto empty = Boundary::AbsoluteBoundary(EmptyTimePoint());
    EXPECT_TRUE(empty.IsEmpty());
    const auto absolute = Boundary::AbsoluteBoundary(TimePoint(1000));
    EXPECT_FALSE(absolute.IsEmpty());
    EXPECT_NE(absolute, relative);
    EXPECT_NE(absolute, empty);
    // Building a Boundary straight from a time point gives an absolute one.
    EXPECT_EQ(absolute, Boundary(TimePoint(1000)));
    // Each of the two lines changes one part, the reference or the count, to show that both take
    // part in equality.
    EXPECT_NE(relative, Boundary::RelativeBoundary(Boundary::RelativeTo{2}, 3));
    EXPECT_NE(relative, Boundary::RelativeBoundary(Boundary::RelativeTo{1}, 4));
    Boundary other = Boundary::RelativeBoundary(Boundary::RelativeTo{1}, 3);
    other.timepoint = TimePoint(5);  // unused by a relative boundary
    EXPECT_EQ(relative, other);
    Boundary odd = relative;
    // A kind of 2 is neither absolute nor relative. Such a boundary counts as empty and is not
    // even equal to itself, so code that searches by equality would never find it.
    odd.kind = 2;
    EXPECT_TRUE(odd.IsEmpty());
    EXPECT_NE(odd, odd);
}

// Code that reads an Optional must check HasValue first, since reading an empty one throws
// std::runtime_error with exactly this text.
TEST(Optional, ThisRefOfAnEmptyValueThrows)
{
    Optional<Channels::PlayerSequenceOnAir> seq;
    try {
        seq.ThisRef();
        // Reached only if ThisRef returns normally; without it the test would pass when nothing is
        // thrown.
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Can't retrieve the value of a Null Optional value");
    }
}

}  // namespace ChannelStateTestsCases
}  // namespace
