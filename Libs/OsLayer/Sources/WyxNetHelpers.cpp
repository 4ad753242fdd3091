// Address and network interface helpers of the Wyx sockets.
#include <Wyx/WyxSocket.h>

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <net/route.h>
#include <netdb.h>
#include <string>
#include <vector>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Resolves, formats and compares IPv4 addresses, and reads or changes Linux interface settings.
// Interface settings go through ioctl calls on a socket opened for that one call. The gateway is
// read separately: get_gatewayip requests a dump of the routes over netlink, readNlSock gathers
// the replies into one buffer, and parseRoutes decodes them message by message. No state is kept
// between calls, and addresses and ports in the socket structures stay in network byte order.
constexpr unsigned int NL_BUFFER = 8192;

// One decoded route. A field stays zero or empty when the message lacks that attribute, and
// get_gatewayip relies on this to recognise a default route.
struct Route {
    in_addr destination{};
    in_addr gateway{};
    in_addr source{};
    char interfaceName[IF_NAMESIZE] = "";
};

// Appends the name's IPv4 addresses to out in the resolver's order, which is what the callers'
// index counts. error may be null and is written only on failure, with the getaddrinfo code.
bool ResolveAll(const char* name, std::vector<sockaddr_in>& out, int* error)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Fixing the socket type keeps getaddrinfo from listing the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    const int rc = getaddrinfo(name, nullptr, &hints, &result);
    if (rc != 0) {
        if (error != nullptr)
            *error = rc;
        return false;
    }
    for (addrinfo* a = result; a != nullptr; a = a->ai_next)
        if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in))
            out.push_back(*reinterpret_cast<const sockaddr_in*>(a->ai_addr));
    freeaddrinfo(result);
    return true;
}

// ifr carries the interface name in and the answer out. The answers share one union, so each must
// be copied out before the next query; the name lies outside it and survives.
bool InterfaceQuery(int fd, unsigned long request, ifreq& ifr)
{
    return ioctl(fd, request, &ifr) == 0;
}
} // namespace

// Writes address only on success, with the port left at zero.
unsigned int WyxSocket::S_GetIpAddressFromName(unsigned int index, const char* name, sockaddr_in* address)
{
    if (name == nullptr || address == nullptr)
        return WYX_ERR_EINVAL;
    std::vector<sockaddr_in> list;
    // The first character decides the route: a letter goes to the resolver, and anything else must
    // be a dotted address. An empty name therefore ends as not found. The cast is needed because
    // isalpha is undefined for negative char values.
    if (std::isalpha(static_cast<unsigned char>(name[0]))) {
        if (!ResolveAll(name, list, nullptr))
            return WYX_ERR_NOT_FOUND;
    } else {
        sockaddr_in parsed{};
        if (inet_pton(AF_INET, name, &parsed.sin_addr) != 1)
            return WYX_ERR_NOT_FOUND;
        list.push_back(parsed);
    }
    // A dotted address yields a single entry, so only index 0 succeeds for it.
    if (index >= list.size())
        return WYX_ERR_NOT_FOUND;
    *address = sockaddr_in{};
    address->sin_family = AF_INET;
    address->sin_addr = list[index].sin_addr;
    return 0;
}

unsigned int WyxSocket::S_GetDefaultIpAddress(sockaddr_in* address, char* hostName, unsigned int hostNameSize)
{
    char name[256] = "";
    // The last byte of the zeroed array is held back, so name stays terminated.
    if (gethostname(name, sizeof(name) - 1) != 0)
        return WYX_ERR_NOT_FOUND;
    // Copied before the lookup, so the caller gets the host name even when it does not resolve.
    if (hostName != nullptr && hostNameSize > 0)
        std::snprintf(hostName, hostNameSize, "%s", name);
    return S_GetIpAddressFromName(0, name, address);
}

// Returns buffer, or null when the arguments or the space do not suffice. An address text of eight
// characters needs a buffer of at least ten bytes.
char* WyxSocket::S_IpAddressToString(const sockaddr_in* address, unsigned int bufferSize, char* buffer, bool withPort)
{
    if (address == nullptr || buffer == nullptr || bufferSize <= 7)
        return nullptr;
    // With a port, buffer sizes 8 and 9 give an empty string instead of null, so callers must not
    // take a non-null result as proof of text.
    if (withPort && bufferSize <= 9) {
        buffer[0] = '\0';
        return buffer;
    }
    char dotted[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &address->sin_addr, dotted, sizeof(dotted));
    // The longest text is 15 address characters, a colon and 5 port digits, 21 in all, which fits
    // with its terminator.
    char text[32];
    if (withPort)
        std::snprintf(text, sizeof(text), "%s:%d", dotted, ntohs(address->sin_port));
    else
        std::snprintf(text, sizeof(text), "%s", dotted);
    // The text, its terminator and one spare byte must fit.
    if (std::strlen(text) + 2 > bufferSize)
        return nullptr;
    std::memcpy(buffer, text, std::strlen(text) + 1);
    return buffer;
}

// Accepts a dotted address or a host name, each with an optional ":port". count may be null; it
// receives the number of addresses even when index is out of range. address is written only on
// success.
unsigned int WyxSocket::S_HostnameToIpAddress(const char* text, unsigned int index, unsigned int* count,
                                              sockaddr_in* address)
{
    if (text == nullptr || address == nullptr || strnlen(text, 512) >= 512)
        return WYX_ERR_EINVAL;
    std::string host = text;
    int port = -1;
    // Only IPv4 is handled, so a colon can only introduce a port.
    const auto colon = host.rfind(':');
    if (colon != std::string::npos) {
        const std::string digits = host.substr(colon + 1);
        char* end = nullptr;
        const long value = std::strtol(digits.c_str(), &end, 10);
        // Refuses "host:" for its empty digits and "host:80x" for the leftover character. A number
        // too large for strtol comes back as its limit and fails the range test.
        if (digits.empty() || *end != '\0' || value < 0 || value > 65535)
            return WYX_ERR_EINVAL;
        port = static_cast<int>(value);
        host.resize(colon);
    }
    sockaddr_in result{};
    result.sin_family = AF_INET;
    // The numeric form is tried first, so a dotted address never reaches the resolver.
    if (inet_pton(AF_INET, host.c_str(), &result.sin_addr) == 1) {
        if (count != nullptr)
            *count = 1;
        if (index != 0)
            return WYX_ERR_NOT_FOUND;
    } else {
        std::vector<sockaddr_in> list;
        int error = 0;
        // A failed lookup returns the getaddrinfo code itself, so callers can receive values
        // besides the WYX_ERR ones.
        if (!ResolveAll(host.c_str(), list, &error))
            return static_cast<unsigned int>(error);
        if (count != nullptr)
            *count = static_cast<unsigned int>(list.size());
        if (index >= list.size())
            return WYX_ERR_NOT_FOUND;
        result.sin_addr = list[index].sin_addr;
    }
    // Without a port in the text, sin_port keeps its zero.
    if (port >= 0)
        result.sin_port = htons(static_cast<std::uint16_t>(port));
    *address = result;
    return 0;
}

// The address is compared in every case, family and port only on request. A null pointer equals
// nothing, not even another null.
bool WyxSocket::S_IsIpAddressEqual(bool compareFamily, bool comparePort, const sockaddr_in* a, const sockaddr_in* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    if (a->sin_addr.s_addr != b->sin_addr.s_addr)
        return false;
    if (compareFamily && a->sin_family != b->sin_family)
        return false;
    return !comparePort || a->sin_port == b->sin_port;
}

// True only for an existing structure holding the all-zero address; a null pointer gives false.
bool WyxSocket::S_IsIpAddressNull(const sockaddr_in* address)
{
    return address != nullptr && address->sin_addr.s_addr == 0;
}

// Collects the settings of one interface. Address, netmask, hardware address and gateway may be
// absent and then stay zero, while flags and MTU are required. The early returns leave param
// untouched; a later failure leaves it partly filled.
unsigned int WyxSocket::S_GetIpParameter(const char* interfaceName, WYXSOCKETIPPARAM* param)
{
    if (interfaceName == nullptr || param == nullptr || strnlen(interfaceName, IF_NAMESIZE) >= IF_NAMESIZE)
        return WYX_ERR_EINVAL;
    const unsigned int index = if_nametoindex(interfaceName);
    if (index == 0)
        return WYX_ERR_NOT_FOUND;
    // The socket only serves as a handle for the ioctl calls; nothing is sent through it.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd == -1)
        return WYX_ERR_EINVAL;
    std::memset(param, 0, sizeof(*param));
    std::snprintf(param->InterfaceName_c, sizeof(param->InterfaceName_c), "%s", interfaceName);
    ifreq ifr{};
    std::snprintf(ifr.ifr_name, sizeof(ifr.ifr_name), "%s", interfaceName);
    unsigned int status = 0;
    // EADDRNOTAVAIL means that the interface has no IPv4 address, which is accepted; other errors
    // end the query.
    if (InterfaceQuery(fd, SIOCGIFADDR, ifr))
        param->IpAddress_X = *reinterpret_cast<const sockaddr_in*>(&ifr.ifr_addr);
    else if (errno != EADDRNOTAVAIL)
        status = WYX_ERR_EINVAL;
    if (status == 0 && InterfaceQuery(fd, SIOCGIFNETMASK, ifr))
        param->NetMask_X = *reinterpret_cast<const sockaddr_in*>(&ifr.ifr_netmask);
    if (status == 0 && InterfaceQuery(fd, SIOCGIFFLAGS, ifr))
        param->Flags_S16 = ifr.ifr_flags;
    else if (status == 0)
        status = WYX_ERR_EINVAL;
    if (status == 0 && InterfaceQuery(fd, SIOCGIFMTU, ifr))
        param->Mtu_S32 = ifr.ifr_mtu;
    else if (status == 0)
        status = WYX_ERR_EINVAL;
    // A failure here is not an error: the hardware address length simply stays zero.
    if (status == 0 && InterfaceQuery(fd, SIOCGIFHWADDR, ifr)) {
        param->HwAddressLength_U8 = 6;
        std::memcpy(param->HwAddress_U8, ifr.ifr_hwaddr.sa_data, 6);
    }
    // Closed before status is examined, so the error path does not leak the descriptor.
    close(fd);
    if (status != 0)
        return status;
    param->InterfaceIndex_S32 = static_cast<std::int32_t>(index);
    param->IpAddress_U32 = param->IpAddress_X.sin_addr.s_addr;
    param->Gateway_X.sin_family = AF_INET;
    char gateway[INET_ADDRSTRLEN] = "";
    // Only a result of 1 means that gateway holds text. Otherwise the interface is reported with a
    // zero gateway and the call still succeeds.
    if (get_gatewayip(interfaceName, gateway, sizeof(gateway), AF_INET) == 1)
        inet_pton(AF_INET, gateway, &param->Gateway_X.sin_addr);
    return 0;
}

// Kernel interface indexes start at 1, so the caller's index 0 asks for interface 1.
unsigned int WyxSocket::S_GetIpParameter(unsigned int index, WYXSOCKETIPPARAM* param)
{
    char name[IF_NAMESIZE] = "";
    if (param == nullptr || if_indextoname(index + 1, name) == nullptr)
        return WYX_ERR_EINVAL;
    return S_GetIpParameter(name, param);
}

// count is the capacity of array on entry and the number of filled entries on return.
unsigned int WyxSocket::S_GetIpParameterList(unsigned int* count, WYXSOCKETIPPARAM* array)
{
    if (count == nullptr || array == nullptr)
        return WYX_ERR_EINVAL;
    unsigned int filled = 0;
    // Stops at the first index that cannot be read, so the entries are consecutive from index 0.
    // The entry after the last counted one may hold partial data.
    while (filled < *count && S_GetIpParameter(filled, &array[filled]) == 0)
        ++filled;
    *count = filled;
    return filled == 0 ? WYX_ERR_NOT_FOUND : 0;
}

// Changes the interface named in current from the current to the wanted settings: address,
// netmask, broadcast, then gateway. The first failure skips the remaining steps, and those already
// applied are not undone. Both structures must carry the same positive interface index.
unsigned int WyxSocket::S_SetIpParameter(const WYXSOCKETIPPARAM* current, const WYXSOCKETIPPARAM* wanted)
{
    if (current == nullptr || wanted == nullptr || current->InterfaceIndex_S32 != wanted->InterfaceIndex_S32 ||
        wanted->InterfaceIndex_S32 <= 0)
        return WYX_ERR_EINVAL;
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd == -1)
        return WYX_ERR_EINVAL;
    ifreq ifr{};
    std::snprintf(ifr.ifr_name, sizeof(ifr.ifr_name), "%.15s", current->InterfaceName_c);
    // Address, netmask and broadcast share the same storage in ifreq, so one helper serves all
    // three requests.
    auto setAddress = [&](unsigned long request, in_addr value) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr = value;
        std::memcpy(&ifr.ifr_addr, &a, sizeof(a));
        return ioctl(fd, request, &ifr) == 0;
    };
    bool ok = true;
    // A zero wanted address means that the present one is kept.
    if (wanted->IpAddress_X.sin_addr.s_addr != 0 &&
        wanted->IpAddress_X.sin_addr.s_addr != current->IpAddress_X.sin_addr.s_addr)
        ok = setAddress(SIOCSIFADDR, wanted->IpAddress_X.sin_addr);
    // Must follow the address, because Linux picks a default mask when an address is set. It is
    // sent even if the mask has not changed.
    ok = ok && setAddress(SIOCSIFNETMASK, wanted->NetMask_X.sin_addr);
    // The broadcast address of the wanted network: address with the host bits set.
    in_addr broadcast{};
    const in_addr_t address = wanted->IpAddress_X.sin_addr.s_addr != 0 ? wanted->IpAddress_X.sin_addr.s_addr
                                                                       : current->IpAddress_X.sin_addr.s_addr;
    // Both values are in network order, so the bits can be combined directly: an address byte of
    // 10 under a mask byte of 0 becomes 255.
    broadcast.s_addr = address | ~wanted->NetMask_X.sin_addr.s_addr;
    ok = ok && setAddress(SIOCSIFBRDADDR, broadcast);
    if (ok && wanted->Gateway_X.sin_addr.s_addr != current->Gateway_X.sin_addr.s_addr) {
        // Destination and mask stay zero, which makes this the default route.
        rtentry route{};
        auto* dst = reinterpret_cast<sockaddr_in*>(&route.rt_dst);
        auto* mask = reinterpret_cast<sockaddr_in*>(&route.rt_genmask);
        auto* gw = reinterpret_cast<sockaddr_in*>(&route.rt_gateway);
        dst->sin_family = AF_INET;
        mask->sin_family = AF_INET;
        gw->sin_family = AF_INET;
        char device[IF_NAMESIZE];
        std::snprintf(device, sizeof(device), "%.15s", current->InterfaceName_c);
        // Ties the route to this interface, so a default route through another one is not the one
        // deleted.
        route.rt_dev = device;
        if (current->Gateway_X.sin_addr.s_addr != 0) {
            gw->sin_addr = current->Gateway_X.sin_addr;
            route.rt_flags = RTF_UP | RTF_GATEWAY;
            // The result is ignored, because the old route may already be gone and the new one
            // should still be added.
            ioctl(fd, SIOCDELRT, &route);
        }
        gw->sin_addr = wanted->Gateway_X.sin_addr;
        route.rt_flags = RTF_UP | RTF_GATEWAY;
        ok = ioctl(fd, SIOCADDRT, &route) == 0;
    }
    close(fd);
    return ok ? 0 : WYX_ERR_EINVAL;
}

// ---------------------------------------------------------------- default gateway

static int readNlSock(int fd, char* buffer, unsigned int size, unsigned int sequence, unsigned int pid)
{
    // Bytes gathered so far. Replies are appended back to back, so the caller can walk the buffer
    // as one run of messages.
    unsigned int length = 0;
    for (;;) {
        // There must be room for at least one more message header, so a dump that fills the buffer
        // ends as an error.
        if (size - length < sizeof(nlmsghdr)) {
            std::fputs("Error in recieved packet", stderr);
            return -1;
        }
        // The receive timeout set by get_gatewayip turns a missing reply into an error here
        // instead of an endless wait.
        const ssize_t n = recv(fd, buffer + length, size - length, 0);
        if (n < 0) {
            perror("SOCK READ: ");
            return -1;
        }
        auto* header = reinterpret_cast<nlmsghdr*>(buffer + length);
        // The length is checked before any header field is used, so a truncated message is not
        // interpreted.
        if (static_cast<std::size_t>(n) < sizeof(nlmsghdr) || !NLMSG_OK(header, static_cast<unsigned int>(n)) ||
            header->nlmsg_type == NLMSG_ERROR) {
            std::fputs("Error in recieved packet", stderr);
            return -1;
        }
        if (header->nlmsg_type == NLMSG_DONE)
            break;
        length += static_cast<unsigned int>(n);
        // A message without the multi-part flag is a complete reply, with no end marker to wait
        // for.
        if ((header->nlmsg_flags & NLM_F_MULTI) == 0)
            break;
        if (header->nlmsg_seq == sequence && header->nlmsg_pid == pid)
            break;
    }
    return static_cast<int>(length);
}

// Copies the attributes of one route message into route, which the caller must pass in freshly
// initialised. Returns false, with route untouched, for another address family or a table other
// than the main one.
static bool parseRoutes(nlmsghdr* header, Route* route, int family)
{
    auto* message = static_cast<rtmsg*>(NLMSG_DATA(header));
    if (message->rtm_family != family || message->rtm_table != RT_TABLE_MAIN)
        return false;
    int length = static_cast<int>(RTM_PAYLOAD(header));
    // RTA_NEXT also reduces length, which is how RTA_OK recognises the end of the message.
    for (rtattr* attribute = RTM_RTA(message); RTA_OK(attribute, length); attribute = RTA_NEXT(attribute, length)) {
        const std::size_t payload = RTA_PAYLOAD(attribute);
        switch (attribute->rta_type) {
        case RTA_OIF:
            if (payload >= sizeof(int))
                if_indextoname(*static_cast<unsigned int*>(RTA_DATA(attribute)), route->interfaceName);
            break;
        case RTA_GATEWAY:
            if (payload >= sizeof(in_addr))
                std::memcpy(&route->gateway, RTA_DATA(attribute), sizeof(in_addr));
            break;
        case RTA_PREFSRC:
            if (payload >= sizeof(in_addr))
                std::memcpy(&route->source, RTA_DATA(attribute), sizeof(in_addr));
            break;
        case RTA_DST:
            // A default route carries no destination attribute, so its destination keeps the
            // initial zero.
            if (payload >= sizeof(in_addr))
                std::memcpy(&route->destination, RTA_DATA(attribute), sizeof(in_addr));
            break;
        default: break;
        }
    }
    return true;
}

// Returns 1 when the interface has a default gateway, 0 when none was found and -1 on a failure.
// buffer holds the address text only when the result is 1.
int get_gatewayip(const char* interfaceName, char* buffer, unsigned int size, int family)
{
    if (interfaceName == nullptr || buffer == nullptr) {
        std::fputs("Invalid arguments", stderr);
        return -1;
    }
    const int fd = socket(PF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) {
        perror("Socket Creation: ");
        return -1;
    }
    // Serves first as the request and then as the receive buffer; the alignment allows the header
    // casts. The zeroed body leaves the family open, so routes of other families can arrive and
    // parseRoutes filters them.
    alignas(nlmsghdr) char message[NL_BUFFER] = {};
    auto* request = reinterpret_cast<nlmsghdr*>(message);
    request->nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    request->nlmsg_type = RTM_GETROUTE;
    // The dump flag asks for the whole table instead of a single route.
    request->nlmsg_flags = NLM_F_DUMP | NLM_F_REQUEST;
    request->nlmsg_seq = 0;
    request->nlmsg_pid = static_cast<unsigned int>(getpid());
    timeval timeout{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    if (send(fd, request, request->nlmsg_len, 0) < 0) {
        std::fputs("Write To Socket Failed...\n", stderr);
        close(fd);
        return -1;
    }
    const int length = readNlSock(fd, message, sizeof(message), 1, static_cast<unsigned int>(getpid()));
    if (length < 0) {
        std::fputs("Read From Socket Failed...\n", stderr);
        close(fd);
        return -1;
    }
    int found = 0;
    unsigned int remaining = static_cast<unsigned int>(length);
    for (auto* header = reinterpret_cast<nlmsghdr*>(message); NLMSG_OK(header, remaining) && found == 0;
         header = NLMSG_NEXT(header, remaining)) {
        // A new Route for each message keeps attributes of the previous one from showing through
        // where this one has none.
        Route route;
        if (!parseRoutes(header, &route, family))
            continue;
        // A zero destination marks the default route. One without a gateway leads straight onto
        // the link and is passed over; the first match ends the loop.
        if (route.destination.s_addr == 0 && std::strcmp(route.interfaceName, interfaceName) == 0 &&
            route.gateway.s_addr != 0) {
            if (inet_ntop(AF_INET, &route.gateway, buffer, size) != nullptr)
                found = 1;
        }
    }
    close(fd);
    return found;
}
