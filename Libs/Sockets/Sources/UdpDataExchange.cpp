/*
 * Sends and receives messages identified by a number over UDP, splitting those too large for one
 * datagram. Init opens a sending socket, a receiving socket with its listener thread, or both.
 * Send writes a header, followed by raw fragments when needed; on the other side Listener passes
 * each accepted datagram to OnDatagram, which rebuilds the message and lets Deliver run the
 * callback registered for its id. Callbacks therefore run on the listener thread. Separate mutexes
 * guard the callback map and the logger, while the reassembly fields have no lock and rely on one
 * thread feeding them.
 */
#include <QRV/Communication/UdpDataExchange.h>
#include <QRV/SockApi/BoardNet.h>

#include <arpa/inet.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace QRV::Communication::UdpExchange {

using QRV::Generic::ILogger;

namespace {
// Accepts numeric IPv4 text only, not host names. BoardNet::Resolve works on host byte order,
// hence the swap on the way in and back out. On failure out is left untouched.
bool ToAddress(const char* text, unsigned port, sockaddr_in& out)
{
    if (!text || !*text || port > 65535)
        return false;
    in_addr in{};
    if (inet_pton(AF_INET, text, &in) != 1)
        return false;
    out = sockaddr_in{};
    out.sin_family = AF_INET;
    out.sin_port = htons(static_cast<std::uint16_t>(port));
    out.sin_addr.s_addr = htonl(QRV::SockApi::BoardNet::Resolve(ntohl(in.s_addr)));
    return true;
}
// Reads a big-endian word byte by byte, so neither alignment nor the host's byte order matters: 00
// 00 01 02 gives 258. The casts keep a top byte of 0x80 or more from shifting into the sign bit of
// an int.
std::uint32_t LoadBE(const unsigned char* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
// Yields 0 for a closed socket, a failed query or a socket that has no port yet. An unbound
// sending socket gets its port with its first datagram.
unsigned LocalPort(int fd)
{
    if (fd == -1)
        return 0;
    sockaddr_in in{};
    socklen_t length = sizeof in;
    return getsockname(fd, reinterpret_cast<sockaddr*>(&in), &length) == 0 ? ntohs(in.sin_port) : 0;
}
} // namespace

UdpDataExchange::UdpDataExchange() = default;

UdpDataExchange::UdpDataExchange(ConnectionType type, const char* address, unsigned port) { Init(type, address, port); }

UdpDataExchange::UdpDataExchange(const char* localAddress, unsigned localPort, const char* remoteAddress, unsigned remotePort)
{
    Init(localAddress, localPort, remoteAddress, remotePort);
}

// The listener is joined before the map is cleared, so no callback is still running at that point.
UdpDataExchange::~UdpDataExchange()
{
    Stop();
    std::lock_guard lock(m_callbackMutex);
    m_callbacks.clear();
}

// Copies the pointer under the lock and logs outside it. A slow logger then blocks nobody in
// SetLogger, and a logger replaced meanwhile lives until this call ends.
template <typename... A>
void UdpDataExchange::Log(ILogger::level level, const char* format, A... args)
{
    std::shared_ptr<ILogger> logger;
    {
        std::lock_guard lock(m_loggerMutex);
        logger = m_logger;
    }
    if (logger)
        logger->Log(level, format, args...);
}

void UdpDataExchange::SetLogger(std::shared_ptr<ILogger> logger)
{
    std::lock_guard lock(m_loggerMutex);
    m_logger = std::move(logger);
}

// Joins the listener before closing its socket, because the thread uses that descriptor without a
// lock. An idle listener notices m_stop once its receive timeout expires. Do not call this from a
// callback: that runs on the listener thread, which cannot join itself. It does nothing harmful
// when nothing is open, so each Init uses it to start afresh.
void UdpDataExchange::Stop()
{
    if (m_thread.joinable()) {
        m_stop = true;
        m_thread.join();
    }
    m_stop = false;
    if (m_receiveSocket != -1) {
        close(m_receiveSocket);
        m_receiveSocket = -1;
    }
    if (m_sendSocket != -1) {
        close(m_sendSocket);
        m_sendSocket = -1;
    }
    // Forgets a half-received message, so that fragments arriving after a new Init are not
    // appended to it.
    m_expectedFragments = 0;
}

bool UdpDataExchange::StartListener()
{
    // Room for a whole message of fragments while the listener catches up.
    const int size = 4 * 1024 * 1024;
    setsockopt(m_receiveSocket, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    m_thread = std::thread([this] { Listener(); });
    pthread_setname_np(m_thread.native_handle(), m_threadName.c_str());
    return true;
}

// Sets up both directions. Null or empty addresses and ports above 65535 are refused while a
// running exchange is still untouched; an address that fails to parse is found only after Stop,
// which leaves the exchange closed.
bool UdpDataExchange::Init(const char* localAddress, unsigned localPort, const char* remoteAddress, unsigned remotePort)
{
    sockaddr_in local{}, remote{};
    if (!localAddress || !*localAddress || !remoteAddress || !*remoteAddress || localPort > 65535 || remotePort > 65535)
        return false;
    Stop();
    if (!ToAddress(localAddress, localPort, local) || !ToAddress(remoteAddress, remotePort, remote)) {
        Log(ILogger::Error, "[UdpDataExchange]Listener: could not bind socket on %s:%d", localAddress,
            static_cast<int>(localPort));
        return false;
    }
    m_receiveSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_receiveSocket == -1) {
        Log(ILogger::Error, "[UdpDataExchange]Listener: could not open socket");
        return false;
    }
    if (bind(m_receiveSocket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        close(m_receiveSocket);
        m_receiveSocket = -1;
        Log(ILogger::Error, "[UdpDataExchange]Listener: could not bind socket on %s:%d", localAddress,
            static_cast<int>(localPort));
        return false;
    }
    // These fields must be set before StartListener, since the new thread reads m_remote and
    // m_filterSender without a lock.
    m_local = local;
    m_remote = remote;
    const std::uint32_t host = ntohl(remote.sin_addr.s_addr);
    // Replies to a broadcast come from the hosts' own addresses, so a remote ending in 255 turns
    // the sender check off.
    m_filterSender = !(host == INADDR_BROADCAST || (host & 0xFFu) == 0xFFu);
    Log(ILogger::Info, "[UdpDataExchange]Listener: socket bind on %s:%d", localAddress, static_cast<int>(localPort));
    StartListener();
    m_sendSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // The listener is already running here, so Stop has to join it as well as close its socket.
    if (m_sendSocket == -1) {
        Stop();
        Log(ILogger::Error, "[UdpDataExchange]Sender: could not open socket");
        return false;
    }
    const int size = 4 * 1024 * 1024;
    setsockopt(m_sendSocket, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    // The peer hears only its configured partner, so our datagrams must leave
    // from the address we listen on, not from whatever source the route would
    // pick (on a host with several addresses on one interface they differ).
    if (local.sin_addr.s_addr != htonl(INADDR_ANY)) {
        sockaddr_in source = local;
        // Port 0 lets the kernel pick a free port, as the receiving socket already holds the local
        // one. A failed bind is only logged, and sending goes on.
        source.sin_port = 0;
        if (bind(m_sendSocket, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0)
            Log(ILogger::Error, "[UdpDataExchange]Sender: could not bind socket on %s, sending from the route's address",
                localAddress);
    }
    Log(ILogger::Info, "[UdpDataExchange]Sender: socket bind on %s:%d", remoteAddress, static_cast<int>(remotePort));
    return true;
}

// Opens one direction only. For a Receiver the address is the local one to bind, otherwise it is
// the destination. The unused socket stays -1, so Send on a Receiver returns false.
bool UdpDataExchange::Init(ConnectionType type, const char* address, unsigned port)
{
    if (!address || !*address || port > 65535)
        return false;
    Stop();
    sockaddr_in target{};
    const bool valid = ToAddress(address, port, target);
    const int fd = valid ? socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0) : -1;
    if (fd == -1) {
        Log(ILogger::Error, "[UdpDataExchange]Could not open socket");
        return false;
    }
    if (type == Receiver) {
        if (bind(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
            close(fd);
            Log(ILogger::Error, "[UdpDataExchange]Listener: could not bind socket on %s:%d", address, static_cast<int>(port));
            return false;
        }
        m_receiveSocket = fd;
        m_local = target;
        m_filterSender = false; // no configured peer: whoever sends is heard
        Log(ILogger::Info, "[UdpDataExchange]Listener: socket bind on %s:%d", address, static_cast<int>(port));
        return StartListener();
    }
    m_sendSocket = fd;
    const int size = 4 * 1024 * 1024;
    setsockopt(m_sendSocket, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    m_remote = target;
    Log(ILogger::Info, "[UdpDataExchange]Sender: socket bind on %s:%d", address, static_cast<int>(port));
    return true;
}

unsigned UdpDataExchange::GetLocalPort() const { return LocalPort(m_receiveSocket); }
unsigned UdpDataExchange::GetSendPort() const { return LocalPort(m_sendSocket); }

// Layout of the header: Magic at offset 0, four big-endian words from offset 16 (id, payload size,
// fragment count, user header length), the user header from 32 and, in a single-datagram message,
// the payload at HeaderSize. OnDatagram reads the same offsets, so change both together.
bool UdpDataExchange::Send(unsigned id, const char* payload, unsigned size, const unsigned char* userHeader,
                           unsigned userHeaderLength)
{
    if (m_sendSocket == -1 || !payload || size == 0 || size > MaxPayload)
        return false;
    if (userHeaderLength >= UserHeaderCapacity)
        return false;
    const bool withUserHeader = userHeader && userHeaderLength;
    // A count of 0 means header and payload share one datagram. Otherwise the division rounds up:
    // if DatagramSize were 1000, a payload of 2500 would give 3499 / 1000 = 3 fragments, the last
    // one 500 bytes long.
    const unsigned fragments = size + HeaderSize <= DatagramSize ? 0 : (size + DatagramSize - 1) / DatagramSize;
    unsigned char datagram[DatagramSize];
    std::memset(datagram, 0, HeaderSize);
    std::memcpy(datagram, Magic, sizeof Magic);
    const std::uint32_t words[4] = {htonl(id), htonl(size), htonl(fragments), htonl(withUserHeader ? userHeaderLength : 0)};
    std::memcpy(datagram + 16, words, sizeof words);
    if (withUserHeader)
        std::memcpy(datagram + 32, userHeader, userHeaderLength);
    const auto* to = reinterpret_cast<const sockaddr*>(&m_remote);
    bool ok;
    if (fragments == 0) {
        std::memcpy(datagram + HeaderSize, payload, size);
        ok = sendto(m_sendSocket, datagram, HeaderSize + size, MSG_CONFIRM, to, sizeof m_remote) ==
             static_cast<ssize_t>(HeaderSize + size);
    } else {
        // The header travels alone and first, because the fragments are bare payload and mean
        // nothing to the receiver without it. The loop ends at the first failed send.
        ok = sendto(m_sendSocket, datagram, HeaderSize, MSG_CONFIRM, to, sizeof m_remote) == HeaderSize;
        for (unsigned k = 0; ok && k < fragments; ++k) {
            const unsigned offset = k * DatagramSize;
            const unsigned n = std::min(DatagramSize, size - offset);
            ok = sendto(m_sendSocket, payload + offset, n, MSG_CONFIRM, to, sizeof m_remote) == static_cast<ssize_t>(n);
        }
    }
    if (ok)
        Log(ILogger::Info, "[UdpDataExchange]Sent %d Size %d Fragments %d", static_cast<int>(id), static_cast<int>(size),
            static_cast<int>(fragments));
    else
        Log(ILogger::Error, "[UdpDataExchange]Failed to send %d Size %d Fragments %d", static_cast<int>(id),
            static_cast<int>(size), static_cast<int>(fragments));
    return ok;
}

// A second registration for the same id replaces the first. Callbacks may call this themselves,
// because Deliver releases the lock before running them.
bool UdpDataExchange::RegisterCallback(unsigned id, Callback callback)
{
    std::lock_guard lock(m_callbackMutex);
    m_callbacks[id] = std::move(callback);
    return true;
}

// An unknown id is no error. A callback that Deliver has already copied can still run once after
// this returns.
bool UdpDataExchange::UnRegisterCallback(unsigned id)
{
    std::lock_guard lock(m_callbackMutex);
    m_callbacks.erase(id);
    return true;
}

bool UdpDataExchange::SetListenerThreadPriority(unsigned priority, unsigned policy)
{
    if (!m_thread.joinable())
        return true;
    sched_param param{};
    param.sched_priority = static_cast<int>(priority);
    return pthread_setschedparam(m_thread.native_handle(), static_cast<int>(policy), &param) != 0;
}

// Returns 0 on success or when no listener runs, otherwise an error number. The scheduling change
// comes first and stays in place even if setting the affinity fails.
int UdpDataExchange::SetListenerThreadProperties(unsigned priority, unsigned cpuMask, unsigned policy)
{
    if (m_receiveSocket == -1 || !m_thread.joinable())
        return 0;
    sched_param param{};
    param.sched_priority = static_cast<int>(priority);
    if (const int e = pthread_setschedparam(m_thread.native_handle(), static_cast<int>(policy), &param); e != 0)
        return e;
    // The listener records its id as it starts; wait for it (bounded).
    for (int i = 0; i < 1000 && (!m_running || m_tid == 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (m_tid == 0)
        return ESRCH;
    cpu_set_t set;
    CPU_ZERO(&set);
    // Only the low eight bits count: a mask of 0x05 selects CPUs 0 and 2.
    for (unsigned cpu = 0; cpu < 8; ++cpu)
        if (cpuMask & (1u << cpu))
            CPU_SET(cpu, &set);
    return sched_setaffinity(m_tid, sizeof set, &set) == 0 ? 0 : errno;
}

void UdpDataExchange::Listener()
{
    // Splits milliseconds into seconds and microseconds: 2500 becomes 2 s and 500000 us. To the
    // kernel a zero timeout means waiting forever, and then an idle listener would not notice
    // m_stop.
    const timeval tv{static_cast<time_t>(m_receiveTimeout.count() / 1000),
                     static_cast<suseconds_t>((m_receiveTimeout.count() % 1000) * 1000)};
    setsockopt(m_receiveSocket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    m_tid = static_cast<int>(syscall(SYS_gettid));
    m_running = true;
    while (!m_stop) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n = recvfrom(m_receiveSocket, m_datagram, sizeof m_datagram, 0, reinterpret_cast<sockaddr*>(&from),
                                   &length);
        // A timeout also ends up here, which brings the loop back to its m_stop test.
        if (n < 0)
            continue;
        // Only the address is compared, because a peer set up by Init sends from a port the kernel
        // chose, not from its listening port.
        if (m_filterSender && from.sin_addr.s_addr != m_remote.sin_addr.s_addr)
            continue; // not our peer
        OnDatagram(m_datagram, static_cast<unsigned>(n));
    }
    m_stop = false;
    m_running = false;
}

// Feeds a datagram into reassembly on the caller's thread, without the sender check. It shares the
// unlocked reassembly fields, so it must not overlap with a running listener.
void UdpDataExchange::Inject(const unsigned char* datagram, unsigned size)
{
    OnDatagram(datagram, size > DatagramSize ? DatagramSize : size);
}

// Anything starting with Magic is a header; other datagrams are fragments of the message under
// way. Fragments carry no id or index, so they are appended in order of arrival and the byte count
// alone tells when the message is complete.
void UdpDataExchange::OnDatagram(const unsigned char* datagram, unsigned n)
{
    if (n >= 32 && std::memcmp(datagram, Magic, sizeof Magic) == 0) {
        const unsigned id = LoadBE(datagram + 16);
        const unsigned size = LoadBE(datagram + 20);
        const unsigned fragments = LoadBE(datagram + 24);
        const unsigned userLength = LoadBE(datagram + 28);
        m_expectedFragments = 0; // a new header abandons any reassembly
        // These limits come before the length sums below, so 32 + userLength and HeaderSize + size
        // work with bounded values, not with whatever the datagram announced.
        if (size == 0 || size > MaxPayload || userLength > UserHeaderCapacity)
            return; // not a message this exchange can hold
        if (userLength > 0 && n < 32 + userLength)
            return;
        if (fragments != 0 && fragments != (size + DatagramSize - 1) / DatagramSize)
            return;
        m_userHeaderLength = userLength;
        if (userLength)
            std::memcpy(m_userHeader, datagram + 32, userLength);
        if (fragments != 0) {
            m_expectedFragments = fragments;
            m_received = 0;
            m_size = size;
            m_id = id;
            return;
        }
        if (n >= HeaderSize + size) {
            std::memcpy(m_buffer, datagram + HeaderSize, size);
            Deliver(id, m_buffer, size);
        }
        return;
    }
    if (m_expectedFragments == 0)
        return; // no message under way
    // While a message is under way m_received stays below m_size, so the subtraction cannot wrap.
    // With 2000 of 2500 bytes received, a datagram of 600 exceeds the remaining 500.
    if (n > m_size - m_received) {
        m_expectedFragments = 0; // more bytes than announced: abandon
        return;
    }
    std::memcpy(m_buffer + m_received, datagram, n);
    m_received += n;
    if (m_received == m_size) {
        m_expectedFragments = 0;
        Deliver(m_id, m_buffer, m_size);
    }
}

// Copies the callback under the lock and runs it outside, so it may register or unregister. The
// pointers lead into buffers that the next message reuses, so a callback must copy what it wants
// to keep. Without a callback for the id the message is only logged.
void UdpDataExchange::Deliver(unsigned id, unsigned char* payload, unsigned size)
{
    Log(ILogger::Info, "[UdpDataExchange]Received %d Size %d", static_cast<int>(id), static_cast<int>(size));
    Callback callback;
    {
        std::lock_guard lock(m_callbackMutex);
        auto it = m_callbacks.find(id);
        if (it != m_callbacks.end())
            callback = it->second;
    }
    if (callback)
        callback(payload, size, m_userHeader, m_userHeaderLength);
}

} // namespace QRV::Communication::UdpExchange
