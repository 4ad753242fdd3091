/*
 * Keeps the display overrides for the players of a multiviewer, along with the links between
 * program and preview players. MultiviewerDataOverrides owns one PlayerDataOverrides per player
 * and hands out references through a checked index. PGMPreviewLink maps a program number to its
 * preview number and can be searched both ways, with -1 for no link. Two constant tables translate
 * the control and program types to text and back, and the string checks rely on that round trip.
 */
#include <Qrv/Tavrolix/Data/Multiviewer/PlayerDataOverrides.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

#include <stdexcept>

namespace Qrv::Tavrolix::Multiviewer {

namespace {

using ControlType = PlayerDataOverrides::ControlType;
using ProgramType = PlayerDataOverrides::ProgramType;

const Data::StringAssociation<ControlType> controlTypeConverter(
    {
        {ControlType::Full, "Full"},
        {ControlType::Lever, "Lever"},
        {ControlType::None, "None"},
    },
    ControlType::None);

const Data::StringAssociation<ProgramType> programTypeConverter(
    {
        {ProgramType::Preview, "Preview"},
        {ProgramType::Program, "Program"},
    },
    ProgramType::Program);

} // namespace

const std::string& ToString(ControlType value)
{
    return controlTypeConverter.ToString(value);
}

ControlType ToControlType(const std::string& text)
{
    return controlTypeConverter.ToType(text);
}

const std::string& ToString(ProgramType value)
{
    return programTypeConverter.ToString(value);
}

ProgramType ToProgramType(const std::string& text)
{
    return programTypeConverter.ToType(text);
}

// A value cast from a raw number may match no enumerator, and this rejects it.
bool IsValid(ControlType value)
{
    return value == ControlType::Lever || value == ControlType::Full || value == ControlType::None;
}

bool IsValid(ProgramType value)
{
    return value == ProgramType::Program || value == ProgramType::Preview;
}

// Converts the text to a value and back: only a text that returns unchanged is valid, so whatever
// ToType gives for an unknown text can't pass as a match.
bool IsControlTypeStringValid(const std::string& text)
{
    return IsValid(ToControlType(text)) && ToString(ToControlType(text)) == text;
}

bool IsProgramTypeStringValid(const std::string& text)
{
    return ToString(ToProgramType(text)) == text;
}

// Members not listed here, such as message, keep the initial value from their declaration.
PlayerDataOverrides::PlayerDataOverrides()
    : playerGuid(), blinkPositionY(-1), blinkPositionX(-1), browseCounterCurrent(-1), browseCounterMax(-1),
      currentPage(-1), currentBank(-1), currentServer(Data::Servers::ServerId::None())
{
}

PlayerDataOverrides::PlayerDataOverrides(PlayerDataOverrides&& other) noexcept
    : playerGuid(other.playerGuid), isFirstControlledMediaOutput(other.isFirstControlledMediaOutput),
      controlMode(other.controlMode), programMode(other.programMode), isPostRollEnabled(other.isPostRollEnabled),
      message(std::move(other.message)), clipCreationBoundaries(other.clipCreationBoundaries),
      blinkPositionY(other.blinkPositionY), blinkPositionX(other.blinkPositionX),
      browseCounterCurrent(other.browseCounterCurrent), browseCounterMax(other.browseCounterMax),
      currentPage(other.currentPage), currentBank(other.currentBank), currentServer(other.currentServer),
      isAudioMetersShown(other.isAudioMetersShown), isAdvancedPlaylistAudioEditing(other.isAdvancedPlaylistAudioEditing)
{
    // A moved-from string has unspecified content, so it is cleared; the source still has a
    // message, but an empty one.
    if (other.message.HasValue())
        other.message.ThisRef().clear();
}

// Takes the message text out first, lets the copy assignment handle the other members, then puts
// the text in place. The cast to const selects the copy assignment; without it this operator would
// call itself.
PlayerDataOverrides& PlayerDataOverrides::operator=(PlayerDataOverrides&& other) noexcept
{
    if (this != &other) {
        std::string text;
        const bool hasMessage = other.message.HasValue();
        if (hasMessage)
            text.swap(other.message.ThisRef());
        *this = static_cast<const PlayerDataOverrides&>(other);  // the message is now an empty text
        // The copy has given this object a message as well, so there is a text to swap with. The
        // source is left with an empty one.
        if (hasMessage)
            message.ThisRef().swap(text);
    }
    return *this;
}

MultiviewerDataOverrides::MultiviewerDataOverrides(unsigned int machineSerial, unsigned int playerCount)
    : count(playerCount)
{
    items.reserve(playerCount);
    for (unsigned int i = 0; i < playerCount; ++i) {
        items.emplace_back();
        // The identifier combines the player's index with the machine serial, which keeps players
        // of different machines apart.
        items.back().playerGuid =
            Data::Channels::Guid(Data::Channels::Guid::Type::Player, static_cast<int>(i), machineSerial);
    }
}

// Throws for a bad index, where the vector's own operator[] would be undefined behaviour.
PlayerDataOverrides& MultiviewerDataOverrides::operator[](unsigned int index)
{
    if (index >= items.size())
        throw std::out_of_range("MultiviewerDataOverrides: index out of range");
    return items[index];
}

const PlayerDataOverrides& MultiviewerDataOverrides::operator[](unsigned int index) const
{
    if (index >= items.size())
        throw std::out_of_range("MultiviewerDataOverrides: index out of range");
    return items[index];
}

// Shrinking drops players from the end. Growing may move the items, so references from operator[]
// must not be kept across this call.
void MultiviewerDataOverrides::Size(unsigned int newCount)
{
    if (newCount == count)
        return;
    count = newCount;
    items.resize(newCount);
}

// Links two different players numbered 0 to 5. After AddLink(0, 1), AddLink(2, 1) fails because
// preview 1 is taken, while AddLink(0, 3) replaces the link of program 0.
bool PGMPreviewLink::AddLink(unsigned int pgm, unsigned int preview)
{
    if (pgm > 5 || preview > 5 || pgm == preview || IsPreview(static_cast<int>(preview)))
        return false;
    links[static_cast<int>(pgm)] = static_cast<int>(preview);
    return true;
}

// Removing a program without a link does nothing.
void PGMPreviewLink::RemoveLink(int pgm)
{
    links.erase(pgm);
}

bool PGMPreviewLink::IsPreview(int preview) const
{
    return PGMForPreview(preview) != -1;
}

// The map is keyed by program, so this direction has to search the values. AddLink refuses a
// preview already in use, which leaves at most one match.
int PGMPreviewLink::PGMForPreview(int preview) const
{
    for (const auto& [pgm, linked] : links)
        if (linked == preview)
            return pgm;
    return -1;
}

int PGMPreviewLink::PreviewForPGM(int pgm) const
{
    auto found = links.find(pgm);
    return found == links.end() ? -1 : found->second;
}

} // namespace Qrv::Tavrolix::Multiviewer
