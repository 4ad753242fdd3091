/*
 * Compares, copies and prints sequences and their elements, and packs ids into the fixed bytes of
 * two Guid types. Equality is layered: the operator== of an element or sequence first calls the
 * Equals it shares with its sibling types, which also compares GetType, and then compares the
 * fields of its own kind, with lists going through SameList. In the Guids, constructors write
 * digits at fixed byte offsets and the getters read the same offsets, so both sides must change
 * together.
 */
#include <Qrv/Tavrolix/Data/Guid.h>
#include <Qrv/Tavrolix/Data/Sequences/Sequence.h>

#include "../Bcd.h"
#include "../TypedGuid.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace Qrv::Tavrolix::Data::Sequences {

namespace {

// Serves three element types, since auto accepts whatever has these five members;
// AudioVideoElement compares its further fields in its own operator==.
bool OwnWordsEqual(const auto& a, const auto& b) noexcept
{
    return a.ownWordA == b.ownWordA && a.ownWordC == b.ownWordC && a.ownWordB == b.ownWordB &&
           a.ownLongA == b.ownLongA && a.ownLongB == b.ownLongB;
}

// The effective sizes must agree first, then the items that both vectors hold are compared in
// order. If both effective sizes are 3 but one vector is empty, common is 0 and the lists count as
// equal.
template <class T>
bool SameList(std::uint32_t countA, const std::vector<T>& a, std::uint32_t countB, const std::vector<T>& b) noexcept
{
    if (EffectiveSize(countA, a) != EffectiveSize(countB, b))
        return false;
    // A list that carries only its count has no items to compare.
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

} // namespace

// Orders by server first and by number only within one server. The subtraction is unsigned because
// it then wraps, where signed overflow would be undefined. Server 10 against server 30 gives -20
// whatever the numbers are.
int SequenceId::CompareTo(const SequenceId& other) const noexcept
{
    const std::uint32_t servers =
        static_cast<std::uint32_t>(serverId.value) - static_cast<std::uint32_t>(other.serverId.value);
    if (servers != 0)
        return static_cast<int>(servers);
    return static_cast<int>(static_cast<std::uint32_t>(number) - static_cast<std::uint32_t>(other.number));
}

// Number 7 on server 10 gives "007/   10": zeros fill the number to three digits, and
// ServerId::ToString fills its part to five characters with spaces.
std::string SequenceId::ToString() const
{
    // Sixteen bytes hold the longest int, eleven characters with its sign, plus the terminator.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", static_cast<int>(number));
    return std::string(digits) + "/" + serverId.ToString();
}

bool Element::Equals(const Element& other) const noexcept
{
    if (GetType() != other.GetType() || elementId != other.elementId || wordA != other.wordA || umId != other.umId)
        return false;
    if (wordB != other.wordB || wordC != other.wordC || wordD != other.wordD || wordE != other.wordE)
        return false;
    // Cross products make 1/2 equal to 2/4 (1 * 4 == 2 * 2) without dividing. Widening before the
    // multiplication keeps 32-bit factors from overflowing.
    if (std::int64_t{ratioNumerator} * other.ratioDenominator != std::int64_t{other.ratioNumerator} * ratioDenominator)
        return false;
    // An optionalIndex of -1 marks an absent optional part. Both sides must agree on that, and
    // when both are absent a difference in optionalValue is ignored.
    if ((optionalIndex == -1) != (other.optionalIndex == -1))
        return false;
    if (optionalIndex == -1)
        return true;
    return optionalIndex == other.optionalIndex && optionalValue == other.optionalValue;
}

bool operator==(const VideoElement& a, const VideoElement& b) noexcept
{
    return a.Equals(b) && OwnWordsEqual(a, b);
}

bool operator==(const AudioElement& a, const AudioElement& b) noexcept
{
    return a.Equals(b) && OwnWordsEqual(a, b);
}

bool operator==(const AudioVideoElement& a, const AudioVideoElement& b) noexcept
{
    return a.Equals(b) && OwnWordsEqual(a, b) && a.ownWordD == b.ownWordD && a.ownWordF == b.ownWordF &&
           a.ownWordE == b.ownWordE && a.ownWordH == b.ownWordH && a.ownWordG == b.ownWordG &&
           a.ownLongC == b.ownLongC;
}

Sequence::~Sequence() = default;

bool Sequence::Equals(const Sequence& other) const noexcept
{
    if (GetType() != other.GetType() || id.serverId != other.id.serverId || id.number != other.id.number ||
        umId != other.umId)
        return false;
    if (varId != other.varId || name != other.name)
        return false;
    if (referenceTimecode.HasValue() != other.referenceTimecode.HasValue())
        return false;
    // The four regen settings count only when both sides have a reference timecode. Without one,
    // sequences that differ just in these settings are equal.
    if (referenceTimecode.HasValue()) {
        if (!(referenceTimecode.ThisRef() == other.referenceTimecode.ThisRef()))
            return false;
        if (regenBase != other.regenBase || regenOutput != other.regenOutput || regenSource != other.regenSource ||
            regenType != other.regenType)
            return false;
    }
    return wideA == other.wideA && wideB == other.wideB && wordA == other.wordA && wordB == other.wordB &&
           wordC == other.wordC;
}

Playlist::~Playlist() = default;

// The caller owns the copy, which stays a Playlist behind the Sequence pointer.
std::unique_ptr<Sequence> Playlist::Clone() const
{
    return std::make_unique<Playlist>(*this);
}

bool Playlist::operator==(const Playlist& other) const noexcept
{
    return Equals(other) && SameList(elementCount, elements, other.elementCount, other.elements) &&
           secondUmId == other.secondUmId;
}

Timeline::Timeline(const Timeline& other) = default;
Timeline::~Timeline() = default;

std::unique_ptr<Sequence> Timeline::Clone() const
{
    return std::make_unique<Timeline>(*this);
}

bool Timeline::operator==(const Timeline& other) const noexcept
{
    if (!Equals(other) || timelineWordB != other.timelineWordB || timelineWordA != other.timelineWordA ||
        audioTracks.size() != other.audioTracks.size())
        return false;
    if (!SameList(videoElementCount, videoElements, other.videoElementCount, other.videoElements))
        return false;
    // Tracks are matched by position, and the size check above keeps the index valid for the other
    // timeline.
    for (std::size_t i = 0; i < audioTracks.size(); ++i) {
        const AudioTrack& a = audioTracks[i];
        const AudioTrack& b = other.audioTracks[i];
        if (a.trackWord != b.trackWord || !SameList(a.elementCount, a.elements, b.elementCount, b.elements))
            return false;
    }
    return true;
}

// Keeps at most the first eight bytes of the text and adds no terminator. A shorter text leaves
// the rest of the field unwritten.
Guid::Guid(const std::string& umId) noexcept
{
    std::memcpy(bytes, umId.data(), std::min<std::size_t>(umId.size(), 8));
}

Guid::Guid(const std::string& umId, unsigned int channelIndexWithLocalCopy, unsigned int offsetInChannelStorage) noexcept
    : Guid(umId)
{
    // The index is stored plus one: index 0 is written as 1 and ChannelIndexWithLocalCopy turns it
    // back into 0, while a stored 0 reads as -1.
    Bcd::WriteDigits(bytes + 8, 2, static_cast<std::uint32_t>(channelIndexWithLocalCopy + 1u));
    if (offsetInChannelStorage != 0)
        Bcd::WriteDigits(bytes + 10, 2, offsetInChannelStorage);
}

// The length is capped at eight because a full id has no terminator and the channel digits follow
// directly at byte 8.
std::string Guid::UmId() const
{
    return std::string(reinterpret_cast<const char*>(bytes), strnlen(reinterpret_cast<const char*>(bytes), 8));
}

int Guid::ChannelIndexWithLocalCopy() const noexcept
{
    return static_cast<int>(Bcd::ReadDigits(bytes + 8, 2)) - 1;
}

int Guid::OffsetInChannelStorage() const noexcept
{
    return static_cast<int>(Bcd::ReadDigits(bytes + 10, 2));
}

Guid Guid::FromString(const char* text, unsigned int length)
{
    return TypedGuid::FromString<Guid>(text, length);
}

Guid Guid::FromString(const std::string& text)
{
    return TypedGuid::FromString<Guid>(text);
}

bool operator==(const Guid& a, const Guid& b) noexcept
{
    return TypedGuid::SameBytes(a, b);
}

namespace Elements {

// The element number takes bytes 0 to 4, the category letter byte 5 and the server number bytes 10
// to 15, with two decimal digits in a byte.
Guid::Guid(unsigned int elementId, const Servers::ServerId& server) noexcept
{
    Bcd::WriteDigits(bytes, 5, elementId);
    // None holds -1, which would become 4294967295 as unsigned and make ServerId() throw. Skipping
    // the write lets a field of zeros stand for None.
    if (server != Servers::ServerId::None())
        Bcd::WriteDigits(bytes + 10, 6, static_cast<std::uint32_t>(server.Value()));
}

Guid::Guid(unsigned int elementId, const Servers::ServerId& server, Category category) noexcept
    : Guid(elementId, server)
{
    // A category without a case leaves byte 5 alone, and GetCategory reads any letter but these
    // three as None.
    switch (category) {
    case Category::AudioVideo:
        bytes[5] = 'x';
        break;
    case Category::Audio:
        bytes[5] = 'a';
        break;
    case Category::Video:
        bytes[5] = 'v';
        break;
    default:
        break;
    }
}

// Five bytes hold ten digits, up to 9999999999, which is more than 32 bits can. The mask keeps the
// low 32 bits, so digits of 4294967296 read as 0.
unsigned int Guid::ElementId() const noexcept
{
    return static_cast<unsigned int>(Bcd::ReadDigits(bytes, 5) & 0xFFFFFFFFu);
}

Data::Servers::ServerId Guid::ServerId() const
{
    const unsigned long long number = Bcd::ReadDigits(bytes + 10, 6);
    if (number == 0)
        return Data::Servers::ServerId::None();
    // Twelve digits can exceed any server number: refused like one.
    if (number > static_cast<unsigned long long>(INT_MAX))
        throw std::invalid_argument("invalid ServerId");
    // The bound must be tested before this cast, since 4294967306 would otherwise shrink to 10, a
    // valid id. The constructor still throws for a number that is no multiple of ten, such as 15.
    return Data::Servers::ServerId(static_cast<int>(number));
}

Guid::Category Guid::GetCategory() const noexcept
{
    switch (bytes[5]) {
    case 'a':
        return Category::Audio;
    case 'v':
        return Category::Video;
    case 'x':
        return Category::AudioVideo;
    default:
        return Category::None;
    }
}

Guid Guid::FromString(const char* text, unsigned int length)
{
    return TypedGuid::FromString<Guid>(text, length);
}

Guid Guid::FromString(const std::string& text)
{
    return TypedGuid::FromString<Guid>(text);
}

bool operator==(const Guid& a, const Guid& b) noexcept
{
    return TypedGuid::SameBytes(a, b);
}

} // namespace Elements
} // namespace Qrv::Tavrolix::Data::Sequences
