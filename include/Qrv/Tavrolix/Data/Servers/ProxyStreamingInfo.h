/*
 * Keeps a source port, destination address and destination port for up to three streams of a
 * channel, and gathers the channels in a list searched by channel identifier. Each stream is
 * optional by itself, so a channel can be listed with none set. A reader finds the channel's entry
 * first, then checks the stream's Has method before reading it, because reading an absent stream
 * throws.
 */
#pragma once
// Where the proxy streams (video, audio, ancillary data) of each channel go.
#include <Qrv/Tavrolix/Data/Channels/Guid.h>
#include <Qrv/Tavrolix/Data/Optional.h>
#include <Qrv/Tavrolix/Data/Servers/IpAddress.h>

#include <cstdint>
#include <vector>

namespace Qrv::Tavrolix::Data::Servers {

#pragma pack(push, 1)
// Packing brings the alignment down to 1, which lets Optional put the record straight after its
// one-byte flag: 1 + 24 = 25 bytes.
class ProxyStreamingInfo {
public:
    // An all-zero record still counts as present once stored in an Optional; absence is told by
    // the flag, not by zeros.
    ProxyStreamingInfo() noexcept = default;
    ProxyStreamingInfo(std::uint32_t source, const IpAddress& destination, std::uint32_t destinationPort) noexcept
        : srcPort(source), dstAddress(destination), dstPort(destinationPort)
    {
    }

    std::uint32_t SrcPort() const noexcept { return srcPort; }
    const IpAddress& DstAddress() const noexcept { return dstAddress; }
    std::uint32_t DstPort() const noexcept { return dstPort; }

    friend bool operator==(const ProxyStreamingInfo& a, const ProxyStreamingInfo& b) noexcept;
    friend bool operator!=(const ProxyStreamingInfo& a, const ProxyStreamingInfo& b) noexcept { return !(a == b); }

    std::uint32_t srcPort = 0;
    IpAddress dstAddress;
    std::uint32_t dstPort = 0;
};

// The identifier takes bytes 0-15, then come three flag and record pairs at 16, 41 and 66, 91
// bytes in all. The port fields can therefore lie at odd offsets, so avoid plain pointers to them.
class ProxyStreamingInfoChannel {
public:
    ProxyStreamingInfoChannel() noexcept = default;
    explicit ProxyStreamingInfoChannel(const Channels::Guid& channel) noexcept : guidChannel(channel) {}

    const Channels::Guid& GetGuidChannel() const noexcept { return guidChannel; }

    bool HasVideoProxyStreamingInfo() const noexcept { return video.HasValue(); }
    // Throws std::runtime_error while no video record is set. The reference points into this
    // object and must not be used after a reset.
    const ProxyStreamingInfo& VideoProxyStreamingInfo() const { return video.ThisRef(); }
    void VideoProxyStreamingInfo(const ProxyStreamingInfo& info) { video = info; }
    void ResetVideoProxyStreamingInfo() noexcept { video.Delete(); }
    // Gives access to the holder itself, so an absent stream can be passed on or tested without an
    // exception.
    const Optional<ProxyStreamingInfo>& GetOptionalVideoProxyStreamingInfo() const noexcept { return video; }

    bool HasAudioProxyStreamingInfo() const noexcept { return audio.HasValue(); }
    const ProxyStreamingInfo& AudioProxyStreamingInfo() const { return audio.ThisRef(); }
    void AudioProxyStreamingInfo(const ProxyStreamingInfo& info) { audio = info; }
    void ResetAudioProxyStreamingInfo() noexcept { audio.Delete(); }
    const Optional<ProxyStreamingInfo>& GetOptionalAudioProxyStreamingInfo() const noexcept { return audio; }

    bool HasAncDataProxyStreamingInfo() const noexcept { return ancData.HasValue(); }
    const ProxyStreamingInfo& AncDataProxyStreamingInfo() const { return ancData.ThisRef(); }
    void AncDataProxyStreamingInfo(const ProxyStreamingInfo& info) { ancData = info; }
    void ResetAncDataProxyStreamingInfo() noexcept { ancData.Delete(); }
    const Optional<ProxyStreamingInfo>& GetOptionalAncDataProxyStreamingInfo() const noexcept { return ancData; }

    friend bool operator==(const ProxyStreamingInfoChannel& a, const ProxyStreamingInfoChannel& b) noexcept;
    friend bool operator!=(const ProxyStreamingInfoChannel& a, const ProxyStreamingInfoChannel& b) noexcept
    {
        return !(a == b);
    }

    Channels::Guid guidChannel;
    Optional<ProxyStreamingInfo> video;
    Optional<ProxyStreamingInfo> audio;
    Optional<ProxyStreamingInfo> ancData;
};
#pragma pack(pop)
static_assert(sizeof(ProxyStreamingInfo) == 24);
static_assert(sizeof(ProxyStreamingInfoChannel) == 16 + 3 * 25);

class ProxyStreamingInfoChannels {
public:
    using Entries = std::vector<ProxyStreamingInfoChannel>;

    // Appends a copy; duplicates stay, look-ups take the first.
    void Add(const ProxyStreamingInfoChannel& channel) { entries.push_back(channel); }
    std::size_t Size() const noexcept { return entries.size(); }
    // True as soon as one entry exists, even if that entry has no stream set.
    bool HasProxyStreamingInfo() const noexcept { return !entries.empty(); }
    bool HasProxyStreamingInfo(const Channels::Guid& channel) const noexcept;
    // The first entry of the channel, or a shared empty entry.
    const ProxyStreamingInfoChannel& GetProxyStreamingInfo(const Channels::Guid& channel) const;

    // Entries can be edited in place through these iterators. Add may move the vector's storage,
    // so iterators and references to entries must not be kept across it.
    Entries::iterator begin() noexcept { return entries.begin(); }
    Entries::iterator end() noexcept { return entries.end(); }
    Entries::const_iterator begin() const noexcept { return entries.begin(); }
    Entries::const_iterator end() const noexcept { return entries.end(); }

    friend bool operator==(const ProxyStreamingInfoChannels& a, const ProxyStreamingInfoChannels& b);

    Entries entries;
};

} // namespace Qrv::Tavrolix::Data::Servers
