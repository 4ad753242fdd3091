#pragma once
// Sequences of the server: playlists (lists of audio-video elements) and
// timelines (a video track and audio tracks of elements), their elements and
// tags, and the 16-byte identifiers of sequences and elements.
#include <Qrv/Tavrolix/Data/AsciiOrUtf16Container.h>
#include <Qrv/Tavrolix/Data/Clips/Identifiers.h>
#include <Qrv/Tavrolix/Data/Optional.h>
#include <Qrv/Tavrolix/Data/Sequences/SequenceEnumerations.h>
#include <Qrv/Tavrolix/Data/Servers/ServerId.h>
#include <Qrv/Tavrolix/Data/TimeCodes.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Qrv::Tavrolix::Data::Sequences {

enum class SequenceType : std::int32_t { Playlist = 0, Timeline = 1 };

class SequenceId {
public:
    SequenceId() noexcept : serverId(Servers::ServerId::None()), number(0) {}
    SequenceId(const Servers::ServerId& server, int number_) noexcept : serverId(server), number(number_) {}

    // The difference of the server values, else of the numbers (32-bit).
    int CompareTo(const SequenceId& other) const noexcept;
    // 1 for a null address.
    int CompareTo(const SequenceId* other) const noexcept { return other == nullptr ? 1 : CompareTo(*other); }
    // The number in at least three digits, "/", then the server's text.
    std::string ToString() const;

    Servers::ServerId serverId;
    std::int32_t number;
};

struct TagProperty {
    using Key = std::uint32_t;

    std::uint32_t word = 0;
    std::vector<std::uint32_t> values;
};

struct Tag {
    std::uint32_t tagWords[4] = {};
    std::unordered_map<TagProperty::Key, TagProperty> properties;
};

enum class ElementType : std::int32_t { Video = 0, Audio = 1, AudioVideo = 2 };

// Base of the three kinds of element. The destructor is not virtual: elements
// live by value in the lists of their sequence.
class Element {
public:
    virtual ElementType GetType() const = 0;

    // The common part: type, identity, words, clip, ratio by value and the
    // optional value while its index is set. serverId, extraWord and tags
    // take no part.
    bool Equals(const Element& other) const noexcept;

    std::uint32_t elementId = 0;
    Servers::ServerId serverId = Servers::ServerId::None();
    std::uint32_t extraWord = 0;
    std::uint32_t wordA = 0;
    Clips::UmId umId;
    std::uint32_t wordB = 0;
    std::uint32_t wordC = 0;
    std::uint32_t wordD = 0;
    std::uint32_t wordE = 0;
    std::vector<Tag> tags;
    std::int32_t ratioNumerator = 0;
    std::int32_t ratioDenominator = 1;
    // -1: no optional value.
    std::int32_t optionalIndex = -1;
    std::uint32_t optionalValue = 0;

protected:
    Element() = default;
    Element(const Element&) = default;
    Element(Element&&) = default;
    Element& operator=(const Element&) = default;
    Element& operator=(Element&&) = default;
    ~Element() = default;
};

class VideoElement final : public Element {
public:
    ElementType GetType() const override { return ElementType::Video; }
    friend bool operator==(const VideoElement& a, const VideoElement& b) noexcept;
    friend bool operator!=(const VideoElement& a, const VideoElement& b) noexcept { return !(a == b); }

    std::uint32_t ownWordA = 0;
    std::uint32_t ownWordB = 0;
    std::uint32_t ownWordC = 0;
    std::int64_t ownLongA = 0;
    std::int64_t ownLongB = 0;
};

class AudioElement final : public Element {
public:
    ElementType GetType() const override { return ElementType::Audio; }
    friend bool operator==(const AudioElement& a, const AudioElement& b) noexcept;
    friend bool operator!=(const AudioElement& a, const AudioElement& b) noexcept { return !(a == b); }

    std::uint32_t ownWordA = 0;
    std::uint32_t ownWordB = 0;
    std::uint32_t ownWordC = 0;
    std::int64_t ownLongA = 0;
    std::int64_t ownLongB = 0;
};

class AudioVideoElement final : public Element {
public:
    ElementType GetType() const override { return ElementType::AudioVideo; }
    friend bool operator==(const AudioVideoElement& a, const AudioVideoElement& b) noexcept;
    friend bool operator!=(const AudioVideoElement& a, const AudioVideoElement& b) noexcept { return !(a == b); }

    std::uint32_t ownWordA = 0;
    std::uint32_t ownWordB = 0;
    std::uint32_t ownWordC = 0;
    std::int64_t ownLongA = 0;
    std::int64_t ownLongB = 0;
    std::uint32_t ownWordD = 0;
    std::uint32_t ownWordE = 0;
    std::uint32_t ownWordF = 0;
    std::uint32_t ownWordG = 0;
    std::uint32_t ownWordH = 0;
    std::int64_t ownLongC = 0;
};

// A list that may carry only its count: its size is the number of items it
// holds, or the count when it holds none.
template <class T>
std::size_t EffectiveSize(std::uint32_t count, const std::vector<T>& items) noexcept
{
    return items.empty() ? count : items.size();
}

class Sequence {
public:
    virtual ~Sequence();
    virtual SequenceType GetType() const = 0;
    // A deep copy of the whole object, of its own class.
    virtual std::unique_ptr<Sequence> Clone() const = 0;

    // The part that Sequence holds; the regeneration settings count only while
    // both sequences have a reference timecode.
    bool Equals(const Sequence& other) const noexcept;

    SequenceId id;
    Clips::UmId umId;
    AsciiOrUtf16Container<32> varId;
    AsciiOrUtf16Container<24> name;
    Optional<Qrv::TimePoints::TimeCode> referenceTimecode;
    TimeCodeRegenBase regenBase = TimeCodeRegenBase::Irq;
    TimeCodeRegenOutput regenOutput = TimeCodeRegenOutput::None;
    TimeCodeRegenSource regenSource = TimeCodeRegenSource::PlaylistRefTimecode;
    TimeCodeRegenType regenType = TimeCodeRegenType::FullPlaylist;
    std::int64_t wideA = 0;
    std::int64_t wideB = 0;
    std::uint32_t wordA = 0;
    std::uint32_t wordB = 0;
    std::uint32_t wordC = 0;

protected:
    Sequence() = default;
    Sequence(const Sequence&) = default;
    Sequence& operator=(const Sequence&) = default;
};

class Playlist : public Sequence {
public:
    Playlist() = default;
    Playlist(const Playlist&) = default;
    Playlist& operator=(const Playlist&) = default;
    ~Playlist() override;

    SequenceType GetType() const override { return SequenceType::Playlist; }
    std::unique_ptr<Sequence> Clone() const override;
    bool operator==(const Playlist& other) const noexcept;
    bool operator!=(const Playlist& other) const noexcept { return !(*this == other); }

    std::uint32_t elementCount = 0;
    std::vector<AudioVideoElement> elements;
    Clips::UmId secondUmId;
};

struct AudioTrack {
    std::uint32_t elementCount = 0;
    std::vector<AudioElement> elements;
    std::uint32_t trackWord = 0;
};

class Timeline : public Sequence {
public:
    Timeline() = default;
    Timeline(const Timeline& other);
    Timeline& operator=(const Timeline&) = default;
    ~Timeline() override;

    SequenceType GetType() const override { return SequenceType::Timeline; }
    std::unique_ptr<Sequence> Clone() const override;
    bool operator==(const Timeline& other) const noexcept;
    bool operator!=(const Timeline& other) const noexcept { return !(*this == other); }

    std::uint32_t videoElementCount = 0;
    std::vector<VideoElement> videoElements;
    std::vector<AudioTrack> audioTracks;
    std::uint32_t timelineWordA = 0;
    std::uint32_t timelineWordB = 0;
};

// A sequence stored on a channel: up to 8 identifier characters in bytes 0-7,
// the channel index plus 1 as 4 BCD digits in bytes 8-9, the offset in the
// channel's storage as 4 BCD digits in bytes 10-11.
class Guid {
public:
    Guid() noexcept = default;
    explicit Guid(const std::string& umId) noexcept;
    Guid(const std::string& umId, unsigned int channelIndexWithLocalCopy, unsigned int offsetInChannelStorage) noexcept;

    std::string UmId() const;
    int ChannelIndexWithLocalCopy() const noexcept;
    int OffsetInChannelStorage() const noexcept;
    static Guid FromString(const char* text, unsigned int length);
    static Guid FromString(const std::string& text);

    friend bool operator==(const Guid& a, const Guid& b) noexcept;
    friend bool operator!=(const Guid& a, const Guid& b) noexcept { return !(a == b); }

    unsigned char bytes[16] = {};
};
static_assert(sizeof(Guid) == 16);

namespace Elements {

// The element number as 10 BCD digits in bytes 0-4, its category letter in
// byte 5, the server number as 12 BCD digits in bytes 10-15.
class Guid {
public:
    enum class Category : std::int32_t { None = 0, AudioVideo = 1, Audio = 2, Video = 3 };

    Guid() noexcept = default;
    Guid(unsigned int elementId, const Servers::ServerId& server) noexcept;
    Guid(unsigned int elementId, const Servers::ServerId& server, Category category) noexcept;

    unsigned int ElementId() const noexcept;
    // The none server for 0; std::invalid_argument "invalid ServerId" for a
    // number that is no server's.
    Data::Servers::ServerId ServerId() const;
    Category GetCategory() const noexcept;
    static Guid FromString(const char* text, unsigned int length);
    static Guid FromString(const std::string& text);

    friend bool operator==(const Guid& a, const Guid& b) noexcept;
    friend bool operator!=(const Guid& a, const Guid& b) noexcept { return !(a == b); }

    unsigned char bytes[16] = {};
};
static_assert(sizeof(Guid) == 16);

} // namespace Elements
} // namespace Qrv::Tavrolix::Data::Sequences
