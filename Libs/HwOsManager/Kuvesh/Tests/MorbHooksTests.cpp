// The hooks toward the layers above: nothing installed, fakes installed, and
// the own-address lookup over the PC LAN settings.
#include "MorbHooks.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace MorbHooksTestsCases {

namespace {

// What the fake provider hands out. The cases change this variable instead of installing another
// provider for each row.
MORB_PCLAN_SETTINGS gFakeLan{};
void FakeLan(MORB_PCLAN_SETTINGS* s) { *s = gFakeLan; }

std::uint32_t Ip(const char* text)
{
    in_addr a{};
    inet_pton(AF_INET, text, &a);
    // The value stays in network byte order, like the s_addr fields it is compared with, so no
    // conversion is needed.
    return a.s_addr;
}

sockaddr_in Addr(const char* text)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = Ip(text);
    return a;
}

std::vector<std::uint32_t> gClipOps;
std::uint32_t FakeClip(void* record)
{
    // Keeps the record's first byte as proof that the sender got the caller's pointer. The 2 it
    // returns differs from the 0 that a missing sender gives.
    const auto* r = static_cast<const std::uint8_t*>(record);
    gClipOps.push_back(r[0]);
    return 2;
}

std::vector<MORB_IPADDRESS> gDropped;
void FakeDisconnected(CGlb*, const MORB_IPADDRESS& address) { gDropped.push_back(address); }

} // namespace

TEST(MorbHooks, OwnAddressOnTheClientsNetwork)
{
    MorbSetPcLanProvider(nullptr);
    // No row has this as an interface address, so a lookup that writes nothing leaves it
    // recognisable.
    sockaddr_in own = Addr("9.9.9.9");
    EXPECT_FALSE(GetZoltAddressBasedOnClient(Addr("127.0.0.5"), own)) << "no provider, no match";
    EXPECT_FALSE(MorbGetPcLanSettings().DualPcLan_B);

    MorbSetPcLanProvider(FakeLan);
    struct Case {
        const char* lan1;
        const char* mask1;
        const char* lan2;
        const char* mask2;
        const char* client;
        bool found;
        const char* own;
    } cases[] = {
        {"127.0.0.1", "255.0.0.0", "10.1.0.2", "255.255.0.0", "127.0.0.9", true, "127.0.0.1"},
        {"127.0.0.1", "255.255.255.0", "10.1.0.2", "255.255.0.0", "10.1.7.7", true, "10.1.0.2"},
        {"127.0.0.1", "255.255.255.0", "10.1.0.2", "255.255.0.0", "192.168.1.1", false, "9.9.9.9"},
        // An unset first interface matches nobody, rather than everybody.
        {"0.0.0.0", "0.0.0.0", "10.1.0.2", "255.255.0.0", "192.168.1.1", false, "9.9.9.9"},
        {"0.0.0.0", "0.0.0.0", "10.1.0.2", "255.255.0.0", "10.1.3.3", true, "10.1.0.2"},
    };
    for (const auto& c : cases) {
        gFakeLan = {{Ip(c.lan1), Ip(c.lan2)}, {Ip(c.mask1), Ip(c.mask2)}, true};
        own = Addr("9.9.9.9");
        EXPECT_EQ(GetZoltAddressBasedOnClient(Addr(c.client), own), c.found) << c.client;
        EXPECT_EQ(own.sin_addr.s_addr, Ip(c.own)) << c.client;
    }
    EXPECT_TRUE(MorbGetPcLanSettings().DualPcLan_B);
    MorbSetPcLanProvider(nullptr);
}

TEST(MorbHooks, ClipSenderAndDisconnectionHook)
{
    std::uint8_t record[16] = {6};
    MorbSetClipSender(nullptr);
    EXPECT_FALSE(MorbHasClipSender());
    EXPECT_EQ(MorbSendClipOperation(record), 0u);
    MorbSetClipSender(FakeClip);
    EXPECT_TRUE(MorbHasClipSender());
    EXPECT_EQ(MorbSendClipOperation(record), 2u);
    // Removed before the fatal check below, which could otherwise end the test with the fake still
    // installed for later cases.
    MorbSetClipSender(nullptr);
    ASSERT_EQ(gClipOps.size(), 1u);
    EXPECT_EQ(gClipOps[0], 6u);

    // The port is stored in network order, hence the ntohs below; the address bytes are in reading
    // order, so index 3 holds the last octet.
    MORB_IPADDRESS a{{127, 0, 0, 3}, htons(4242)};
    MorbNotifyTcpClientDisconnected(nullptr, a); // nothing installed: no effect
    MorbSetTcpClientDisconnectedHook(FakeDisconnected);
    MorbNotifyTcpClientDisconnected(nullptr, a);
    MorbSetTcpClientDisconnectedHook(nullptr);
    ASSERT_EQ(gDropped.size(), 1u);
    EXPECT_EQ(gDropped[0].pIp_U8[3], 3);
    EXPECT_EQ(ntohs(gDropped[0].Port_U16), 4242);
}

}  // namespace MorbHooksTestsCases
}  // namespace
