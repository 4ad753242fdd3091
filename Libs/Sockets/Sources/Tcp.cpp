/*
 * Carries messages over TCP as frames: '<', a four-byte size with the high byte first, the payload
 * and '>'. SendMsg writes a frame in one scatter send. Reading exists twice: straight from the
 * socket, and through TcpFrameReader, which keeps what arrived beyond the frame for the next read.
 * TcpClient holds one connection and opens it again when a send fails. TcpServer has a reader for
 * each client and remembers whose frame it read last, because Send replies to that address. Frame
 * reads give the payload size, 0 when nothing came in time, or a negative code for the step that
 * failed.
 */
#include <QRV/SockApi/Tcp.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace QRV::SockApi {

using std::chrono::nanoseconds;
namespace Mem = QRV::Generic::Memory;

namespace {
// In nanoseconds, so two seconds by default. It is shared by the whole process and atomic, so it
// can be changed while other threads are reading; a read uses the value it finds once it has seen
// a start byte.
std::atomic<std::int64_t> g_interPacketDelay{2000000000};

template <typename... A>
void LogError(ILogger* logger, const char* format, A... args)
{
    if (logger)
        logger->Log(ILogger::error, format, args...);
}

// The padding bytes are compared as well, so both structures must have started out zeroed, as peer
// does in AcceptOne.
bool SameAddress(const sockaddr_in& a, const sockaddr_in& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Rounds down to whole microseconds: 1,500,000,999 ns gives 1 s and 500,000 us. Anything below
// 1,000 ns gives zero, which the socket time-out options take as no limit.
timeval ToTimeval(nanoseconds t)
{
    return timeval{static_cast<time_t>(t.count() / 1000000000), static_cast<suseconds_t>((t.count() % 1000000000) / 1000)};
}
} // namespace

// Gives a socket with all the options set or none at all: the first option that fails closes the
// descriptor and returns -1. On success the descriptor belongs to the caller.
int TcpCommon::CreateDefaultSocket(unsigned bufferSize, ILogger* logger, nanoseconds socketTimeout)
{
    const int fd = NativeSocket::MakeSocket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (fd == -1) {
        LogError(logger, "[TcpCommon::CreateDefaultSocket] >> Invalid socket (0x%08X)", fd);
        return -1;
    }
    const int on = 1;
    const int size = static_cast<int>(bufferSize);
    const timeval tv = ToTimeval(socketTimeout);
    // Each message takes the same three arguments (status, errno, text), which lets one loop log
    // any row; a new row has to keep that order.
    struct Option {
        int level, name;
        const void* value;
        socklen_t length;
        const char* message;
    } options[] = {
        {IPPROTO_TCP, TCP_NODELAY, &on, sizeof on,
         "[TcpCommon::CreateDefaultSocket] >> setsockopt for TCP_NODELAY returned %d (errno %d : %s)"},
        {SOL_SOCKET, SO_SNDBUF, &size, sizeof size,
         "[TcpCommon::CreateDefaultSocket] >> setsockopt for SO_SNDBUF returned %d (errno %d : %s)"},
        {SOL_SOCKET, SO_RCVBUF, &size, sizeof size,
         "[TcpCommon::CreateDefaultSocket] >> setsockopt for SO_RCVBUF returned %d (errno %d : %s)"},
        {SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv,
         "[TcpCommon::CreateDefaultSocket] >> setsockopt for SO_SNDTIMEO returned %d (errno %d : %s)"},
        {SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv,
         "[TcpCommon::CreateDefaultSocket] >> setsockopt for SO_RCVTIMEO returned %d (errno %d : %s)"},
    };
    for (const Option& o : options) {
        const int status = ::setsockopt(fd, o.level, o.name, o.value, o.length);
        if (status != 0) {
            // Saved at once, because logging and closing may overwrite errno.
            const int e = errno;
            LogError(logger, o.message, status, e, GetStrErrno(e).c_str());
            NativeSocket::Close(fd);
            return -1;
        }
    }
    return fd;
}

bool TcpCommon::SetBlockingMode(int descriptor, bool blocking, ILogger* logger)
{
    if (descriptor == -1) {
        LogError(logger, "[QRV::SockApi::TcpCommon::SetBlockingMode] >> invalid socket");
        return false;
    }
    // The present flags are read first, so that F_SETFL changes O_NONBLOCK alone and leaves the
    // others as they were.
    int flags = ::fcntl(descriptor, F_GETFL, 0);
    if (flags < 0) {
        const int e = errno;
        LogError(logger, "[TcpCommon::SetBlockingMode] >> fcntl for F_GETFL returned %d (errno %d : %s)", flags, e,
                 GetStrErrno(e).c_str());
        return false;
    }
    flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    const int status = ::fcntl(descriptor, F_SETFL, flags);
    if (status != 0) {
        const int e = errno;
        LogError(logger, "[TcpCommon::SetBlockingMode] >> fcntl for F_SETFL (flags %d) returned %d (errno %d : %s)",
                 flags, status, e, GetStrErrno(e).c_str());
        return false;
    }
    return true;
}

void TcpCommon::SetTcpInterPacketMaxDelay(const nanoseconds& delay) { g_interPacketDelay = delay.count(); }
nanoseconds TcpCommon::GetTcpInterPacketMaxDelay() { return nanoseconds(g_interPacketDelay.load()); }

// Returns the payload size, not the bytes on the wire. An empty payload is not sent at all and
// gives 0, before the descriptor is used. Anything short of the whole frame gives -1; the receiver
// may then be stuck in the middle of a frame, so the connection should not carry another one, and
// TcpClient closes it.
int TcpCommon::SendMsg(int descriptor, const Mem::ISgList& payload, ILogger* logger)
{
    const std::uint32_t size = payload.GetPayloadSize();
    if (size == 0)
        return 0;
    // A size of 300 (0x0000012C) goes out as 00 00 01 2C after the '<', and the frame is 306 bytes
    // long with its end byte.
    std::uint8_t head[5] = {'<', static_cast<std::uint8_t>(size >> 24), static_cast<std::uint8_t>(size >> 16),
                            static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)};
    static const std::uint8_t tail = '>';
    Mem::SgList<100> list;
    list.Add(Mem::Descriptor(head, 5));
    std::vector<std::uint8_t> joined;
    // The head and the end byte take two of the 100 places in the list, which leaves 98 for the
    // payload.
    if (payload.GetNbFragments() <= 98) {
        for (std::uint32_t i = 0; i < payload.GetNbFragments(); ++i)
            list.Add(payload.GetFragment(i));
    } else {
        // Too many fragments for one scatter list: join them.
        payload.ToBytes(joined);
        list.Add(Mem::Descriptor(joined.data(), static_cast<std::uint32_t>(joined.size())));
    }
    list.Add(Mem::Descriptor(&tail, 1));
    const int sent = NativeSocket::Send(descriptor, list, logger);
    return sent == static_cast<int>(size + FrameOverhead) ? static_cast<int>(size) : -1;
}

namespace {
// Takes bytes that are known to be waiting (seen by a peek) off the connection.
bool Take(int descriptor, void* bytes, std::size_t size)
{
    return ::recv(descriptor, bytes, size, MSG_DONTWAIT) == static_cast<ssize_t>(size);
}

// Reads one frame and nothing of the next one. The start byte and the size are looked at
// first (a peek); once the size is known, the head, the payload and the end byte that have
// arrived are taken in one call, and only what is still missing is read bit by bit.
// waitFirst: the caller has just asked for the frame, so nothing is there yet to look at.
int ReadFrame(int descriptor, char* buffer, unsigned bufferSize, nanoseconds& timeout, ILogger* logger,
              bool waitFirst)
{
    if (descriptor == -1) {
        LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> invalid socket");
        return -1;
    }
    // A copy: the caller's timeout is left as it was, although it comes by reference.
    nanoseconds remaining = timeout;
    unsigned char head[5];
    // Takes the start byte that the peek saw.
    auto takeStart = [&] {
        if (Take(descriptor, head, 1))
            return true;
        LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> Error reading SOF (%d)", -1);
        return false;
    };
    int seen = 0;
    for (int retries = 3;; --retries) {
        // A peek leaves the bytes in the socket, so a short look loses nothing and the whole frame
        // can still be taken in one call. Only the first round may wait before looking; after a
        // wrong byte, more data may well be there already.
        seen = NativeSocket::Peek(descriptor, reinterpret_cast<char*>(head), sizeof head, remaining,
                                  waitFirst && retries == 3, logger);
        if (seen < 0) {
            // The lines a failed one-byte read of the start byte has always logged.
            LogError(logger, "[NativeSocket::ReadExact] >> Read failed at Idx %d (Size %d)", 0, 1);
            LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> Error reading SOF (%d)", -1);
            return -2;
        }
        if (seen == 0)
            return 0;
        if (head[0] == '<')
            break;
        // One wrong byte is dropped and the next one looked at. The counter runs 3, 2, 1, so the
        // third wrong byte in a row ends the read with -12.
        if (!takeStart())
            return -2;
        LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> Invalid start descriptor (0x%02X != <) - Retries %d",
                 static_cast<unsigned>(head[0]), retries);
        if (retries == 1) {
            LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> Out of retries : giving up");
            return -12;
        }
    }
    const nanoseconds delay = TcpCommon::GetTcpInterPacketMaxDelay();
    // Once a frame has begun, its rest gets at least the inter-packet delay: with 50 ms left and
    // the default delay it gets 2 s. The wait for the start byte is not lengthened by this.
    if (remaining < delay)
        remaining = delay;
    int n = 0;
    if (seen < static_cast<int>(sizeof head)) {
        // Only part of the head has come: take the start byte, read the size.
        if (!takeStart())
            return -2;
        n = NativeSocket::ReadExact(descriptor, reinterpret_cast<char*>(head + 1), 4, remaining, logger);
        if (n < 0) {
            LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> Error reading payload size (%d)", n);
            return -4;
        }
        if (n < 4) {
            LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> Payload size too short (%d < 4)", n);
            return -5;
        }
    }
    // The casts come before the shifts, because a top byte of 0x80 or more would otherwise be
    // shifted into the sign of an int.
    const std::uint32_t size = (std::uint32_t(head[1]) << 24) | (std::uint32_t(head[2]) << 16) |
                               (std::uint32_t(head[3]) << 8) | head[4];
    // The second limit matters for a bufferSize above it: the size is returned as an int, where
    // negative values mean errors.
    const bool fits = size <= bufferSize && size <= 0x7FFFFFFFu;
    std::uint32_t payloadIn = 0;
    bool endIn = false;
    char end = 0;
    if (seen == static_cast<int>(sizeof head)) {
        if (!fits || !buffer) {
            // The head alone; an oversized payload stays on the connection.
            if (!Take(descriptor, head, sizeof head)) {
                LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> Error reading payload size (%d)", -1);
                return -4;
            }
        } else {
            // Asks for exactly one frame. The three parts are filled in order, so nothing of the
            // next frame can be taken, which matters because this reader has nowhere to keep it.
            iovec parts[3] = {{head, sizeof head}, {buffer, size}, {&end, 1}};
            msghdr message{};
            message.msg_iov = parts;
            message.msg_iovlen = 3;
            const ssize_t got = ::recvmsg(descriptor, &message, MSG_DONTWAIT);
            // The peek saw five bytes waiting, so fewer than that here is a failure and not a slow
            // sender.
            if (got < static_cast<ssize_t>(sizeof head)) {
                LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> Error reading payload size (%d)", -1);
                return -4;
            }
            const auto body = static_cast<std::uint64_t>(got) - sizeof head;
            // For a size of 10, 16 bytes read leave a body of 11: the payload is complete and the
            // end byte is in. 12 bytes leave a body of 7, and the three missing bytes and the end
            // byte are read below.
            payloadIn = body < size ? static_cast<std::uint32_t>(body) : size;
            endIn = body > size;
        }
    }
    if (!fits) {
        LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> Msg size (%d) too big for buffer (%d)",
                 static_cast<int>(size), static_cast<int>(bufferSize));
        return -11;
    }
    if (payloadIn < size) {
        // Without a buffer the pointer stays null instead of becoming null plus an offset.
        char* const rest = buffer ? buffer + payloadIn : nullptr;
        n = NativeSocket::ReadExact(descriptor, rest, size - payloadIn, remaining, logger);
        if (n < 0) {
            LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> Error reading data (%d)", n);
            return -6;
        }
        if (payloadIn + static_cast<std::uint32_t>(n) < size) {
            LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> Data too short (%d < %d)",
                     static_cast<int>(payloadIn) + n, static_cast<int>(size));
            return -7;
        }
    }
    if (!endIn) {
        n = NativeSocket::ReadExact(descriptor, &end, 1, remaining, logger);
        if (n < 0) {
            LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> Error reading EOF (%d)", n);
            return -8;
        }
        if (n == 0) {
            LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> EOF too short (%d < 1)", n);
            return -9;
        }
    }
    // By now the whole frame has been taken off the socket. A different last byte means that size
    // and data do not agree, so the payload already in the buffer must not be used.
    if (end != '>') {
        LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> Invalid end delimitor (0x%02X != >)",
                 static_cast<unsigned>(static_cast<unsigned char>(end)));
        return -10;
    }
    return static_cast<int>(size);
}
} // namespace

// ------------------------------------------------------------------ buffered frame reader

char* TcpFrameReader::Room()
{
    // Allocated at the first read, so a client that has not been read yet costs no buffer.
    if (!m_store)
        m_store = std::make_unique<char[]>(StoreSize);
    // The kept bytes lie from m_begin up to m_end. An emptied store starts again at 0; otherwise
    // the bytes slide to the front, so that the free space is one stretch at the end. Since bytes
    // may move here, a pointer into the store should not be held across a call.
    if (m_begin == m_end) {
        m_begin = m_end = 0;
    } else if (m_begin > 0) {
        std::memmove(m_store.get(), m_store.get() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    return m_store.get() + m_end;
}

// Tells whether Read has something to work on without touching the socket. A frame too big for the
// store does not become ready here; Read has to fetch it from the connection.
bool TcpFrameReader::FrameReady() const
{
    const unsigned kept = Kept();
    if (kept == 0)
        return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(m_store.get() + m_begin);
    // A wrong start byte counts as ready, so that Read gets to drop it instead of leaving it in
    // the store unnoticed.
    if (p[0] != '<')
        return true;
    if (kept < 5)
        return false;
    // Held in 64 bits, so that the largest size plus the overhead does not wrap round to a small
    // number. A payload of 3 bytes is ready once 9 bytes are kept.
    const std::uint64_t size = (std::uint64_t(p[1]) << 24) | (std::uint64_t(p[2]) << 16) | (std::uint64_t(p[3]) << 8) | p[4];
    return kept >= size + TcpCommon::FrameOverhead;
}

// Moves m_begin on without checking, so size must not exceed the bytes kept. With a null target
// the bytes are dropped without a copy.
void TcpFrameReader::Take(void* bytes, unsigned size)
{
    if (bytes && size)
        std::memcpy(bytes, m_store.get() + m_begin, size);
    m_begin += size;
}

// More bytes into the store, as a timed read brings them: what has arrived is taken at once
// (unless waitFirst), else the wait comes first. The count added, 0 for nothing in time or a
// connection closed, -1 for an error.
int TcpFrameReader::Fill(int descriptor, nanoseconds& timeout, bool waitFirst, ILogger* logger)
{
    char* room = Room();
    // Look calls this with at most four bytes kept, so there is space after Room has packed them.
    // A recv into no space would return 0 and pass for a closed connection.
    const std::size_t free = StoreSize - m_end;
    // -2 stands for nothing there yet, keep waiting; it is kept apart from the -1 of a recv that
    // really failed.
    ssize_t n = -2;
    // With no time to wait, the socket is looked at even under waitFirst; otherwise a call with
    // zero time would return without having asked it.
    if (!waitFirst || timeout.count() <= 0) {
        n = ::recv(descriptor, room, free, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            n = -2;
    }
    if (n == -2) {
        if (timeout.count() <= 0)
            return 0; // nothing has come, and the caller does not wait
        if (SetReceiveTimeout(descriptor, timeout)) {
            // A read that waits itself (no timer of its own to arm and cancel, as a poll has):
            // the socket's time-out is set short of the caller's, its clock being coarse, and a
            // poll waits what is left. A socket in non-blocking mode goes to the poll at once.
            const auto start = std::chrono::steady_clock::now();
            n = ::recv(descriptor, room, free, 0);
            const int e = errno;
            const auto spent = std::chrono::steady_clock::now() - start;
            // The time spent is taken off the caller's timeout, down to zero at the lowest, so the
            // poll below and the later steps of the frame share one allowance.
            timeout = spent >= timeout ? nanoseconds(0) : nanoseconds(timeout - spent);
            if (n < 0 && (e == EAGAIN || e == EWOULDBLOCK || e == EINTR)) {
                n = -2;
                if (timeout.count() <= 0)
                    return 0;
            }
            // Put back because the calls since the recv may have changed it, and the error branch
            // below reads errno.
            errno = e;
        }
    }
    if (n == -2) {
        const auto start = std::chrono::steady_clock::now();
        const int ready = Poll::Wait(descriptor, true, false, timeout);
        const auto spent = std::chrono::steady_clock::now() - start;
        timeout = spent >= timeout ? nanoseconds(0) : nanoseconds(timeout - spent);
        if (ready < 0) {
            const int e = errno;
            LogError(logger, "[NativeSocket::Read] >> Wait failed with status %d (errno %d : %s)", ready, e,
                     GetStrErrno(e).c_str());
            return -1;
        }
        if (ready == 0)
            return 0;
        n = ::recv(descriptor, room, free, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return 0; // readiness vanished (another reader): nothing for now
    }
    if (n < 0) {
        const int e = errno;
        LogError(logger, "[NativeSocket::Read] >> recvfrom failed with status %d (errno %d : %s)", -1, e,
                 GetStrErrno(e).c_str());
        return -1;
    }
    // A TCP read of 0 bytes is the peer's close. The flag lets ReadFrom tell it from the 0
    // returned when the time ran out.
    if (n == 0)
        m_peerClosed = true;
    // A read that filled the free space may have left more in the socket; a shorter one took what
    // was there at that moment.
    m_filledRoom = static_cast<std::size_t>(n) == free;
    m_end += static_cast<unsigned>(n);
    return static_cast<int>(n);
}

namespace {
constexpr std::int64_t ReceiveTimeoutStep = 10000000;
// 50 ms becomes 40 ms and 25 ms becomes 10 ms, while 19 ms becomes 0, which is below one step and
// so not used.
std::int64_t ReceiveTimeoutFor(nanoseconds timeout) { return (timeout.count() / ReceiveTimeoutStep - 1) * ReceiveTimeoutStep; }
} // namespace

// True from 20 ms up. TcpServer::Read asks this to decide whether a single client can be waited on
// by the read itself.
bool TcpFrameReader::WaitsInRead(nanoseconds timeout) { return ReceiveTimeoutFor(timeout) >= ReceiveTimeoutStep; }

// The socket's receive time-out for a wait of up to `timeout`: whole steps of 10 ms, 10 ms short
// of it (so that a caller asking the same time again finds it set). false for a wait too short
// to be worth it, or when the option could not be set: a poll waits instead.
bool TcpFrameReader::SetReceiveTimeout(int descriptor, nanoseconds timeout)
{
    const std::int64_t wanted = ReceiveTimeoutFor(timeout);
    if (wanted < ReceiveTimeoutStep)
        return false;
    // Saves a system call when the same wait is asked for again. The remembered value is not tied
    // to the descriptor, so a reader must serve one connection at a time.
    if (wanted == m_receiveTimeout)
        return true;
    const timeval tv = ToTimeval(nanoseconds(wanted));
    if (::setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) {
        // Matches no value that can be wanted, so the next call sets the option again instead of
        // relying on what the socket had before.
        m_receiveTimeout = -1;
        return false;
    }
    m_receiveTimeout = wanted;
    return true;
}

// Up to the 5 bytes of a head, kept: as a look at the connection, which it waits for when
// nothing is kept. The count kept (at most 5), 0 for nothing, -1 for an error.
int TcpFrameReader::Look(int descriptor, nanoseconds& timeout, bool waitFirst, ILogger* logger)
{
    // With nothing kept, this is the wait for a new frame. With one to four bytes kept it takes
    // what has arrived but does not wait, since ReadExact fetches the rest of the head later under
    // the longer inter-packet time. With five or more the socket is not touched.
    if (Kept() == 0) {
        const int n = Fill(descriptor, timeout, waitFirst, logger);
        if (n <= 0)
            return n;
    } else if (Kept() < 5) {
        nanoseconds now(0);
        if (Fill(descriptor, now, false, logger) < 0)
            return -1;
    }
    return static_cast<int>(std::min(Kept(), 5u));
}

// size bytes, the kept ones first; what arrives beyond them is kept. As NativeSocket::ReadExact:
// the count read (less when the time ran out or the peer closed), -1 for an error.
int TcpFrameReader::ReadExact(int descriptor, char* bytes, unsigned size, nanoseconds& timeout, ILogger* logger)
{
    if (!bytes) {
        LogError(logger, "[NativeSocket::ReadExact] >> Invalid data buffer (nullptr)");
        return -1;
    }
    // If the kept bytes cover the request, the loop is skipped and no system call is made. If not,
    // taking them empties the store, which the read below counts on.
    unsigned done = std::min(Kept(), size);
    Take(bytes, done);
    while (done < size) {
        // The store is empty here: the rest goes to the caller, what follows it to the store.
        char* room = Room();
        // With 100 bytes missing and 130 arriving, 100 go straight to the caller and 30 stay in
        // the store for the next read.
        iovec parts[2] = {{bytes + done, size - done}, {room, StoreSize - m_end}};
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = 2;
        ssize_t n = ::recvmsg(descriptor, &message, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (timeout.count() <= 0)
                return static_cast<int>(done);
            const auto start = std::chrono::steady_clock::now();
            const int ready = Poll::Wait(descriptor, true, false, timeout);
            const auto spent = std::chrono::steady_clock::now() - start;
            timeout = spent >= timeout ? nanoseconds(0) : nanoseconds(timeout - spent);
            if (ready == 0)
                return static_cast<int>(done);
            // A failed wait is turned into -1 to join the error branch below. If the readiness has
            // vanished by the time of this read, the count so far is returned without a second
            // wait.
            n = ready < 0 ? -1 : ::recvmsg(descriptor, &message, MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return static_cast<int>(done);
        }
        if (n < 0) {
            const int e = errno;
            LogError(logger, "[NativeSocket::Read] >> recvfrom failed with status %d (errno %d : %s)", -1, e,
                     GetStrErrno(e).c_str());
            LogError(logger, "[NativeSocket::ReadExact] >> Read failed at Idx %d (Size %d)", static_cast<int>(done),
                     static_cast<int>(size));
            return -1;
        }
        // Bytes read before the close still count; the caller sees from the short count that the
        // data is incomplete.
        if (n == 0) {
            m_peerClosed = true;
            return static_cast<int>(done);
        }
        const auto got = static_cast<std::size_t>(n);
        m_filledRoom = got == size - done + (StoreSize - m_end);
        if (got > size - done) {
            m_end += static_cast<unsigned>(got - (size - done));
            done = size;
        } else {
            done += static_cast<unsigned>(got);
        }
    }
    return static_cast<int>(size);
}

// The payload and the end byte that have arrived, without a wait: the kept bytes first, then
// one read of the connection (what follows the frame is kept). false for an error.
bool TcpFrameReader::TakeArrived(int descriptor, char* payload, unsigned size, char* end, unsigned& in, bool& endIn)
{
    in = std::min(Kept(), size);
    Take(payload, in);
    endIn = false;
    // Payload and end byte were both in the store, so the frame is finished without a system call.
    if (in == size && Kept() > 0) {
        Take(end, 1);
        endIn = true;
        return true;
    }
    // The store is empty here: either the payload used up what was kept, or the kept bytes ended
    // exactly with it. What follows the end byte can therefore go in from the start.
    char* room = Room();
    iovec parts[3] = {{payload + in, size - in}, {end, 1}, {room, StoreSize - m_end}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = 3;
    const ssize_t n = ::recvmsg(descriptor, &message, MSG_DONTWAIT);
    // Nothing waiting is not an error: Read goes on to its timed reads for whatever is missing.
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK;
    const auto got = static_cast<std::uint64_t>(n);
    m_filledRoom = got == std::uint64_t(size - in) + 1 + (StoreSize - m_end);
    // With a size of 10, 4 bytes kept and 27 arriving, 6 complete the payload, 1 is the end byte
    // and 27 - 6 - 1 = 20 stay in the store. Without the end byte, everything that came belongs to
    // the payload.
    if (got > size - in) {
        endIn = true;
        m_end += static_cast<unsigned>(got - (size - in) - 1);
        in = size;
    } else {
        in += static_cast<unsigned>(got);
    }
    return true;
}

// Uses the same codes as ReadFrame: -1 for no descriptor, -2 and -12 for the start byte, -4 and -5
// for the size, -11 for a payload too big for the buffer, -6 and -7 for the payload, -8, -9 and
// -10 for the end byte. -4 also stands for a failure of the combined read in TakeArrived. An empty
// payload gives 0, the same as nothing in time.
int TcpFrameReader::Read(int descriptor, char* buffer, unsigned bufferSize, nanoseconds& timeout, ILogger* logger,
                         bool waitFirst)
{
    if (descriptor == -1) {
        LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> invalid socket");
        return -1;
    }
    // Cleared for each call, so that PeerClosed afterwards speaks of this read and not of an
    // earlier one.
    m_peerClosed = false;
    // The steps below use up this copy; the caller's timeout keeps its value.
    nanoseconds remaining = timeout;
    unsigned char head[5];
    int seen = 0;
    for (int retries = 3;; --retries) {
        // Only the first round may wait before looking. Later rounds follow a dropped byte, and
        // what comes next is often in the store already.
        seen = Look(descriptor, remaining, waitFirst && retries == 3, logger);
        if (seen < 0) {
            LogError(logger, "[NativeSocket::ReadExact] >> Read failed at Idx %d (Size %d)", 0, 1);
            LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> Error reading SOF (%d)", -1);
            return -2;
        }
        if (seen == 0)
            return 0;
        // Unlike the peek in ReadFrame, the look has already moved the bytes into the store, so
        // taking one cannot fail. A wrong byte is thereby dropped, and the third one ends the
        // read.
        Take(head, 1);
        if (head[0] == '<')
            break;
        LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> Invalid start descriptor (0x%02X != <) - Retries %d",
                 static_cast<unsigned>(head[0]), retries);
        if (retries == 1) {
            LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> Out of retries : giving up");
            return -12;
        }
    }
    const nanoseconds delay = TcpCommon::GetTcpInterPacketMaxDelay();
    if (remaining < delay)
        remaining = delay;
    // The start byte is taken; the size follows.
    int n = 0;
    // Look counted five kept bytes and one has been taken, so the other four are there, as Take
    // requires. With fewer, ReadExact uses the kept ones first and waits for the rest.
    if (seen == static_cast<int>(sizeof head)) {
        Take(head + 1, 4);
    } else {
        n = ReadExact(descriptor, reinterpret_cast<char*>(head + 1), 4, remaining, logger);
        if (n < 0) {
            LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> Error reading payload size (%d)", n);
            return -4;
        }
        if (n < 4) {
            LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> Payload size too short (%d < 4)", n);
            return -5;
        }
    }
    const std::uint32_t size = (std::uint32_t(head[1]) << 24) | (std::uint32_t(head[2]) << 16) |
                               (std::uint32_t(head[3]) << 8) | head[4];
    const bool fits = size <= bufferSize && size <= 0x7FFFFFFFu;
    unsigned payloadIn = 0;
    bool endIn = false;
    char end = 0;
    if (!fits) {
        // The head alone is taken; an oversized payload stays on the connection.
        LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> Msg size (%d) too big for buffer (%d)",
                 static_cast<int>(size), static_cast<int>(bufferSize));
        // Returned before a single payload byte is written, since buffer holds no more than
        // bufferSize bytes.
        return -11;
    }
    // Tried only when the whole head was there at once, as the rest of the frame may have come
    // with it. Otherwise payloadIn stays 0 and the timed reads below do all the work.
    if (seen == static_cast<int>(sizeof head) && buffer && !TakeArrived(descriptor, buffer, size, &end, payloadIn, endIn)) {
        LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> Error reading payload size (%d)", -1);
        return -4;
    }
    if (payloadIn < size) {
        // Without a buffer, ReadExact is handed a null pointer and refuses it, so a payload that
        // is not empty ends in -6.
        n = buffer ? ReadExact(descriptor, buffer + payloadIn, size - payloadIn, remaining, logger)
                   : ReadExact(descriptor, nullptr, size, remaining, logger);
        if (n < 0) {
            LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> Error reading data (%d)", n);
            return -6;
        }
        if (payloadIn + static_cast<unsigned>(n) < size) {
            LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> Data too short (%d < %d)",
                     static_cast<int>(payloadIn) + n, static_cast<int>(size));
            return -7;
        }
    }
    // Needed when the end byte did not come with the payload. ReadExact may bring in the start of
    // the next frame along with it, and keeps that in the store.
    if (!endIn) {
        n = ReadExact(descriptor, &end, 1, remaining, logger);
        if (n < 0) {
            LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> Error reading EOF (%d)", n);
            return -8;
        }
        if (n == 0) {
            LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> EOF too short (%d < 1)", n);
            return -9;
        }
    }
    if (end != '>') {
        LogError(logger, "[QRV::SockApi::TcpCommon::ReadMsg] >> Invalid end delimitor (0x%02X != >)",
                 static_cast<unsigned>(static_cast<unsigned char>(end)));
        return -10;
    }
    return static_cast<int>(size);
}

// Reads without a store and takes nothing beyond the frame. It must not be mixed with a
// TcpFrameReader on the same descriptor, because bytes kept in that reader cannot be seen from
// here.
int TcpCommon::_ReadMsg(int descriptor, char* buffer, unsigned bufferSize, nanoseconds& timeout, ILogger* logger)
{
    return ReadFrame(descriptor, buffer, bufferSize, timeout, logger, false);
}

TcpClient::TcpClient(unsigned int bufferSize) : m_bufferSize(bufferSize) {}

TcpClient::~TcpClient() { Close(); }

std::vector<int> TcpClient::GetSockets() const
{
    if (m_fd == -1)
        return {};
    return {m_fd};
}

bool TcpClient::Connect(const Endpoint& endpoint) { return Internal_Connect(endpoint, m_connectTimeout); }

bool TcpClient::Internal_Connect(const Endpoint& endpoint, const nanoseconds& timeout)
{
    QRV::Generic::stack_string<3> scheme;
    unsigned address = 0;
    int port = 0;
    if (!Parser::ParseEndpoint(endpoint, scheme, address, port) || scheme.view() != "tcp") {
        // A bad endpoint also gives up the present connection, while m_endpoint keeps the former
        // address.
        Close();
        LogError(m_logger.get(), "[QRV::SockApi::TcpClient::Connect] >> Not an TCP endpoint (%s)", endpoint.c_str());
        return false;
    }
    // A connection still open is closed first: its descriptor would be lost.
    if (m_fd != -1)
        Close();
    // Bytes kept from the former connection would otherwise be read as the start of the new one's
    // first frame.
    m_reader.Clear();
    m_fd = TcpCommon::CreateDefaultSocket(m_bufferSize, m_logger.get());
    if (m_fd == -1) {
        LogError(m_logger.get(), "[QRV::SockApi::TcpClient::Connect] >> Could not create socket to connect %s",
                 endpoint.c_str());
        return false;
    }
    // Observers are told of the descriptor before the connection stands, so they may hear of one
    // that then fails to connect.
    Notify(SocketEvent::Opened, m_fd);
    // Non-blocking for the connect alone, so that the wait for it is bounded by timeout and not by
    // the system. If the switch fails, that is logged and the attempt goes on.
    if (!TcpCommon::SetBlockingMode(m_fd, false, m_logger.get()))
        LogError(m_logger.get(), "[QRV::SockApi::TcpClient::Connect] >> Failed to set socket in non-blocking mode (%s)",
                 endpoint.c_str());
    // Stored before the attempt, so that Send can try again an endpoint whose first connect
    // failed.
    m_endpoint = endpoint;
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(static_cast<std::uint16_t>(port));
    in.sin_addr.s_addr = htonl(address);
    const int status =
        NativeSocket::Connect(m_fd, reinterpret_cast<const sockaddr*>(&in), sizeof in, timeout, m_logger.get());
    if (status != 0) {
        const int e = errno;
        LogError(m_logger.get(), "[QRV::SockApi::TcpClient::Connect] >> Failed to connect to %s with status %d (errno %d : %s)",
                 endpoint.c_str(), status, e, GetStrErrno(e).c_str());
        Close();
        return false;
    }
    // Back to blocking, because TcpFrameReader::Fill waits in a plain recv under the socket's
    // receive time-out; on a non-blocking socket it would need the extra poll.
    if (!TcpCommon::SetBlockingMode(m_fd, true, m_logger.get()))
        LogError(m_logger.get(), "[QRV::SockApi::TcpClient::Connect] >> Failed to set back socket in blocking mode (%s)",
                 endpoint.c_str());
    return true;
}

// Makes up to two attempts: on the connection at hand, and after a failure on a fresh one. The
// whole frame is sent again, since a new connection knows nothing of a part already sent. If the
// connection cannot be opened, the call ends at once without a further attempt.
int TcpClient::Send(const Mem::ISgList& payload)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_fd == -1)
            Internal_Connect(m_endpoint, m_reconnectTimeout);
        if (m_fd == -1) {
            LogError(m_logger.get(), "[QRV::SockApi::TcpClient::Send] >> (Endpoint %s) : Invalid socket (0x%08X)",
                     m_endpoint.c_str(), -1);
            return -1;
        }
        const int sent = TcpCommon::SendMsg(m_fd, payload, m_logger.get());
        if (sent >= 0)
            return sent;
        Close();
    }
    LogError(m_logger.get(), "[QRV::SockApi::TcpClient::Send] >> Failed to send %d bytes to %s",
             static_cast<int>(payload.GetPayloadSize()), m_endpoint.c_str());
    return -1;
}

// Reads one frame and returns its payload without head and end byte. An error does not close the
// connection here; that is left to Close or to the next Send that fails.
int TcpClient::ReadRaw(char* buffer, unsigned int size, nanoseconds timeout)
{
    if (m_fd == -1) {
        LogError(m_logger.get(), "[QRV::SockApi::TcpClient::ReadRaw] >> (Endpoint %s) : Invalid socket (0x%08X)",
                 m_endpoint.c_str(), -1);
        return -1;
    }
    if (!buffer) {
        LogError(m_logger.get(), "[QRV::SockApi::TcpClient::ReadRaw] >> (Endpoint %s) : Invalid buffer (nullptr)",
                 m_endpoint.c_str());
        return -1;
    }
    // The reply to a request just sent is not there yet: wait before looking (unless it
    // came with an earlier read and is kept).
    const int n = m_reader.Read(m_fd, buffer, size, timeout, m_logger.get(), true);
    if (n < 0)
        LogError(m_logger.get(), "[QRV::SockApi::TcpClient::ReadRaw] >> (Endpoint %s) : Error reading raw message (Status %d)",
                 m_endpoint.c_str(), n);
    return n;
}

void TcpClient::Close()
{
    CloseDescriptor(m_fd);
    m_reader.Clear();
}

TcpServer::TcpServer(unsigned int bufferSize) : IServer(bufferSize) {}

TcpServer::~TcpServer() { Close(); }

// The listening socket comes first, then the clients. When not listening, the list is empty.
std::vector<int> TcpServer::GetSockets() const
{
    if (m_fd == -1)
        return {};
    std::vector<int> out{m_fd};
    for (const auto& c : m_clients)
        out.push_back(c.descriptor);
    return out;
}

// Returns the port really bound, which the system chooses when the endpoint's port is 0. m_port
// stays -1 until every step has worked, and a failure after the socket is made goes through Close.
int TcpServer::Bind(const Endpoint& endpoint)
{
    QRV::Generic::stack_string<3> scheme;
    unsigned address = 0;
    int port = 0;
    if (!Parser::ParseEndpoint(endpoint, scheme, address, port) || scheme.view() != "tcp") {
        LogError(m_logger.get(), "[QRV::SockApi::TcpServer::Bind] >> Invalid endpoint (%s)", endpoint.c_str());
        return -1;
    }
    m_port = -1;
    m_fd = TcpCommon::CreateDefaultSocket(GetRxBufSize(), m_logger.get());
    if (m_fd == -1) {
        LogError(m_logger.get(), "[QRV::SockApi::TcpServer::Bind] >> Invalid socket");
        return -1;
    }
    Notify(SocketEvent::Opened, m_fd);
    const int on = 1;
    // Has to be set before bind to have an effect. It lets a restarted server take its port again
    // while old connections linger in TIME_WAIT.
    if (::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        const int e = errno;
        LogError(m_logger.get(), "[QRV::SockApi::TcpServer::Bind] >> setsockopt failed for SO_REUSEADDR (errno %d : %s)",
                 e, GetStrErrno(e).c_str());
        Close();
        return -1;
    }
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(static_cast<std::uint16_t>(port));
    in.sin_addr.s_addr = htonl(address);
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&in), sizeof in) != 0) {
        const int e = errno;
        LogError(m_logger.get(), "[QRV::SockApi::TcpServer::Bind] >> Failed to bind socket to %s (errno %d : %s)",
                 endpoint.c_str(), e, GetStrErrno(e).c_str());
        Close();
        return -1;
    }
    if (::listen(m_fd, Backlog) != 0) {
        LogError(m_logger.get(), "[QRV::SockApi::TcpServer::Bind] >> listen failed (errno %d)", errno);
        Close();
        return -1;
    }
    const int bound = NativeSocket::GetPort(m_fd, m_logger.get());
    if (bound <= 0) {
        LogError(m_logger.get(), "[QRV::SockApi::TcpServer::Bind] >> Failed to retrieve port");
        Close();
        return -1;
    }
    m_port = bound;
    return bound;
}

// Takes at most one connection per call. A wait that fails and one that runs out are treated
// alike: the method just returns.
void TcpServer::AcceptConnections(nanoseconds timeout)
{
    if (m_fd == -1)
        return;
    if (Poll::Wait(m_fd, true, false, timeout) <= 0)
        return;
    AcceptOne();
}

void TcpServer::AcceptOne()
{
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    // No SOCK_NONBLOCK among the flags: the client socket blocks, as the timed recv in
    // TcpFrameReader::Fill expects. A failed accept is passed over, and the client list stays as
    // it was.
    const int fd = ::accept4(m_fd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    AddSocket(fd, peer);
}

int TcpServer::Read(char* buffer, unsigned int size, nanoseconds timeout)
{
    // Assumed until a client has been read, so the early returns below leave it set; ReadFrom then
    // replaces it with what that client's reader knows.
    m_moreMayBePending = true;
    // A frame that came with an earlier read is served first, without a look at the sockets.
    for (std::size_t i = 0; i < m_clients.size(); ++i) {
        // Bytes already in a store do not make their socket readable, so a poll could sleep
        // through a complete frame.
        if (m_clients[i].reader.FrameReady()) {
            nanoseconds left(0);
            const int result = ReadFrom(i, buffer, size, left, false);
            m_moreMayBePending = true; // the other connections were not looked at
            return result;
        }
    }
    // Room for two although one is served: the second entry only shows that another client is
    // waiting as well.
    IPoll::PollEvent events[2];
    int ready = 0;
    bool looked = false;
    bool accepted = false;
    const auto start = std::chrono::steady_clock::now();
    if (m_fd != -1 && m_clients.size() == 1 && TcpFrameReader::WaitsInRead(timeout)) {
        // One client and time to wait: the listening socket is looked at without waiting, and
        // with no one connecting the client is waited on by its read itself, which blocks under
        // the socket's receive time-out (as a reply is waited for) instead of a poll. Someone
        // connecting meanwhile is accepted by the next read.
        if (Poll::Wait(m_fd, true, false, nanoseconds(0)) <= 0) {
            // waitFirst is set, so running out of time keeps the client, while a close by the peer
            // still removes it.
            nanoseconds left = timeout;
            return ReadFrom(0, buffer, size, left, true);
        }
        AcceptOne();
        accepted = true;
    } else if (m_fd != -1 && !m_clients.empty()) {
        // The listening socket and the clients in one wait. A new connection changes the set,
        // which is then waited on as a whole for the time left.
        bool connecting = false;
        ready = m_poll.Look(m_fd, connecting, events, 2, timeout);
        looked = !connecting;
        if (connecting) {
            AcceptOne();
            accepted = true;
        }
    } else {
        // With no client, the whole timeout goes to waiting for the first one. With clients but no
        // listening socket, the call returns at once.
        AcceptConnections(m_clients.empty() ? timeout : nanoseconds(0));
        accepted = true;
    }
    if (m_clients.empty())
        return -1;
    if (!looked) {
        const auto spent = std::chrono::steady_clock::now() - start;
        // Only the time left is used: if accepting took 30 ms of a 100 ms timeout, this wait lasts
        // up to 70 ms.
        ready = m_poll.Wait(events, 2, spent >= timeout ? nanoseconds(0) : nanoseconds(timeout - spent));
    }
    if (ready < 0) {
        LogError(m_logger.get(), "[QRV::SockApi::Tcp::ReadClients] >> select failed with status %d", ready);
        return -1;
    }
    if (ready == 0)
        return 0;
    // The data field holds the descriptor itself, stored as a pointer by AddSocket, and is cast
    // back here.
    const int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(events[0].data));
    const auto spent = std::chrono::steady_clock::now() - start;
    nanoseconds left = spent >= timeout ? nanoseconds(0) : nanoseconds(timeout - spent);
    for (std::size_t i = 0; i < m_clients.size(); ++i) {
        if (m_clients[i].descriptor == fd) {
            const int result = ReadFrom(i, buffer, size, left, false);
            // Added after ReadFrom, which has overwritten the flag with the view of this one
            // client. A second ready socket or a connection just accepted also means there may be
            // more to read.
            m_moreMayBePending = m_moreMayBePending || accepted || ready > 1;
            return result;
        }
    }
    RemoveSocket(fd);
    CleanUp();
    m_moreMayBePending = true;
    return -1;
}

// For a caller that already knows which descriptor is readable, which saves the poll. Frames kept
// in any store go first, through Read. A descriptor that belongs to no client, such as the
// listening socket, also goes to Read, which accepts the connection.
int TcpServer::ReadReady(int descriptor, char* buffer, unsigned int size)
{
    if (descriptor != -1 && !HasFrameReady()) {
        for (std::size_t i = 0; i < m_clients.size(); ++i) {
            if (m_clients[i].descriptor == descriptor) {
                // Read as a wait of no time: a readiness already used (the connection read by an
                // earlier call) finds nothing and keeps the client; a close still removes it.
                nanoseconds left(0);
                return ReadFrom(i, buffer, size, left, true);
            }
        }
    }
    return Read(buffer, size, nanoseconds(0));
}

// One frame from the client at `position`, which becomes the one replied to. A connection that
// ended or gave a bad frame is removed; a wait that found nothing in time keeps it.
int TcpServer::ReadFrom(std::size_t position, char* buffer, unsigned int size, nanoseconds& timeout, bool waitFirst)
{
    // This reference ends with RemoveSocket, which erases the entry. The descriptor is therefore
    // copied, and the reader asked for more, before that call.
    ClientEntry& c = m_clients[position];
    m_replyAddress = c.address;
    const int fd = c.descriptor;
    const int result = c.reader.Read(fd, buffer, size, timeout, m_logger.get(), waitFirst);
    m_moreMayBePending = c.reader.MayHaveMore();
    // After a reported readiness, a read that brings 0 counts as the end of the connection. After
    // a wait, 0 is normal, and PeerClosed has to confirm the end.
    if (result < 0 || (result == 0 && (!waitFirst || c.reader.PeerClosed())))
        RemoveSocket(fd);
    CleanUp();
    return result;
}

bool TcpServer::HasFrameReady() const
{
    for (const auto& c : m_clients)
        if (c.reader.FrameReady())
            return true;
    return false;
}

void TcpServer::AddSocket(int descriptor, const sockaddr_in& address)
{
    // An entry with the same address and port is a leftover once that peer connects anew. Removing
    // it keeps addresses unique in the list, which Send needs to find the right client.
    RemoveSocket(address);
    m_clients.push_back(ClientEntry{descriptor, address, TcpFrameReader()});
    Notify(SocketEvent::Opened, descriptor);
    // The descriptor travels as the event's data, so Read can find the client without a pointer
    // into m_clients, whose entries move.
    m_poll.Add(descriptor, IPoll::PollEvent{IPoll::Readable, reinterpret_cast<void*>(static_cast<std::intptr_t>(descriptor))});
}

bool TcpServer::RemoveSocketAt(std::size_t position)
{
    if (position >= m_clients.size())
        return false;
    // Copied because the entry is erased before Notify needs the number; observers are told when
    // the client is no longer in the list.
    const int fd = m_clients[position].descriptor;
    NativeSocket::Close(fd);
    m_poll.Remove(fd);
    m_clients.erase(m_clients.begin() + static_cast<std::ptrdiff_t>(position));
    Notify(SocketEvent::Closed, fd);
    return true;
}

bool TcpServer::RemoveSocket(int descriptor)
{
    for (std::size_t i = 0; i < m_clients.size(); ++i)
        if (m_clients[i].descriptor == descriptor)
            return RemoveSocketAt(i);
    return false;
}

bool TcpServer::RemoveSocket(const sockaddr_in& address)
{
    for (std::size_t i = 0; i < m_clients.size(); ++i)
        if (SameAddress(m_clients[i].address, address))
            return RemoveSocketAt(i);
    return false;
}

void TcpServer::CloseSocket(int descriptor) { RemoveSocket(descriptor); }

void TcpServer::CleanUp()
{
    std::erase_if(m_clients, [](const ClientEntry& c) { return c.descriptor == -1; });
}

void TcpServer::Close()
{
    // m_fd is set to -1 before Notify, so an observer that asks GetSockets no longer finds the
    // closed descriptor. A second Close skips this block and the loop below.
    if (m_fd != -1) {
        const int fd = m_fd;
        NativeSocket::Close(fd);
        m_fd = -1;
        Notify(SocketEvent::Closed, fd);
    }
    // Taken from the back, so that no remaining entry has to move.
    while (!m_clients.empty())
        RemoveSocketAt(m_clients.size() - 1);
    m_poll.Clear();
}

// Replies to the client read last, found by the address ReadFrom stored, so a Read has to come
// before it. If that client has been removed meanwhile, no descriptor is found and this is logged.
// An empty reply sends nothing and counts as success, even without a client.
bool TcpServer::Send(const Mem::ISgList& reply)
{
    int fd = -1;
    for (const auto& c : m_clients)
        if (SameAddress(c.address, m_replyAddress))
            fd = c.descriptor;
    if (fd == -1 && reply.GetPayloadSize() > 0)
        LogError(m_logger.get(), "[QRV::SockApi::TcpServer::Send] >> Could not find socket to reply");
    return TcpCommon::SendMsg(fd, reply, m_logger.get()) != -1;
}

} // namespace QRV::SockApi
