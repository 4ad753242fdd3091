// Address and interface helpers; only read the machine's interfaces, never change them.
#include <Wyx/WyxSocket.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdio>
#include <net/if.h>
#include <string>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace NetHelperTestsCases {

namespace {
// The port comes in host order and is stored in network order. The braces zero the whole
// structure, so a string that inet_pton can't parse leaves the address at zero, as its result
// isn't looked at.
sockaddr_in Address(const char* dotted, std::uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, dotted, &a.sin_addr);
    a.sin_port = htons(port);
    return a;
}
} // namespace

TEST(WyxNetHelpers, AddressToString)
{
    const sockaddr_in a = Address("1.2.3.4", 80);
    char buffer[32];
    EXPECT_STREQ(WyxSocket::S_IpAddressToString(&a, 9, buffer, false), "1.2.3.4");
    EXPECT_EQ(WyxSocket::S_IpAddressToString(&a, 8, buffer, false), nullptr);
    EXPECT_EQ(WyxSocket::S_IpAddressToString(&a, 7, buffer, false), nullptr);
    EXPECT_STREQ(WyxSocket::S_IpAddressToString(&a, 32, buffer, true), "1.2.3.4:80");
    EXPECT_STREQ(WyxSocket::S_IpAddressToString(&a, 9, buffer, true), "");
    EXPECT_EQ(WyxSocket::S_IpAddressToString(&a, 11, buffer, true), nullptr);
    EXPECT_EQ(WyxSocket::S_IpAddressToString(nullptr, 32, buffer, true), nullptr);
}

TEST(WyxNetHelpers, CompareAndParse)
{
    sockaddr_in a = Address("10.0.0.1", 1);
    sockaddr_in b = Address("10.0.0.1", 2);
    EXPECT_TRUE(WyxSocket::S_IsIpAddressEqual(false, false, &a, &b));
    // The ports are 1 and 2, so the second flag is what brings the port into the comparison.
    EXPECT_FALSE(WyxSocket::S_IsIpAddressEqual(false, true, &a, &b));
    // With the family cleared on one side and the port left out, the first flag must report the
    // pair as different.
    b.sin_family = 0;
    EXPECT_FALSE(WyxSocket::S_IsIpAddressEqual(true, false, &a, &b));
    EXPECT_FALSE(WyxSocket::S_IsIpAddressEqual(false, false, &a, nullptr));
    sockaddr_in zero{};
    EXPECT_TRUE(WyxSocket::S_IsIpAddressNull(&zero));
    EXPECT_FALSE(WyxSocket::S_IsIpAddressNull(&a));
    EXPECT_FALSE(WyxSocket::S_IsIpAddressNull(nullptr));

    sockaddr_in out{};
    unsigned int count = 0;
    EXPECT_EQ(WyxSocket::S_HostnameToIpAddress("127.0.0.5:1234", 0, &count, &out), 0u);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(ntohl(out.sin_addr.s_addr), 0x7F000005u);
    EXPECT_EQ(ntohs(out.sin_port), 1234);
    // 99999 is above 65535, the highest port, and is refused rather than cut to 16 bits.
    EXPECT_EQ(WyxSocket::S_HostnameToIpAddress("127.0.0.5:99999", 0, &count, &out), WYX_ERR_EINVAL);
    // The second argument picks one of the addresses found. A numeric address gives just one, so
    // index 1 has nothing to return.
    EXPECT_EQ(WyxSocket::S_HostnameToIpAddress("127.0.0.5", 1, &count, &out), WYX_ERR_NOT_FOUND);
    EXPECT_EQ(WyxSocket::S_HostnameToIpAddress(std::string(600, 'a').c_str(), 0, &count, &out), WYX_ERR_EINVAL);
    EXPECT_EQ(WyxSocket::S_HostnameToIpAddress("localhost:7", 0, &count, &out), 0u);
    EXPECT_EQ(ntohl(out.sin_addr.s_addr), INADDR_LOOPBACK);

    EXPECT_EQ(WyxSocket::S_GetIpAddressFromName(0, "127.0.0.9", &out), 0u);
    EXPECT_EQ(ntohl(out.sin_addr.s_addr), 0x7F000009u);
    // The same structure was last filled from "localhost:7", so a zero port shows that this call
    // resets the port too.
    EXPECT_EQ(out.sin_port, 0);
    EXPECT_EQ(WyxSocket::S_GetIpAddressFromName(0, "localhost", &out), 0u);
    EXPECT_EQ(ntohl(out.sin_addr.s_addr), INADDR_LOOPBACK);
    EXPECT_EQ(WyxSocket::S_GetIpAddressFromName(5, "127.0.0.9", &out), WYX_ERR_NOT_FOUND);
    EXPECT_EQ(WyxSocket::S_GetIpAddressFromName(0, nullptr, &out), WYX_ERR_EINVAL);
}

TEST(WyxNetHelpers, LoopbackInterfaceParameters)
{
    WYXSOCKETIPPARAM param{};
    ASSERT_EQ(WyxSocket::S_GetIpParameter("lo", &param), 0u);
    EXPECT_STREQ(param.InterfaceName_c, "lo");
    EXPECT_EQ(ntohl(param.IpAddress_X.sin_addr.s_addr), INADDR_LOOPBACK);
    EXPECT_EQ(ntohl(param.NetMask_X.sin_addr.s_addr), 0xFF000000u);
    EXPECT_NE(param.Flags_S16 & IFF_LOOPBACK, 0);
    EXPECT_GT(param.Mtu_S32, 0);
    EXPECT_EQ(param.InterfaceIndex_S32, static_cast<int>(if_nametoindex("lo")));
    EXPECT_EQ(param.Gateway_X.sin_addr.s_addr, 0u); // no default route through lo
    EXPECT_EQ(WyxSocket::S_GetIpParameter("no_such_if0", &param), WYX_ERR_NOT_FOUND);

    WYXSOCKETIPPARAM list[16] = {};
    // On entry the count is the capacity of the list, on return the number of entries filled.
    unsigned int count = 16;
    EXPECT_EQ(WyxSocket::S_GetIpParameterList(&count, list), 0u);
    EXPECT_GE(count, 1u);

    char gateway[32] = "untouched";
    // The result 0 means no gateway was found, and the buffer then keeps its old text. A null name
    // gives -1, and a gateway that is found gives 1.
    EXPECT_EQ(get_gatewayip("lo", gateway, sizeof(gateway), AF_INET), 0);
    EXPECT_STREQ(gateway, "untouched");
    EXPECT_EQ(get_gatewayip(nullptr, gateway, sizeof(gateway), AF_INET), -1);

    // Different interfaces are refused before anything is changed.
    WYXSOCKETIPPARAM other = param;
    other.InterfaceIndex_S32 = param.InterfaceIndex_S32 + 1;
    EXPECT_EQ(WyxSocket::S_SetIpParameter(&param, &other), WYX_ERR_EINVAL);
    EXPECT_EQ(WyxSocket::S_SetIpParameter(nullptr, &other), WYX_ERR_EINVAL);
}

// The netlink dump agrees with the kernel's route table (read only).
TEST(WyxNetHelpers, GatewayMatchesTheRouteTable)
{
    FILE* routes = std::fopen("/proc/net/route", "r");
    if (routes == nullptr)
        GTEST_SKIP() << "no route table";
    char line[256];
    std::string device;
    unsigned int gateway = 0;
    while (std::fgets(line, sizeof(line), routes) != nullptr) {
        char name[32];
        unsigned int destination = 1;
        unsigned int gw = 0;
        // The heading line drops out here: "%x" reads the "De" of "Destination", the next one
        // stops at "s", and sscanf returns 2. Destination 0 marks a default route, and a gateway
        // of 0 is a route without one.
        if (std::sscanf(line, "%31s %x %x", name, &destination, &gw) == 3 && destination == 0 && gw != 0) {
            device = name;
            gateway = gw;
            break;
        }
    }
    // The file is closed before the skip and the ASSERT below, since both return from the test.
    std::fclose(routes);
    if (device.empty())
        GTEST_SKIP() << "no default route";
    char text[32] = "";
    ASSERT_EQ(get_gatewayip(device.c_str(), text, sizeof(text), AF_INET), 1);
    in_addr expected{};
    // The table prints the address as the number held in memory, already in network order, so it
    // is stored without htonl. On a little-endian machine 0100A8C0 is 192.168.0.1.
    expected.s_addr = gateway;
    EXPECT_STREQ(text, inet_ntoa(expected));
}

}  // namespace NetHelperTestsCases
}  // namespace
