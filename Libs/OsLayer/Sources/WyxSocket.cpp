// IPv4 sockets, the socket server and the UDP text handshake of the Wyx layer.
#include <Wyx/WyxSocket.h>
#include <Wyx/WyxTime.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

// Opens, configures, connects and runs IPv4 TCP and UDP sockets, and keeps a table of accepted
// clients for a server. Constructors lead into SetupSocket, which applies options, binds, listens
// and publishes the settings to a process-wide pool of records under one lock. UDP has no accept,
// so V_Connect and V_Listen imitate one: the client sends a text, the listener compares it and
// answers from a new socket, and both ends go on with that pair of ports. Reads and writes try the
// call first and poll only when it would block. The server owns the clients in its table, and a
// client that is deleted takes itself out.
const char* const WYX_UDP_DEFAULT_CONNECT_TEXT = "XMR_COM_CON_0100";
// V_Listen compares only the part before the colon, 22 characters here, so the name put in for %s
// can differ between the two ends.
const char* const WYX_UDP_SERVER_CONNECT_FORMAT = "WYX_UDP_CONNECT_XMR_01:%s";

// Shared by all sockets: SetupSocket creates it on first need and the destructor of the last
// tracked socket deletes it. Touch it only with PotLock held.
WyxPot<WYXSOCKETPARAM>* WyxSocket::S_mpPotOfSocketState_X = nullptr;
std::atomic<bool> WyxSocket::S_mStackInitialized_B{false};

namespace {
// A function-local static is built on first use, so the lock also exists for sockets constructed
// during static initialization.
std::mutex& PotLock()
{
    static std::mutex lock;
    return lock;
}
// Numbers the sockets made by V_Listen. It is atomic so that listeners in different threads get
// different numbers for their client names.
std::atomic<std::uint32_t> g_listenCounter{0};

// Waits for the events on the descriptor; true when one of them is ready.
bool PollFor(int fd, short events, unsigned int timeoutMs, short* revents = nullptr)
{
    pollfd p{fd, events, 0};
    // Values above 0x7FFFFFFF do not fit poll's int and become -1, a wait without limit;
    // 0xFFFFFFFF is thus "forever".
    const int timeout = timeoutMs > 0x7FFFFFFFu ? -1 : static_cast<int>(timeoutMs);
    int rc;
    // A signal is not a result, so the wait is taken up again instead of being reported as a
    // timeout.
    do {
        rc = poll(&p, 1, timeout);
    } while (rc == -1 && errno == EINTR);
    if (revents != nullptr)
        *revents = rc > 0 ? p.revents : 0;
    // Errors and hang-ups count as ready even though they were not asked for: the caller's next
    // socket call then returns the actual error instead of the wait running to its end.
    return rc > 0 && (p.revents & (events | POLLERR | POLLHUP)) != 0;
}

// Milliseconds left of a timeout, 0 once it is used up. The unsigned subtraction stays right when
// the tick counter wraps: start 0xFFFFFFF0 and now 0x10 give 32 elapsed, so a timeout of 100 has
// 68 left.
unsigned int Remaining(std::uint32_t start, unsigned int timeout)
{
    const std::uint32_t elapsed = Wyx_GetTickCount() - start;
    return elapsed >= timeout ? 0 : timeout - elapsed;
}

// Separates errors that end the link, for which the read and write methods set mEndOfConnection_B
// and return WYX_ERR_CONNECT, from those that fail just the one call.
bool IsConnectionLost(int error)
{
    return error == ECONNRESET || error == ECONNABORTED || error == EPIPE || error == ENOTCONN;
}

// Writes status only on failure, so the caller has to set it to 0 first.
void SetTimeoutOption(int fd, int option, unsigned int ms, unsigned int& status)
{
    // timeval wants whole seconds and the rest in microseconds: 2500 ms becomes 2 s and 500000 us.
    timeval tv{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
    if (setsockopt(fd, SOL_SOCKET, option, &tv, sizeof(tv)) != 0)
        status = WYX_ERR_EINVAL;
}
} // namespace

// Keeps the pointer and not a copy, so param must live as long as the channel or be replaced, as
// the WyxSocket constructors do with their own mSocketParam_X.
WyxComChannel::WyxComChannel(WYXCOMCHANNEL type, const WYXCOMCHANNELPARAM* param)
    : mChannelType_E(type), mpParam_X(param), mCreationTick_U32(Wyx_GetTickCount())
{
}

// ---------------------------------------------------------------- construction

WyxSocket::WyxSocket() : WyxComChannel(WYX_COM_CHANNEL_SOCKET, nullptr)
{
    S_mStackInitialized_B = true;
}

// A constructor cannot return a status, so the outcome is read from param's Status_U32, which
// InitializeSocket fills in. With a null param the socket just stays closed.
WyxSocket::WyxSocket(WYXSOCKETPARAM* param) : WyxSocket()
{
    mpParam_X = &mSocketParam_X.Head_X;
    InitializeSocket(param);
}

// Wraps an existing descriptor and owns it from here on, including on failure: it is closed at
// once when param is null, and by SetupSocket when a step fails.
WyxSocket::WyxSocket(int descriptor, WYXSOCKETPARAM* param) : WyxSocket()
{
    mpParam_X = &mSocketParam_X.Head_X;
    if (param == nullptr) {
        if (descriptor != -1)
            close(descriptor);
        return;
    }
    mSocketParam_X = *param;
    mSocket_S32 = descriptor;
    mOpened_B = descriptor != -1;
    // Only UDP is bound here. V_Listen hands over a fresh UDP descriptor that still needs a port,
    // while an accepted TCP descriptor already has its local address and a second bind would fail.
    const unsigned int status = descriptor == -1 ? WYX_ERR_EINVAL : SetupSocket(IsUdp());
    mSocketParam_X.Head_X.Status_U32 = status;
    *param = mSocketParam_X;
}

// Leaves the server table first, so the server cannot hand out or delete a socket that is half
// destroyed, then closes the descriptor and gives back the tracking record.
WyxSocket::~WyxSocket()
{
    // The false matters: this object is already being deleted, and true would delete it a second
    // time.
    if (mpSocketServer_O != nullptr)
        mpSocketServer_O->RemoveConnection(this, false);
    CloseDescriptor();
    std::lock_guard<std::mutex> guard(PotLock());
    if (mpSocketParamInPot_X != nullptr && S_mpPotOfSocketState_X != nullptr) {
        S_mpPotOfSocketState_X->Release(mpSocketParamInPot_X);
        mpSocketParamInPot_X = nullptr;
        // The last record to go takes the pool with it; a later SetupSocket builds a new one.
        if (S_mpPotOfSocketState_X->GetNbUsed() == 0) {
            delete S_mpPotOfSocketState_X;
            S_mpPotOfSocketState_X = nullptr;
        }
    }
}

// Can be called repeatedly: once the descriptor is -1 it does nothing. The tracking record is left
// alone and stays until the destructor.
void WyxSocket::CloseDescriptor()
{
    if (mSocket_S32 == -1)
        return;
    // Leaving the group needs the same group and interface as the join. SetupSocket therefore does
    // not overwrite IpAddress_X on multicast sockets.
    if (mMulticastJoined_B) {
        ip_mreq request{};
        request.imr_multiaddr = mSocketParam_X.MulticastAddress_X.sin_addr;
        request.imr_interface = mSocketParam_X.IpAddress_X.sin_addr;
        setsockopt(mSocket_S32, IPPROTO_IP, IP_DROP_MEMBERSHIP, &request, sizeof(request));
        mMulticastJoined_B = false;
    }
    // shutdown ends the connection itself, also for duplicates of the descriptor, whereas close
    // gives up only this one.
    shutdown(mSocket_S32, SHUT_RDWR);
    close(mSocket_S32);
    mSocket_S32 = -1;
    mOpened_B = false;
}

unsigned int WyxSocket::S_InitializeStack()
{
    S_mStackInitialized_B = true;
    return 0;
}

// Copies under the pool lock, so no socket can release its record or delete the pool meanwhile.
// Gives 0 when nothing is tracked or out is null.
unsigned int WyxSocket::S_CopyTrackedSockets(WYXSOCKETPARAM* out, unsigned int max)
{
    std::lock_guard<std::mutex> guard(PotLock());
    if (S_mpPotOfSocketState_X == nullptr || out == nullptr)
        return 0;
    return S_mpPotOfSocketState_X->CopyInUse(out, max);
}

// Publishes the current settings for S_CopyTrackedSockets and has to follow each change worth
// showing there. It takes PotLock, which is not recursive, so calling it with that lock held would
// deadlock. A socket without a record is skipped.
void WyxSocket::UpdateTracking()
{
    std::lock_guard<std::mutex> guard(PotLock());
    if (S_mpPotOfSocketState_X == nullptr || mpSocketParamInPot_X == nullptr)
        return;
    const WYXSOCKETPARAM copy = mSocketParam_X;
    const sockaddr_in remote = mRemoteAddress_X;
    // The peer is kept in mRemoteAddress_X and not in the parameter block, so it is put in after
    // the block is copied.
    S_mpPotOfSocketState_X->Update(mpSocketParamInPot_X, [&](WYXSOCKETPARAM& record) {
        record = copy;
        record.RemoteAddress_X = remote;
    });
}

// Opens a socket from param and writes the result back into it: the status and, except for
// multicast, the address really bound. An open socket is refused with WYX_ERR_BAD_STATE and param
// stays untouched.
unsigned int WyxSocket::InitializeSocket(WYXSOCKETPARAM* param)
{
    if (param == nullptr)
        return WYX_ERR_EINVAL;
    if (mOpened_B)
        return WYX_ERR_BAD_STATE;
    mSocketParam_X = *param;
    // The name is printed with %s later on, so it must end inside its array even if the caller
    // filled it completely.
    mSocketParam_X.Head_X.Name_c[sizeof(mSocketParam_X.Head_X.Name_c) - 1] = '\0';
    mpParam_X = &mSocketParam_X.Head_X;
    if (IsUdp())
        mSocket_S32 = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    else
        mSocket_S32 = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    // Stays the result when socket() itself fails, since SetupSocket is then not reached.
    unsigned int status = WYX_ERR_SOCKET;
    if (mSocket_S32 != -1) {
        mOpened_B = true;
        status = SetupSocket(true);
    }
    mSocketParam_X.Head_X.Status_U32 = status;
    *param = mSocketParam_X;
    return status;
}

// Applies mSocketParam_X to an open descriptor. Each step runs only while status is still 0, and
// their order counts: options before bind, bind before listen, and the local address is read back
// last. The first failure closes the descriptor and is kept in Status_U32. bindIt is false for
// accepted TCP sockets.
unsigned int WyxSocket::SetupSocket(bool bindIt)
{
    WYXSOCKETPARAM& p = mSocketParam_X;
    p.Head_X.Status_U32 = 0;
    mRemoteAddress_X = sockaddr_in{};
    // A new socket has no peer yet; V_Connect and V_Listen clear this once there is one.
    mEndOfConnection_B = true;
    {
        // The braces end the lock before the steps below, which call UpdateTracking and would
        // otherwise lock the same mutex twice.
        std::lock_guard<std::mutex> guard(PotLock());
        if (S_mpPotOfSocketState_X == nullptr)
            S_mpPotOfSocketState_X = new WyxPot<WYXSOCKETPARAM>(true, false, WYX_SOCKET_POT_SIZE);
        if (mpSocketParamInPot_X == nullptr)
            mpSocketParamInPot_X = S_mpPotOfSocketState_X->Get();
    }
    mMaxUdpDatagramSize_U32 = WYX_UDP_MAX_DATAGRAM;
    // The family is filled in only for the wildcard address; with a specific address the caller
    // must have set it.
    if (p.IpAddress_X.sin_addr.s_addr == 0)
        p.IpAddress_X.sin_family = AF_INET;

    unsigned int status = WYX_ERR_NO_ERROR;
    const int one = 1;
    // Has to come before bind, because bind is where the kernel checks whether the address is in
    // use.
    if (p.ReuseAddress_B && setsockopt(mSocket_S32, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)) != 0)
        status = WYX_ERR_SOCKET;
    if (status == 0) {
        if (IsUdp()) {
            // Nagle's algorithm belongs to TCP; clearing the flag makes the DisableNagle step
            // further down skip UDP sockets.
            p.NoDelay_B = false;
            if (p.Broadcast_B) {
                mRemoteAddress_X.sin_family = AF_INET;
                mRemoteAddress_X.sin_addr.s_addr = htonl(INADDR_BROADCAST);
                mRemoteAddress_X.sin_port = htons(p.BroadcastPort_U16);
                if (setsockopt(mSocket_S32, SOL_SOCKET, SO_BROADCAST, &one, sizeof(one)) != 0)
                    status = WYX_ERR_SOCKET;
            }
        } else if (p.KeepAlive_B && setsockopt(mSocket_S32, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof(one)) != 0) {
            status = WYX_ERR_SOCKET;
        }
    }
    // Set before listen or connect, because TCP settles its window scaling when the connection is
    // made.
    if (status == 0)
        status = SetSocketBufferSize(p.Head_X.RcvBufferSize_U32, p.Head_X.SndBufferSize_U32);
    // The argument means non-blocking. A new descriptor starts out blocking, so only the other
    // case needs a call.
    if (status == 0 && !p.Head_X.Blocking_B)
        status = SetBlockingMode(true);
    const bool multicast = p.MulticastAddress_X.sin_addr.s_addr != 0;
    if (status == 0 && bindIt) {
        if (multicast) {
            // A sender needs no bind, since the kernel picks its port on the first send. It only
            // chooses the outgoing interface and whether this host gets copies of its own
            // datagrams.
            if (p.MulticastSender_B) {
                const unsigned char loop = p.MulticastLoop_B ? 1 : 0;
                if (setsockopt(mSocket_S32, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof(loop)) != 0 ||
                    setsockopt(mSocket_S32, IPPROTO_IP, IP_MULTICAST_IF, &p.IpAddress_X.sin_addr,
                               sizeof(p.IpAddress_X.sin_addr)) != 0)
                    status = WYX_ERR_SOCKET;
            } else {
                // A receiver binds the group's port on the wildcard address: bound to the
                // interface address, it would not be given datagrams addressed to the group.
                // SO_REUSEADDR is set whatever ReuseAddress_B says, so several receivers on one
                // host can share the port.
                sockaddr_in any{};
                any.sin_family = AF_INET;
                any.sin_port = p.MulticastAddress_X.sin_port;
                ip_mreq request{};
                request.imr_multiaddr = p.MulticastAddress_X.sin_addr;
                request.imr_interface = p.IpAddress_X.sin_addr;
                if (setsockopt(mSocket_S32, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)) != 0 ||
                    bind(mSocket_S32, reinterpret_cast<sockaddr*>(&any), sizeof(any)) != 0 ||
                    setsockopt(mSocket_S32, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof(request)) != 0)
                    status = WYX_ERR_SOCKET;
                else
                    mMulticastJoined_B = true;
            }
            // The group becomes the destination for writes, with the family set in case the caller
            // left it empty.
            mRemoteAddress_X = p.MulticastAddress_X;
            mRemoteAddress_X.sin_family = AF_INET;
        } else if (bind(mSocket_S32, reinterpret_cast<const sockaddr*>(&p.IpAddress_X), sizeof(p.IpAddress_X)) !=
                   0) {
            status = WYX_ERR_SOCKET;
        }
    }
    // NbMaxClient_U32 doubles as the backlog. At 0 the socket does not listen, which is how plain
    // clients and accepted sockets pass through here.
    if (status == 0 && !IsUdp() && p.Protocol_E == WYX_SOCKET_TCP && p.Head_X.NbMaxClient_U32 != 0 &&
        listen(mSocket_S32, static_cast<int>(p.Head_X.NbMaxClient_U32)) != 0)
        status = WYX_ERR_SOCKET;
    if (status == 0 && p.NoDelay_B)
        status = DisableNagle();
    // Shows the port the kernel chose when port 0 was asked for. Multicast is left out because
    // IpAddress_X holds the interface that CloseDescriptor needs to leave the group.
    if (status == 0 && !multicast) {
        socklen_t length = sizeof(p.IpAddress_X);
        getsockname(mSocket_S32, reinterpret_cast<sockaddr*>(&p.IpAddress_X), &length);
    }
    // 0 keeps the system's default.
    if (status == 0 && p.Ttl_U32 != 0)
        status = SetTtl(p.Ttl_U32);
    // CloseDescriptor also clears mOpened_B, so InitializeSocket can be tried again on the same
    // object. The tracking record stays and shows the failed status.
    if (status != 0) {
        CloseDescriptor();
        p.Head_X.Status_U32 = status;
        UpdateTracking();
        return status;
    }
    mOpened_B = true;
    UpdateTracking();
    return 0;
}

// ---------------------------------------------------------------- options

unsigned int WyxSocket::SetBlockingMode(bool nonBlocking)
{
    if (mSocket_S32 == -1)
        return WYX_ERR_SOCKET;
    // The flags are read first so that only O_NONBLOCK changes and the others survive.
    const int flags = fcntl(mSocket_S32, F_GETFL, 0);
    if (flags == -1 ||
        fcntl(mSocket_S32, F_SETFL, nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK)) == -1)
        return WYX_ERR_SOCKET;
    mSocketParam_X.Head_X.Blocking_B = !nonBlocking;
    UpdateTracking();
    return 0;
}

// Sets the kernel buffers; a size of 0 leaves that one as it is. The requested sizes are recorded
// only after both have been accepted.
unsigned int WyxSocket::SetSocketBufferSize(unsigned int receive, unsigned int send)
{
    if (mSocket_S32 == -1)
        return WYX_ERR_SOCKET;
    const struct {
        unsigned int size;
        int option;
    } wanted[] = {{receive, SO_RCVBUF}, {send, SO_SNDBUF}};
    for (const auto& w : wanted) {
        if (w.size == 0)
            continue;
        // The option takes an int, and a larger value would turn negative.
        if (w.size > 0x7FFFFFFFu)
            return WYX_ERR_SOCKET;
        const int value = static_cast<int>(w.size);
        if (setsockopt(mSocket_S32, SOL_SOCKET, w.option, &value, sizeof(value)) != 0)
            return WYX_ERR_SOCKET;
        // Linux cuts a request down to its limit without an error and reports twice what it
        // granted. 65536 reads back as 131072 and passes; 300000 under a limit of 100000 reads
        // back as 200000 and is refused.
        int actual = 0;
        socklen_t length = sizeof(actual);
        if (getsockopt(mSocket_S32, SOL_SOCKET, w.option, &actual, &length) != 0 || actual < value)
            return WYX_ERR_SOCKET;
    }
    if (receive != 0)
        mSocketParam_X.Head_X.RcvBufferSize_U32 = receive;
    if (send != 0)
        mSocketParam_X.Head_X.SndBufferSize_U32 = send;
    UpdateTracking();
    return 0;
}

// Without Nagle's algorithm, small writes go out at once instead of waiting for earlier data to be
// acknowledged.
unsigned int WyxSocket::DisableNagle()
{
    const int one = 1;
    if (mSocket_S32 == -1 || setsockopt(mSocket_S32, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one)) != 0)
        return WYX_ERR_SOCKET;
    return 0;
}

// Sets how many hops multicast datagrams may travel; unicast traffic keeps the system's value.
unsigned int WyxSocket::SetTtl(unsigned int ttl)
{
    const unsigned char value = static_cast<unsigned char>(ttl);
    if (mSocket_S32 == -1 || setsockopt(mSocket_S32, IPPROTO_IP, IP_MULTICAST_TTL, &value, sizeof(value)) != 0)
        return WYX_ERR_EINVAL;
    mSocketParam_X.Ttl_U32 = ttl;
    UpdateTracking();
    return 0;
}

// To the kernel a zero timeout means no limit, the opposite of 0 in V_WriteData and V_ReadData,
// which is why those skip this call for 0.
unsigned int WyxSocket::SetSendTimeout(unsigned int ms)
{
    unsigned int status = 0;
    SetTimeoutOption(mSocket_S32, SO_SNDTIMEO, ms, status);
    return status;
}

unsigned int WyxSocket::SetReceiveTimeout(unsigned int ms)
{
    unsigned int status = 0;
    SetTimeoutOption(mSocket_S32, SO_RCVTIMEO, ms, status);
    return status;
}

// Replaces the outgoing interface that SetupSocket chose by address with one chosen by name. Only
// a multicast sender may call it.
unsigned int WyxSocket::SetSendInterfaceForMulticast(const char* interfaceName)
{
    if (!mSocketParam_X.MulticastSender_B || mSocketParam_X.MulticastAddress_X.sin_addr.s_addr == 0)
        return WYX_ERR_WRONG_MODE;
    // if_nametoindex gives 0 for an unknown name and real indexes start at 1, so 0 can stand for a
    // missing name too.
    const unsigned int index = interfaceName != nullptr ? if_nametoindex(interfaceName) : 0;
    if (index == 0)
        return WYX_ERR_EINVAL;
    ip_mreqn request{};
    request.imr_ifindex = static_cast<int>(index);
    if (setsockopt(mSocket_S32, IPPROTO_IP, IP_MULTICAST_IF, &request, sizeof(request)) != 0)
        return WYX_ERR_IO;
    return 0;
}

unsigned int WyxSocket::GetLocalEndpoint(unsigned char* address, unsigned short* port) const
{
    if (address != nullptr)
        std::memcpy(address, &mSocketParam_X.IpAddress_X.sin_addr.s_addr, 4);
    if (port != nullptr)
        *port = ntohs(mSocketParam_X.IpAddress_X.sin_port);
    return 0;
}

unsigned int WyxSocket::GetRemoteEndpoint(std::uint32_t* address, unsigned short* port) const
{
    if (address != nullptr)
        *address = ntohl(mRemoteAddress_X.sin_addr.s_addr);
    if (port != nullptr)
        *port = ntohs(mRemoteAddress_X.sin_port);
    return 0;
}

// Takes both values in host order; a null address changes just the port. On a socket made by the
// UDP handshake this also changes whose datagrams ReadUdp accepts.
unsigned int WyxSocket::SetRemoteEndpoint(const std::uint32_t* address, unsigned short port)
{
    mRemoteAddress_X.sin_family = AF_INET;
    if (address != nullptr)
        mRemoteAddress_X.sin_addr.s_addr = htonl(*address);
    mRemoteAddress_X.sin_port = htons(port);
    UpdateTracking();
    return 0;
}

// ---------------------------------------------------------------- connect and listen

unsigned int WyxSocket::V_Connect(unsigned int timeout, void* target, unsigned int length, unsigned char* data)
{
    // Stays set through all the error returns below and is cleared only once the connection
    // stands.
    mEndOfConnection_B = true;
    if (target == nullptr || mSocket_S32 == -1)
        return WYX_ERR_CONNECT;
    // target must point to a sockaddr_in, whatever its void type suggests.
    const sockaddr_in to = *static_cast<const sockaddr_in*>(target);
    // Broadcast has no single peer to shake hands with, so only the port is taken from target.
    if (mSocketParam_X.Broadcast_B) {
        mRemoteAddress_X.sin_family = AF_INET;
        mRemoteAddress_X.sin_addr.s_addr = htonl(INADDR_BROADCAST);
        mRemoteAddress_X.sin_port = to.sin_port;
        return 0;
    }
    mRemoteAddress_X = to;
    const std::uint32_t start = Wyx_GetTickCount();
    bool connected = false;
    bool firstPass = true;
    // The caller's text is used only if both pointer and length are given; otherwise the 16
    // characters of the default text go out.
    const unsigned char* text = data != nullptr && length != 0
                                    ? data
                                    : reinterpret_cast<const unsigned char*>(WYX_UDP_DEFAULT_CONNECT_TEXT);
    const unsigned int textLength =
        data != nullptr && length != 0 ? length : static_cast<unsigned int>(std::strlen(WYX_UDP_DEFAULT_CONNECT_TEXT));
    for (;;) {
        if (IsUdp()) {
            // The text goes out once per call; later passes only look for the answer.
            if (firstPass) {
                const ssize_t sent = sendto(mSocket_S32, text, textLength, MSG_NOSIGNAL,
                                            reinterpret_cast<const sockaddr*>(&to), sizeof(to));
                if (sent != static_cast<ssize_t>(textLength))
                    return WYX_ERR_CONNECT;
            }
            unsigned char reply[WYX_HANDSHAKE_MAX + 1];
            sockaddr_in from{};
            socklen_t fromLength = sizeof(from);
            // Waits in slices of at most 10 ms, cut to what is left: a timeout of 25 gives about
            // 10, 10 and 5. With 0 it only looks.
            const unsigned int wait = timeout == 0 ? 0 : std::min(Remaining(start, timeout), 10u);
            if (PollFor(mSocket_S32, POLLIN, wait)) {
                const ssize_t n = recvfrom(mSocket_S32, reply, std::min(textLength, WYX_HANDSHAKE_MAX), MSG_DONTWAIT,
                                           reinterpret_cast<sockaddr*>(&from), &fromLength);
                if (n > 0) {
                    // The answer comes from the socket V_Listen made for this peer, so its port
                    // replaces the one the text was sent to.
                    mRemoteAddress_X = from;
                    connected = true;
                }
            }
            if (!connected && timeout == 0)
                connected = true; // one pass, no reply needed
        } else {
            // connect is called again on each pass; EISCONN then means that an earlier attempt has
            // completed meanwhile.
            if (connect(mSocket_S32, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) == 0 || errno == EISCONN) {
                connected = true;
            } else if (errno == EINPROGRESS || errno == EAGAIN || errno == EALREADY || errno == EINVAL ||
                       errno == EINTR) {
                // At least 1 ms, so that the loop does not spin while the attempt is pending.
                const unsigned int wait = timeout == 0 ? 1 : std::max(1u, std::min(Remaining(start, timeout), 10u));
                short revents = 0;
                // Writable only says that the attempt has ended; SO_ERROR says how, with 0 for
                // success.
                if (PollFor(mSocket_S32, POLLOUT, wait, &revents)) {
                    int error = 0;
                    socklen_t errorLength = sizeof(error);
                    getsockopt(mSocket_S32, SOL_SOCKET, SO_ERROR, &error, &errorLength);
                    if (error == 0)
                        connected = true;
                    else
                        return WYX_ERR_CONNECT;
                }
            } else {
                return WYX_ERR_CONNECT;
            }
        }
        firstPass = false;
        if (connected)
            break;
        if (timeout == 0 || Remaining(start, timeout) == 0)
            return WYX_ERR_TIMEOUT;
    }
    // The kernel may have picked the local address and port only during connect or the first send,
    // so they are read again.
    socklen_t localLength = sizeof(mSocketParam_X.IpAddress_X);
    if (getsockname(mSocket_S32, reinterpret_cast<sockaddr*>(&mSocketParam_X.IpAddress_X), &localLength) != 0)
        return WYX_ERR_CONNECT;
    mEndOfConnection_B = false;
    UpdateTracking();
    return 0;
}

// Waits for one TCP connection or one UDP handshake and returns a new socket that the caller must
// delete, or null. For UDP, buffer holds the expected text on entry and the received one on
// return, while size goes from capacity to bytes received. For TCP, size just becomes 0.
WyxSocket* WyxSocket::V_Listen(unsigned int timeout, unsigned int flags, unsigned int* size, unsigned char* buffer)
{
    if (mSocket_S32 == -1)
        return nullptr;
    // Capped so that a text of this length always fits the local arrays below.
    unsigned int maxLength = size != nullptr ? std::min(*size, WYX_HANDSHAKE_MAX) : 0;
    if (size != nullptr)
        *size = 0;
    const std::uint32_t start = Wyx_GetTickCount();
    int descriptor = -1;
    sockaddr_in peer{};
    char expected[WYX_HANDSHAKE_MAX + 1] = "";
    std::size_t compared = 0;
    unsigned char local[WYX_HANDSHAKE_MAX + 1];
    unsigned char* receive = buffer;
    if (IsUdp()) {
        if (buffer != nullptr && maxLength > 0) {
            const std::size_t length = strnlen(reinterpret_cast<const char*>(buffer), maxLength);
            if (length >= maxLength)
                return nullptr; // no terminated text within the buffer
            std::memcpy(expected, buffer, length);
            expected[length] = '\0';
        } else {
            std::snprintf(expected, sizeof(expected), "%s", WYX_UDP_DEFAULT_CONNECT_TEXT);
            // Without a text from the caller the datagram goes into local: at most 32 bytes and
            // the terminator.
            maxLength = 33;
            receive = local;
        }
        // Only the part before a colon has to match: "WYX_UDP_CONNECT_XMR_01:Xmr" compares 22
        // characters and accepts any name after them.
        const char* colon = std::strchr(expected, ':');
        compared = colon != nullptr ? static_cast<std::size_t>(colon - expected) : std::strlen(expected);
    }
    for (;;) {
        const unsigned int wait = timeout == 0 ? 0 : Remaining(start, timeout);
        if (PollFor(mSocket_S32, POLLIN, wait)) {
            if (!IsUdp()) {
                descriptor = accept4(mSocket_S32, nullptr, nullptr, SOCK_CLOEXEC);
                if (descriptor != -1)
                    break;
                // These errors mean that the waiting connection is gone again or the call was
                // interrupted, so the listener goes on waiting; others end it.
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
                    return nullptr;
            } else {
                // One datagram, terminated within the buffer.
                socklen_t peerLength = sizeof(peer);
                const ssize_t n = recvfrom(mSocket_S32, receive, maxLength - 1, MSG_DONTWAIT,
                                           reinterpret_cast<sockaddr*>(&peer), &peerLength);
                if (n >= 0) {
                    receive[n] = '\0';
                    if (size != nullptr)
                        *size = static_cast<unsigned int>(n);
                    if ((flags & 1u) != 0) {
                        // Drop what else is queued; the last sender becomes the peer.
                        const unsigned char first = receive[0];
                        // The bound keeps a steady stream of datagrams from holding the listener
                        // here.
                        for (int i = 0; i < 17; ++i) {
                            sockaddr_in other{};
                            socklen_t otherLength = sizeof(other);
                            unsigned char scratch[WYX_HANDSHAKE_MAX];
                            if (recvfrom(mSocket_S32, scratch, sizeof(scratch), MSG_DONTWAIT,
                                         reinterpret_cast<sockaddr*>(&other), &otherLength) < 0)
                                break;
                            peer = other;
                        }
                        receive[0] = first;
                    }
                    // A wrong text ends the call at once instead of using up the timeout, so a
                    // caller that wants the next datagram must call again.
                    if (static_cast<std::size_t>(n) < compared || std::memcmp(receive, expected, compared) != 0)
                        return nullptr;
                    // Each peer gets its own socket and port, which leaves the listening one free
                    // for further handshakes.
                    descriptor = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
                    if (descriptor == -1)
                        return nullptr;
                    break;
                }
            }
        }
        if (timeout == 0 || Remaining(start, timeout) == 0)
            return nullptr;
    }

    // Port 0 makes the UDP client bind to a port of its own. The fields not copied stay zero,
    // among them NbMaxClient_U32, so the client does not try to listen.
    WYXSOCKETPARAM clientParam{};
    clientParam.IpAddress_X = mSocketParam_X.IpAddress_X;
    clientParam.IpAddress_X.sin_port = 0;
    clientParam.Protocol_E = mSocketParam_X.Protocol_E;
    clientParam.Head_X.Blocking_B = mSocketParam_X.Head_X.Blocking_B;
    std::snprintf(clientParam.Head_X.Name_c, sizeof(clientParam.Head_X.Name_c), "clt_%.40s_%u",
                  mSocketParam_X.Head_X.Name_c, ++g_listenCounter);
    // The constructor owns the descriptor now and has closed it if the status is not 0, so
    // deleting the object is all that is left to do.
    auto* client = new WyxSocket(descriptor, &clientParam);
    if (clientParam.Head_X.Status_U32 != 0) {
        delete client;
        return nullptr;
    }
    if (IsUdp()) {
        client->mRemoteAddress_X = peer;
        // From now on ReadUdp drops datagrams from other senders.
        client->mPeerFixed_B = true;
        if (maxLength > 0) {
            // The peer learns the new socket's port from this answer.
            const ssize_t sent = sendto(client->mSocket_S32, expected, compared, MSG_NOSIGNAL,
                                        reinterpret_cast<const sockaddr*>(&peer), sizeof(peer));
            if (sent != static_cast<ssize_t>(compared)) {
                delete client;
                return nullptr;
            }
        }
    } else {
        socklen_t peerLength = sizeof(peer);
        // accept4 was called without an address, so the peer is asked for here.
        getpeername(client->mSocket_S32, reinterpret_cast<sockaddr*>(&peer), &peerLength);
        client->mRemoteAddress_X = peer;
    }
    client->mEndOfConnection_B = false;
    client->UpdateTracking();
    return client;
}

// ---------------------------------------------------------------- read and write

bool WyxSocket::IsFromPeer(const sockaddr_in& from) const
{
    // Both sides are in network order and need no conversion. The port counts too, so another
    // program on the peer's host is still a stranger.
    return from.sin_addr.s_addr == mRemoteAddress_X.sin_addr.s_addr && from.sin_port == mRemoteAddress_X.sin_port;
}

void WyxSocket::DropForeignDatagram(const sockaddr_in& from)
{
    // Only the first one is logged, so a flood cannot fill the log; the counter goes on.
    if (mForeignDatagrams_U32++ != 0)
        return;
    char sender[32] = "";
    char peer[32] = "";
    S_IpAddressToString(&from, sizeof(sender), sender, true);
    S_IpAddressToString(&mRemoteAddress_X, sizeof(peer), peer, true);
    std::fprintf(stderr, "WyxSocket %s: datagram from %s dropped, the link answers only %s\n",
                 mSocketParam_X.Head_X.Name_c, sender, peer);
}

unsigned int WyxSocket::ReadUdp(unsigned int timeout, unsigned int* size, unsigned char* buffer)
{
    // One datagram per read: a datagram longer than the buffer is cut. A
    // socket made by the handshake reads only its peer's datagrams; an
    // unconnected one takes each sender as the peer to answer.
    constexpr unsigned int kMaxDropsWithoutWait = 64;
    const unsigned int wanted = *size;
    *size = 0;
    const std::uint32_t start = Wyx_GetTickCount();
    unsigned int drops = 0;
    for (;;) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof(from);
        // Tried before any wait, so a datagram already queued is returned even with a timeout of
        // 0.
        const ssize_t n = recvfrom(mSocket_S32, buffer, std::min(wanted, 65535u), MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n >= 0) {
            if (mPeerFixed_B && !IsFromPeer(from)) {
                // With a timeout of 0 the 64th foreign datagram ends the call with WYX_ERR_READ;
                // with a longer one the clock ends it.
                DropForeignDatagram(from);
                // Bounded: a sender flooding the port never holds the reader.
                if (timeout == 0 && ++drops >= kMaxDropsWithoutWait)
                    return WYX_ERR_READ;
                if (timeout != 0 && Remaining(start, timeout) == 0)
                    return WYX_ERR_TIMEOUT;
                continue;
            }
            // The next WriteUdp then answers this sender. An empty datagram also lands here and
            // returns success with a size of 0.
            if (!mPeerFixed_B)
                mRemoteAddress_X = from;
            *size = static_cast<unsigned int>(n);
            return 0;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            if (IsConnectionLost(errno)) {
                mEndOfConnection_B = true;
                return WYX_ERR_CONNECT;
            }
            return WYX_ERR_READ;
        }
        if (timeout == 0)
            return WYX_ERR_READ;
        const unsigned int wait = Remaining(start, timeout);
        if (wait == 0 || !PollFor(mSocket_S32, POLLIN, wait))
            return WYX_ERR_TIMEOUT;
    }
}

// Over TCP it tries to fill the whole buffer, and size tells how much came. If 100 bytes are
// wanted and 40 arrive, a timeout of 0 returns 0 with size 40, while a longer one returns
// WYX_ERR_TIMEOUT, also with size 40. UDP returns after one datagram.
unsigned int WyxSocket::V_ReadData(unsigned int timeout, unsigned int* size, unsigned char* buffer)
{
    if (size == nullptr || buffer == nullptr || mSocket_S32 == -1)
        return WYX_ERR_EINVAL;
    if (*size == 0)
        return 0;
    mEndOfConnection_B = false;
    if (!IsNonBlocking() && timeout != 0)
        SetReceiveTimeout(timeout);
    if (IsUdp())
        return ReadUdp(timeout, size, buffer);
    const unsigned int wanted = *size;
    unsigned int done = 0;
    const std::uint32_t start = Wyx_GetTickCount();
    // Read first and wait only when nothing is there.
    for (;;) {
        const ssize_t n = recv(mSocket_S32, buffer + done, wanted - done, MSG_DONTWAIT);
        // At least one byte is still wanted here, so 0 can only mean that the peer has closed its
        // side. Bytes read before that are still reported.
        if (n == 0) {
            mEndOfConnection_B = true;
            *size = done;
            return WYX_ERR_CONNECT;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            *size = done;
            if (IsConnectionLost(errno)) {
                mEndOfConnection_B = true;
                return WYX_ERR_CONNECT;
            }
            // Bytes already taken from the kernel would be lost to a caller that ignores the
            // buffer on error, so they count as success.
            return done > 0 ? 0 : WYX_ERR_READ;
        }
        if (n > 0) {
            done += static_cast<unsigned int>(n);
            if (done == wanted) {
                *size = done;
                return 0;
            }
            continue;
        }
        if (timeout == 0) {
            *size = done;
            return done > 0 ? 0 : WYX_ERR_READ;
        }
        const unsigned int wait = Remaining(start, timeout);
        if (wait == 0) {
            *size = done;
            return WYX_ERR_TIMEOUT;
        }
        // The result is not needed: the next recv and the remaining time decide what happens.
        PollFor(mSocket_S32, POLLIN, wait);
    }
}

// Cuts the data into datagrams of at most mMaxUdpDatagramSize_U32: with a limit of 1000, 2500
// bytes leave as 1000, 1000 and 500, and the receiver needs three reads. size grows after each
// one, so on an error it holds what was sent.
unsigned int WyxSocket::WriteUdp(unsigned int* size, const unsigned char* buffer)
{
    const unsigned int total = *size;
    unsigned int sent = 0;
    *size = 0;
    while (sent < total) {
        const unsigned int chunk = std::min(total - sent, mMaxUdpDatagramSize_U32);
        const ssize_t n = sendto(mSocket_S32, buffer + sent, chunk, MSG_NOSIGNAL | MSG_DONTWAIT,
                                 reinterpret_cast<const sockaddr*>(&mRemoteAddress_X), sizeof(mRemoteAddress_X));
        if (n < 0 && IsConnectionLost(errno)) {
            mEndOfConnection_B = true;
            return WYX_ERR_CONNECT;
        }
        // A datagram goes out whole or not at all, so any other count is a failure, a full send
        // buffer included.
        if (n != static_cast<ssize_t>(chunk))
            return WYX_ERR_WRITE;
        sent += chunk;
        *size = sent;
    }
    return 0;
}

// Writes everything or reports in size how far it got, so the caller can resume from there. With a
// timeout of 0, TCP makes one attempt and returns WYX_ERR_TIMEOUT if anything is left over.
unsigned int WyxSocket::V_WriteData(unsigned int timeout, unsigned int* size, const unsigned char* buffer)
{
    if (size == nullptr || buffer == nullptr || mSocket_S32 == -1)
        return WYX_ERR_EINVAL;
    if (*size == 0)
        return 0;
    if (!IsNonBlocking() && timeout != 0) {
        const unsigned int rc = SetSendTimeout(timeout);
        if (rc != 0) {
            *size = 0;
            return rc;
        }
    }
    if (IsUdp()) {
        // UDP waits for room only here, once, before the first datagram; WriteUdp itself does not
        // wait.
        if (!PollFor(mSocket_S32, POLLOUT, timeout)) {
            *size = 0;
            return WYX_ERR_TIMEOUT;
        }
        return WriteUdp(size, buffer);
    }
    // Send first and wait for room only when the socket has none.
    const unsigned int total = *size;
    unsigned int sent = 0;
    const std::uint32_t start = Wyx_GetTickCount();
    for (;;) {
        const ssize_t n = send(mSocket_S32, buffer + sent, total - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            *size = sent;
            if (IsConnectionLost(errno)) {
                mEndOfConnection_B = true;
                return WYX_ERR_CONNECT;
            }
            return WYX_ERR_IO;
        }
        if (n > 0)
            sent += static_cast<unsigned int>(n);
        if (sent == total) {
            *size = sent;
            return 0;
        }
        // Reached when the socket is full, the call was interrupted or only part was taken.
        const unsigned int wait = Remaining(start, timeout);
        if (wait == 0 || !PollFor(mSocket_S32, POLLOUT, wait)) {
            *size = sent;
            return WYX_ERR_TIMEOUT;
        }
    }
}

// Throws away what is waiting, at most 4096 bytes per call.
unsigned int WyxSocket::V_PurgeData(unsigned int timeout)
{
    int waiting = 0;
    if (mSocket_S32 == -1 || ioctl(mSocket_S32, FIONREAD, &waiting) != 0)
        return WYX_ERR_PURGE;
    if (waiting <= 0)
        return 0;
    unsigned char scratch[4096];
    // Asking for no more than is already there lets a TCP read finish without waiting for new
    // data.
    unsigned int size = std::min(static_cast<unsigned int>(waiting), 4096u);
    return V_ReadData(timeout, &size, scratch) == 0 ? 0 : WYX_ERR_PURGE;
}

// Looks without waiting or consuming data. UDP counts as connected while the socket is open, and
// TCP also does while unread bytes remain, so a reader can fetch them after the peer has closed.
unsigned int WyxSocket::V_GetStatus(WYXCOMCHANNELSTATUS* status)
{
    if (status == nullptr || mSocket_S32 == -1)
        return WYX_ERR_EINVAL;
    std::memset(status, 0, sizeof(*status));
    int waiting = 0;
    const int rc = ioctl(mSocket_S32, FIONREAD, &waiting);
    status->NbIn_U32 = waiting > 0 ? static_cast<std::uint32_t>(waiting) : 0;
    status->Connected_B = true;
    if (!IsUdp() && waiting <= 0) {
        // A closed peer shows as a hang-up or as readable with nothing to read;
        // a full send buffer is not a closed peer.
        pollfd p{mSocket_S32, static_cast<short>(POLLIN | POLLRDHUP), 0};
        bool closed = false;
        if (poll(&p, 1, 0) > 0) {
            if ((p.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0) {
                closed = true;
            } else if ((p.revents & POLLIN) != 0) {
                // Readable with no bytes counted may still be data that has just arrived; peeking
                // leaves it in place, and only a result of 0 means closed.
                unsigned char peek = 0;
                closed = recv(mSocket_S32, &peek, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
            }
        }
        if (closed) {
            mEndOfConnection_B = true;
            status->Connected_B = false;
            status->Error_U32 = WYX_ERR_CONNECT;
        }
    }
    // status is filled in even when the byte count failed and the return value is all ones.
    return rc == 0 ? 0 : static_cast<unsigned int>(-1);
}

// ---------------------------------------------------------------- server

WyxSocketServer::WyxSocketServer(WYXSOCKETSERVERPARAM* param)
{
    if (param == nullptr)
        return;
    // Failure is assumed until the listener has been set up, so param tells the caller whether the
    // server works.
    param->Status_U32 = WYX_ERR_SOCKET;
    // WaitForConnection uses this number as the limit for its walk through the client table, so it
    // must not exceed the maximum.
    if (param->NbMaxClient_U32 > WYX_SOCKET_SERVER_MAX_CLIENT)
        param->NbMaxClient_U32 = WYX_SOCKET_SERVER_MAX_CLIENT;
    param->Name_c[sizeof(param->Name_c) - 1] = '\0';
    WYXSOCKETPARAM listen{};
    std::snprintf(listen.Head_X.Name_c, sizeof(listen.Head_X.Name_c), "%s", param->Name_c);
    listen.IpAddress_X = param->IpAddress_X;
    listen.Protocol_E = param->Protocol_E;
    listen.Head_X.Blocking_B = param->Blocking_B;
    listen.ReuseAddress_B = param->ReuseAddress_B;
    listen.Head_X.NbMaxClient_U32 = param->NbMaxClient_U32;
    mpListener_O = new WyxSocket(&listen);
    if (listen.Head_X.Status_U32 == 0)
        param->Status_U32 = 0;
    // Gives the caller the address really bound, which matters when port 0 was requested.
    param->IpAddress_X = listen.IpAddress_X;
    mServerParam_X = *param;
}

// Deletes the clients still in the table, so pointers handed out by WaitForConnection end here.
WyxSocketServer::~WyxSocketServer()
{
    std::lock_guard<std::recursive_mutex> guard(mTableLock);
    for (auto& client : mpClient_O) {
        if (client != nullptr) {
            WyxSocket* doomed = client;
            client = nullptr;
            // Cleared before the delete, so the client's destructor does not call RemoveConnection
            // on the table being emptied.
            doomed->mpSocketServer_O = nullptr;
            delete doomed;
        }
    }
    mNbConnected_U32 = 0;
    delete mpListener_O;
}

unsigned int WyxSocketServer::GetNbConnected()
{
    std::lock_guard<std::recursive_mutex> guard(mTableLock);
    return mNbConnected_U32;
}

// Accepts one client and stores it in the first free slot. The server owns the result until
// RemoveConnection releases it or the client is deleted.
WyxSocket* WyxSocketServer::WaitForConnection(unsigned int timeout, unsigned int flags, unsigned int* size,
                                              unsigned char* buffer)
{
    {
        // The lock is dropped before the wait, so other threads can count or remove clients while
        // this one listens.
        std::lock_guard<std::recursive_mutex> guard(mTableLock);
        if (mpListener_O == nullptr || mNbConnected_U32 >= mServerParam_X.NbMaxClient_U32)
            return nullptr;
    }
    WyxSocket* client = mpListener_O->V_Listen(timeout, flags, size, buffer);
    if (client == nullptr)
        return nullptr;
    std::lock_guard<std::recursive_mutex> guard(mTableLock);
    // Another thread may have taken the last place during the wait, so a slot is searched for
    // again and the new client is dropped if there is none.
    for (unsigned int i = 0; i < mServerParam_X.NbMaxClient_U32; ++i) {
        if (mpClient_O[i] == nullptr) {
            mpClient_O[i] = client;
            client->mpSocketServer_O = this;
            ++mNbConnected_U32;
            return client;
        }
    }
    delete client;
    return nullptr;
}

// Makes at most one attempt per free place: 8 allowed and 3 connected give 5. UDP attempts do not
// wait and each can use up one unsuitable datagram; TCP stops after a single attempt with the full
// timeout.
WyxSocket* WyxSocketServer::ProcessConnectionRequest(unsigned int timeout, unsigned int* nbConnected,
                                                     const char* name)
{
    WyxSocket* client = nullptr;
    unsigned int attempts = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(mTableLock);
        attempts = mServerParam_X.NbMaxClient_U32 - mNbConnected_U32;
    }
    for (unsigned int i = 0; i < attempts && client == nullptr; ++i) {
        if (mServerParam_X.Protocol_E == WYX_SOCKET_UDP) {
            char text[WYX_HANDSHAKE_MAX];
            // Built anew for each attempt, because V_Listen writes the received datagram over the
            // expected text.
            std::snprintf(text, sizeof(text), WYX_UDP_SERVER_CONNECT_FORMAT, name != nullptr ? name : "Xmr");
            unsigned int size = sizeof(text);
            client = WaitForConnection(0, 0, &size, reinterpret_cast<unsigned char*>(text));
        } else {
            client = WaitForConnection(timeout, 0, nullptr, nullptr);
        }
        if (client == nullptr && mServerParam_X.Protocol_E != WYX_SOCKET_UDP)
            break;
    }
    if (nbConnected != nullptr)
        *nbConnected = GetNbConnected();
    return client;
}

// Takes the client out of the table and, with deleteIt false, leaves it to the caller. The pointer
// is only compared until a slot matches, so null or an unknown one gives WYX_ERR_NOT_FOUND without
// being followed.
unsigned int WyxSocketServer::RemoveConnection(WyxSocket* client, bool deleteIt)
{
    std::lock_guard<std::recursive_mutex> guard(mTableLock);
    for (auto& slot : mpClient_O) {
        if (slot != nullptr && slot == client) {
            slot = nullptr;
            // Has to come before the delete, or the destructor would call back into this method.
            client->mpSocketServer_O = nullptr;
            --mNbConnected_U32;
            if (deleteIt)
                delete client;
            return 0;
        }
    }
    return WYX_ERR_NOT_FOUND;
}
