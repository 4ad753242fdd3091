/*
 * Sends commands to a board in UDP datagrams, waits for the answers, and packs or unpacks values
 * in a byte buffer. CTransport holds the socket and one address, m_address, which is the
 * destination of writes, the filter of reads and the argument of bind, so it must be set before
 * these. CTransportUdp opens the socket and moves datagrams; CmdSender adds the exchange, which
 * needs buffers and their length to be set, then Send, WaitResp and RespData in that order.
 * CSerializer uses no socket and walks a caller's buffer with one cursor shared by pushes and
 * pops.
 */
#include <QRV/SockApi/BoardNet.h>
#include <ZuqUtils/CmdSender.h>
#include <ZuqUtils/Serializer.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <type_traits>

namespace ZuqUtils {

namespace {
// Reads a decimal limit from the start of a small text file. ~0u means that no limit is known: it
// is returned when the file cannot be opened, is empty or does not start with a number, and also
// when the number does not fit in 32 bits. A caller has to test for it before using the result as
// a size.
unsigned ReadMax(const char* path)
{
    FILE* file = std::fopen(path, "re");
    if (!file)
        return ~0u;
    // Twenty characters hold the largest 64-bit decimal number, and the zeroed 21st ends the
    // string for strtoull, since fread adds no terminator.
    char text[21] = {};
    const std::size_t n = std::fread(text, 1, 20, file);
    std::fclose(file);
    if (n == 0)
        return ~0u;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text)
        return ~0u;
    return value > 0xFFFFFFFFull ? ~0u : static_cast<unsigned>(value);
}

// Writes the most significant byte first, whatever the byte order of the host. The 16-bit value
// 0x0102 is shifted by 8 and then by 0, which gives the bytes 01 02.
template <typename T>
void StoreBE(unsigned char* p, T value)
{
    using U = std::make_unsigned_t<T>;
    // Shifting is done on the unsigned type so that negative values keep their bit pattern: the
    // short -2 becomes 0xFFFE and is stored as FF FE.
    const U u = static_cast<U>(value);
    for (unsigned i = 0; i < sizeof(T); ++i)
        p[i] = static_cast<unsigned char>(u >> (8 * (sizeof(T) - 1 - i)));
}
// Inverse of StoreBE; p must point to at least sizeof(T) readable bytes.
template <typename T>
T LoadBE(const unsigned char* p)
{
    using U = std::make_unsigned_t<T>;
    U u = 0;
    for (unsigned i = 0; i < sizeof(T); ++i)
        u = static_cast<U>((u << 8) | p[i]);
    return static_cast<T>(u);
}
} // namespace

CTransport::CTransport() = default;

CTransport::~CTransport() { close(); }

// With INADDR_ANY as the address, CTransportUdp::read accepts the first sender, whoever it is, and
// then stores that sender here as the peer.
void CTransport::setAnyAddr(unsigned short port)
{
    m_address = sockaddr_in{};
    m_address.sin_family = AF_INET;
    m_address.sin_port = htons(port);
    m_address.sin_addr.s_addr = htonl(INADDR_ANY);
}

int CTransport::setAddrByIp(const char* address, unsigned short port)
{
    if (!address)
        return -1;
    in_addr in{};
    // inet_pton returns 0 for malformed text without setting errno, so errno is set here for the
    // caller.
    if (inet_pton(AF_INET, address, &in) != 1) {
        errno = EINVAL;
        return -1;
    }
    m_address = sockaddr_in{};
    m_address.sin_family = AF_INET;
    m_address.sin_port = htons(port);
    // Resolve works on host byte order, hence the conversion on the way in and out. m_address is
    // written only after the text has been parsed, so a bad address leaves the former one in
    // place.
    m_address.sin_addr.s_addr = htonl(QRV::SockApi::BoardNet::Resolve(ntohl(in.s_addr)));
    return 0;
}

int CTransport::setAddrByHost(const char* host, unsigned int port)
{
    if (!host)
        return -1;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &result) != 0 || !result)
        return -1;
    // The AF_INET hint makes the result a sockaddr_in. It is copied out before the list is freed,
    // and only the first entry is used.
    sockaddr_in found{};
    std::memcpy(&found, result->ai_addr, sizeof found);
    freeaddrinfo(result);
    m_address = found;
    m_address.sin_port = htons(static_cast<std::uint16_t>(port));
    m_address.sin_addr.s_addr = htonl(QRV::SockApi::BoardNet::Resolve(ntohl(found.sin_addr.s_addr)));
    return 0;
}

int CTransport::bind()
{
    return ::bind(m_socket, reinterpret_cast<const sockaddr*>(&m_address), sizeof m_address) == 0 ? 0 : -1;
}

// Asks the kernel instead of m_address, so it also gives the port that was chosen when bind was
// called with port 0. Unlike the neighbouring methods it reports failure by throwing.
int CTransport::getPort()
{
    sockaddr_in in{};
    socklen_t length = sizeof in;
    if (getsockname(m_socket, reinterpret_cast<sockaddr*>(&in), &length) != 0)
        throw std::system_error(errno, std::system_category(), "getsockname failed");
    return ntohs(in.sin_port);
}

void CTransport::close()
{
    if (m_socket != -1) {
        ::close(m_socket);
        // The -1 makes a second close harmless: the destructor calls close again after an explicit
        // one, when the old descriptor number may already belong to another file.
        m_socket = -1;
    }
}

unsigned CTransport::getMaxRecvBufferSize() { return ReadMax("/proc/sys/net/core/rmem_max"); }
unsigned CTransport::getMaxSendBufferSize() { return ReadMax("/proc/sys/net/core/wmem_max"); }

int CTransport::setOption(int level, int option, const void* value, int length)
{
    return setsockopt(m_socket, level, option, value, static_cast<socklen_t>(length));
}

// length is both input, the room at value, and output, the size the kernel reports. Without it the
// room is taken as 0.
int CTransport::getOption(int level, int option, void* value, int* length)
{
    socklen_t l = length ? static_cast<socklen_t>(*length) : 0;
    const int status = getsockopt(m_socket, level, option, value, &l);
    if (length)
        *length = static_cast<int>(l);
    return status;
}

// Milliseconds may exceed 999: 1 s and 2500 ms become tv = 3 s and 500000 us, and m_recvTimeout =
// 3500 ms. The copy in m_recvTimeout is what read() uses for its overall deadline, so it changes
// only when the kernel has accepted the value. Zero for both means waiting without limit.
int CTransport::setRecvTimeout(unsigned seconds, unsigned milliseconds)
{
    const timeval tv{static_cast<time_t>(seconds + milliseconds / 1000), static_cast<suseconds_t>((milliseconds % 1000) * 1000)};
    const int status = setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (status == 0)
        m_recvTimeout = std::chrono::milliseconds(std::uint64_t(seconds) * 1000 + milliseconds);
    return status;
}

int CTransport::setSendTimeout(unsigned seconds, unsigned milliseconds)
{
    const timeval tv{static_cast<time_t>(seconds + milliseconds / 1000), static_cast<suseconds_t>((milliseconds % 1000) * 1000)};
    return setsockopt(m_socket, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

CTransportUdp::CTransportUdp(unsigned timeoutMicroseconds, unsigned bufferSize)
{
    m_socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_socket == -1)
        throw std::system_error(errno, std::system_category(), "socket failed");
    auto fail = [this](const char* what) {
        // errno is saved first because close() may overwrite it before the exception is built.
        const int e = errno;
        close();
        throw std::system_error(e, std::system_category(), what);
    };
    const int on = 1;
    if (setsockopt(m_socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
        fail("setsockopt Enable Broadcast failed");
    const unsigned wmax = getMaxSendBufferSize(), rmax = getMaxRecvBufferSize();
    // The request is capped at the system limit, or passed as it is when that limit could not be
    // read.
    const int send = static_cast<int>(wmax == ~0u ? bufferSize : std::min(bufferSize, wmax));
    const int receive = static_cast<int>(rmax == ~0u ? bufferSize : std::min(bufferSize, rmax));
    if (setsockopt(m_socket, SOL_SOCKET, SO_SNDBUF, &send, sizeof send) != 0)
        fail("setsockopt change send buffer size failed");
    if (setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &receive, sizeof receive) != 0)
        fail("setsockopt change receive buffer size failed");
    if (timeoutMicroseconds != 0) {
        const timeval tv{static_cast<time_t>(timeoutMicroseconds / 1000000), static_cast<suseconds_t>(timeoutMicroseconds % 1000000)};
        if (setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0)
            fail("setsockopt Set Timeout failed");
        // Rounded up, so that a short time-out does not become 0, which read() takes as no
        // deadline: 1500 us gives 2 ms, and 1 us gives 1 ms.
        m_recvTimeout = std::chrono::milliseconds((timeoutMicroseconds + 999) / 1000);
    }
}

// Returns the size of one datagram from the expected host, or -1 with errno set. Only the IP
// address is compared, so a reply from another port of that host is accepted. A datagram longer
// than size is cut to size.
int CTransportUdp::read(void* buffer, unsigned size)
{
    const bool anyPeer = m_address.sin_addr.s_addr == htonl(INADDR_ANY);
    // Fixed once before the loop; restarting it for each datagram would let a chatty foreign host
    // keep the caller waiting without end.
    const auto deadline = std::chrono::steady_clock::now() + m_recvTimeout;
    for (;;) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n = recvfrom(m_socket, buffer, size, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 0)
            return -1;
        if (anyPeer) {
            // The first sender becomes the peer: later writes go to it, and later reads accept
            // only its address.
            m_address = from;
            return static_cast<int>(n);
        }
        if (from.sin_addr.s_addr == m_address.sin_addr.s_addr)
            return static_cast<int>(n);
        // Another host: dropped. Keep to the receive time-out overall.
        if (m_recvTimeout.count() > 0) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline) {
                errno = EAGAIN;
                return -1;
            }
            pollfd p{m_socket, POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
            // The cast to milliseconds drops the fraction, so 1 is added to avoid waking just
            // before the deadline. Waiting here matters because the next recvfrom would otherwise
            // start a full kernel time-out again.
            if (::poll(&p, 1, static_cast<int>(left) + 1) <= 0) {
                errno = EAGAIN;
                return -1;
            }
        }
    }
}

// Empties the receive queue without blocking and returns how many datagrams were thrown away,
// whoever sent them. An empty datagram counts too, since recv returns 0 for it and -1 only when
// nothing is left or on an error.
int CTransportUdp::drain()
{
    int dropped = 0;
    unsigned char scratch[CmdBuffers::FrameSize];
    while (recv(m_socket, scratch, sizeof scratch, MSG_DONTWAIT) >= 0)
        ++dropped;
    return dropped;
}

template <typename T>
int CTransportUdp::readInteger(T* value)
{
    if (!value)
        return -1;
    // A datagram shorter than T leaves zeros at the low-order end: the single byte 01 read as a
    // 16-bit value gives 0x0100. The returned count tells the caller how many bytes really came.
    unsigned char bytes[sizeof(T)] = {};
    const int n = read(bytes, sizeof(T));
    if (n >= 0)
        *value = LoadBE<T>(bytes);
    return n;
}

int CTransportUdp::read(unsigned char* value) { return readInteger(value); }
int CTransportUdp::read(unsigned short* value) { return readInteger(value); }
int CTransportUdp::read(unsigned int* value) { return readInteger(value); }
int CTransportUdp::read(unsigned long long* value) { return readInteger(value); }
int CTransportUdp::read(signed char* value) { return readInteger(value); }
int CTransportUdp::read(short* value) { return readInteger(value); }
int CTransportUdp::read(int* value) { return readInteger(value); }
int CTransportUdp::read(long long* value) { return readInteger(value); }

int CTransportUdp::write(const void* data, unsigned size)
{
    if (!data)
        return -1;
    const ssize_t n = sendto(m_socket, data, size, 0, reinterpret_cast<const sockaddr*>(&m_address), sizeof m_address);
    return n < 0 ? -1 : static_cast<int>(n);
}

// The extra byte is the terminating zero, which is sent as part of the text.
int CTransportUdp::write(const std::string& text) { return write(text.c_str(), static_cast<unsigned>(text.size() + 1)); }

int CTransportUdp::write(const char* text)
{
    if (!text)
        return -1;
    return write(static_cast<const void*>(text), static_cast<unsigned>(std::strlen(text) + 1));
}

template <typename T>
int CTransportUdp::writeInteger(T value)
{
    unsigned char bytes[sizeof(T)];
    StoreBE(bytes, value);
    return write(static_cast<const void*>(bytes), sizeof(T));
}

int CTransportUdp::write(unsigned char value) { return writeInteger(value); }
int CTransportUdp::write(unsigned short value) { return writeInteger(value); }
int CTransportUdp::write(unsigned int value) { return writeInteger(value); }
int CTransportUdp::write(unsigned long long value) { return writeInteger(value); }
int CTransportUdp::write(signed char value) { return writeInteger(value); }
int CTransportUdp::write(short value) { return writeInteger(value); }
int CTransportUdp::write(int value) { return writeInteger(value); }
int CTransportUdp::write(long long value) { return writeInteger(value); }

// The id takes bytes 0 and 1 in big-endian order and bytes 2 and 3 are zeroed: 0x0102 gives 01 02
// 00 00.
void CmdBuffers::SetCommand(std::uint16_t id)
{
    StoreBE(requestFrame, id);
    requestFrame[2] = requestFrame[3] = 0;
}

// The time-out of 0 leaves receiving unlimited, so WaitResp blocks until a reply comes unless
// setRecvTimeout is called first.
CmdSender::CmdSender(const char* address, unsigned short port) : CTransportUdp(0, BufferSize)
{
    if (!address)
        throw std::invalid_argument("board address cannot be nullptr");
    if (setAddrByIp(address, port) != 0)
        throw std::invalid_argument(std::string("invalid board address: ") + address);
}

int CmdSender::Send()
{
    if (!buffers)
        return -10;
    // length is the payload size here, but WaitResp overwrites it with the reply size, so it must
    // be set again before each Send. The test comes before the drain, so a refused request leaves
    // waiting datagrams alone.
    if (buffers->length > CmdBuffers::MaxPayload) {
        errno = EMSGSIZE;
        return -1;
    }
    drain(); // a late reply of an earlier request is never taken for this one
    return write(static_cast<const void*>(buffers->request), buffers->length + CmdBuffers::RequestHeaderSize);
}

int CmdSender::WaitResp()
{
    if (!buffers)
        return -10;
    // Cleared first so that a short or failed read does not leave bytes of the previous reply
    // behind.
    std::memset(buffers->reply, 0, CmdBuffers::FrameSize);
    const int n = read(buffers->reply, CmdBuffers::FrameSize);
    // One byte of the reply is not counted as data: a 5-byte datagram gives length 4. An error or
    // an empty datagram gives 0, so RespData then copies nothing.
    buffers->length = n > 0 ? static_cast<std::uint32_t>(n - 1) : 0;
    return n;
}

int CmdSender::RespData(void* destination, unsigned size) const
{
    if (!buffers)
        return -10;
    if (!destination)
        return 0;
    // The copy is bounded by what came, by the caller's room and by MaxReplyData: 10 bytes
    // received with size 4 copies 4. The result is the number copied.
    const unsigned n = std::min<unsigned>(buffers->length, std::min(size, CmdBuffers::MaxReplyData));
    std::memcpy(destination, buffers->data, n);
    return static_cast<int>(n);
}

// The buffer stays the caller's and must outlive this object. m_count is the number of bytes that
// may be popped, m_remaining the number that may still be pushed, and payload tells how many bytes
// are already there to read.
CSerializer::CSerializer(unsigned char* buffer, unsigned capacity, unsigned payload)
    : m_buffer(buffer), m_capacity(capacity), m_cursor(buffer), m_remaining(capacity), m_count(payload)
{
    if (payload > capacity)
        throw std::invalid_argument("payload cannot be greater than buffer size");
    if (!buffer)
        throw std::invalid_argument("buffer cannot be nullptr");
}

CSerializer::~CSerializer() = default;

void CSerializer::clear()
{
    m_count = 0;
    m_cursor = m_buffer;
    m_remaining = m_capacity;
    std::memset(m_buffer, 0, m_capacity);
}

// Returns to the start without touching the contents. Needed between pushing and popping, because
// both move the same cursor: after pushing 6 bytes, rewind(6) makes those 6 readable.
void CSerializer::rewind(unsigned length)
{
    m_cursor = m_buffer;
    m_remaining = m_capacity;
    m_count = std::min(m_capacity, length);
}

// Counts n bytes as written without changing them. On -1 the cursor and counts stay as they were.
int CSerializer::forward(unsigned n)
{
    if (n > m_remaining)
        return -1;
    m_cursor += n;
    m_count += n;
    m_remaining -= n;
    return 0;
}

void CSerializer::reserve(unsigned size) const
{
    if (size > m_remaining)
        throw std::runtime_error("No more available space in the buffer");
}

void CSerializer::available(unsigned size) const
{
    // The second test keeps reads inside the buffer even when m_count promises more than lies
    // behind the cursor.
    if (size > m_count || size > static_cast<unsigned>(m_buffer + m_capacity - m_cursor))
        throw std::runtime_error("No more data to read in the buffer");
}

void CSerializer::put(const void* data, unsigned size)
{
    reserve(size);
    // push and pop allow a null pointer with size 0, but memcpy does not, even for zero bytes.
    if (size)
        std::memcpy(m_cursor, data, size);
    m_cursor += size;
    m_count += size;
    m_remaining -= size;
}

void CSerializer::take(void* destination, unsigned size)
{
    available(size);
    if (size)
        std::memcpy(destination, m_cursor, size);
    m_cursor += size;
    m_count -= size;
}

template <typename T>
void CSerializer::pushBE(T value)
{
    unsigned char bytes[sizeof(T)];
    StoreBE(bytes, value);
    put(bytes, sizeof(T));
}

template <typename T>
void CSerializer::popBE(T& value)
{
    unsigned char bytes[sizeof(T)];
    // take throws before value is assigned, so a failed pop leaves it unchanged.
    take(bytes, sizeof(T));
    value = LoadBE<T>(bytes);
}

void CSerializer::push(const void* data, unsigned size)
{
    if (!data && size)
        throw std::invalid_argument("data cannot be nullptr");
    put(data, size);
}
void CSerializer::push(const char* text)
{
    if (!text)
        throw std::invalid_argument("text cannot be nullptr");
    // Stored with its terminating zero and no length, so pop(std::string&), which expects a length
    // first, cannot read it back.
    put(text, static_cast<unsigned>(std::strlen(text) + 1));
}
void CSerializer::push(const std::string& text)
{
    if (text.size() > 0xFFFFFFFFull - 4)
        throw std::runtime_error("No more available space in the buffer");
    // Space for length and text is checked together, so that a length is not left in the buffer
    // without its text. "ok" is stored as 00 00 00 02 6F 6B, and the test above keeps size + 4
    // from wrapping.
    reserve(static_cast<unsigned>(text.size()) + 4);
    pushBE(static_cast<unsigned>(text.size()));
    put(text.data(), static_cast<unsigned>(text.size()));
}
void CSerializer::push(unsigned char value) { put(&value, 1); }
void CSerializer::push(signed char value) { put(&value, 1); }
void CSerializer::push(bool value)
{
    const unsigned char b = value ? 1 : 0;
    put(&b, 1);
}
void CSerializer::push(unsigned short value) { pushBE(value); }
void CSerializer::push(short value) { pushBE(value); }
void CSerializer::push(unsigned int value) { pushBE(value); }
void CSerializer::push(int value) { pushBE(value); }
void CSerializer::push(unsigned long long value) { pushBE(value); }
void CSerializer::push(long long value) { pushBE(value); }
// Floating-point values are copied in the byte order of the host, unlike the integers.
void CSerializer::push(float value) { put(&value, sizeof value); }
void CSerializer::push(double value) { put(&value, sizeof value); }

void CSerializer::pop(void* destination, unsigned size)
{
    if (!destination && size)
        throw std::invalid_argument("destination cannot be nullptr");
    take(destination, size);
}
void CSerializer::pop(unsigned size, std::string& text)
{
    available(size);
    // The bytes go in front of what text already holds; they do not replace it.
    text.insert(0, reinterpret_cast<const char*>(m_cursor), size);
    m_cursor += size;
    m_count -= size;
}
void CSerializer::pop(std::string& text)
{
    // The length is only looked at here. The cursor moves after both checks, so a string that is
    // not fully there throws and leaves the position as it was.
    available(4);
    const unsigned length = LoadBE<unsigned>(m_cursor);
    // Guards the sum 4 + length, which would otherwise wrap to a small number and pass the check
    // below.
    if (length > 0xFFFFFFFFu - 4)
        throw std::runtime_error("No more data to read in the buffer");
    available(4 + length);
    text.assign(reinterpret_cast<const char*>(m_cursor + 4), length);
    m_cursor += 4 + length;
    m_count -= 4 + length;
}
void CSerializer::pop(unsigned char& value) { take(&value, 1); }
void CSerializer::pop(signed char& value) { take(&value, 1); }
void CSerializer::pop(bool& value)
{
    // Read through a byte because a bool may hold only 0 or 1; other nonzero bytes count as true.
    unsigned char b = 0;
    take(&b, 1);
    value = b != 0;
}
void CSerializer::pop(unsigned short& value) { popBE(value); }
void CSerializer::pop(short& value) { popBE(value); }
void CSerializer::pop(unsigned int& value) { popBE(value); }
void CSerializer::pop(int& value) { popBE(value); }
void CSerializer::pop(unsigned long long& value) { popBE(value); }
void CSerializer::pop(long long& value) { popBE(value); }
void CSerializer::pop(float& value) { take(&value, sizeof value); }
void CSerializer::pop(double& value) { take(&value, sizeof value); }

} // namespace ZuqUtils
