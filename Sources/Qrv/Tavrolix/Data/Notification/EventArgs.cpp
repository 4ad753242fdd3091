/*
 * Builds the event objects that report data commands and the state changes of recorders and
 * players. A command event fills the common head in DataCommandEventArgs and adds its own payload,
 * such as clips, a group, a playlist or an id. The failed and finished clip events derive from the
 * plain event and add the outcome. Clip events answer IsLocalResource from a clip's machine
 * serial, where the base answers false. State events build on ChannelStatusEventArgs instead and
 * carry a channel, the kind of change and the state.
 */
#include <Qrv/Tavrolix/Data/Notification/ChannelStatusEventArgs.h>
#include <Qrv/Tavrolix/Data/Notification/DataCommandEventArgs.h>
#include <Qrv/Tavrolix/Data/Notification/EventArgs.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace Qrv::Tavrolix::Notification {

EventArgs::~EventArgs() = default;

// The status has no parameter: it starts at -1 whatever the event.
DataCommandEventArgs::DataCommandEventArgs(unsigned int serial_, RequestSource requestSource_,
                                           unsigned int requestValue_, unsigned short requestIndex_,
                                           const Data::Guid& commandId_, long long stamp_)
    : CommandEventArgs(commandId_), serial(serial_), requestSource(requestSource_), requestValue(requestValue_),
      requestIndex(requestIndex_), status(-1), stamp(stamp_)
{
}

// The fallback for events not tied to a machine's clip; the clip events below define their own
// version.
bool DataCommandEventArgs::IsLocalResource(unsigned int) const
{
    return false;
}

// Values other than Local and Network, including ones cast from a raw number, give "UR" or
// "Unknown". The texts are literals, so the caller must not free them.
const char* DataCommandEventArgs::GetRequestSourceString(bool shortForm) const noexcept
{
    switch (requestSource) {
    case RequestSource::Local:
        return shortForm ? "LR" : "Local";
    case RequestSource::Network:
        return shortForm ? "NR" : "Network";
    default:
        return shortForm ? "UR" : "Unknown";
    }
}

namespace {

using RequestSource = DataCommandEventArgs::RequestSource;

// The angles-group events name the group's machine; their source is neither
// local nor network.
constexpr RequestSource GroupSource = static_cast<RequestSource>(2);

} // namespace

// The serial is that of the machine in the group's id, and the request value and index are 0. The
// base is built before the members, so it must read the parameter group_ and not the member group.
AnglesGroupCreationEventArgs::AnglesGroupCreationEventArgs(long long stamp_, const Data::Guid& commandId_,
                                                           const AnglesGroup& group_)
    : DataCommandEventArgs(group_.id.MachineSerial(), GroupSource, 0, 0, commandId_, stamp_), group(group_)
{
}

// Derives from the creation event, so code that tells events apart by type has to test for the
// failure first.
AnglesGroupCreationFailedEventArgs::AnglesGroupCreationFailedEventArgs(long long stamp_, const Data::Guid& commandId_,
                                                                       OperationResult result_, short resultDetail_,
                                                                       const AnglesGroup& group_)
    : AnglesGroupCreationEventArgs(stamp_, commandId_, group_), result(result_), resultDetail(resultDetail_)
{
}

// Carries only the group's id, which also supplies the machine serial for the head.
AnglesGroupDeletionEventArgs::AnglesGroupDeletionEventArgs(long long stamp_, const Data::Guid& commandId_,
                                                           const Data::Clips::Groups::Guid& groupId_)
    : DataCommandEventArgs(groupId_.MachineSerial(), GroupSource, 0, 0, commandId_, stamp_), groupId(groupId_)
{
}

AnglesGroupDeletionFailedEventArgs::AnglesGroupDeletionFailedEventArgs(long long stamp_, const Data::Guid& commandId_,
                                                                       OperationResult result_, short resultDetail_,
                                                                       const Data::Clips::Groups::Guid& groupId_)
    : AnglesGroupDeletionEventArgs(stamp_, commandId_, groupId_), result(result_), resultDetail(resultDetail_)
{
}

// Starts with no deleted clips; they are added afterwards through AddClipDeleted.
AnglesGroupUpdateEventArgs::AnglesGroupUpdateEventArgs(long long stamp_, const Data::Guid& commandId_,
                                                       const AnglesGroup& group_)
    : DataCommandEventArgs(group_.id.MachineSerial(), GroupSource, 0, 0, commandId_, stamp_), group(group_),
      deletedClips{}, deletedClipCount(0)
{
}

// Searches the filled part of the array for an id with the same bytes.
bool AnglesGroupUpdateEventArgs::IsClipDeleted(const Data::Clips::Guid& clipId) const noexcept
{
    // Keeps the loop inside the array whatever the counter holds: -1 gives 0, and a value above
    // MaxDeletedClips gives MaxDeletedClips.
    const int count = deletedClipCount < 0 ? 0 : std::min(deletedClipCount, MaxDeletedClips);
    for (int i = 0; i < count; ++i)
        if (std::memcmp(deletedClips[i].bytes, clipId.bytes, sizeof clipId.bytes) == 0)
            return true;
    return false;
}

// Adding the same clip twice keeps one entry. Once the array is full, further clips are dropped
// without a signal to the caller.
void AnglesGroupUpdateEventArgs::AddClipDeleted(const Data::Clips::Guid& clipId) noexcept
{
    if (IsClipDeleted(clipId) || deletedClipCount >= MaxDeletedClips || deletedClipCount < 0)
        return;
    // The counter is both the next free slot and the number of entries: the first clip goes to
    // slot 0 and leaves the count at 1.
    deletedClips[deletedClipCount++] = clipId;
}

AnglesGroupUpdateFailedEventArgs::AnglesGroupUpdateFailedEventArgs(long long stamp_, const Data::Guid& commandId_,
                                                                   OperationResult result_, short resultDetail_,
                                                                   const AnglesGroup& group_)
    : AnglesGroupUpdateEventArgs(stamp_, commandId_, group_), result(result_), resultDetail(resultDetail_)
{
}

// The head parameters shared by the clip and mass clip events, in the order the
// DataCommandEventArgs constructor takes them. RequestSource resolves inside each class because
// the parameter list follows the qualified constructor name.
#define QRV_HEAD_PARAMS                                                                                               \
    unsigned int serial_, RequestSource requestSource_, unsigned int requestValue_, unsigned short requestIndex_,     \
        const Data::Guid &commandId_, long long stamp_
// Passes the head on by parameter name, so names and order must stay in step with QRV_HEAD_PARAMS.
// Swapping two integer arguments would still compile.
#define QRV_HEAD_ARGS serial_, requestSource_, requestValue_, requestIndex_, commandId_, stamp_

// Takes two clips; the second decides whether the event is local.
ClipCreationEventArgs::ClipCreationEventArgs(QRV_HEAD_PARAMS, const Clip& firstClip_, const Clip& secondClip_,
                                             CreationType creationType_, NetworkType networkType_)
    : DataCommandEventArgs(QRV_HEAD_ARGS), firstClip(firstClip_), secondClip(secondClip_),
      creationType(creationType_), networkType(networkType_)
{
}

// Only the second clip counts: if it has serial 7, machine 7 gets true even when the first clip
// belongs to another machine.
bool ClipCreationEventArgs::IsLocalResource(unsigned int machine) const
{
    return secondClip.machineSerial == machine;
}

// A creation type without a case here reads "Unknown", so a new enumerator needs its own case.
const char* ClipCreationEventArgs::GetCreationTypeString() const noexcept
{
    switch (creationType) {
    case CreationType::Make:
        return "Make";
    case CreationType::Copy:
        return "Copy";
    case CreationType::DabrimRestore:
        return "DabrimRestore";
    case CreationType::GbeRestore:
        return "GbeRestore";
    default:
        return "Unknown";
    }
}

const char* ClipCreationEventArgs::GetNetworkTypeString() const noexcept
{
    // Indexed by the numeric value of NetworkType, so the order of the texts must follow the
    // enumeration. Index 2 is itself "Unknown", the same text as for values out of range.
    static const char* const texts[] = {"Sdti", "Gbe", "Unknown", "PushSdti", "PushGbe", "PushUnknown"};
    // The unsigned cast lets one comparison catch both ends: -1 becomes 4294967295 and fails the
    // test below.
    const auto index = static_cast<std::uint32_t>(networkType);
    return index < std::size(texts) ? texts[index] : "Unknown";
}

// Passes the whole creation payload to the base, so a failure still tells which clips, creation
// type and network type were involved.
ClipCreationFailedEventArgs::ClipCreationFailedEventArgs(QRV_HEAD_PARAMS, OperationResult result_,
                                                         short resultDetail_, const Clip& firstClip_,
                                                         const Clip& secondClip_, CreationType creationType_,
                                                         NetworkType networkType_)
    : ClipCreationEventArgs(QRV_HEAD_ARGS, firstClip_, secondClip_, creationType_, networkType_), result(result_),
      resultDetail(resultDetail_)
{
}

ClipUpdateEventArgs::ClipUpdateEventArgs(QRV_HEAD_PARAMS, const Clip& firstClip_, const Clip& secondClip_)
    : DataCommandEventArgs(QRV_HEAD_ARGS), firstClip(firstClip_), secondClip(secondClip_)
{
}

// As for a creation, the second clip decides.
bool ClipUpdateEventArgs::IsLocalResource(unsigned int machine) const
{
    return secondClip.machineSerial == machine;
}

// Adds a flag to the update data; it is stored as given and nothing here acts on it.
ClipUpdateFinishedEventArgs::ClipUpdateFinishedEventArgs(QRV_HEAD_PARAMS, bool finishedFlag_, const Clip& firstClip_,
                                                         const Clip& secondClip_)
    : ClipUpdateEventArgs(QRV_HEAD_ARGS, firstClip_, secondClip_), finishedFlag(finishedFlag_)
{
}

// Sits beside the finished event and not below it: both derive directly from the plain update, so
// neither matches the other's type.
ClipUpdateFailedEventArgs::ClipUpdateFailedEventArgs(QRV_HEAD_PARAMS, OperationResult result_, short resultDetail_,
                                                     const Clip& firstClip_, const Clip& secondClip_)
    : ClipUpdateEventArgs(QRV_HEAD_ARGS, firstClip_, secondClip_), result(result_), resultDetail(resultDetail_)
{
}

ClipMoveEventArgs::ClipMoveEventArgs(QRV_HEAD_PARAMS, const Clip& firstClip_, const Clip& secondClip_)
    : DataCommandEventArgs(QRV_HEAD_ARGS), firstClip(firstClip_), secondClip(secondClip_)
{
}

// Compares the second clip of the move, not the first.
bool ClipMoveEventArgs::IsLocalResource(unsigned int machine) const
{
    return secondClip.machineSerial == machine;
}

ClipMoveFailedEventArgs::ClipMoveFailedEventArgs(QRV_HEAD_PARAMS, OperationResult result_, short resultDetail_,
                                                 const Clip& firstClip_, const Clip& secondClip_)
    : ClipMoveEventArgs(QRV_HEAD_ARGS, firstClip_, secondClip_), result(result_), resultDetail(resultDetail_)
{
}

// Both bytes are stored without being checked or interpreted.
ClipDeletionEventArgs::ClipDeletionEventArgs(QRV_HEAD_PARAMS, const Clip& clip_, unsigned char byte1_,
                                             unsigned char byte2_)
    : DataCommandEventArgs(QRV_HEAD_ARGS), clip(clip_), byte1(byte1_), byte2(byte2_)
{
}

// A deletion has a single clip, so that one decides.
bool ClipDeletionEventArgs::IsLocalResource(unsigned int machine) const
{
    return clip.machineSerial == machine;
}

ClipDeletionFinishedEventArgs::ClipDeletionFinishedEventArgs(QRV_HEAD_PARAMS, const Clip& clip_, unsigned char byte1_,
                                                             unsigned char byte2_, bool finishedFlag_)
    : ClipDeletionEventArgs(QRV_HEAD_ARGS, clip_, byte1_, byte2_), finishedFlag(finishedFlag_)
{
}

// Besides the result, adds a third byte and two flags that the plain and finished deletion events
// lack. The two adjacent bool parameters are easy to swap unnoticed.
ClipDeletionFailedEventArgs::ClipDeletionFailedEventArgs(QRV_HEAD_PARAMS, OperationResult result_,
                                                         short resultDetail_, const Clip& clip_, unsigned char byte1_,
                                                         unsigned char byte2_, unsigned char byte3_, bool flag1_,
                                                         bool flag2_)
    : ClipDeletionEventArgs(QRV_HEAD_ARGS, clip_, byte1_, byte2_), result(result_), resultDetail(resultDetail_),
      byte3(byte3_), flag1(flag1_), flag2(flag2_)
{
}

ClipPushEventArgs::ClipPushEventArgs(QRV_HEAD_PARAMS, const Clip& clip_, unsigned int pushValue_, PushType pushType_)
    : DataCommandEventArgs(QRV_HEAD_ARGS), clip(clip_), pushValue(pushValue_), pushType(pushType_)
{
}

// Looks at the pushed clip. The finished event's second clip plays no part in this comparison.
bool ClipPushEventArgs::IsLocalResource(unsigned int machine) const
{
    return clip.machineSerial == machine;
}

// Adds a second clip to the push data. It comes right after the first in the parameter list, and
// as both have the same type the compiler won't notice a swap.
ClipPushFinishedEventArgs::ClipPushFinishedEventArgs(QRV_HEAD_PARAMS, const Clip& clip_, const Clip& secondClip_,
                                                     unsigned int pushValue_, PushType pushType_)
    : ClipPushEventArgs(QRV_HEAD_ARGS, clip_, pushValue_, pushType_), secondClip(secondClip_)
{
}

// Has no second clip, unlike the finished event; only the clip given to the push is reported.
ClipPushFailedEventArgs::ClipPushFailedEventArgs(QRV_HEAD_PARAMS, OperationResult result_, short resultDetail_,
                                                 const Clip& clip_, unsigned int pushValue_, PushType pushType_)
    : ClipPushEventArgs(QRV_HEAD_ARGS, clip_, pushValue_, pushType_), result(result_), resultDetail(resultDetail_)
{
}

// Carries one number in place of clips, so a receiver can't learn from the payload which clips are
// meant.
MassClipUpdateEventArgs::MassClipUpdateEventArgs(QRV_HEAD_PARAMS, unsigned int value_)
    : DataCommandEventArgs(QRV_HEAD_ARGS), value(value_)
{
}

// Repeats the value of the update it reports on and adds the result with its detail.
MassClipUpdateFailedEventArgs::MassClipUpdateFailedEventArgs(QRV_HEAD_PARAMS, OperationResult result_,
                                                             short resultDetail_, unsigned int value_)
    : MassClipUpdateEventArgs(QRV_HEAD_ARGS, value_), result(result_), resultDetail(resultDetail_)
{
}

// Has the same shape as the mass update event; only the type tells a receiver which of the two it
// got.
MassClipDeletionEventArgs::MassClipDeletionEventArgs(QRV_HEAD_PARAMS, unsigned int value_)
    : DataCommandEventArgs(QRV_HEAD_ARGS), value(value_)
{
}

MassClipDeletionFailedEventArgs::MassClipDeletionFailedEventArgs(QRV_HEAD_PARAMS, OperationResult result_,
                                                                 short resultDetail_, unsigned int value_)
    : MassClipDeletionEventArgs(QRV_HEAD_ARGS, value_), result(result_), resultDetail(resultDetail_)
{
}

#undef QRV_HEAD_PARAMS
#undef QRV_HEAD_ARGS

// The shorter head of the playlist and timeline events, which takes no request value or index.
#define QRV_SEQ_PARAMS                                                                                                \
    unsigned int serial_, RequestSource requestSource_, const Data::Guid &commandId_, long long stamp_
// Fills the request value and index with 0. The names must match those in QRV_SEQ_PARAMS.
#define QRV_SEQ_ARGS serial_, requestSource_, 0, 0, commandId_, stamp_

PlaylistCreationEventArgs::PlaylistCreationEventArgs(QRV_SEQ_PARAMS, const Playlist& playlist_)
    : DataCommandEventArgs(QRV_SEQ_ARGS), playlist(playlist_)
{
}

PlaylistUpdateEventArgs::PlaylistUpdateEventArgs(QRV_SEQ_PARAMS, const Playlist& playlist_)
    : DataCommandEventArgs(QRV_SEQ_ARGS), playlist(playlist_)
{
}

// Without an id from the caller, umId is value-initialised; the overload below takes one.
PlaylistMoveEventArgs::PlaylistMoveEventArgs(QRV_SEQ_PARAMS, const Playlist& playlist_)
    : DataCommandEventArgs(QRV_SEQ_ARGS), playlist(playlist_), umId()
{
}

PlaylistMoveEventArgs::PlaylistMoveEventArgs(QRV_SEQ_PARAMS, const Playlist& playlist_, const UmId& umId_)
    : DataCommandEventArgs(QRV_SEQ_ARGS), playlist(playlist_), umId(umId_)
{
}

// Carries just the id of the playlist and not the playlist itself.
PlaylistDeletionEventArgs::PlaylistDeletionEventArgs(QRV_SEQ_PARAMS, const UmId& umId_)
    : DataCommandEventArgs(QRV_SEQ_ARGS), umId(umId_)
{
}

TimelineCreationEventArgs::TimelineCreationEventArgs(QRV_SEQ_PARAMS, const Timeline& timeline_)
    : DataCommandEventArgs(QRV_SEQ_ARGS), timeline(timeline_)
{
}

TimelineUpdateEventArgs::TimelineUpdateEventArgs(QRV_SEQ_PARAMS, const Timeline& timeline_)
    : DataCommandEventArgs(QRV_SEQ_ARGS), timeline(timeline_)
{
}

// Leaves umId value-initialised, as the playlist move does.
TimelineMoveEventArgs::TimelineMoveEventArgs(QRV_SEQ_PARAMS, const Timeline& timeline_)
    : DataCommandEventArgs(QRV_SEQ_ARGS), timeline(timeline_), umId()
{
}

TimelineMoveEventArgs::TimelineMoveEventArgs(QRV_SEQ_PARAMS, const Timeline& timeline_, const UmId& umId_)
    : DataCommandEventArgs(QRV_SEQ_ARGS), timeline(timeline_), umId(umId_)
{
}

TimelineDeletionEventArgs::TimelineDeletionEventArgs(QRV_SEQ_PARAMS, const UmId& umId_)
    : DataCommandEventArgs(QRV_SEQ_ARGS), umId(umId_)
{
}

// Derives straight from the command event and not from a timeline creation, update or move, so its
// type doesn't say which action failed. It has a result but no detail code.
TimelineFailedEventArgs::TimelineFailedEventArgs(QRV_SEQ_PARAMS, const UmId& umId_, OperationResult result_)
    : DataCommandEventArgs(QRV_SEQ_ARGS), umId(umId_), result(result_)
{
}

#undef QRV_SEQ_PARAMS
#undef QRV_SEQ_ARGS

// The channel goes to the base; the change says what happened, and the state comes with it.
RecorderStateChangedEventArgs::RecorderStateChangedEventArgs(const Data::Channels::Guid& channel_,
                                                             RecorderState::StatusChange change_,
                                                             const RecorderState& state_)
    : ChannelStatusEventArgs(channel_), change(change_), state(state_)
{
}

// Declaring a move constructor suppresses the implicit copy constructor, so this one has to be
// declared and defaulted explicitly.
RecorderStateChangedEventArgs::RecorderStateChangedEventArgs(const RecorderStateChangedEventArgs& other) = default;

// A state holds no resource worth taking over: moving copies.
RecorderStateChangedEventArgs::RecorderStateChangedEventArgs(RecorderStateChangedEventArgs&& other)
    : RecorderStateChangedEventArgs(static_cast<const RecorderStateChangedEventArgs&>(other))
{
}

RecorderStateChangedEventArgs::~RecorderStateChangedEventArgs() = default;

PlayerStateChangedEventArgs::PlayerStateChangedEventArgs(const Data::Channels::Guid& channel_,
                                                         PlayerState::StatusChange change_, const PlayerState& state_)
    : ChannelStatusEventArgs(channel_), change(change_), state(state_)
{
}

PlayerStateChangedEventArgs::PlayerStateChangedEventArgs(const PlayerStateChangedEventArgs& other) = default;

// Delegates to the copy constructor, as the recorder event does, so the source keeps its values
// after a move.
PlayerStateChangedEventArgs::PlayerStateChangedEventArgs(PlayerStateChangedEventArgs&& other)
    : PlayerStateChangedEventArgs(static_cast<const PlayerStateChangedEventArgs&>(other))
{
}

PlayerStateChangedEventArgs::~PlayerStateChangedEventArgs() = default;

} // namespace Qrv::Tavrolix::Notification
