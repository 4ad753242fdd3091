/*
 * Checks an optional holder, IPv4 addresses and the proxy streams kept for a channel, alone and in
 * lists. Small builders make streams and entries that differ in few fields, so a failed comparison
 * points at port, address or channel. A counting type shows when the optional builds and destroys
 * its value. The list case builds on the entry case: it adds two entries for one channel and shows
 * which one lookup and equality go by.
 */
#include <Qrv/Tavrolix/Data/Servers/ProxyStreamingInfo.h>

#include <gtest/gtest.h>

#include <string>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ProxyStreamingTestsCases {

using namespace Qrv::Tavrolix::Data;
using namespace Qrv::Tavrolix::Data::Servers;
using ChannelGuid = Qrv::Tavrolix::Data::Channels::Guid;

namespace {

// Source port and the first three address groups are fixed, so two results differ by destination
// port or last group alone.
ProxyStreamingInfo Stream(std::uint32_t port, std::uint32_t lastGroup = 3)
{
    return ProxyStreamingInfo(12700, IpAddress(239, 1, 25, lastGroup), port);
}

// Audio takes the port after video, so 6000 gives 6000 and 6001; ancillary data stays unset.
ProxyStreamingInfoChannel Entry(ChannelGuid::Type type, int index, std::uint32_t videoPort)
{
    ProxyStreamingInfoChannel entry(ChannelGuid(type, index, 12340));
    entry.VideoProxyStreamingInfo(Stream(videoPort));
    entry.AudioProxyStreamingInfo(Stream(videoPort + 1));
    return entry;
}

// Exceptions not derived from std::runtime_error, such as std::invalid_argument, pass through and
// fail the calling test.
std::string RuntimeError(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no throw)";
}

// The user-declared copy constructor suppresses the implicit move, so a moved temporary is counted
// as a copy too. The implicit assignment changes value and leaves alive as it was.
struct Counted {
    static int alive;
    int value;
    explicit Counted(int v) : value(v) { ++alive; }
    Counted(const Counted& o) : value(o.value) { ++alive; }
    ~Counted() { --alive; }
};
int Counted::alive = 0;

} // namespace

TEST(Optional, PresenceCopiesAndSelfAssignment)
{
    {
        Optional<Counted> empty;
        EXPECT_FALSE(empty.HasValue());
        EXPECT_EQ(RuntimeError([&] { empty.ThisRef(); }), "Can't retrieve the value of a Null Optional value");
        // The temporary dies at the end of this statement, leaving just the held copy counted.
        Optional<Counted> one(Counted(7));
        EXPECT_EQ(Counted::alive, 1);
        Optional<Counted> copy(one);
        EXPECT_EQ(copy.ThisRef().value, 7);
        EXPECT_EQ(Counted::alive, 2);
        copy = copy;
        // The source lives inside the target here, so destroying the old value before reading the
        // new one would lose the 7.
        copy = copy.ThisRef();
        EXPECT_EQ(copy.ThisRef().value, 7);
        EXPECT_EQ(Counted::alive, 2);
        // Taking over an empty state destroys the held value, so the count drops from 2 to 1.
        copy = empty;
        EXPECT_FALSE(copy.HasValue());
        EXPECT_EQ(Counted::alive, 1);
        one.Delete();
        EXPECT_EQ(Counted::alive, 0);
        one = Counted(9);
        EXPECT_EQ(one.ThisRef().value, 9);
    }
    // Checked outside the inner block, after the destructors have run, so a value left undestroyed
    // would show as a count above zero.
    EXPECT_EQ(Counted::alive, 0);
    // One byte of presence flag plus the value, with no padding; this holds because the stream
    // type itself needs no alignment above 1.
    static_assert(sizeof(Optional<ProxyStreamingInfo>) == 1 + sizeof(ProxyStreamingInfo));
    static_assert(alignof(Optional<ProxyStreamingInfo>) == 1);
    static_assert(alignof(Optional<Counted>) == alignof(Counted));
}

TEST(IpAddress, GroupsAboveByteRangeAreRefused)
{
    const IpAddress address(239, 1, 25, 3);
    EXPECT_EQ(address.Group(0), 239u);
    EXPECT_EQ(address.Group(3), 3u);
    try {
        IpAddress bad(239, 1, 256, 3);
        FAIL() << "no throw";
    } catch (const std::invalid_argument& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("Data/Servers/IpAddress"), std::string::npos);
        const std::string tail = "CheckIpv4Address: invalid IPv4 address: each group can't exceed 255.";
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    }
    // 255 is the inclusive upper limit, so 256 above is the first refused value.
    EXPECT_NO_THROW(IpAddress(255, 255, 255, 255));
}

TEST(ProxyStreamingInfo, ChannelStreams)
{
    ProxyStreamingInfoChannel entry(ChannelGuid(ChannelGuid::Type::Recorder, 2, 12340));
    EXPECT_FALSE(entry.HasAncDataProxyStreamingInfo());
    EXPECT_EQ(RuntimeError([&] { entry.AncDataProxyStreamingInfo(); }),
              "Can't retrieve the value of a Null Optional value");
    entry.AncDataProxyStreamingInfo(Stream(5000));
    EXPECT_TRUE(entry.HasAncDataProxyStreamingInfo());
    EXPECT_EQ(entry.AncDataProxyStreamingInfo().DstPort(), 5000u);
    EXPECT_EQ(entry.AncDataProxyStreamingInfo().SrcPort(), 12700u);
    EXPECT_EQ(entry.AncDataProxyStreamingInfo().DstAddress(), IpAddress(239, 1, 25, 3));
    entry.AncDataProxyStreamingInfo(entry.AncDataProxyStreamingInfo());  // its own value
    EXPECT_EQ(entry.AncDataProxyStreamingInfo(), Stream(5000));
    EXPECT_TRUE(entry.GetOptionalAncDataProxyStreamingInfo().HasValue());
    entry.ResetAncDataProxyStreamingInfo();
    EXPECT_FALSE(entry.HasAncDataProxyStreamingInfo());

    ProxyStreamingInfoChannel other = entry;
    EXPECT_EQ(other, entry);
    other.VideoProxyStreamingInfo(Stream(1));
    EXPECT_NE(other, entry);
    // Both video ports are now 1, but the last groups are 3 and 4, so the address takes part in
    // equality.
    entry.VideoProxyStreamingInfo(Stream(1, 4));
    EXPECT_NE(other, entry);
}

TEST(ProxyStreamingInfo, ListsLookUpTheFirstEntryOfAChannel)
{
    ProxyStreamingInfoChannels list;
    EXPECT_FALSE(list.HasProxyStreamingInfo());
    // A miss yields an entry with no streams and a default channel instead of throwing, so callers
    // must test presence before reading a stream.
    const auto& missing = list.GetProxyStreamingInfo(ChannelGuid(ChannelGuid::Type::Player, 0, 10));
    EXPECT_FALSE(missing.HasVideoProxyStreamingInfo());
    EXPECT_FALSE(missing.HasAudioProxyStreamingInfo());
    EXPECT_FALSE(missing.HasAncDataProxyStreamingInfo());
    EXPECT_EQ(missing.GetGuidChannel(), ChannelGuid());

    const auto first = Entry(ChannelGuid::Type::Player, 0, 6000);
    const auto second = Entry(ChannelGuid::Type::Player, 1, 6100);
    const auto firstAgain = Entry(ChannelGuid::Type::Player, 0, 6200);
    list.Add(first);
    list.Add(second);
    // A repeated channel is kept, not merged or replaced: the size becomes 3 while lookup still
    // finds port 6000, not 6200.
    list.Add(firstAgain);
    EXPECT_EQ(list.Size(), 3u);
    EXPECT_TRUE(list.HasProxyStreamingInfo(first.GetGuidChannel()));
    EXPECT_FALSE(list.HasProxyStreamingInfo(ChannelGuid(ChannelGuid::Type::Recorder, 0, 12340)));
    EXPECT_EQ(list.GetProxyStreamingInfo(first.GetGuidChannel()).VideoProxyStreamingInfo().DstPort(), 6000u);
    int count = 0;
    for (const auto& entry : list)
        count += entry.HasVideoProxyStreamingInfo() ? 1 : 0;
    EXPECT_EQ(count, 3);

    // Moving a different channel forward keeps 6000 ahead of 6200 for player 0, so the lists stay
    // equal.
    ProxyStreamingInfoChannels reordered;
    reordered.Add(second);
    reordered.Add(first);
    reordered.Add(firstAgain);
    EXPECT_TRUE(list == reordered);

    // Same two entries, but player 0 now resolves to 6000 in one list and 6200 in the other, which
    // makes them unequal.
    ProxyStreamingInfoChannels a, b;
    a.Add(first);
    a.Add(firstAgain);
    b.Add(firstAgain);
    b.Add(first);
    EXPECT_FALSE(a == b);
}

}  // namespace ProxyStreamingTestsCases
}  // namespace
