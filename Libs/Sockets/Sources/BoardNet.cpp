/*
 * Moves addresses of the LinkNetwork /24 to the /24 named by the environment, keeping the last
 * byte, and leaves others unchanged. The text form of Resolve parses, calls the numeric form and
 * prints the result.
 */
#include <QRV/SockApi/BoardNet.h>

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>

namespace QRV::SockApi::BoardNet {

namespace {
// The /24 network named by QRV_BOARD_NET ("a.b.c"), host order; false when unset or malformed.
bool TargetNetwork(std::uint32_t& network)
{
    const char* value = std::getenv("QRV_BOARD_NET");
    // The longest value, "255.255.255", has 11 characters; with ".0" and the terminator it takes
    // 14 of the 16 bytes.
    if (!value || !*value || std::strlen(value) > 11)
        return false;
    char text[16];
    std::snprintf(text, sizeof text, "%s.0", value);
    in_addr in{};
    if (inet_pton(AF_INET, text, &in) != 1)
        return false;
    network = ntohl(in.s_addr);
    return true;
}
} // namespace

std::uint32_t Resolve(std::uint32_t hostOrderAddress)
{
    if ((hostOrderAddress & 0xFFFFFF00u) != LinkNetwork)
        return hostOrderAddress;
    std::uint32_t network = 0;
    if (!TargetNetwork(network))
        return hostOrderAddress;
    return network | (hostOrderAddress & 0xFFu);
}

std::string Resolve(const std::string& dotted)
{
    in_addr in{};
    // Text that is not a dotted IPv4 address comes back as it was.
    if (inet_pton(AF_INET, dotted.c_str(), &in) != 1)
        return dotted;
    in.s_addr = htonl(Resolve(ntohl(in.s_addr)));
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &in, text, sizeof text);
    return text;
}

std::string BoardAddress(unsigned n)
{
    return Resolve("169.254.0." + std::to_string(n & 0xFFu));
}

} // namespace QRV::SockApi::BoardNet
