/*
 * Wraps the system's socket calls with timeouts, logging and gathered sends, and turns endpoint
 * text into address and port and back. Sends go through Gather in one system call, or fall back to
 * a loop over the fragments when there are too many or scattered sending is on. Read, ReadExact
 * and Peek share TimedRead, which tries, waits with Poll and tries again, and Finish, which judges
 * the result. Failures come back as negative values and are logged when a logger is given; a read
 * result of 0 means that no bytes were obtained. The scattered switch is shared by the whole
 * process.
 */
#include <QRV/SockApi/NativeSocket.h>
#include <QRV/SockApi/BoardNet.h>
#include <QRV/SockApi/Poll.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

namespace QRV::SockApi {

using QRV::Generic::stack_string;
using std::chrono::nanoseconds;

ILogger::~ILogger() = default;

stack_string<256> ILogger::FormatMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    stack_string<256> out = FormatMessage(format, args);
    va_end(args);
    return out;
}

stack_string<256> ILogger::FormatMessage(const char* format, va_list arguments)
{
    // One byte more than the result can hold, for the terminator. vsnprintf returns the length the
    // whole text would need, so the count is capped: a message of 300 characters gives n = 300 and
    // keeps its first 256.
    char buffer[257];
    const int n = std::vsnprintf(buffer, sizeof buffer, format ? format : "", arguments);
    if (n < 0)
        return {};
    return stack_string<256>(buffer, n > 256 ? 256u : static_cast<std::size_t>(n));
}

namespace {
// When set, fragments go out one system call at a time, without MSG_MORE and with a pause of 1 ms
// after each. It is a plain bool without a lock, so it should change only while no other thread is
// sending.
bool g_sendScattered = false;

// A null logger silences the message, but the arguments are still evaluated. Callers copy errno
// into a local first, because building the error text may itself change errno.
template <typename... A>
void LogError(ILogger* logger, const char* format, A... args)
{
    if (logger)
        logger->Log(ILogger::error, format, args...);
}
} // namespace

// Writing to a connection the peer has closed raises SIGPIPE, which ends the process by default.
// With the signal ignored, such a write fails with EPIPE instead. The setting holds for the whole
// process.
SocketInit::SocketInit() { std::signal(SIGPIPE, SIG_IGN); }
SocketInit::~SocketInit() = default;
// Created during static initialisation, so the signal is ignored without an explicit call.
std::shared_ptr<SocketInit> GL_pSocketInit_O = std::make_shared<SocketInit>();

int GetErrno() { return errno; }

stack_string<256> GetStrErrno(int error)
{
    char buffer[256];
    std::memset(buffer, 0, sizeof buffer);
    // This form of strerror_r returns a pointer that may lead to a constant string instead of
    // buffer, so the text is read through the pointer.
    const char* text = strerror_r(error, buffer, sizeof buffer);
    if (!text)
        return stack_string<256>("Unknown");
    const std::size_t n = strnlen(text, 256);
    return stack_string<256>(text, n);
}

// Closed on exec, as every descriptor of the process.
int NativeSocket::MakeSocket(int family, int type, int protocol) { return ::socket(family, type | SOCK_CLOEXEC, protocol); }

// The shutdown ends the connection even if a duplicate of the descriptor is still open elsewhere;
// close alone would release just this one. The results of both calls are ignored, so an
// unconnected socket is closed as well.
void NativeSocket::Close(int descriptor)
{
    if (descriptor == -1)
        return;
    ::shutdown(descriptor, SHUT_RDWR);
    ::close(descriptor);
}

int NativeSocket::Connect(int descriptor, const sockaddr* address, unsigned length, ILogger* logger)
{
    const int status = ::connect(descriptor, address, length);
    if (status < 0) {
        const int e = errno;
        LogError(logger, "[NativeSocket::Connect] >> Failed with status %d (errno %d : %s)", status, e,
                 GetStrErrno(e).c_str());
    }
    return status;
}

// Starts the connection, waits until the socket is writable and then asks for the outcome. The
// descriptor must be non-blocking, or the first connect waits by itself and the timeout has no
// effect on it. On failure the descriptor stays open and remains the caller's to close.
int NativeSocket::Connect(int descriptor, const sockaddr* address, unsigned length, const nanoseconds& timeout,
                          ILogger* logger)
{
    int status = ::connect(descriptor, address, length);
    if (status == 0)
        return 0;
    const int connectErrno = errno;
    // EINPROGRESS is the normal answer of a non-blocking connect that has started; errors other
    // than these two end the attempt at once.
    if (connectErrno != EINPROGRESS && connectErrno != EAGAIN) {
        LogError(logger, "[NativeSocket::Connect] >> connect failed with status %d (errno %d : %s)", status,
                 connectErrno, GetStrErrno(connectErrno).c_str());
        return -1;
    }
    // A connection under way reports writable once it has either succeeded or failed. The wait
    // counts whole milliseconds, so a timeout below 1 ms just checks the present state.
    status = Poll::Wait(descriptor, false, true, timeout);
    if (status < 0) {
        const int e = errno;
        LogError(logger, "[NativeSocket::Connect] >> Wait failed with status %d (Timeout %d ms errno %d : %s)",
                 status, ToMilliseconds(timeout), e, GetStrErrno(e).c_str());
        return -1;
    }
    if (status == 0) {
        const int e = errno;
        LogError(logger, "[NativeSocket::Connect] >> Wait timed-out with status %d (Timeout %d errno %d : %s)",
                 status, ToMilliseconds(timeout), e, GetStrErrno(e).c_str());
        return -1;
    }
    int pending = 0;
    socklen_t pendingLength = sizeof pending;
    // Being writable does not prove success, so the outcome is fetched from SO_ERROR. A refused
    // connection, for example, passes the wait with status 1 and then shows ECONNREFUSED in
    // pending.
    status = ::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &pending, &pendingLength);
    if (status < 0) {
        const int e = errno;
        LogError(logger, "[NativeSocket::Connect] >> getsockopt failed with status %d (errno %d : %s)", status, e,
                 GetStrErrno(e).c_str());
        return -1;
    }
    if (pending != 0) {
        LogError(logger, "[NativeSocket::Connect] >> SO_ERROR returned %d : %s (errno %d : %s)", pending,
                 GetStrErrno(pending).c_str(), connectErrno, GetStrErrno(connectErrno).c_str());
        return -1;
    }
    return 0;
}

// Sends the fragments in list order and returns the number of bytes the kernel took, or -1. An
// empty payload returns 0 before the descriptor is looked at, so it succeeds even with -1.
int NativeSocket::Send(int descriptor, const QRV::Generic::Memory::ISgList& list, ILogger* logger)
{
    if (list.GetPayloadSize() == 0)
        return 0;
    if (descriptor == -1) {
        LogError(logger, "[NativeSocket::Send] >> Invalid socket");
        return -1;
    }
    const std::uint32_t count = list.GetNbFragments();
    if (!g_sendScattered && count <= MaxGather)
        return Gather(descriptor, list, nullptr, 0, logger);
    int total = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto fragment = list.GetFragment(i);
        const bool last = i + 1 == count;
        // MSG_MORE tells the kernel that more follows, so it can hold the bytes back and join
        // them. The last fragment goes without it and releases them: three fragments are sent with
        // more, more, none. MSG_NOSIGNAL makes a broken connection return EPIPE without a signal.
        const int flags = MSG_NOSIGNAL | ((!last && !g_sendScattered) ? MSG_MORE : 0);
        const ssize_t sent = ::send(descriptor, fragment.GetPointer(), fragment.GetSize(), flags);
        if (sent == -1) {
            const int e = errno;
            LogError(logger, "[QRV::SockApi::Socket::Send] >> send failed with status %d [Last %s] (errno %d : %s)",
                     -1, last ? "Yes" : "No", e, GetStrErrno(e).c_str());
            return -1;
        }
        total += static_cast<int>(sent);
        if (g_sendScattered)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return total;
}

// The same choice between Gather and a loop, with a destination for datagrams. An invalid
// descriptor is not caught up front; the system call refuses it and the error is logged there.
int NativeSocket::Send(int descriptor, const QRV::Generic::Memory::ISgList& list, const sockaddr* destination,
                       unsigned length, ILogger* logger)
{
    if (list.GetPayloadSize() == 0)
        return 0;
    const std::uint32_t count = list.GetNbFragments();
    if (!g_sendScattered && count <= MaxGather)
        return Gather(descriptor, list, destination, length, logger);
    int total = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto fragment = list.GetFragment(i);
        const bool last = i + 1 == count;
        // On a datagram socket MSG_MORE collects the fragments into a single datagram, which
        // leaves with the last one. In scattered mode the flag is absent, so each fragment becomes
        // a datagram of its own.
        const int flags = MSG_NOSIGNAL | ((!last && !g_sendScattered) ? MSG_MORE : 0);
        const ssize_t sent = ::sendto(descriptor, fragment.GetPointer(), fragment.GetSize(), flags, destination,
                                      length);
        if (sent == -1) {
            const int e = errno;
            LogError(logger, "[NativeSocket::SendTo] >> sendto (%s) failed with status %d [Last %s] (errno %d : %s)",
                     GetIp(destination).c_str(), -1, last ? "Yes" : "No", e, GetStrErrno(e).c_str());
            return -1;
        }
        total += static_cast<int>(sent);
        if (g_sendScattered)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return total;
}

// All fragments in one system call: the same bytes on the wire as one send per
// fragment joined by MSG_MORE, and one datagram for a destination.
int NativeSocket::Gather(int descriptor, const QRV::Generic::Memory::ISgList& list, const sockaddr* destination,
                         unsigned length, ILogger* logger)
{
    // Fixed room on the stack: the caller must have checked that the list has at most MaxGather
    // fragments.
    iovec vectors[MaxGather];
    std::uint32_t count = list.GetNbFragments();
    // A small message (a command, its reply, a frame's head and end around them) is joined
    // into one buffer first: the kernel's cost per fragment is more than the copy.
    constexpr std::uint32_t JoinedLimit = 256;
    std::uint8_t joined[JoinedLimit];
    // A single fragment leaves total at 0 and is sent from where it lies, since joining it would
    // be a copy without gain.
    const std::uint32_t total = count > 1 ? list.GetPayloadSize() : 0;
    // Fragments of 8, 40 and 4 bytes give a total of 52 and are joined; a total of exactly 256
    // still fits. The bound on the copies below rests on GetPayloadSize being the sum of the
    // fragment sizes.
    if (count > 1 && total <= JoinedLimit) {
        std::uint32_t at = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            const auto fragment = list.GetFragment(i);
            // An empty fragment may have a null pointer, which memcpy must not be given even for
            // zero bytes.
            if (fragment.GetSize())
                std::memcpy(joined + at, fragment.GetPointer(), fragment.GetSize());
            at += fragment.GetSize();
        }
        vectors[0].iov_base = joined;
        vectors[0].iov_len = at;
        count = 1;
    } else {
        for (std::uint32_t i = 0; i < count; ++i) {
            const auto fragment = list.GetFragment(i);
            // iovec has no const form; sendmsg only reads from these addresses. The fragments must
            // stay valid until it returns.
            vectors[i].iov_base = const_cast<std::uint8_t*>(fragment.GetPointer());
            vectors[i].iov_len = fragment.GetSize();
        }
    }
    msghdr message{};
    // Without a destination both name and length are empty, and the kernel uses the peer the
    // socket is connected to.
    message.msg_name = const_cast<sockaddr*>(destination);
    message.msg_namelen = destination ? length : 0;
    message.msg_iov = vectors;
    message.msg_iovlen = count;
    const ssize_t sent = ::sendmsg(descriptor, &message, MSG_NOSIGNAL);
    if (sent == -1) {
        const int e = errno;
        if (destination)
            LogError(logger, "[NativeSocket::SendTo] >> sendto (%s) failed with status %d [Last %s] (errno %d : %s)",
                     GetIp(destination).c_str(), -1, "Yes", e, GetStrErrno(e).c_str());
        else
            LogError(logger, "[QRV::SockApi::Socket::Send] >> send failed with status %d [Last %s] (errno %d : %s)", -1,
                     "Yes", e, GetStrErrno(e).c_str());
        return -1;
    }
    return static_cast<int>(sent);
}

// The common path of the timed reads. Returns the byte count, 0 when nothing came in time or the
// peer ended the stream, or a negative value on error. A wait takes the time it used off timeout,
// so a caller can spend one budget over several calls; data taken at once leaves it unchanged.
// waitFirst skips the first attempt, but only when there is time to wait.
int NativeSocket::TimedRead(const char* who, int descriptor, char* buffer, unsigned size, nanoseconds& timeout,
                            sockaddr* sender, unsigned* senderLength, int flags, bool checkTruncation,
                            ILogger* logger, bool waitFirst)
{
    (void)who;
    // recvfrom takes the room for the address in this variable and writes the real size back, so
    // it works on a copy.
    socklen_t length = senderLength ? *senderLength : 0;
    ssize_t n = 0;
    if (!waitFirst || timeout.count() <= 0) {
        // Data already waiting is taken at once, without a wait.
        n = ::recvfrom(descriptor, buffer, size, flags | MSG_DONTWAIT, sender, sender ? &length : nullptr);
        // Only "nothing there yet" leads on to the wait; data, an end of stream or a real error is
        // settled here.
        if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            return Finish(descriptor, n, size, sender, senderLength, length, checkTruncation, logger);
        if (timeout.count() <= 0)
            return 0; // nothing has come, and the caller does not wait
    }
    const auto start = std::chrono::steady_clock::now();
    const int ready = Poll::Wait(descriptor, true, false, timeout);
    const auto spent = std::chrono::steady_clock::now() - start;
    // With 10 ms given and 4 ms spent, 6 ms remain; with 12 ms spent the result is 0 and never
    // negative.
    timeout = spent >= timeout ? nanoseconds(0) : nanoseconds(timeout - spent);
    if (ready < 0) {
        const int e = errno;
        LogError(logger, "[NativeSocket::Read] >> Wait failed with status %d (errno %d : %s)", ready, e,
                 GetStrErrno(e).c_str());
        return -1;
    }
    if (ready == 0)
        return 0;
    // The first attempt may have changed the length, so the second starts again from the caller's
    // value.
    length = senderLength ? *senderLength : 0;
    // Still non-blocking after the wait, because being ready is no promise that the data is there
    // by now.
    n = ::recvfrom(descriptor, buffer, size, flags | MSG_DONTWAIT, sender, sender ? &length : nullptr);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return 0; // readiness vanished (another reader): nothing for now
    return Finish(descriptor, n, size, sender, senderLength, length, checkTruncation, logger);
}

int NativeSocket::Finish(int descriptor, long n, unsigned size, sockaddr* sender, unsigned* senderLength,
                         unsigned length, bool checkTruncation, ILogger* logger)
{
    (void)descriptor;
    // Written back before the result is judged, so it happens on failure too.
    if (sender && senderLength)
        *senderLength = length;
    if (n < 0) {
        const int e = errno;
        LogError(logger, "[NativeSocket::Read] >> recvfrom failed with status %d (errno %d : %s)",
                 static_cast<int>(n), e, GetStrErrno(e).c_str());
        return static_cast<int>(n);
    }
    // With MSG_TRUNC a datagram socket returns the real length of the message, even beyond the
    // buffer. A datagram of 1500 bytes read into 512 gives n = 1500 and so -1; the datagram has
    // been consumed by then.
    if (checkTruncation && static_cast<std::size_t>(n) > size) {
        LogError(logger, "[NativeSocket::Read] >> recvfrom truncated the message (%d > %d)", static_cast<int>(n),
                 static_cast<int>(size));
        return -1;
    }
    return static_cast<int>(n);
}

namespace {
// The arguments of a timed read (Read, Peek): a buffer and an open descriptor.
bool CanRead(int descriptor, const char* buffer, ILogger* logger)
{
    if (!buffer) {
        LogError(logger, "[NativeSocket::Read] >> Invalid data buffer (0x%08X)", 0u);
        return false;
    }
    if (descriptor == -1) {
        LogError(logger, "[NativeSocket::Read] >> Invalid socket");
        return false;
    }
    return true;
}
} // namespace

int NativeSocket::Read(int descriptor, char* buffer, unsigned size, nanoseconds& timeout, sockaddr* sender,
                       unsigned* senderLength, ILogger* logger)
{
    if (!CanRead(descriptor, buffer, logger))
        return -1;
    // The wait shortens this copy, so the caller's timeout keeps its value here, unlike in
    // ReadExact and Peek.
    nanoseconds remaining = timeout;
    return TimedRead("Read", descriptor, buffer, size, remaining, sender, senderLength, MSG_TRUNC, true, logger);
}

int NativeSocket::Read(int descriptor, char* buffer, unsigned size, nanoseconds& timeout, ILogger* logger)
{
    return Read(descriptor, buffer, size, timeout, nullptr, nullptr, logger);
}

// Repeats the read until size bytes are there, all within one timeout that shrinks in the caller's
// variable. Returns fewer bytes when time runs out or the stream ends. For size 10, reads of 4 and
// 6 return 10, while 4 and then nothing return 4. An error gives -1, even after some bytes have
// been stored.
int NativeSocket::ReadExact(int descriptor, char* buffer, unsigned size, nanoseconds& timeout, ILogger* logger)
{
    if (descriptor == -1) {
        LogError(logger, "[NativeSocket::ReadExact] >> Invalid socket (0x%08X)", -1);
        return -1;
    }
    if (!buffer) {
        LogError(logger, "[NativeSocket::ReadExact] >> Invalid data buffer (nullptr)");
        return -1;
    }
    unsigned done = 0;
    while (done < size) {
        // Reads behind the bytes already stored and asks just for the rest. MSG_TRUNC is not
        // passed, so n cannot exceed size - done and the index stays in range.
        const int n = TimedRead("ReadExact", descriptor, buffer + done, size - done, timeout, nullptr, nullptr, 0,
                                false, logger);
        if (n < 0) {
            LogError(logger, "[NativeSocket::ReadExact] >> Read failed at Idx %d (Size %d)", static_cast<int>(done),
                     static_cast<int>(size));
            return -1;
        }
        if (n == 0)
            return static_cast<int>(done);
        done += static_cast<unsigned>(n);
    }
    return static_cast<int>(size);
}

// MSG_PEEK leaves the bytes in the socket's queue, so the next read gets them again. The time
// spent waiting is taken off the caller's timeout.
int NativeSocket::Peek(int descriptor, char* buffer, unsigned size, nanoseconds& timeout, bool waitFirst,
                       ILogger* logger)
{
    if (!CanRead(descriptor, buffer, logger))
        return -1;
    return TimedRead("Peek", descriptor, buffer, size, timeout, nullptr, nullptr, MSG_PEEK, false, logger, waitFirst);
}

// Gives the numeric text of an IPv4 or IPv6 address; null or another family gives an empty string.
// The memory behind address must be as large as the structure its family calls for, since that
// many bytes are copied.
stack_string<64> NativeSocket::GetIp(const sockaddr* address)
{
    if (!address)
        return {};
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET) {
        sockaddr_in in{};
        // Copied instead of cast, so the alignment of the caller's memory does not matter.
        std::memcpy(&in, address, sizeof in);
        if (!inet_ntop(AF_INET, &in.sin_addr, text, sizeof text))
            return {};
    } else if (address->sa_family == AF_INET6) {
        sockaddr_in6 in6{};
        std::memcpy(&in6, address, sizeof in6);
        if (!inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text))
            return {};
    } else {
        return {};
    }
    return stack_string<64>(text, strnlen(text, 64));
}

// Reads the local port, which is how to learn the port the kernel chose after a bind to port 0.
// The value is converted to host byte order.
int NativeSocket::GetPort(int descriptor, ILogger* logger)
{
    sockaddr_in in{};
    socklen_t length = sizeof in;
    if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&in), &length) != 0) {
        const int e = errno;
        LogError(logger, "[NativeSocket::GetPort] >> getsockname failed (errno %d [%s])", e, GetStrErrno(e).c_str());
        return -1;
    }
    return ntohs(in.sin_port);
}

void NativeSocket::Test_SendScattered(bool on) { g_sendScattered = on; }

Endpoint make_endpoint(const char* scheme, unsigned schemeLength, const char* address, unsigned addressLength,
                       int port)
{
    Endpoint out;
    if (!address || port < 0 || !scheme)
        return out;
    out.append(scheme, schemeLength);
    out.append("://", 3);
    out.append(address, addressLength);
    out.append(":", 1);
    if (port == 0) {
        out.append("*", 1);
    } else {
        char digits[16];
        // The remainder keeps the number to five digits at most, well within the array.
        const int n = std::snprintf(digits, sizeof digits, "%d", port % 100000);
        out.append(digits, static_cast<std::size_t>(n));
    }
    return out;
}

Endpoint make_endpoint(const char* scheme, const char* address, int port)
{
    // Checked here as well, because strlen must not be given a null pointer.
    if (!scheme || !address || port < 0)
        return {};
    return make_endpoint(scheme, static_cast<unsigned>(std::strlen(scheme)), address,
                         static_cast<unsigned>(std::strlen(address)), port);
}

// Compares without regard to case. A length of 0 matches any endpoint, even with a null prefix.
bool Parser::StartsWith(const Endpoint& endpoint, const char* prefix, unsigned length)
{
    if (endpoint.size() < length)
        return false;
    if (length == 0)
        return true;
    if (!prefix)
        return false;
    for (unsigned i = 0; i < length; ++i) {
        // tolower is undefined for negative values other than EOF, which a plain char above 127
        // can be, hence the casts.
        if (std::tolower(static_cast<unsigned char>(endpoint.data()[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

bool Parser::ParseEndpoint(const Endpoint& endpoint, stack_string<3>& scheme, unsigned int& address, int& port)
{
    const std::string_view text = endpoint.view();
    if (text.empty())
        return false;
    const std::size_t first = text.find(':');
    const std::size_t last = text.rfind(':');
    // Needs two different colons and at least one character before the first.
    if (first == std::string_view::npos || first == 0 || first >= last)
        return false;
    if (first > 3)
        return false; // scheme longer than three characters
    char lowered[4] = {};
    for (std::size_t i = 0; i < first; ++i)
        lowered[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    const std::size_t addressStart = first + 3;
    // Without this test the length last - addressStart would wrap around, as it is unsigned. For
    // "udp:/:5" the start is 6 and the last colon is at 5.
    if (addressStart > last)
        return false;
    const std::string_view addressText = text.substr(addressStart, last - addressStart);
    const std::string_view portText = text.substr(last + 1);
    if (addressText.empty() || portText.empty())
        return false;
    unsigned int parsedAddress = 0;
    if (addressText[0] != '*') {
        char buffer[46] = {};
        // Capped at 45 characters, so the zeroed buffer keeps a terminator for inet_pton.
        const std::size_t n = addressText.size() < 45 ? addressText.size() : 45;
        std::memcpy(buffer, addressText.data(), n);
        in_addr in{};
        if (inet_pton(AF_INET, buffer, &in) != 1)
            return false;
        // inet_pton delivers network byte order; Resolve is given the address in host order.
        parsedAddress = BoardNet::Resolve(ntohl(in.s_addr));
    }
    int parsedPort = 0;
    if (portText[0] != '*') {
        long value = 0;
        for (char c : portText) {
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + (c - '0');
            // Tested after each digit, so value is at most 65535 before the next multiplication
            // and a long run of digits cannot overflow it.
            if (value > 65535)
                return false; // not a port
        }
        parsedPort = static_cast<int>(value);
    }
    scheme.assign(lowered, first);
    address = parsedAddress;
    port = parsedPort;
    return true;
}

} // namespace QRV::SockApi
