/*
 * Checks IPv4 addresses, compares proxy streaming settings, and finds the settings of a channel in
 * a list. Equality builds up from address to stream, to channel and to the whole list, where the
 * comparison uses the same lookup as callers do.
 */
#include <Qrv/Tavrolix/Data/Servers/ProxyStreamingInfo.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace Qrv::Tavrolix::Data::Servers {

// The groups are unsigned, so a negative argument arrives as a huge number and is refused by the
// same test as 256.
IpAddress::IpAddress(std::uint32_t group1, std::uint32_t group2, std::uint32_t group3, std::uint32_t group4)
    : groups{group1, group2, group3, group4}
{
    for (std::uint32_t group : groups) {
        if (group > 255)
            throw std::invalid_argument(
                "Data/Servers/IpAddress.h. CheckIpv4Address: invalid IPv4 address: each group can't exceed 255.");
    }
}

bool operator==(const IpAddress& a, const IpAddress& b) noexcept
{
    return std::memcmp(a.groups, b.groups, sizeof a.groups) == 0;
}

bool operator==(const ProxyStreamingInfo& a, const ProxyStreamingInfo& b) noexcept
{
    return a.srcPort == b.srcPort && a.dstAddress == b.dstAddress && a.dstPort == b.dstPort;
}

namespace {
// Two absent streams are equal. ThisRef throws on an empty Optional, which would end the program
// inside this noexcept function, so HasValue is checked first.
bool SameStream(const Optional<ProxyStreamingInfo>& a, const Optional<ProxyStreamingInfo>& b) noexcept
{
    if (a.HasValue() != b.HasValue())
        return false;
    return !a.HasValue() || a.ThisRef() == b.ThisRef();
}
} // namespace

bool operator==(const ProxyStreamingInfoChannel& a, const ProxyStreamingInfoChannel& b) noexcept
{
    return a.guidChannel == b.guidChannel && SameStream(a.video, b.video) && SameStream(a.audio, b.audio) &&
           SameStream(a.ancData, b.ancData);
}

bool ProxyStreamingInfoChannels::HasProxyStreamingInfo(const Channels::Guid& channel) const noexcept
{
    for (const auto& entry : entries) {
        if (entry.guidChannel == channel)
            return true;
    }
    return false;
}

// Returns the first entry of the channel. An unlisted channel gives one shared default entry
// rather than an error, so use HasProxyStreamingInfo to tell the two apart. A reference to a found
// entry lasts only as long as that entry stays in place.
const ProxyStreamingInfoChannel& ProxyStreamingInfoChannels::GetProxyStreamingInfo(const Channels::Guid& channel) const
{
    for (const auto& entry : entries) {
        if (entry.guidChannel == channel)
            return entry;
    }
    static const ProxyStreamingInfoChannel empty;
    return empty;
}

// Entries are matched by channel, so their order doesn't matter. A channel that is absent from b
// yields the default entry, whose guidChannel is compared too.
bool operator==(const ProxyStreamingInfoChannels& a, const ProxyStreamingInfoChannels& b)
{
    if (a.Size() != b.Size())
        return false;
    for (const auto& entry : a.entries) {
        if (!(a.GetProxyStreamingInfo(entry.guidChannel) == b.GetProxyStreamingInfo(entry.guidChannel)))
            return false;
    }
    return true;
}

} // namespace Qrv::Tavrolix::Data::Servers
