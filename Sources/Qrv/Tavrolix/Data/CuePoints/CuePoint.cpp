/*
 * Keeps numbered cue points per user, in one train list and in a table of clip entries that each
 * own a list and a number counter. CuePointUsers picks the user, passes the call on to its
 * CuePointUser and reports adds and removals of cue points through a static delegate. The train
 * flag of a cue point or command decides between the train list and the clip table. A cache keeps
 * copies of train lists by port and controller: a controller must first be set for the port,
 * clearing a user's train list then saves it, and SetCuePoint brings it back.
 */
#include <Qrv/Tavrolix/Data/CuePoints/CuePoint.h>

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace Qrv::Data {

// A null pointer throws instead of comparing as unequal.
bool CuePointData::Equals(const CuePointData* other) const
{
    if (other == nullptr)
        throw std::invalid_argument("Null CuePointData");
    return Equals(*other);
}

} // namespace Qrv::Data

namespace Qrv::Tavrolix::BusinessObjects::CuePoints {

namespace {

// Highest number a counter hands out. The check in AddCuePointToList comes before the increment,
// so 998 still yields 999 and the next new cue point is refused.
constexpr std::int32_t LastNumber = 999;

// A clip text right-aligned in eight characters; longer texts are cut to eight.
UmId PaddedUmId(const std::string& clip)
{
    // For example, "AB12" gets four leading spaces, while "AB12CD34-0001" becomes "AB12CD34".
    std::string text = clip.size() >= 8 ? clip.substr(0, 8) : std::string(8 - clip.size(), ' ') + clip;
    return UmId(text);
}

} // namespace

// ---- CuePoint ----

CuePoint::CuePoint() noexcept
    : CuePointData(), number(0), pcx(0), camera(0), serverId(ServerId::None()), pyvId(), train(false), zoom(0)
{
}

// number and zoom start at 0, which means not yet assigned; AddCuePointToList fills them in when
// it stores the cue point.
CuePoint::CuePoint(long long tc_, int pcx_, char camera_, const ServerId& server, const UmId& umId_,
                   const PyvId& pyvId_, bool train_) noexcept
    : CuePointData(tc_, umId_), number(0), pcx(pcx_), camera(camera_), serverId(server), pyvId(pyvId_),
      train(train_), zoom(0)
{
}

CuePoint::CuePoint(long long tc_, int pcx_, char camera_, const ServerId& server, const UmId& umId_,
                   bool train_) noexcept
    : CuePoint(tc_, pcx_, camera_, server, umId_, PyvId(), train_)
{
}

CuePoint::CuePoint(long long tc_, int pcx_, const ServerId& server, const UmId& umId_, bool train_) noexcept
    : CuePoint(tc_, pcx_, 0, server, umId_, PyvId(), train_)
{
}

int CuePoint::CompareTo(const CuePoint& other) const noexcept
{
    // The server decides first and the base comparison only breaks ties, so ordering by this
    // result groups the cue points of one server together.
    const int servers = serverId.CompareTo(other.serverId);
    return servers != 0 ? servers : CuePointData::CompareTo(other);
}

// ---- CuePointClip ----

CuePointClip::CuePointClip() noexcept : umId(), list(), index(), capacity(0) {}

// The list and the counter sit behind shared pointers, so a copy of an entry works on the same cue
// points and the same numbering as the entry it was copied from.
CuePointClip::CuePointClip(const UmId& umId_, int capacity_)
    : umId(umId_), list(std::make_shared<CuePointList>()), index(std::make_shared<std::int32_t>(0)),
      capacity(capacity_)
{
    // A negative capacity would turn into a huge unsigned size and make reserve throw, so it is
    // raised to 0 first.
    list->reserve(static_cast<std::size_t>(std::max(capacity_, 0)));
}

bool CuePointClip::EqualsFind(const CuePointClip* other) const
{
    if (other == nullptr)
        throw std::invalid_argument("Null CuePointClip");
    return Equals(*other);
}

int CuePointClip::GetCuePointCount() const noexcept
{
    // A default-constructed entry has no list at all; it counts as empty here and in the methods
    // below.
    return list ? static_cast<int>(list->size()) : 0;
}

void CuePointClip::ClearCuePointList() noexcept
{
    if (list)
        list->clear();
}

CuePoint CuePointClip::GetItem(int i) const
{
    // The sign is tested before the cast, because a negative index would become a large unsigned
    // one.
    if (!list || i < 0 || static_cast<std::size_t>(i) >= list->size())
        throw std::out_of_range("CuePointClip: item out of range");
    return (*list)[static_cast<std::size_t>(i)];
}

bool CuePointClip::RemoveCuePoint(const CuePoint& cuePoint)
{
    if (!list)
        return false;
    auto found = std::find(list->begin(), list->end(), cuePoint);
    if (found == list->end())
        return false;
    // Removes the first match alone; the entry's counter stays as it is, so the freed number is
    // not handed out again.
    list->erase(found);
    return true;
}

// ---- CuePointCopyCommand ----

CuePointCopyCommand::CuePointCopyCommand() noexcept
    : clipIdSource(), clipIdDestination(), fieldIn(0), fieldOut(0), camera(0), serverId(ServerId::None()), pyvId(),
      train(false)
{
}

// CopyCuePoint applies the in and out fields to train copies only; a copy from clip to clip takes
// the whole source list.
CuePointCopyCommand::CuePointCopyCommand(const UmId& source, bool train_, const UmId& destination, long long in,
                                         long long out, char camera_, const ServerId& server,
                                         const PyvId& pyvId_) noexcept
    : clipIdSource(source), clipIdDestination(destination), fieldIn(in), fieldOut(out), camera(camera_),
      serverId(server), pyvId(pyvId_), train(train_)
{
}

// ---- CuePointUser ----

CuePointUser::CuePointUser(int trainCapacity_, int clipCapacity_)
    : index(std::make_shared<std::int32_t>(0)), cuePoints(std::make_shared<CuePointList>()),
      trainCapacity(trainCapacity_), clipCapacity(clipCapacity_),
      clips(std::make_shared<std::vector<CuePointClip>>())
{
    cuePoints->reserve(static_cast<std::size_t>(std::max(trainCapacity_, 0)));
}

// The pointer leads into the clip table itself, so adding or erasing entries can invalidate it.
// Use it before the table changes, or keep the entry's shared list instead.
CuePointClip* CuePointUser::FindClip(const UmId& clip) const
{
    for (CuePointClip& entry : *clips)
        if (entry.umId == clip)
            return &entry;
    return nullptr;
}

// An unknown clip gets a new, empty entry, so the searches that come through here can also add to
// the table. The list is returned as a shared pointer and therefore stays valid when the table
// grows and moves its entries.
std::shared_ptr<CuePointList> CuePointUser::GetList(const CuePoint& cp)
{
    if (cp.train)
        return cuePoints;
    if (CuePointClip* entry = FindClip(cp.umId))
        return entry->list;
    // clipCapacity limits the cue points per clip; for the table it is just an initial
    // reservation, and more clips than that can be added.
    clips->reserve(static_cast<std::size_t>(std::max(clipCapacity, 0)));
    clips->emplace_back(cp.umId, clipCapacity);
    return clips->back().list;
}

// Cannot report a missing list, since the other overload creates one when needed; the result is
// therefore always true.
bool CuePointUser::GetList(const CuePoint& cp, std::shared_ptr<CuePointList>& out)
{
    out = GetList(cp);
    return true;
}

// Unlike GetList, this creates nothing and throws for an unknown clip. AddCuePointToList calls
// GetList first, so the entry is there by then.
std::shared_ptr<std::int32_t> CuePointUser::GetIndex(const CuePoint& cp) const
{
    if (cp.train)
        return index;
    if (CuePointClip* entry = FindClip(cp.umId))
        return entry->index;
    throw std::out_of_range("CuePoint not found");
}

// Gives the last number used in the train list; the clip entries have counters of their own.
int CuePointUser::GetIndex() const
{
    return *index;
}

// Returns 2 when the cue point was stored, 1 when an equal one was already there, in which case cp
// is overwritten with it, and 0 when the numbers are used up.
int CuePointUser::AddCuePointToList(CuePoint& cp)
{
    const std::shared_ptr<CuePointList> list = GetList(cp);
    // The search comes before the counter check, so a duplicate uses up no number and is still
    // recognised once the counter has reached its end.
    auto existing = std::find(list->begin(), list->end(), cp);
    if (existing != list->end()) {
        cp = *existing;
        return 1;
    }
    const std::shared_ptr<std::int32_t> counter = GetIndex(cp);
    if (*counter >= LastNumber)
        return 0;
    // Numbers rise from 1 and are not reused after a removal. A zoom of 0 takes over the number,
    // while any other value, such as the -1 set by FillCuePoint, is kept.
    cp.number = ++*counter;
    if (cp.zoom == 0)
        cp.zoom = cp.number;
    const std::int64_t limit = cp.train ? trainCapacity : clipCapacity;
    // A full list gives up its first element, which in a sorted list is the lowest and not the
    // oldest. With a limit of 32 and 32 stored, 33 exceeds 32, one goes and the list ends at 32
    // again. A limit of 0 or less still leaves room for the new cue point, and a restored list
    // above the limit loses one element per add.
    if (static_cast<std::int64_t>(list->size()) + 1 > limit && !list->empty())
        list->erase(list->begin());
    // A sorted list takes the new cue point at its place (after its equals,
    // as a stable sort would put it); a list that restored cue points left
    // unsorted is sorted whole.
    if (std::is_sorted(list->begin(), list->end())) {
        // upper_bound needs a sorted range, which is why the order is checked first.
        list->insert(std::upper_bound(list->begin(), list->end(), cp), cp);
    } else {
        list->push_back(cp);
        std::stable_sort(list->begin(), list->end());
    }
    return 2;
}

// Searches the train list alone; clip cue points go through RemoveCuePointToListOfClip.
bool CuePointUser::RemoveCuePoint(const CuePoint& cp)
{
    auto found = std::find(cuePoints->begin(), cuePoints->end(), cp);
    if (found == cuePoints->end())
        return false;
    cuePoints->erase(found);
    return true;
}

bool CuePointUser::RemoveCuePointToListOfClip(const CuePoint& cp)
{
    return cp.train ? RemoveCuePoint(cp) : RemoveCuePointToListOfClip(cp, cp.umId);
}

// Returns true whenever the clip entry itself goes, which includes an entry that was already
// empty. While cue points remain, the result tells whether cp was among them.
bool CuePointUser::RemoveCuePointToListOfClip(const CuePoint& cp, const UmId& clip)
{
    CuePointClip* entry = FindClip(clip);
    if (entry == nullptr)
        return false;
    if (entry->GetCuePointCount() > 0) {
        const bool removed = entry->RemoveCuePoint(cp);
        if (entry->GetCuePointCount() > 0)
            return removed;
    }
    // An entry left empty goes.
    RemoveCuePointClip(CuePointClip(*entry));
    return true;
}

bool CuePointUser::RemoveCuePointClip(const CuePointClip& clip)
{
    auto found = std::find(clips->begin(), clips->end(), clip);
    if (found == clips->end())
        return false;
    // Copies of the entry held elsewhere keep its list alive, since they share ownership of it.
    clips->erase(found);
    return true;
}

// Resets the counter together with the list, so the next train cue point is numbered 1 again. The
// clip entries are untouched.
void CuePointUser::RemoveAllCuePoint()
{
    cuePoints->clear();
    *index = 0;
}

void CuePointUser::RemoveAllCuePoint(const CuePointDeleteCommand& command)
{
    if (command.train) {
        RemoveAllCuePoint();
        return;
    }
    // Without a clip id there is nothing to match, and the table stays as it is.
    if (UmId::IsNullOrEmpty(command.clipId))
        return;
    if (CuePointClip* entry = FindClip(command.clipId)) {
        // The list is emptied before the entry goes, because copies from GetClipList share it and
        // would otherwise still show the cue points.
        entry->ClearCuePointList();
        // The distance from the start of the table turns the pointer into an iterator: for the
        // third entry it is 2, which gives begin() + 2.
        clips->erase(clips->begin() + (entry - clips->data()));
    }
}

// Keeps the entry and its counter, so numbering goes on where it stopped, unlike removing the
// clip, after which a new entry starts at 1.
void CuePointUser::ClearCuePointList(UmId& clip)
{
    if (CuePointClip* entry = FindClip(clip))
        entry->ClearCuePointList();
}

// Drops the entries without emptying their lists, so entries copied out earlier keep their cue
// points.
void CuePointUser::RemoveAllclips()
{
    clips->clear();
}

int CuePointUser::GetCuePointCount(const UmId& clip, bool train) const
{
    if (train)
        return static_cast<int>(cuePoints->size());
    const CuePointClip* entry = FindClip(clip);
    return entry == nullptr ? 0 : entry->GetCuePointCount();
}

bool CuePointUser::IsListEmpty() const
{
    return cuePoints->empty();
}

// An empty clip id and an unknown clip both count as empty; with train set, the clip id is not
// looked at.
bool CuePointUser::IsListEmpty(const UmId& clip, bool train) const
{
    if (train)
        return IsListEmpty();
    if (UmId::IsNullOrEmpty(clip))
        return true;
    const CuePointClip* entry = FindClip(clip);
    return entry == nullptr || entry->GetCuePointCount() == 0;
}

// Replaces the content of out with a copy of the list, but leaves out untouched when no entry
// matches the clip.
void CuePointUser::GetCuePointList(const UmId& clip, bool train, std::vector<CuePoint>& out) const
{
    if (train) {
        out = *cuePoints;
        return;
    }
    for (const CuePointClip& entry : *clips)
        if (entry.umId.Equals(clip) && entry.list)
            out = *entry.list;
}

void CuePointUser::GetClipList(std::vector<CuePointClip>& out) const
{
    // The entries are copied but their lists are shared, so later changes to a clip's cue points
    // show in the result as well.
    out = *clips;
}

int CuePointUser::GetClipCount() const
{
    return static_cast<int>(clips->size());
}

// Gives back the stored cue point, with its number and zoom, for a key that merely compares equal.
// out is written only on a hit.
bool CuePointUser::FindCuePointInList(const CuePoint& key, CuePoint& out)
{
    const std::shared_ptr<CuePointList> list = GetList(key);
    for (const CuePoint& cp : *list) {
        if (cp.Equals(key)) {
            out = cp;
            return true;
        }
    }
    return false;
}

// Takes the first cue point above the key on the same server, which is the nearest one as long as
// the list is sorted. In a list A, B, C of one server, a key equal to B gives C.
bool CuePointUser::FindCuePointAfter(const CuePoint& key, CuePoint& out)
{
    const std::shared_ptr<CuePointList> list = GetList(key);
    for (const CuePoint& cp : *list) {
        if (key < cp && cp.serverId == key.serverId) {
            out = cp;
            return true;
        }
    }
    return false;
}

// Walks the list from its end, so the first one below the key is the nearest in a sorted list:
// with A, B, C and a key equal to C it gives B.
bool CuePointUser::FindCuePointBefore(const CuePoint& key, CuePoint& out)
{
    const std::shared_ptr<CuePointList> list = GetList(key);
    for (auto it = list->rbegin(); it != list->rend(); ++it) {
        if (key > *it && it->serverId == key.serverId) {
            out = *it;
            return true;
        }
    }
    return false;
}

// Matches zoom and server instead of equality. A cue point added with zoom 0 carries its number
// there, so the fifth one of a fresh list is found under zoom 5.
bool CuePointUser::FindCuePointInListByZoom(const CuePoint& key, CuePoint& out)
{
    const std::shared_ptr<CuePointList> list = GetList(key);
    for (const CuePoint& cp : *list) {
        if (cp.zoom == key.zoom && cp.serverId == key.serverId) {
            out = cp;
            return true;
        }
    }
    return false;
}

// A train copy takes the cue points of one server with fieldIn and fieldOut both included; a clip
// copy takes every cue point of the source clip. Both store through AddCuePointToList, which
// numbers the copies anew and skips duplicates.
void CuePointUser::CopyCuePoint(const CuePointCopyCommand& command)
{
    if (command.train) {
        std::vector<CuePoint> selected;
        for (const CuePoint& cp : *cuePoints)
            if (cp.serverId == command.serverId && cp.tc >= command.fieldIn && cp.tc <= command.fieldOut)
                selected.push_back(cp);
        // Just the last clipCapacity cue points are copied, since the clip could not hold more.
        // With 40 selected and a capacity of 32, first is 8 and the elements 8 to 39 are used.
        const std::size_t keep = static_cast<std::size_t>(std::max(clipCapacity, 0));
        const std::size_t first = selected.size() > keep ? selected.size() - keep : 0;
        for (std::size_t i = first; i < selected.size(); ++i) {
            // number is left at 0 because the destination's counter assigns it, while the zoom is
            // carried over.
            CuePoint copy;
            copy.tc = selected[i].tc;
            copy.pcx = selected[i].pcx;
            copy.serverId = selected[i].serverId;
            copy.zoom = selected[i].zoom;
            copy.umId = command.clipIdDestination;
            copy.pyvId = command.pyvId;
            copy.camera = command.camera;
            copy.train = false;
            AddCuePointToList(copy);
        }
        return;
    }

    // Checked before the destination entry is created, so an unknown source leaves the table
    // unchanged.
    const bool sourceKnown = std::any_of(clips->begin(), clips->end(), [&](const CuePointClip& entry) {
        return entry.umId.Equals(command.clipIdSource);
    });
    if (!sourceKnown)
        return;
    clips->reserve(static_cast<std::size_t>(std::max(clipCapacity, 0)));
    clips->emplace_back(command.clipIdDestination, clipCapacity);
    // Entries are copied out (they share their lists), so the table may grow
    // while the copies are added.
    for (std::size_t k = 0; k < clips->size(); ++k) {
        const CuePointClip entry = (*clips)[k];
        if (!entry.umId.Equals(command.clipIdSource))
            continue;
        for (int i = 0; i < entry.GetCuePointCount(); ++i) {
            // The copy still holds the source's number, which is replaced when it is stored; a
            // zoom other than 0 survives.
            CuePoint copy = entry.GetItem(i);
            copy.umId = command.clipIdDestination;
            copy.pyvId = command.pyvId;
            copy.camera = command.camera;
            copy.serverId = command.serverId;
            copy.train = false;
            AddCuePointToList(copy);
        }
    }
}

// Appends to the train list without sorting or trimming, and sets the counter so that numbering
// continues after newIndex. The next new train cue point puts the list in order.
void CuePointUser::SetCuePoint(std::vector<CuePoint> list, int newIndex)
{
    cuePoints->insert(cuePoints->end(), list.begin(), list.end());
    *index = newIndex;
}

// A slot outside the range yields a default command, and the setter below ignores such a slot.
CuePointDeleteCommand CuePointUser::GetCurrentClipToDelete(int slot) const
{
    if (slot < 0 || slot >= DeleteSlots)
        return CuePointDeleteCommand();
    return clipsToDelete[slot];
}

void CuePointUser::SetCurrentClipToDelete(int slot, const CuePointDeleteCommand& command)
{
    if (slot >= 0 && slot < DeleteSlots)
        clipsToDelete[slot] = command;
}

void CuePointUser::ClearAllCurrentClipToDelete()
{
    for (CuePointDeleteCommand& command : clipsToDelete)
        command.Clear();
}

// ---- CuePointCache ----

bool CuePointCache::HasCuePoints(short port, unsigned char controller) const
{
    // True once a list has been stored for this pair, even an empty one.
    return items.count(Key(port, controller)) != 0;
}

const CuePointCache::CacheItem& CuePointCache::GetCuePoints(short port, unsigned char controller) const
{
    // A static object, so the returned reference stays valid when nothing is found.
    static const CacheItem empty;
    auto found = items.find(Key(port, controller));
    return found == items.end() ? empty : found->second;
}

// Records which controller the port's next SetCuePoints call stores under; a later call for the
// same port replaces it.
unsigned char CuePointCache::SetPortAndController(short port, unsigned char controller)
{
    ports[port] = Key(port, controller);
    return controller;
}

void CuePointCache::SetCuePoints(short port, const std::vector<CuePoint>& cuePoints, int index)
{
    // Without a controller recorded for the port there is no key to store under, and the cue
    // points are not cached.
    auto found = ports.find(port);
    if (found == ports.end())
        return;
    CacheItem& item = items[Key(port, found->second.second)];
    item.cuePoints = cuePoints;
    item.index = index;
}

// ---- CuePointDbEventArgs ----

CuePointDbEventArgs::CuePointDbEventArgs(int user_, CuePointDbEventType type_)
    : user(user_), type(type_), deleteCommand(), cuePoint()
{
}

CuePointDbEventArgs::CuePointDbEventArgs(int user_, CuePointDbEventType type_, CuePointDeleteCommand command)
    : user(user_), type(type_), deleteCommand(command), cuePoint()
{
}

CuePointDbEventArgs::CuePointDbEventArgs(int user_, CuePointDbEventType type_, CuePoint cp)
    : user(user_), type(type_), deleteCommand(), cuePoint(cp)
{
}

CuePointDbEventArgs::~CuePointDbEventArgs() = default;

// ---- CuePointUsers ----

Notification::Delegate<void(const CuePointDbEventArgs&)> CuePointUsers::cuePointDbDelegate;

// Each user gets room for 256 train cue points and 32 per clip.
CuePointUsers::CuePointUsers()
{
    for (auto& user : users)
        user = std::make_shared<CuePointUser>(256, 32);
}

CuePointUser* CuePointUsers::User(int user) const noexcept
{
    // The casts cover both ends with one comparison: -1 becomes the largest unsigned value and
    // fails the test like a number that is too high.
    return static_cast<unsigned int>(user) < static_cast<unsigned int>(UserCount) ? users[user].get() : nullptr;
}

// The delegate is static, so its subscribers hear about the users of every CuePointUsers object;
// the user number in the arguments tells whose list changed.
void CuePointUsers::InvokeCuePointDbCallback(CuePointDbEventArgs args)
{
    cuePointDbDelegate.Invoke(args);
}

int CuePointUsers::AddCuePoint(int user, CuePoint& cp)
{
    CuePointUser* u = User(user);
    if (u == nullptr)
        return 0;
    // The event is built after this call because cp then carries its assigned number, or the
    // stored cue point if it existed. A result of 0 raises no event.
    const int result = u->AddCuePointToList(cp);
    if (result == 2)
        InvokeCuePointDbCallback(CuePointDbEventArgs(user, CuePointDbEventType::Added, cp));
    else if (result == 1)
        InvokeCuePointDbCallback(CuePointDbEventArgs(user, CuePointDbEventType::AlreadyExists, cp));
    return result;
}

bool CuePointUsers::RemoveCuePoint(int user, const CuePoint& cp)
{
    CuePointUser* u = User(user);
    if (u == nullptr)
        return false;
    const bool removed = u->RemoveCuePointToListOfClip(cp);
    if (removed)
        InvokeCuePointDbCallback(CuePointDbEventArgs(user, CuePointDbEventType::Removed, cp));
    return removed;
}

void CuePointUsers::RemoveAllCuePointOfUser(int user)
{
    CuePointUser* u = User(user);
    if (u == nullptr)
        return;
    // The list must be cached before it is cleared, otherwise an empty list with counter 0 would
    // be saved.
    SetCuePointsIntoCache(static_cast<short>(user));
    u->RemoveAllCuePoint();
    InvokeCuePointDbCallback(
        CuePointDbEventArgs(user, CuePointDbEventType::RemovedAll, CuePointDeleteCommand(UmId::Empty(), true)));
}

// Unlike the overload without a command, this saves nothing to the cache. The event follows for
// every valid user, even when the command matched nothing.
void CuePointUsers::RemoveAllCuePointOfUser(int user, const CuePointDeleteCommand& command)
{
    CuePointUser* u = User(user);
    if (u == nullptr)
        return;
    u->RemoveAllCuePoint(command);
    InvokeCuePointDbCallback(CuePointDbEventArgs(user, CuePointDbEventType::RemovedAll, command));
}

void CuePointUsers::RemoveAllCuePointOfClip(int user)
{
    if (CuePointUser* u = User(user))
        u->RemoveAllclips();
}

// The copies are added directly in CuePointUser, so no Added events are raised for them.
void CuePointUsers::CopyCuePoint(int user, const CuePointCopyCommand& command)
{
    if (CuePointUser* u = User(user))
        u->CopyCuePoint(command);
}

// Returns the number of the stored cue point and fills p with it; 0 means not found or no such
// user, and p is then unchanged.
int CuePointUsers::FindCuePoint(int user, CuePoint& p)
{
    CuePointUser* u = User(user);
    CuePoint found;
    if (u == nullptr || !u->FindCuePointInList(p, found))
        return 0;
    p = found;
    return p.number;
}

int CuePointUsers::FindCuePointByZoom(int user, CuePoint& p)
{
    CuePointUser* u = User(user);
    CuePoint found;
    if (u == nullptr || !u->FindCuePointInListByZoom(p, found))
        return 0;
    p = found;
    return p.number;
}

bool CuePointUsers::FindCuePointAfter(int user, const CuePoint& key, CuePoint& out)
{
    CuePointUser* u = User(user);
    return u != nullptr && u->FindCuePointAfter(key, out);
}

bool CuePointUsers::FindCuePointBefore(int user, const CuePoint& key, CuePoint& out)
{
    CuePointUser* u = User(user);
    return u != nullptr && u->FindCuePointBefore(key, out);
}

int CuePointUsers::GetCuePointCount(int user, const UmId& clip, bool train) const
{
    const CuePointUser* u = User(user);
    return u == nullptr ? 0 : u->GetCuePointCount(clip, train);
}

void CuePointUsers::GetCuePointList(int user, const UmId& clip, bool train, std::vector<CuePoint>& out) const
{
    if (const CuePointUser* u = User(user))
        u->GetCuePointList(clip, train, out);
}

void CuePointUsers::GetClipList(int user, std::vector<CuePointClip>& out) const
{
    if (const CuePointUser* u = User(user))
        u->GetClipList(out);
}

CuePointDeleteCommand CuePointUsers::GetCurrentClipToDelete(int user, int slot) const
{
    const CuePointUser* u = User(user);
    return u == nullptr ? CuePointDeleteCommand() : u->GetCurrentClipToDelete(slot);
}

void CuePointUsers::SetCurrentClipToDelete(int user, int slot, const CuePointDeleteCommand& command)
{
    if (CuePointUser* u = User(user))
        u->SetCurrentClipToDelete(slot, command);
}

void CuePointUsers::ClearAllCurrentClipToDelete(int user)
{
    if (CuePointUser* u = User(user))
        u->ClearAllCurrentClipToDelete();
}

CuePointUserCommand::cue_point_user_command CuePointUsers::GetCurrentUserCommand(int user) const
{
    const CuePointUser* u = User(user);
    return u == nullptr ? CuePointUserCommand::cue_point_user_command{} : u->GetCurrentUserCommand();
}

void CuePointUsers::SetCurrentUserCommand(int user, const CuePointUserCommand::cue_point_user_command& command)
{
    if (CuePointUser* u = User(user))
        u->SetCurrentUserCommand(command);
}

// The clip text is brought to the eight-character form that FillCuePoint also uses, so both lead
// to the same id. An unknown user counts as empty.
bool CuePointUsers::IsListEmpty(int user, const std::string& clip, bool train) const
{
    const CuePointUser* u = User(user);
    return u == nullptr || u->IsListEmpty(PaddedUmId(clip), train);
}

int CuePointUsers::GetCuePointCount(int user, const std::string& clip, bool train) const
{
    const CuePointUser* u = User(user);
    return u == nullptr ? 0 : u->GetCuePointCount(PaddedUmId(clip), train);
}

void CuePointUsers::GetCuePointList(int user, const std::string& clip, bool train, std::vector<CuePoint>& out) const
{
    if (const CuePointUser* u = User(user))
        u->GetCuePointList(PaddedUmId(clip), train, out);
}

void CuePointUsers::SetCuePointsIntoCache(short user)
{
    // A negative user turns into a large port, -1 into 65535, so the check below needs no separate
    // test for the sign.
    const auto port = static_cast<unsigned short>(user);
    if (port >= UserCount)
        return;
    const CuePointUser& u = *users[port];
    cache.SetCuePoints(user, *u.cuePoints, u.GetIndex());
}

void CuePointUsers::SetCuePoint(unsigned char controller, int user)
{
    CuePointUser* u = User(user);
    if (u == nullptr)
        return;
    const CuePointCache::CacheItem& item = cache.GetCuePoints(static_cast<short>(user), controller);
    // A counter above 0 shows that the cached list had numbered cue points; otherwise the user's
    // train list and counter stay as they are.
    if (item.index > 0)
        u->SetCuePoint(item.cuePoints, item.index);
}

bool CuePointUsers::HasCacheCuePoints(int port, unsigned char controller) const
{
    return cache.HasCuePoints(static_cast<short>(port), controller);
}

unsigned char CuePointUsers::SetCacheUser(int port, unsigned char controller)
{
    return cache.SetPortAndController(static_cast<short>(port), controller);
}

void CuePointUsers::FillCuePoint(long long tc, int server, char camera, bool train, int pcx, const std::string& clip,
                                 short position, CuePoint& out)
{
    out.tc = tc;
    // The product is formed in long long so that the range check sees the true value: server 7
    // gives 70, while 300000000 gives 3000000000, which is above INT_MAX and throws.
    const long long number = 10LL * server;
    if (number > INT_MAX || number < INT_MIN)
        throw std::invalid_argument("invalid ServerId");
    const ServerId serverId(static_cast<int>(number));
    const UmId umId = PaddedUmId(clip);
    const PyvId pyvId(position, camera, serverId);
    out.serverId = serverId;
    out.camera = camera;
    out.train = train;
    out.pcx = pcx;
    out.umId = umId;
    out.pyvId = pyvId;
    // Any value other than 0 stops AddCuePointToList from replacing the zoom with the number.
    out.zoom = -1;
}

} // namespace Qrv::Tavrolix::BusinessObjects::CuePoints
