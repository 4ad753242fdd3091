/*
 * Checks that the listed notification events keep the values they were built from and pass them on
 * when copied, and that a delegate calls its handlers in order. AllEvents returns the events as
 * named closures: Data wraps the command events and Channel the channel status events. Both build
 * the event, duplicate it, and run the common checks followed by those of the case. Most
 * constructor arguments come from the shared constants and sample builders, which also serve as
 * expected values. Further tests cover the texts for sources and types and the limited list of
 * deleted clips.
 */
#include <Qrv/Tavrolix/Data/Notification/ChannelStatusEventArgs.h>
#include <Qrv/Tavrolix/Data/Notification/DataCommandEventArgs.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace NotificationTestsCases {

using namespace Qrv::Tavrolix::Notification;
namespace D = Qrv::Tavrolix::Data;
using RS = DataCommandEventArgs::RequestSource;
using D::OperationResult;

namespace {

// The two serials differ from each other and from the head serials 5, 98760 and 3, so
// IsLocalResource cannot pass by looking at the event's own serial.
constexpr unsigned int FirstSerial = 111;
constexpr unsigned int SecondSerial = 222;
// Differs from the -1 that events hold as status, so the failed events show that result and status
// are stored apart.
const OperationResult Result = OperationResult{-7};

// Builds the same id on each call, from sixteen different bytes, so the commandId of an event can
// be compared with a freshly made one.
D::Guid Command()
{
    const unsigned char bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    return D::Guid(bytes, 16);
}

Clip ClipWith(const char* umId, unsigned int serial)
{
    Clip clip;
    // Copies at most eight characters and adds no terminator when the text has eight, as
    // "FIRST001" does. A shorter text would be padded with zeros.
    std::strncpy(clip.umId, umId, 8);
    clip.machineSerial = serial;
    return clip;
}

// First carries serial 111 and Second 222, which shows which of its clips an event consults for
// IsLocalResource.
const Clip First = ClipWith("FIRST001", FirstSerial);
const Clip Second = ClipWith("SECOND01", SecondSerial);
// The number 98760 is repeated as the serial in GroupHead, and the two must stay equal.
const D::Clips::Groups::Guid GroupId(4, 98760);

// Returns a new but equal group on each call, so the checks on e.group compare contents and not
// identity.
AnglesGroup Group()
{
    AnglesGroup group(GroupId);
    group.AddAngle(D::Clips::Camera::B, D::Clips::Guid(std::string("ANGLE001")), D::Clips::PreferentialCamera::Primary);
    return group;
}

// Fills a nested level, a tag inside the second element, so that a copy which lost inner lists
// would not compare equal.
Playlist SomePlaylist()
{
    Playlist p;
    p.elements.resize(2);
    p.elements[1].tags.resize(1);
    p.wordC = 9;
    return p;
}

Timeline SomeTimeline()
{
    Timeline t;
    t.audioTracks.resize(2);
    t.audioTracks[1].elements.resize(1);
    t.timelineWordB = 4;
    return t;
}

// What the head of a data-command event holds.
struct Head {
    unsigned int serial;
    RS source;
    // Expected to be 0 for group and sequence events, whose constructors are given no request
    // value.
    unsigned int value;
    unsigned short index;
    long long stamp;
};
// The numbers all differ, so two exchanged fields or constructor arguments would fail a check.
const Head ClipHead{5, RS::Network, 6, 7, 8};
// Group events are given no request source and are expected to hold 2, which is neither Local nor
// Network. The serial comes from the group id, and 9 is the stamp that the group cases pass as
// first argument.
const Head GroupHead{98760, RS{2}, 0, 0, 9};
const Head SequenceHead{3, RS::Local, 0, 0, 10};

struct EventCase {
    std::string name;
    // Builds the event, copies it, and checks the original and the copy.
    std::function<void()> run;
};

// `local` is the one serial for which IsLocalResource answers true (0: none).
template <class T>
EventCase Data(std::string name, std::function<T()> make, const Head& head, unsigned int local,
               std::function<void(const T&)> check)
{
    // Captures by copy, because the closure runs after this function has returned. Callers spell
    // out T, since it cannot be deduced from the lambdas they pass.
    return {name, [=] {
                const T made = make();
                const T copy(made);
                // Putting both through the same checks tests the copy constructor and also shows
                // that copying left the original intact.
                for (const T* e : {&made, &copy}) {
                    const DataCommandEventArgs& base = *e;
                    // The conversion to the root type compiles only if T derives from it. The
                    // dynamic_cast below then has to find CommandEventArgs at run time, starting
                    // from nothing but this root pointer.
                    const EventArgs* root = e;
                    EXPECT_NE(dynamic_cast<const CommandEventArgs*>(root), nullptr);
                    EXPECT_EQ(base.serial, head.serial);
                    EXPECT_EQ(base.requestSource, head.source);
                    EXPECT_EQ(base.requestValue, head.value);
                    EXPECT_EQ(base.requestIndex, head.index);
                    EXPECT_EQ(base.stamp, head.stamp);
                    // Failed events hold -1 here as well; their error code is kept in result.
                    EXPECT_EQ(base.status, -1);
                    EXPECT_EQ(base.commandId, Command());
                    // With local at 222, serial 111 must be denied and 222 accepted. With local at
                    // 0 neither matches, so both must be denied.
                    for (unsigned int serial : {FirstSerial, SecondSerial})
                        EXPECT_EQ(base.IsLocalResource(serial), serial == local) << serial;
                    check(*e);
                }
            }};
}

// Counterpart of Data for channel events, which also covers the move constructor. The channel is
// compared with a guid written out in the closure, so a case has to build its event with the same
// one that AllEvents defines.
template <class T>
EventCase Channel(std::string name, std::function<T()> make, std::function<void(const T&)> check)
{
    return {name, [=] {
                T made = make();
                // The copy has to be taken before the move, which may leave the source without its
                // contents. The source is not looked at afterwards.
                const T copy(made);
                T moved(std::move(made));
                // The casts give both pointers one type: copy is const and moved is not, and a
                // braced list in a range loop needs elements of the same type.
                for (const T* e : {static_cast<const T*>(&copy), static_cast<const T*>(&moved)}) {
                    const EventArgs* root = e;
                    EXPECT_NE(dynamic_cast<const StatusEventArgs*>(root), nullptr);
                    EXPECT_EQ(e->channel, D::Channels::Guid(D::Channels::Guid::Type::Recorder, 3, 1230));
                    check(*e);
                }
            }};
}

// Expands to the leading constructor arguments of the clip and mass-clip events. The command id
// goes in before the stamp, so the order is not quite that of the fields in Head.
#define HEAD ClipHead.serial, ClipHead.source, ClipHead.value, ClipHead.index, Command(), ClipHead.stamp
// Shorter form for playlist and timeline events, which take neither a request value nor an index;
// SequenceHead expects 0 for both.
#define SEQ SequenceHead.serial, SequenceHead.source, Command(), SequenceHead.stamp

using CT = ClipCreationEventArgs::CreationType;
using NT = ClipCreationEventArgs::NetworkType;
using PT = ClipPushEventArgs::PushType;

template <class T>
void Clips(const T& e)
{
    EXPECT_EQ(e.firstClip, First);
    EXPECT_EQ(e.secondClip, Second);
}
// Checks the error part of a failed event. The cases pass the details 1 to 10, a different one for
// each event class, so a detail stored wrongly is noticed.
template <class T>
void Failed(const T& e, short detail)
{
    EXPECT_EQ(e.result, Result);
    EXPECT_EQ(e.resultDetail, detail);
}

// Only closures are made here; each event is built when its case runs. After the factory come the
// expected head and the one local serial. That is the second clip's for creation, update and move,
// and the first clip argument's for deletion and push. Group, mass, playlist and timeline events
// pass 0, as no machine serial counts as local for them.
std::vector<EventCase> AllEvents()
{
    const D::Channels::Guid channel(D::Channels::Guid::Type::Recorder, 3, 1230);
    return {
        Data<AnglesGroupCreationEventArgs>(
            "AnglesGroupCreation", [] { return AnglesGroupCreationEventArgs(9, Command(), Group()); }, GroupHead, 0,
            [](const auto& e) { EXPECT_EQ(e.group, Group()); }),
        Data<AnglesGroupCreationFinishedEventArgs>(
            "AnglesGroupCreationFinished", [] { return AnglesGroupCreationFinishedEventArgs(9, Command(), Group()); },
            GroupHead, 0, [](const auto& e) { EXPECT_EQ(e.group, Group()); }),
        Data<AnglesGroupCreationFailedEventArgs>(
            "AnglesGroupCreationFailed",
            [] { return AnglesGroupCreationFailedEventArgs(9, Command(), Result, 1, Group()); }, GroupHead, 0,
            [](const auto& e) {
                EXPECT_EQ(e.group, Group());
                Failed(e, 1);
            }),
        Data<AnglesGroupDeletionEventArgs>(
            "AnglesGroupDeletion", [] { return AnglesGroupDeletionEventArgs(9, Command(), GroupId); }, GroupHead, 0,
            [](const auto& e) { EXPECT_EQ(e.groupId, GroupId); }),
        Data<AnglesGroupDeletionFinishedEventArgs>(
            "AnglesGroupDeletionFinished", [] { return AnglesGroupDeletionFinishedEventArgs(9, Command(), GroupId); },
            GroupHead, 0, [](const auto& e) { EXPECT_EQ(e.groupId, GroupId); }),
        Data<AnglesGroupDeletionFailedEventArgs>(
            "AnglesGroupDeletionFailed",
            [] { return AnglesGroupDeletionFailedEventArgs(9, Command(), Result, 2, GroupId); }, GroupHead, 0,
            [](const auto& e) {
                EXPECT_EQ(e.groupId, GroupId);
                Failed(e, 2);
            }),
        Data<AnglesGroupUpdateEventArgs>(
            "AnglesGroupUpdate",
            [] {
                // The deleted clip is added after construction, so the check on the copy also
                // proves that the list of deleted clips is copied.
                AnglesGroupUpdateEventArgs e(9, Command(), Group());
                e.AddClipDeleted(D::Clips::Guid(std::string("GONE0001")));
                return e;
            },
            GroupHead, 0,
            [](const auto& e) {
                EXPECT_EQ(e.deletedClipCount, 1);
                EXPECT_TRUE(e.IsClipDeleted(D::Clips::Guid(std::string("GONE0001"))));
            }),
        Data<AnglesGroupUpdateFinishedEventArgs>(
            "AnglesGroupUpdateFinished", [] { return AnglesGroupUpdateFinishedEventArgs(9, Command(), Group()); },
            GroupHead, 0, [](const auto& e) { EXPECT_EQ(e.deletedClipCount, 0); }),
        Data<AnglesGroupUpdateFailedEventArgs>(
            "AnglesGroupUpdateFailed",
            [] { return AnglesGroupUpdateFailedEventArgs(9, Command(), Result, 3, Group()); }, GroupHead, 0,
            [](const auto& e) { Failed(e, 3); }),
        Data<ClipCreationEventArgs>(
            "ClipCreation", [] { return ClipCreationEventArgs(HEAD, First, Second, CT::Copy, NT::Gbe); }, ClipHead,
            SecondSerial,
            [](const auto& e) {
                Clips(e);
                EXPECT_STREQ(e.GetCreationTypeString(), "Copy");
                EXPECT_STREQ(e.GetNetworkTypeString(), "Gbe");
            }),
        Data<ClipCreationFinishedEventArgs>(
            "ClipCreationFinished",
            [] { return ClipCreationFinishedEventArgs(HEAD, First, Second, CT::Make, NT::PushSdti); }, ClipHead,
            SecondSerial, [](const auto& e) { EXPECT_EQ(e.networkType, NT::PushSdti); }),
        Data<ClipCreationFailedEventArgs>(
            "ClipCreationFailed",
            [] { return ClipCreationFailedEventArgs(HEAD, Result, 4, First, Second, CT::GbeRestore, NT::Sdti); },
            ClipHead, SecondSerial,
            [](const auto& e) {
                Clips(e);
                Failed(e, 4);
                EXPECT_EQ(e.creationType, CT::GbeRestore);
            }),
        Data<ClipUpdateEventArgs>("ClipUpdate", [] { return ClipUpdateEventArgs(HEAD, First, Second); }, ClipHead,
                                  SecondSerial, [](const auto& e) { Clips(e); }),
        Data<ClipUpdateFinishedEventArgs>(
            "ClipUpdateFinished", [] { return ClipUpdateFinishedEventArgs(HEAD, true, First, Second); }, ClipHead,
            SecondSerial,
            [](const auto& e) {
                Clips(e);
                EXPECT_TRUE(e.finishedFlag);
            }),
        Data<ClipUpdateFailedEventArgs>(
            "ClipUpdateFailed", [] { return ClipUpdateFailedEventArgs(HEAD, Result, 5, First, Second); }, ClipHead,
            SecondSerial, [](const auto& e) { Failed(e, 5); }),
        Data<ClipMoveEventArgs>("ClipMove", [] { return ClipMoveEventArgs(HEAD, First, Second); }, ClipHead,
                                SecondSerial, [](const auto& e) { Clips(e); }),
        Data<ClipMoveFinishedEventArgs>("ClipMoveFinished",
                                        [] { return ClipMoveFinishedEventArgs(HEAD, First, Second); }, ClipHead,
                                        SecondSerial, [](const auto& e) { Clips(e); }),
        Data<ClipMoveFailedEventArgs>(
            "ClipMoveFailed", [] { return ClipMoveFailedEventArgs(HEAD, Result, 6, First, Second); }, ClipHead,
            SecondSerial, [](const auto& e) { Failed(e, 6); }),
        Data<ClipDeletionEventArgs>(
            "ClipDeletion", [] { return ClipDeletionEventArgs(HEAD, First, 1, 2); }, ClipHead, FirstSerial,
            [](const auto& e) {
                EXPECT_EQ(e.clip, First);
                EXPECT_EQ(e.byte1, 1);
                EXPECT_EQ(e.byte2, 2);
            }),
        Data<ClipDeletionFinishedEventArgs>(
            "ClipDeletionFinished without flag", [] { return ClipDeletionFinishedEventArgs(HEAD, First, 1, 2); },
            ClipHead, FirstSerial, [](const auto& e) { EXPECT_FALSE(e.finishedFlag); }),
        Data<ClipDeletionFinishedEventArgs>(
            "ClipDeletionFinished with flag", [] { return ClipDeletionFinishedEventArgs(HEAD, Second, 1, 2, true); },
            ClipHead, SecondSerial, [](const auto& e) { EXPECT_TRUE(e.finishedFlag); }),
        Data<ClipDeletionFailedEventArgs>(
            "ClipDeletionFailed",
            [] { return ClipDeletionFailedEventArgs(HEAD, Result, 7, First, 1, 2, 3, true, false); }, ClipHead,
            FirstSerial,
            [](const auto& e) {
                Failed(e, 7);
                EXPECT_EQ(e.byte3, 3);
                // The two flags are passed with opposite values, so exchanging them would fail.
                EXPECT_TRUE(e.flag1);
                EXPECT_FALSE(e.flag2);
            }),
        Data<ClipPushEventArgs>(
            "ClipPush", [] { return ClipPushEventArgs(HEAD, First, 77, PT{3}); }, ClipHead, FirstSerial,
            [](const auto& e) {
                EXPECT_EQ(e.pushValue, 77u);
                EXPECT_EQ(e.pushType, PT{3});
            }),
        Data<ClipPushFinishedEventArgs>(
            "ClipPushFinished", [] { return ClipPushFinishedEventArgs(HEAD, First, Second, 77, PT{3}); }, ClipHead,
            FirstSerial, [](const auto& e) { EXPECT_EQ(e.secondClip, Second); }),
        Data<ClipPushFailedEventArgs>(
            "ClipPushFailed", [] { return ClipPushFailedEventArgs(HEAD, Result, 8, First, 77, PT{3}); }, ClipHead,
            FirstSerial, [](const auto& e) { Failed(e, 8); }),
        Data<MassClipUpdateEventArgs>("MassClipUpdate", [] { return MassClipUpdateEventArgs(HEAD, 12); }, ClipHead, 0,
                                      [](const auto& e) { EXPECT_EQ(e.value, 12u); }),
        Data<MassClipUpdateFailedEventArgs>(
            "MassClipUpdateFailed", [] { return MassClipUpdateFailedEventArgs(HEAD, Result, 9, 12); }, ClipHead, 0,
            [](const auto& e) { Failed(e, 9); }),
        Data<MassClipDeletionEventArgs>("MassClipDeletion", [] { return MassClipDeletionEventArgs(HEAD, 13); },
                                        ClipHead, 0, [](const auto& e) { EXPECT_EQ(e.value, 13u); }),
        Data<MassClipDeletionFailedEventArgs>(
            "MassClipDeletionFailed", [] { return MassClipDeletionFailedEventArgs(HEAD, Result, 10, 13); }, ClipHead,
            0, [](const auto& e) { Failed(e, 10); }),
        Data<PlaylistCreationEventArgs>(
            "PlaylistCreation", [] { return PlaylistCreationEventArgs(SEQ, SomePlaylist()); }, SequenceHead, 0,
            [](const auto& e) { EXPECT_EQ(e.playlist, SomePlaylist()); }),
        Data<PlaylistUpdateEventArgs>(
            "PlaylistUpdate", [] { return PlaylistUpdateEventArgs(SEQ, SomePlaylist()); }, SequenceHead, 0,
            [](const auto& e) { EXPECT_EQ(e.playlist.elements[1].tags.size(), 1u); }),
        Data<PlaylistMoveEventArgs>(
            "PlaylistMove without clip", [] { return PlaylistMoveEventArgs(SEQ, SomePlaylist()); }, SequenceHead, 0,
            [](const auto& e) { EXPECT_EQ(e.umId, UmId::Empty()); }),
        Data<PlaylistMoveEventArgs>(
            "PlaylistMove", [] { return PlaylistMoveEventArgs(SEQ, SomePlaylist(), UmId("PLAY0001")); }, SequenceHead,
            0, [](const auto& e) { EXPECT_EQ(e.umId, UmId("PLAY0001")); }),
        Data<PlaylistDeletionEventArgs>(
            "PlaylistDeletion", [] { return PlaylistDeletionEventArgs(SEQ, UmId("PLAY0002")); }, SequenceHead, 0,
            [](const auto& e) { EXPECT_EQ(e.umId, UmId("PLAY0002")); }),
        Data<TimelineCreationEventArgs>(
            "TimelineCreation", [] { return TimelineCreationEventArgs(SEQ, SomeTimeline()); }, SequenceHead, 0,
            [](const auto& e) { EXPECT_EQ(e.timeline, SomeTimeline()); }),
        Data<TimelineUpdateEventArgs>(
            "TimelineUpdate", [] { return TimelineUpdateEventArgs(SEQ, SomeTimeline()); }, SequenceHead, 0,
            [](const auto& e) { EXPECT_EQ(e.timeline.audioTracks.size(), 2u); }),
        Data<TimelineMoveEventArgs>(
            "TimelineMove without clip", [] { return TimelineMoveEventArgs(SEQ, SomeTimeline()); }, SequenceHead, 0,
            [](const auto& e) { EXPECT_EQ(e.umId, UmId::Empty()); }),
        Data<TimelineMoveEventArgs>(
            "TimelineMove", [] { return TimelineMoveEventArgs(SEQ, SomeTimeline(), UmId("TIME0001")); }, SequenceHead,
            0, [](const auto& e) { EXPECT_EQ(e.timeline, SomeTimeline()); }),
        Data<TimelineDeletionEventArgs>(
            "TimelineDeletion", [] { return TimelineDeletionEventArgs(SEQ, UmId("TIME0002")); }, SequenceHead, 0,
            [](const auto& e) { EXPECT_EQ(e.umId, UmId("TIME0002")); }),
        Data<TimelineFailedEventArgs>(
            "TimelineFailed", [] { return TimelineFailedEventArgs(SEQ, UmId("TIME0003"), Result); }, SequenceHead, 0,
            [](const auto& e) {
                // This event takes no detail, so the result is compared directly and not through
                // Failed.
                EXPECT_EQ(e.umId, UmId("TIME0003"));
                EXPECT_EQ(e.result, Result);
            }),
        Channel<ChannelStatusEventArgs>(
            "ChannelStatus", [channel] { return ChannelStatusEventArgs(channel); }, [](const auto&) {}),
        Channel<RecorderStateChangedEventArgs>(
            "RecorderStateChanged",
            [channel] {
                D::Channels::RecorderState state(1, 2);
                state.hasClip = 1;
                state.clip = First;
                return RecorderStateChangedEventArgs(channel, D::Channels::RecorderState::StatusChanged, state);
            },
            [](const auto& e) {
                EXPECT_EQ(e.change, D::Channels::RecorderState::StatusChanged);
                EXPECT_EQ(e.state.clip, First);
                EXPECT_EQ(e.state.value2, 2u);
            }),
        Channel<PlayerStateChangedEventArgs>(
            "PlayerStateChanged",
            [channel] {
                D::Channels::PlayerState state(3, 4);
                // Gives the optional sequence a value, so that copying and moving have to carry it
                // along.
                state.sequenceOnAir = D::Channels::PlayerSequenceOnAir{D::Servers::ServerId(10), UmId("SEQ"), {}, 1};
                return PlayerStateChangedEventArgs(channel, D::Channels::PlayerState::ClipChanged, state);
            },
            [](const auto& e) {
                EXPECT_EQ(e.change, D::Channels::PlayerState::ClipChanged);
                EXPECT_EQ(e.state.value1, 3u);
                // Keeps ThisRef from reading an absent sequence. A failed assertion leaves only
                // this closure, and Channel goes on with the next object.
                ASSERT_TRUE(e.state.sequenceOnAir);
                EXPECT_EQ(e.state.sequenceOnAir.ThisRef().seqByte, 1);
            }),
    };
}

#undef HEAD
#undef SEQ

} // namespace

TEST(NotificationEvents, EveryClassHoldsWhatItWasBuiltFromAndCopiesIt)
{
    for (const EventCase& c : AllEvents()) {
        // Names the failing case, since the expectations in Data and Channel sit on the same lines
        // for all events.
        SCOPED_TRACE(c.name);
        c.run();
    }
}

TEST(NotificationEvents, RequestSourceTexts)
{
    struct Case {
        RS source;
        const char* text;
        const char* shortText;
    };
    // 2 and -1 belong to neither source and must still give a text, both in the long and in the
    // short form.
    for (const Case& c : std::vector<Case>{{RS::Local, "Local", "LR"},
                                           {RS::Network, "Network", "NR"},
                                           {RS{2}, "Unknown", "UR"},
                                           {RS{-1}, "Unknown", "UR"}}) {
        const MassClipUpdateEventArgs e(1, c.source, 0, 0, Command(), 0, 0);
        EXPECT_STREQ(e.GetRequestSourceString(false), c.text);
        EXPECT_STREQ(e.GetRequestSourceString(true), c.shortText);
    }
    // The constructor takes no source, and the event reads as Unknown because it holds 2.
    const AnglesGroupCreationEventArgs group(0, Command(), Group());
    EXPECT_STREQ(group.GetRequestSourceString(false), "Unknown");
    EXPECT_STREQ(group.GetRequestSourceString(true), "UR");
}

TEST(NotificationEvents, CreationAndNetworkTypeTexts)
{
    // 4 is one past the last named type and -1 lies below the first; both read "Unknown".
    const std::vector<std::pair<int, const char*>> creation = {
        {0, "Make"}, {1, "Copy"}, {2, "DabrimRestore"}, {3, "GbeRestore"}, {4, "Unknown"}, {-1, "Unknown"}};
    // The push texts sit 3 above their plain counterparts: Sdti is 0 and PushSdti 3, Gbe is 1 and
    // PushGbe 4. Value 5 has the text "PushUnknown", while 2 reads the same as the values outside
    // the range, 6 and -1.
    const std::vector<std::pair<int, const char*>> network = {{0, "Sdti"},     {1, "Gbe"},         {2, "Unknown"},
                                                              {3, "PushSdti"}, {4, "PushGbe"},     {5, "PushUnknown"},
                                                              {6, "Unknown"},  {-1, "Unknown"}};
    for (const auto& [value, text] : creation) {
        const ClipCreationEventArgs e(0, RS::Local, 0, 0, Command(), 0, First, Second, CT{value}, NT::Sdti);
        EXPECT_STREQ(e.GetCreationTypeString(), text) << value;
    }
    for (const auto& [value, text] : network) {
        const ClipCreationEventArgs e(0, RS::Local, 0, 0, Command(), 0, First, Second, CT::Make, NT{value});
        EXPECT_STREQ(e.GetNetworkTypeString(), text) << value;
    }
}

TEST(NotificationEvents, DeletedClipsOfAnAnglesGroupUpdate)
{
    AnglesGroupUpdateEventArgs e(0, Command(), Group());
    // Makes ids of eight characters, DEL10000 for 0 up to DEL10015 for 15; adding 10000 keeps the
    // number at five digits.
    const auto id = [](int i) { return D::Clips::Guid(std::string("DEL") + std::to_string(10000 + i)); };
    e.AddClipDeleted(id(0));
    // Adding the same clip again must not use up a second place, so the count stays at 1.
    e.AddClipDeleted(id(0));
    EXPECT_EQ(e.deletedClipCount, 1);
    // Fifteen more ids are offered with one place already used. Ids 1 to 14 raise the count to 15,
    // and id 15 no longer fits; it is dropped without an exception.
    for (int i = 1; i < 16; ++i)
        e.AddClipDeleted(id(i));
    EXPECT_EQ(e.deletedClipCount, 15);
    EXPECT_TRUE(e.IsClipDeleted(id(14)));
    EXPECT_FALSE(e.IsClipDeleted(id(15))) << "the sixteenth is dropped";
    // An empty guid was never added and must not be reported as deleted.
    EXPECT_FALSE(e.IsClipDeleted(D::Clips::Guid()));
}

TEST(NotificationDelegate, HandlersRunInOrderAndAThrowEndsTheDelivery)
{
    Delegate<void(const EventArgs&)> event;
    std::vector<int> calls;
    event.Add([&](const EventArgs&) { calls.push_back(1); });
    event.Add([&](const EventArgs&) { calls.push_back(2); });
    event.Invoke(ChannelStatusEventArgs(D::Channels::Guid()));
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    // Puts an empty std::function between the two handlers, directly into the list and not through
    // Add. The order is now 1, empty, 2.
    event.handlers.insert(event.handlers.begin() + 1, nullptr);
    // Without this, the 1 and 2 from the first delivery would still be in the list and spoil the
    // last comparison.
    calls.clear();
    EXPECT_THROW(event.Invoke(ChannelStatusEventArgs(D::Channels::Guid())), std::bad_function_call);
    // Handler 1 ran before the throw and 2 was not reached: Invoke neither skips an empty handler
    // nor catches what a handler throws.
    EXPECT_EQ(calls, std::vector<int>{1});
}

}  // namespace NotificationTestsCases
}  // namespace
