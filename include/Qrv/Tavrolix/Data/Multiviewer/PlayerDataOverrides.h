/*
 * Value classes through which an application replaces parts of the shown player data, and a small
 * table of program and preview links. A caller fills an object through setters, and a reader uses
 * the getters of the same name to learn whether a replacement exists. Absence is marked in two
 * ways: Optional fields are emptied with Delete, while position, counter and location numbers go
 * back to -1. MultiviewerDataOverrides keeps one object per player in a vector and hands out
 * references, so edits land in place. The link table shares no state with the overrides.
 */
#pragma once
// What the control application overrides of the data that the multiviewer
// shows about each player. An empty Optional, or -1, means the player's own
// data is shown.
#include <Qrv/Tavrolix/Data/Channels/Guid.h>
#include <Qrv/Tavrolix/Data/Optional.h>
#include <Qrv/Tavrolix/Data/Servers/ServerId.h>
#include <Qrv/TimePoints/TimePoint.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Qrv::Tavrolix::Multiviewer {

using Qrv::Tavrolix::Data::Optional;

// The in and out of a clip being created, each as a time point or a field count.
class ClipCreationBoundaries {
public:
    using TimePoint = Qrv::TimePoints::TimePoint;

    // Only the plain integer needs a start value here; the four Optional members rely on their own
    // default constructor.
    ClipCreationBoundaries() noexcept : extraValue(-1) {}

    Optional<TimePoint> TimePointIn() const { return timePointIn; }
    Optional<TimePoint> TimePointOut() const { return timePointOut; }
    // Setting a time point leaves the field count of the same end alone. After TimePointIn(t) and
    // FieldIn(10) both forms are present, and IsInTimePoint and IsInField both return true; call
    // DisableIn first to switch from one form to the other.
    void TimePointIn(const TimePoint& value) { timePointIn = value; }
    void TimePointIn(TimePoint&& value) { timePointIn = std::move(value); }
    void TimePointOut(const TimePoint& value) { timePointOut = value; }
    void TimePointOut(TimePoint&& value) { timePointOut = std::move(value); }
    Optional<unsigned int> FieldIn() const { return fieldIn; }
    Optional<unsigned int> FieldOut() const { return fieldOut; }
    // A count of 0 is a real boundary and differs from an empty Optional, so readers must test
    // HasValue and not compare with 0.
    void FieldIn(const unsigned int& value) { fieldIn = value; }
    void FieldOut(const unsigned int& value) { fieldOut = value; }

    // Here "In" means "expressed in", not the in point: one end is enough. With only FieldOut(50)
    // set, IsInField is true and IsInTimePoint is false.
    bool IsInTimePoint() const noexcept { return timePointIn.HasValue() || timePointOut.HasValue(); }
    bool IsInField() const noexcept { return fieldIn.HasValue() || fieldOut.HasValue(); }
    void DisableIn() noexcept
    {
        // Both forms are cleared, so the in end is gone whichever way it was given. The out end
        // stays, so IsInTimePoint or IsInField can still return true afterwards.
        timePointIn.Delete();
        fieldIn.Delete();
    }
    void DisableOut() noexcept
    {
        timePointOut.Delete();
        fieldOut.Delete();
    }

    // Starts at -1; DisableIn and DisableOut do not reset it.
    std::int32_t extraValue;
    Optional<TimePoint> timePointIn;
    Optional<TimePoint> timePointOut;
    Optional<unsigned int> fieldIn;
    Optional<unsigned int> fieldOut;
};

class PlayerDataOverrides {
public:
    // None is a value of its own: an override set to None is still an override, unlike an empty
    // Optional.
    enum class ControlType : std::int32_t { Lever = 0, Full = 1, None = 2 };
    enum class ProgramType : std::int32_t { Program = 0, Preview = 1 };

    // Every override disabled, an empty player identifier.
    PlayerDataOverrides();
    // The copy operations must be spelled out, because declaring the move operations below would
    // otherwise make the compiler delete them.
    PlayerDataOverrides(const PlayerDataOverrides&) = default;
    PlayerDataOverrides& operator=(const PlayerDataOverrides&) = default;
    // Takes over the message text; the source keeps its flag with an empty text.
    PlayerDataOverrides(PlayerDataOverrides&& other) noexcept;
    PlayerDataOverrides& operator=(PlayerDataOverrides&& other) noexcept;
    ~PlayerDataOverrides() = default;

    const Data::Channels::Guid& PlayerGuid() const noexcept { return playerGuid; }
    void PlayerGuid(const Data::Channels::Guid& value) noexcept { playerGuid = value; }

    // Three states: empty, true and false. A stored false is an active override, so check HasValue
    // before looking at the value.
    Optional<bool> IsFirstControlledMediaOutput() const { return isFirstControlledMediaOutput; }
    void IsFirstControlledMediaOutput(bool value) { isFirstControlledMediaOutput = value; }
    // Not the same as passing false to the setter, which would force the value to false instead of
    // giving it back to the player.
    void DisableIsFirstControlledMediaOutput() noexcept { isFirstControlledMediaOutput.Delete(); }

    Optional<ControlType> ControlMode() const { return controlMode; }
    void ControlMode(ControlType value) { controlMode = value; }
    void DisableControlMode() noexcept { controlMode.Delete(); }

    Optional<ProgramType> ProgramMode() const { return programMode; }
    void ProgramMode(ProgramType value) { programMode = value; }
    void DisableProgramMode() noexcept { programMode.Delete(); }

    Optional<bool> IsPostRollEnabled() const { return isPostRollEnabled; }
    void IsPostRollEnabled(bool value) { isPostRollEnabled = value; }
    void DisableIsPostRollEnabled() noexcept { isPostRollEnabled.Delete(); }

    Optional<std::string> Message() const { return message; }
    // An empty text still counts as a set message; only DisableMessage withdraws the override.
    void Message(const std::string& value) { message = value; }
    void DisableMessage() noexcept { message.Delete(); }

    Optional<bool> IsAudioMetersShown() const { return isAudioMetersShown; }
    void IsAudioMetersShown(bool value) { isAudioMetersShown = value; }
    void DisableIsAudioMetersShown() noexcept { isAudioMetersShown.Delete(); }

    Optional<bool> IsAdvancedPlaylistAudioEditing() const { return isAdvancedPlaylistAudioEditing; }
    void IsAdvancedPlaylistAudioEditing(bool value) { isAdvancedPlaylistAudioEditing = value; }
    void DisableIsAdvancedPlaylistAudioEditing() noexcept { isAdvancedPlaylistAudioEditing.Delete(); }

    // Returns a reference, so the caller edits the stored boundaries directly. There is no Disable
    // method for them here; call DisableIn and DisableOut on the result.
    ClipCreationBoundaries& GetClipCreationBoudaries() noexcept { return clipCreationBoundaries; }
    const ClipCreationBoundaries& GetClipCreationBoudaries() const noexcept { return clipCreationBoundaries; }

    int BlinkPositionX() const noexcept { return blinkPositionX; }
    int BlinkPositionY() const noexcept { return blinkPositionY; }
    // Both coordinates change in one call, so disabling cannot leave one of them at -1 and the
    // other at an old position.
    void BlinkPosition(int x, int y) noexcept
    {
        blinkPositionX = x;
        blinkPositionY = y;
    }
    void DisableBlink() noexcept { BlinkPosition(-1, -1); }

    int BrowseCounterCurrent() const noexcept { return browseCounterCurrent; }
    int BrowseCounterMax() const noexcept { return browseCounterMax; }
    // The numbers are stored as passed, without comparing them: BrowseCounter(3, 12) gives a
    // current of 3 and a maximum of 12.
    void BrowseCounter(int current, int max) noexcept
    {
        browseCounterCurrent = current;
        browseCounterMax = max;
    }
    void DisableBrowse() noexcept { BrowseCounter(-1, -1); }

    int CurrentPage() const noexcept { return currentPage; }
    int CurrentBank() const noexcept { return currentBank; }
    const Data::Servers::ServerId& CurrentServer() const noexcept { return currentServer; }
    // Page, bank and server form one location and are replaced together, so a new page is not
    // paired with the server of the previous location.
    void CurrentLocation(int page, int bank, const Data::Servers::ServerId& server) noexcept
    {
        currentPage = page;
        currentBank = bank;
        currentServer = server;
    }
    void DisableCurrentLocation() noexcept { CurrentLocation(-1, -1, Data::Servers::ServerId::None()); }

    Data::Channels::Guid playerGuid;
    Optional<bool> isFirstControlledMediaOutput;
    Optional<ControlType> controlMode;
    Optional<ProgramType> programMode;
    Optional<bool> isPostRollEnabled;
    Optional<std::string> message;
    ClipCreationBoundaries clipCreationBoundaries;
    // Y is declared before X, the reverse of the BlinkPosition parameters, so member initialisers
    // run in that order. None of the six integers from here to currentBank has a default value; a
    // constructor has to set them.
    std::int32_t blinkPositionY;
    std::int32_t blinkPositionX;
    std::int32_t browseCounterCurrent;
    std::int32_t browseCounterMax;
    std::int32_t currentPage;
    std::int32_t currentBank;
    Data::Servers::ServerId currentServer;
    Optional<bool> isAudioMetersShown;
    Optional<bool> isAdvancedPlaylistAudioEditing;
};

// Falling back to None and Program.
const std::string& ToString(PlayerDataOverrides::ControlType value);
// An unknown text and the text of None give the same result; call IsControlTypeStringValid first
// when the difference matters.
PlayerDataOverrides::ControlType ToControlType(const std::string& text);
const std::string& ToString(PlayerDataOverrides::ProgramType value);
PlayerDataOverrides::ProgramType ToProgramType(const std::string& text);
// Whether the value or the text has a row of its own.
bool IsValid(PlayerDataOverrides::ControlType value);
bool IsValid(PlayerDataOverrides::ProgramType value);
bool IsControlTypeStringValid(const std::string& text);
bool IsProgramTypeStringValid(const std::string& text);

// The overrides of every player of one server, element i for player i.
class MultiviewerDataOverrides {
public:
    // The serial gets no field of its own in this class, so it can only be used while the object
    // is being built.
    MultiviewerDataOverrides(unsigned int machineSerial, unsigned int playerCount);

    // std::out_of_range "MultiviewerDataOverrides: index out of range".
    PlayerDataOverrides& operator[](unsigned int index);
    const PlayerDataOverrides& operator[](unsigned int index) const;
    // New players get the defaults with an empty identifier.
    void Size(unsigned int count);

    // Kept separately from items.size(), so code that resizes items directly leaves this number
    // behind; go through Size.
    std::uint32_t count;
    // Growing a vector may move its elements, so do not keep a reference from operator[] across a
    // call to Size.
    std::vector<PlayerDataOverrides> items;
};

// Program numbers paired with preview numbers, both 0 to 5; a preview number
// belongs to at most one program.
class PGMPreviewLink {
public:
    // The parameters are unsigned, unlike those of the other methods: a -1 passed here arrives as
    // 4294967295, far above the limit of 5.
    bool AddLink(unsigned int pgm, unsigned int preview);
    void RemoveLink(int pgm);
    bool IsPreview(int preview) const;
    int PGMForPreview(int preview) const;
    int PreviewForPGM(int pgm) const;

    std::map<int, int> links;
};

} // namespace Qrv::Tavrolix::Multiviewer
