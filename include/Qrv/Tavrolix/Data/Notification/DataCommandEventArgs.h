/*
 * Describes data commands and their outcome to listeners. Each layer adds to the one below: the
 * command identifier, then the origin of the request, then the clip, group, playlist or timeline
 * concerned. The class itself tells the listener which operation took place and, for families with
 * outcome classes, whether it finished or failed. Outcome classes derive from the class of their
 * operation, so a handler for that class also receives them; timeline failures are the exception
 * and derive directly from the common command class. Whether a resource is local is asked through
 * a virtual method that the single-clip events replace.
 */
#pragma once
// Arguments of the events about data commands: on angles groups, clips, sets
// of clips, playlists and timelines; a Finished and a Failed class per family
// where the family has them. Every event holds full copies of what it was
// built from.
#include <Qrv/Tavrolix/Data/Clips/Clip.h>
#include <Qrv/Tavrolix/Data/Clips/Identifiers.h>
#include <Qrv/Tavrolix/Data/Clips/Train.h>
#include <Qrv/Tavrolix/Data/Guid.h>
#include <Qrv/Tavrolix/Data/Notification/EventArgs.h>
#include <Qrv/Tavrolix/Data/Sequences/Sequence.h>

#include <cstdint>

namespace Qrv::Tavrolix::Data {
// The outcome of a failed operation; its values belong to the application.
enum class OperationResult : std::int32_t {};
} // namespace Qrv::Tavrolix::Data

namespace Qrv::Tavrolix::Notification {

using Data::OperationResult;
using Data::Clips::Clip;
using Data::Clips::UmId;
using Data::Clips::Groups::AnglesGroup;
using Data::Sequences::Playlist;
using Data::Sequences::Timeline;

// Holds just the identifier, which lets a listener relate an event to the command it belongs to
// without knowing the concrete class.
class CommandEventArgs : public EventArgs {
public:
    explicit CommandEventArgs(const Data::Guid& commandId_) : commandId(commandId_) {}

    Data::Guid commandId;
};

// Common head of the data events. Pass these objects by reference or pointer: copying one into a
// variable of this type cuts off the clip, group or sequence of the derived class, and with it the
// derived IsLocalResource.
class DataCommandEventArgs : public CommandEventArgs {
public:
    // The type can hold numbers other than these two, which is why GetRequestSourceString has a
    // third answer for an unknown source.
    enum class RequestSource : std::int32_t { Local = 0, Network = 1 };

    // The stamp comes last here, after the command identifier. The angles group classes take it
    // first, so check the order when moving code between families.
    DataCommandEventArgs(unsigned int serial, RequestSource requestSource, unsigned int requestValue,
                         unsigned short requestIndex, const Data::Guid& commandId, long long stamp);

    // Whether the resource of the command lies on the machine of that serial.
    virtual bool IsLocalResource(unsigned int serial) const;
    // "Local", "Network" or "Unknown"; "LR", "NR" or "UR" in the short form.
    const char* GetRequestSourceString(bool shortForm) const noexcept;

    std::uint32_t serial;
    RequestSource requestSource;
    std::uint32_t requestValue;
    // Only 16 bits wide: a larger index is cut down when passed, so 65536 becomes 0.
    std::uint16_t requestIndex;
    // Not a constructor parameter, so the constructor has to choose the starting value itself.
    std::int32_t status;
    std::int64_t stamp;
};

// ---- Angles groups: the head comes from the group's identifier.

class AnglesGroupCreationEventArgs : public DataCommandEventArgs {
public:
    // Asks for no serial or request source, unlike the clip events, since these can be taken from
    // the group.
    AnglesGroupCreationEventArgs(long long stamp, const Data::Guid& commandId, const AnglesGroup& group);
    AnglesGroup group;
};
// Adds no field; the type alone carries the news of success. The inherited constructors keep it in
// step with the base class when parameters change there.
class AnglesGroupCreationFinishedEventArgs : public AnglesGroupCreationEventArgs {
public:
    using AnglesGroupCreationEventArgs::AnglesGroupCreationEventArgs;
};
// A handler that tests for AnglesGroupCreationEventArgs matches this class too, so test for the
// failure first when the two need different treatment.
class AnglesGroupCreationFailedEventArgs : public AnglesGroupCreationEventArgs {
public:
    // The result and its detail stand between the command identifier and the group, so the base
    // constructors cannot simply be inherited.
    AnglesGroupCreationFailedEventArgs(long long stamp, const Data::Guid& commandId, OperationResult result,
                                       short resultDetail, const AnglesGroup& group);
    // OperationResult has no named values here, so code in this header can store and pass it on
    // but not interpret it.
    OperationResult result;
    std::int16_t resultDetail;
};

// Carries the identifier alone, not a copy of the group, so a listener that needs the contents
// must have them already.
class AnglesGroupDeletionEventArgs : public DataCommandEventArgs {
public:
    AnglesGroupDeletionEventArgs(long long stamp, const Data::Guid& commandId,
                                 const Data::Clips::Groups::Guid& groupId);
    Data::Clips::Groups::Guid groupId;
};
class AnglesGroupDeletionFinishedEventArgs : public AnglesGroupDeletionEventArgs {
public:
    using AnglesGroupDeletionEventArgs::AnglesGroupDeletionEventArgs;
};
class AnglesGroupDeletionFailedEventArgs : public AnglesGroupDeletionEventArgs {
public:
    AnglesGroupDeletionFailedEventArgs(long long stamp, const Data::Guid& commandId, OperationResult result,
                                       short resultDetail, const Data::Clips::Groups::Guid& groupId);
    // Present only in the failed class; a listener holding the base type has to cast before it can
    // read the reason.
    OperationResult result;
    std::int16_t resultDetail;
};

// The one angles group event that is completed after construction: the sender adds the deleted
// clips one by one through AddClipDeleted, and should do so before listeners call IsClipDeleted.
class AnglesGroupUpdateEventArgs : public DataCommandEventArgs {
public:
    // Size of the fixed array below. Raising it makes every update event larger, as the
    // identifiers are stored inside the object.
    static constexpr int MaxDeletedClips = 15;

    AnglesGroupUpdateEventArgs(long long stamp, const Data::Guid& commandId, const AnglesGroup& group);

    // Among the deleted clips, compared on all 16 bytes.
    bool IsClipDeleted(const Data::Clips::Guid& clipId) const noexcept;
    // Stores the identifier once; beyond 15 identifiers the rest are dropped.
    void AddClipDeleted(const Data::Clips::Guid& clipId) noexcept;

    // The group as passed to the constructor; AddClipDeleted records identifiers beside it and has
    // no need to alter it.
    AnglesGroup group;
    // Only the first deletedClipCount entries count. Adding A, B and A again leaves two entries.
    // With 15 stored, a sixteenth identifier is dropped, and IsClipDeleted then answers false for
    // it.
    Data::Clips::Guid deletedClips[MaxDeletedClips];
    // Stays between 0 and MaxDeletedClips, and is the bound for any loop over deletedClips.
    std::int32_t deletedClipCount;
};
class AnglesGroupUpdateFinishedEventArgs : public AnglesGroupUpdateEventArgs {
public:
    using AnglesGroupUpdateEventArgs::AnglesGroupUpdateEventArgs;
};
// Inherits the deleted clip list as well, so a failure can also name the clips concerned.
class AnglesGroupUpdateFailedEventArgs : public AnglesGroupUpdateEventArgs {
public:
    AnglesGroupUpdateFailedEventArgs(long long stamp, const Data::Guid& commandId, OperationResult result,
                                     short resultDetail, const AnglesGroup& group);
    OperationResult result;
    std::int16_t resultDetail;
};

// ---- Clips: local when the clip's machine serial is the given one.

class ClipCreationEventArgs : public DataCommandEventArgs {
public:
    enum class CreationType : std::int32_t { Make = 0, Copy = 1, DabrimRestore = 2, GbeRestore = 3 };
    // Each push value is its plain counterpart plus 3: Sdti 0 and PushSdti 3, Gbe 1 and PushGbe 4,
    // Unknown 2 and PushUnknown 5. Keep that spacing when adding values.
    enum class NetworkType : std::int32_t { Sdti = 0, Gbe = 1, Unknown = 2, PushSdti = 3, PushGbe = 4, PushUnknown = 5 };

    // The serial given here belongs to the event head. The locality test looks at the machine
    // serial of a clip instead, so the two may differ.
    ClipCreationEventArgs(unsigned int serial, RequestSource requestSource, unsigned int requestValue,
                          unsigned short requestIndex, const Data::Guid& commandId, long long stamp,
                          const Clip& firstClip, const Clip& secondClip, CreationType creationType,
                          NetworkType networkType);

    // The parameter has the same name as the inherited serial field and hides it; write
    // this->serial to reach the field.
    bool IsLocalResource(unsigned int serial) const override;
    const char* GetCreationTypeString() const noexcept;
    const char* GetNetworkTypeString() const noexcept;

    // Both clips are held by value, so copying the event copies two whole clips; prefer passing it
    // by reference.
    Clip firstClip;
    Clip secondClip;
    CreationType creationType;
    NetworkType networkType;
};
class ClipCreationFinishedEventArgs : public ClipCreationEventArgs {
public:
    using ClipCreationEventArgs::ClipCreationEventArgs;
};
class ClipCreationFailedEventArgs : public ClipCreationEventArgs {
public:
    // Result and detail go after the stamp and before the clips, an order that the other failed
    // clip events follow too.
    ClipCreationFailedEventArgs(unsigned int serial, RequestSource requestSource, unsigned int requestValue,
                                unsigned short requestIndex, const Data::Guid& commandId, long long stamp,
                                OperationResult result, short resultDetail, const Clip& firstClip,
                                const Clip& secondClip, CreationType creationType, NetworkType networkType);
    OperationResult result;
    std::int16_t resultDetail;
};

// Has the same fields as ClipMoveEventArgs but is not related to it, so a handler for updates does
// not receive moves.
class ClipUpdateEventArgs : public DataCommandEventArgs {
public:
    ClipUpdateEventArgs(unsigned int serial, RequestSource requestSource, unsigned int requestValue,
                        unsigned short requestIndex, const Data::Guid& commandId, long long stamp,
                        const Clip& firstClip, const Clip& secondClip);
    bool IsLocalResource(unsigned int serial) const override;
    Clip firstClip;
    Clip secondClip;
};
// Needs its own constructor because of the extra flag, unlike the finished classes for creation
// and move, which inherit theirs.
class ClipUpdateFinishedEventArgs : public ClipUpdateEventArgs {
public:
    // The flag comes before the clips and has no default, whereas ClipDeletionFinishedEventArgs
    // takes it last and defaults it to false.
    ClipUpdateFinishedEventArgs(unsigned int serial, RequestSource requestSource, unsigned int requestValue,
                                unsigned short requestIndex, const Data::Guid& commandId, long long stamp,
                                bool finishedFlag, const Clip& firstClip, const Clip& secondClip);
    bool finishedFlag;
};
class ClipUpdateFailedEventArgs : public ClipUpdateEventArgs {
public:
    ClipUpdateFailedEventArgs(unsigned int serial, RequestSource requestSource, unsigned int requestValue,
                              unsigned short requestIndex, const Data::Guid& commandId, long long stamp,
                              OperationResult result, short resultDetail, const Clip& firstClip,
                              const Clip& secondClip);
    OperationResult result;
    std::int16_t resultDetail;
};

// Kept as a type of its own so that listeners can tell a move from an update by class alone.
class ClipMoveEventArgs : public DataCommandEventArgs {
public:
    ClipMoveEventArgs(unsigned int serial, RequestSource requestSource, unsigned int requestValue,
                      unsigned short requestIndex, const Data::Guid& commandId, long long stamp, const Clip& firstClip,
                      const Clip& secondClip);
    bool IsLocalResource(unsigned int serial) const override;
    Clip firstClip;
    Clip secondClip;
};
class ClipMoveFinishedEventArgs : public ClipMoveEventArgs {
public:
    using ClipMoveEventArgs::ClipMoveEventArgs;
};
class ClipMoveFailedEventArgs : public ClipMoveEventArgs {
public:
    ClipMoveFailedEventArgs(unsigned int serial, RequestSource requestSource, unsigned int requestValue,
                            unsigned short requestIndex, const Data::Guid& commandId, long long stamp,
                            OperationResult result, short resultDetail, const Clip& firstClip, const Clip& secondClip);
    OperationResult result;
    std::int16_t resultDetail;
};

// Unlike creation, update and move, a deletion refers to one clip, held as a full copy, so
// listeners can still read its data from the event.
class ClipDeletionEventArgs : public DataCommandEventArgs {
public:
    // The last two parameters have the same type, so swapping them compiles without complaint.
    ClipDeletionEventArgs(unsigned int serial, RequestSource requestSource, unsigned int requestValue,
                          unsigned short requestIndex, const Data::Guid& commandId, long long stamp, const Clip& clip,
                          unsigned char byte1, unsigned char byte2);
    bool IsLocalResource(unsigned int serial) const override;
    Clip clip;
    std::uint8_t byte1;
    std::uint8_t byte2;
};
class ClipDeletionFinishedEventArgs : public ClipDeletionEventArgs {
public:
    // Leaving out the last argument gives an event whose finishedFlag is false.
    ClipDeletionFinishedEventArgs(unsigned int serial, RequestSource requestSource, unsigned int requestValue,
                                  unsigned short requestIndex, const Data::Guid& commandId, long long stamp,
                                  const Clip& clip, unsigned char byte1, unsigned char byte2,
                                  bool finishedFlag = false);
    bool finishedFlag;
};
class ClipDeletionFailedEventArgs : public ClipDeletionEventArgs {
public:
    // Three bytes and two flags follow one another, and C++ converts between bool and unsigned
    // char silently. A misplaced argument therefore still compiles: true passed as byte3 is stored
    // as 1.
    ClipDeletionFailedEventArgs(unsigned int serial, RequestSource requestSource, unsigned int requestValue,
                                unsigned short requestIndex, const Data::Guid& commandId, long long stamp,
                                OperationResult result, short resultDetail, const Clip& clip, unsigned char byte1,
                                unsigned char byte2, unsigned char byte3, bool flag1, bool flag2);
    OperationResult result;
    std::int16_t resultDetail;
    // This byte and the two flags exist only for failures; the finished event has no counterpart
    // for them apart from its single flag.
    std::uint8_t byte3;
    bool flag1;
    bool flag2;
};

class ClipPushEventArgs : public DataCommandEventArgs {
public:
    // Has no named values, but the fixed 32-bit base lets it hold any std::int32_t, so a number
    // can be cast to it and back without loss.
    enum class PushType : std::int32_t {};

    ClipPushEventArgs(unsigned int serial, RequestSource requestSource, unsigned int requestValue,
                      unsigned short requestIndex, const Data::Guid& commandId, long long stamp, const Clip& clip,
                      unsigned int pushValue, PushType pushType);
    bool IsLocalResource(unsigned int serial) const override;
    Clip clip;
    std::uint32_t pushValue;
    PushType pushType;
};
// The only push class with a second clip; the base and failed classes carry just one.
class ClipPushFinishedEventArgs : public ClipPushEventArgs {
public:
    // The second clip sits directly after the first, ahead of the push value. Both have the same
    // type, so their order is not checked by the compiler.
    ClipPushFinishedEventArgs(unsigned int serial, RequestSource requestSource, unsigned int requestValue,
                              unsigned short requestIndex, const Data::Guid& commandId, long long stamp,
                              const Clip& clip, const Clip& secondClip, unsigned int pushValue, PushType pushType);
    Clip secondClip;
};
// Reports the one clip together with the push value and type, so a listener can see which push
// failed.
class ClipPushFailedEventArgs : public ClipPushEventArgs {
public:
    ClipPushFailedEventArgs(unsigned int serial, RequestSource requestSource, unsigned int requestValue,
                            unsigned short requestIndex, const Data::Guid& commandId, long long stamp,
                            OperationResult result, short resultDetail, const Clip& clip, unsigned int pushValue,
                            PushType pushType);
    OperationResult result;
    std::int16_t resultDetail;
};

// ---- Sets of clips.

class MassClipUpdateEventArgs : public DataCommandEventArgs {
public:
    // Carries a single number instead of clips. As there is no clip to ask, IsLocalResource is not
    // replaced, and the answer comes from DataCommandEventArgs.
    MassClipUpdateEventArgs(unsigned int serial, RequestSource requestSource, unsigned int requestValue,
                            unsigned short requestIndex, const Data::Guid& commandId, long long stamp,
                            unsigned int value);
    std::uint32_t value;
};
// The family has no finished class, so a handler must check for this type to separate a failure
// from the plain event.
class MassClipUpdateFailedEventArgs : public MassClipUpdateEventArgs {
public:
    MassClipUpdateFailedEventArgs(unsigned int serial, RequestSource requestSource, unsigned int requestValue,
                                  unsigned short requestIndex, const Data::Guid& commandId, long long stamp,
                                  OperationResult result, short resultDetail, unsigned int value);
    OperationResult result;
    std::int16_t resultDetail;
};

// Same shape as MassClipUpdateEventArgs but unrelated to it; only the class says that the clips
// were deleted and not updated.
class MassClipDeletionEventArgs : public DataCommandEventArgs {
public:
    MassClipDeletionEventArgs(unsigned int serial, RequestSource requestSource, unsigned int requestValue,
                              unsigned short requestIndex, const Data::Guid& commandId, long long stamp,
                              unsigned int value);
    std::uint32_t value;
};
class MassClipDeletionFailedEventArgs : public MassClipDeletionEventArgs {
public:
    // The value comes last, after result and detail. All three are number-like, but
    // OperationResult is a scoped enum, so a bare integer in its place does not compile.
    MassClipDeletionFailedEventArgs(unsigned int serial, RequestSource requestSource, unsigned int requestValue,
                                    unsigned short requestIndex, const Data::Guid& commandId, long long stamp,
                                    OperationResult result, short resultDetail, unsigned int value);
    OperationResult result;
    std::int16_t resultDetail;
};

// ---- Playlists and timelines: request value and index 0.

class PlaylistCreationEventArgs : public DataCommandEventArgs {
public:
    // Leaves out the request value and index that clip events take, so the stamp follows the
    // command identifier directly.
    PlaylistCreationEventArgs(unsigned int serial, RequestSource requestSource, const Data::Guid& commandId,
                              long long stamp, const Playlist& playlist);
    Playlist playlist;
};
class PlaylistUpdateEventArgs : public DataCommandEventArgs {
public:
    PlaylistUpdateEventArgs(unsigned int serial, RequestSource requestSource, const Data::Guid& commandId,
                            long long stamp, const Playlist& playlist);
    Playlist playlist;
};
// The single playlist event with both a whole playlist and a separate UmId.
class PlaylistMoveEventArgs : public DataCommandEventArgs {
public:
    // Takes no UmId, so a listener cannot tell from the type whether umId was supplied by the
    // sender.
    PlaylistMoveEventArgs(unsigned int serial, RequestSource requestSource, const Data::Guid& commandId,
                          long long stamp, const Playlist& playlist);
    PlaylistMoveEventArgs(unsigned int serial, RequestSource requestSource, const Data::Guid& commandId,
                          long long stamp, const Playlist& playlist, const UmId& umId);
    Playlist playlist;
    UmId umId;
};
// Holds only the identifier, so a listener has to look up any other playlist data on its own.
class PlaylistDeletionEventArgs : public DataCommandEventArgs {
public:
    PlaylistDeletionEventArgs(unsigned int serial, RequestSource requestSource, const Data::Guid& commandId,
                              long long stamp, const UmId& umId);
    UmId umId;
};

class TimelineCreationEventArgs : public DataCommandEventArgs {
public:
    TimelineCreationEventArgs(unsigned int serial, RequestSource requestSource, const Data::Guid& commandId,
                              long long stamp, const Timeline& timeline);
    Timeline timeline;
};
class TimelineUpdateEventArgs : public DataCommandEventArgs {
public:
    TimelineUpdateEventArgs(unsigned int serial, RequestSource requestSource, const Data::Guid& commandId,
                            long long stamp, const Timeline& timeline);
    Timeline timeline;
};
// Mirrors PlaylistMoveEventArgs with a timeline in place of the playlist; a change to one move
// event probably concerns the other.
class TimelineMoveEventArgs : public DataCommandEventArgs {
public:
    TimelineMoveEventArgs(unsigned int serial, RequestSource requestSource, const Data::Guid& commandId,
                          long long stamp, const Timeline& timeline);
    TimelineMoveEventArgs(unsigned int serial, RequestSource requestSource, const Data::Guid& commandId,
                          long long stamp, const Timeline& timeline, const UmId& umId);
    Timeline timeline;
    UmId umId;
};
class TimelineDeletionEventArgs : public DataCommandEventArgs {
public:
    TimelineDeletionEventArgs(unsigned int serial, RequestSource requestSource, const Data::Guid& commandId,
                              long long stamp, const UmId& umId);
    UmId umId;
};
// One class serves the failures of timeline commands, whatever the operation. It derives from none
// of the timeline classes above, so their handlers do not receive it, and the command identifier
// is what ties it to a request. It has a result but no detail number, unlike the failed clip
// events.
class TimelineFailedEventArgs : public DataCommandEventArgs {
public:
    TimelineFailedEventArgs(unsigned int serial, RequestSource requestSource, const Data::Guid& commandId,
                            long long stamp, const UmId& umId, OperationResult result);
    UmId umId;
    OperationResult result;
};

} // namespace Qrv::Tavrolix::Notification
