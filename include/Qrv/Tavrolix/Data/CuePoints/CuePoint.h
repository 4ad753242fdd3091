#pragma once
// Cue points of the four controller users: one list for the live recording
// (the train) and one list per recorded clip, numbered 1 to 999 per list,
// capped (256 on the train, 32 per clip) and kept sorted by server and
// timecode; saving and restoring a user's train list per controller; and the
// events that tell registered handlers about each change.
#include <Qrv/Tavrolix/Data/Clips/Identifiers.h>
#include <Qrv/Tavrolix/Data/Notification/EventArgs.h>
#include <Qrv/Tavrolix/Data/Servers/ServerId.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Qrv::Data {

// Where a cue point lies: a timecode in one clip.
class CuePointData {
public:
    using UmId = Qrv::Tavrolix::Data::Clips::UmId;

    CuePointData() noexcept : tc(0), umId() {}
    CuePointData(long long tc_, const UmId& umId_) noexcept : tc(tc_), umId(umId_) {}

    long long GetTc() const noexcept { return tc; }
    void SetTc(long long value) noexcept { tc = value; }
    UmId GetUmId() const noexcept { return umId; }
    void SetUmId(const UmId& value) noexcept { umId = value; }

    // Same timecode and the same clip.
    bool Equals(const CuePointData& other) const noexcept { return tc == other.tc && umId == other.umId; }
    // std::invalid_argument "Null CuePointData" for a null address.
    bool Equals(const CuePointData* other) const;
    // By timecode only: negative, zero or positive.
    int CompareTo(const CuePointData& other) const noexcept { return tc < other.tc ? -1 : tc > other.tc ? 1 : 0; }
    // 1 for a null address.
    int CompareTo(const CuePointData* other) const noexcept { return other == nullptr ? 1 : CompareTo(*other); }

    bool operator==(const CuePointData& other) const noexcept { return Equals(other); }
    bool operator!=(const CuePointData& other) const noexcept { return !Equals(other); }
    bool operator<(const CuePointData& other) const noexcept { return CompareTo(other) < 0; }
    bool operator>(const CuePointData& other) const noexcept { return CompareTo(other) > 0; }
    bool operator<=(const CuePointData& other) const noexcept { return CompareTo(other) <= 0; }
    bool operator>=(const CuePointData& other) const noexcept { return CompareTo(other) >= 0; }

    std::int64_t tc;
    UmId umId;
};

} // namespace Qrv::Data

namespace Qrv::Tavrolix::BusinessObjects::CuePoints {

using Data::Clips::PyvId;
using Data::Clips::UmId;
using Data::Servers::ServerId;

class CuePoint : public Qrv::Data::CuePointData {
public:
    CuePoint() noexcept;
    CuePoint(long long tc, int pcx, char camera, const ServerId& server, const UmId& umId, const PyvId& pyvId,
             bool train) noexcept;
    CuePoint(long long tc, int pcx, char camera, const ServerId& server, const UmId& umId, bool train) noexcept;
    CuePoint(long long tc, int pcx, const ServerId& server, const UmId& umId, bool train) noexcept;

    int GetNumber() const noexcept { return number; }
    void SetNumber(int value) noexcept { number = value; }
    int GetPcx() const noexcept { return pcx; }
    void SetPcx(int value) noexcept { pcx = value; }
    char GetCamera() const noexcept { return camera; }
    void SetCamera(char value) noexcept { camera = value; }
    ServerId GetServerId() const noexcept { return serverId; }
    void SetServerId(const ServerId& value) noexcept { serverId = value; }
    PyvId GetPyvId() const noexcept { return pyvId; }
    void SetPyvId(const PyvId& value) noexcept { pyvId = value; }
    bool IsTrain() const noexcept { return train; }
    void SetTrain(bool value) noexcept { train = value; }
    int GetZoom() const noexcept { return zoom; }
    void SetZoom(int value) noexcept { zoom = value; }

    // By server, then by timecode: the order of every list.
    int CompareTo(const CuePoint& other) const noexcept;
    // Same server and same timecode; false for a null address.
    bool Equals(const CuePoint& other) const noexcept { return CompareTo(other) == 0; }
    bool Equals(const CuePoint* other) const noexcept { return other != nullptr && Equals(*other); }
    bool operator==(const CuePoint& other) const noexcept { return CompareTo(other) == 0; }
    bool operator!=(const CuePoint& other) const noexcept { return CompareTo(other) != 0; }
    bool operator<(const CuePoint& other) const noexcept { return CompareTo(other) < 0; }
    bool operator>(const CuePoint& other) const noexcept { return CompareTo(other) > 0; }

    std::int32_t number;
    std::int32_t pcx;
    char camera;
    ServerId serverId;
    PyvId pyvId;
    bool train;
    std::int32_t zoom;
};

using CuePointList = std::vector<CuePoint>;

// One clip's cue points. Copies share the list and the counter.
class CuePointClip {
public:
    // A placeholder: no list, no counter.
    CuePointClip() noexcept;
    CuePointClip(const UmId& umId, int capacity);

    UmId GetUmId() const noexcept { return umId; }
    bool Equals(const CuePointClip& other) const noexcept { return umId.Equals(other.umId); }
    bool Equals(const CuePointClip* other) const noexcept { return other != nullptr && Equals(*other); }
    bool EqualsFind(const CuePointClip& other) const noexcept { return Equals(other); }
    // std::invalid_argument "Null CuePointClip" for a null address.
    bool EqualsFind(const CuePointClip* other) const;
    bool operator==(const CuePointClip& other) const noexcept { return Equals(other); }

    int GetCuePointCount() const noexcept;
    // Empties the list; the counter stays.
    void ClearCuePointList() noexcept;
    // std::out_of_range outside the list.
    CuePoint GetItem(int i) const;
    std::shared_ptr<CuePointList> GetList() const noexcept { return list; }
    std::shared_ptr<std::int32_t> GetIndex() const noexcept { return index; }
    bool RemoveCuePoint(const CuePoint& cuePoint);

    UmId umId;
    std::shared_ptr<CuePointList> list;
    std::shared_ptr<std::int32_t> index;
    std::int32_t capacity;
};

class CuePointCopyCommand {
public:
    CuePointCopyCommand() noexcept;
    CuePointCopyCommand(const UmId& clipIdSource, bool train, const UmId& clipIdDestination, long long fieldIn,
                        long long fieldOut, char camera, const ServerId& server, const PyvId& pyvId) noexcept;

    UmId GetClipIdSource() const noexcept { return clipIdSource; }
    void SetClipIdSource(const UmId& value, bool train_) noexcept
    {
        clipIdSource = value;
        train = train_;
    }
    bool IsTrain() const noexcept { return train; }
    UmId GetClipIdDestination() const noexcept { return clipIdDestination; }
    void SetClipIdDestination(const UmId& value) noexcept { clipIdDestination = value; }
    long long GetFieldIn() const noexcept { return fieldIn; }
    void SetFieldIn(long long value) noexcept { fieldIn = value; }
    long long GetFieldOut() const noexcept { return fieldOut; }
    void SetFieldOut(long long value) noexcept { fieldOut = value; }
    ServerId GetServerId() const noexcept { return serverId; }
    void SetServerId(const ServerId& value) noexcept { serverId = value; }
    char GetCamera() const noexcept { return camera; }
    void SetCamera(char value) noexcept { camera = value; }
    PyvId GetPyvId() const noexcept { return pyvId; }
    void SetPyvId(const PyvId& value) noexcept { pyvId = value; }

    UmId clipIdSource;
    UmId clipIdDestination;
    std::int64_t fieldIn;
    std::int64_t fieldOut;
    char camera;
    ServerId serverId;
    PyvId pyvId;
    bool train;
};

class CuePointDeleteCommand {
public:
    CuePointDeleteCommand() noexcept : clipId(), train(false) {}
    CuePointDeleteCommand(const UmId& clipId_, bool train_) noexcept : clipId(clipId_), train(train_) {}

    UmId GetClipId() const noexcept { return clipId; }
    void SetClipId(const UmId& value, bool train_) noexcept
    {
        clipId = value;
        train = train_;
    }
    bool IsTrain() const noexcept { return train; }
    void Clear() noexcept
    {
        clipId = UmId::Empty();
        train = false;
    }
    bool operator==(const CuePointDeleteCommand& other) const noexcept
    {
        return clipId == other.clipId && train == other.train;
    }
    bool operator!=(const CuePointDeleteCommand& other) const noexcept { return !(*this == other); }

    UmId clipId;
    bool train;
};

class CuePointUserCommand {
public:
    enum cue_point_user_command : std::int32_t {};

    cue_point_user_command GetCommand() const noexcept { return command; }
    void SetCommand(const cue_point_user_command& value) noexcept { command = value; }

    cue_point_user_command command{};
};

// The cue points of one controller user. Copies share the lists and counters.
class CuePointUser {
public:
    static constexpr int DeleteSlots = 10;

    CuePointUser() : CuePointUser(256, 32) {}
    CuePointUser(int trainCapacity, int clipCapacity);

    // 2: added and numbered (cp takes its number and zoom); 1: a cue point of
    // the same server and timecode is in the list (cp takes it); 0: the list's
    // counter is spent.
    int AddCuePointToList(CuePoint& cp);
    bool RemoveCuePoint(const CuePoint& cp);
    bool RemoveCuePointToListOfClip(const CuePoint& cp);
    bool RemoveCuePointToListOfClip(const CuePoint& cp, const UmId& clip);
    bool RemoveCuePointClip(const CuePointClip& clip);
    void RemoveAllCuePoint();
    void ClearCuePointList() { RemoveAllCuePoint(); }
    void RemoveAllCuePoint(const CuePointDeleteCommand& command);
    void ClearCuePointList(UmId& clip);
    void RemoveAllclips();

    int GetCuePointCount(const UmId& clip, bool train) const;
    bool IsListEmpty() const;
    bool IsListEmpty(const UmId& clip, bool train) const;
    void GetCuePointList(const UmId& clip, bool train, std::vector<CuePoint>& out) const;
    void GetClipList(std::vector<CuePointClip>& out) const;
    int GetClipCount() const;

    // The list the cue point belongs to; a clip without an entry gets one.
    std::shared_ptr<CuePointList> GetList(const CuePoint& cp);
    bool GetList(const CuePoint& cp, std::shared_ptr<CuePointList>& out);
    // std::out_of_range "CuePoint not found" for a clip without an entry.
    std::shared_ptr<std::int32_t> GetIndex(const CuePoint& cp) const;
    int GetIndex() const;
    std::shared_ptr<CuePointList> GetCuePoints() const { return cuePoints; }

    bool FindCuePointInList(const CuePoint& key, CuePoint& out);
    bool FindCuePointAfter(const CuePoint& key, CuePoint& out);
    bool FindCuePointBefore(const CuePoint& key, CuePoint& out);
    bool FindCuePointInListByZoom(const CuePoint& key, CuePoint& out);

    void CopyCuePoint(const CuePointCopyCommand& command);
    // Appends the cue points to the train list as they are (no sort, no cap,
    // no numbering) and sets the train counter.
    void SetCuePoint(std::vector<CuePoint> list, int index);

    CuePointDeleteCommand GetCurrentClipToDelete(int slot) const;
    void SetCurrentClipToDelete(int slot, const CuePointDeleteCommand& command);
    void ClearAllCurrentClipToDelete();
    CuePointUserCommand::cue_point_user_command GetCurrentUserCommand() const { return userCommand.GetCommand(); }
    void SetCurrentUserCommand(const CuePointUserCommand::cue_point_user_command& command)
    {
        userCommand.SetCommand(command);
    }

    std::shared_ptr<std::int32_t> index;
    std::shared_ptr<CuePointList> cuePoints;
    std::int32_t trainCapacity;
    std::int32_t clipCapacity;
    std::shared_ptr<std::vector<CuePointClip>> clips;
    CuePointDeleteCommand clipsToDelete[DeleteSlots];
    CuePointUserCommand userCommand;

private:
    CuePointClip* FindClip(const UmId& clip) const;
};

// Saved train lists, by port (the user index) and controller.
class CuePointCache {
public:
    struct CacheItem {
        std::vector<CuePoint> cuePoints;
        std::int32_t index = 0;
    };
    using Key = std::pair<short, unsigned char>;

    bool HasCuePoints(short port, unsigned char controller) const;
    // The saved item, or an empty one.
    const CacheItem& GetCuePoints(short port, unsigned char controller) const;
    unsigned char SetPortAndController(short port, unsigned char controller);
    // Saved under the controller that works on the port now; nothing without one.
    void SetCuePoints(short port, const std::vector<CuePoint>& cuePoints, int index);

    std::map<short, Key> ports;
    std::map<Key, CacheItem> items;
};

enum class CuePointDbEventType : std::int32_t { Added = 1, Removed = 2, AlreadyExists = 3, RemovedAll = 4 };

class CuePointDbEventArgs : public Notification::EventArgs {
public:
    CuePointDbEventArgs(int user, CuePointDbEventType type);
    CuePointDbEventArgs(int user, CuePointDbEventType type, CuePointDeleteCommand deleteCommand);
    CuePointDbEventArgs(int user, CuePointDbEventType type, CuePoint cuePoint);
    ~CuePointDbEventArgs() override;

    std::int32_t user;
    CuePointDbEventType type;
    CuePointDeleteCommand deleteCommand;
    CuePoint cuePoint;
};

// The four users (0 to 3) and the cache. An operation given another user
// index does nothing and gives its neutral result.
class CuePointUsers {
public:
    static constexpr int UserCount = 4;

    CuePointUsers();
    CuePointUsers(const CuePointUsers&) = delete;
    CuePointUsers& operator=(const CuePointUsers&) = delete;

    int AddCuePoint(int user, CuePoint& cp);
    bool RemoveCuePoint(int user, const CuePoint& cp);
    void RemoveAllCuePointOfUser(int user);
    void RemoveAllCuePointOfUser(int user, const CuePointDeleteCommand& command);
    void RemoveAllCuePointOfClip(int user);
    void CopyCuePoint(int user, const CuePointCopyCommand& command);
    // The number of the cue point found (p takes it), or 0.
    int FindCuePoint(int user, CuePoint& p);
    int FindCuePointByZoom(int user, CuePoint& p);
    bool FindCuePointAfter(int user, const CuePoint& key, CuePoint& out);
    bool FindCuePointBefore(int user, const CuePoint& key, CuePoint& out);
    int GetCuePointCount(int user, const UmId& clip, bool train) const;
    void GetCuePointList(int user, const UmId& clip, bool train, std::vector<CuePoint>& out) const;
    void GetClipList(int user, std::vector<CuePointClip>& out) const;
    CuePointDeleteCommand GetCurrentClipToDelete(int user, int slot) const;
    void SetCurrentClipToDelete(int user, int slot, const CuePointDeleteCommand& command);
    void ClearAllCurrentClipToDelete(int user);
    CuePointUserCommand::cue_point_user_command GetCurrentUserCommand(int user) const;
    void SetCurrentUserCommand(int user, const CuePointUserCommand::cue_point_user_command& command);
    // The clip given as text, right-aligned in eight characters.
    bool IsListEmpty(int user, const std::string& clip, bool train) const;
    int GetCuePointCount(int user, const std::string& clip, bool train) const;
    void GetCuePointList(int user, const std::string& clip, bool train, std::vector<CuePoint>& out) const;

    void SetCuePointsIntoCache(short user);
    void SetCuePoint(unsigned char controller, int user);
    bool HasCacheCuePoints(int port, unsigned char controller) const;
    unsigned char SetCacheUser(int port, unsigned char controller);

    // A cue point from controller data: the server number times ten, the clip
    // text right-aligned in eight characters, zoom -1; the number is left as
    // it was. A refused server number throws std::invalid_argument after the
    // timecode is set.
    static void FillCuePoint(long long tc, int server, char camera, bool train, int pcx, const std::string& clip,
                             short position, CuePoint& out);
    static void InvokeCuePointDbCallback(CuePointDbEventArgs args);

    std::shared_ptr<CuePointUser> users[UserCount];
    CuePointCache cache;

    // Handlers of every cue-point event, shared by all instances.
    static Notification::Delegate<void(const CuePointDbEventArgs&)> cuePointDbDelegate;

private:
    CuePointUser* User(int user) const noexcept;
};

} // namespace Qrv::Tavrolix::BusinessObjects::CuePoints
