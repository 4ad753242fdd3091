/*
 * Talks to a board over datagrams: requests are short byte arrays holding a command byte, and a
 * reply counts as a success when its first byte is zero. Calls that need an answer pass through
 * one exchange method, after which the reply functions decode the bytes and say whether the socket
 * may be kept; a missing or unreadable answer closes it. Files go to the board as numbered chunks,
 * each acknowledged, with retries per chunk and then for the whole file. Archives come back over
 * TCP instead: the datagram reply names a port, and the content is read from there into a
 * temporary file that replaces the target once complete.
 */
#include <ZUQ/Md5.h>
#include <ZUQ/UdpClient.h>

#include <QRV/Generic/StringHelpers.h>
#include <QRV/SockApi/BoardNet.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <libgen.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>

namespace ZUQ {

namespace Mem = QRV::Generic::Memory;
using Clock = std::chrono::steady_clock;

namespace {

std::uint32_t LoadBE32(const std::uint8_t* p)
{
    // The bytes are widened before shifting, since a plain byte promoted to int could be shifted
    // into the sign bit. Bytes 00 00 01 02 give 258.
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
void StoreBE16(std::uint8_t* p, std::uint32_t v)
{
    // Only the low 16 bits survive, so callers must limit the value first. 1024 is stored as 04
    // 00.
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
void StoreBE32(std::uint8_t* p, std::uint32_t v)
{
    // The shifts run 24, 16, 8, 0, so 0x0A0B0C0D is stored as 0A 0B 0C 0D.
    for (unsigned i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
void StoreLE(std::uint8_t* p, std::uint32_t v, unsigned width)
{
    // Lowest byte first: the value 2 with a width of 4 is stored as 02 00 00 00.
    for (unsigned i = 0; i < width; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Wraps one buffer as a one-entry list, so that requests built in a plain array can use the same
// sending path as those made of several pieces.
Mem::SgList<1> One(const void* data, std::size_t size)
{
    Mem::SgList<1> list;
    list.Add(Mem::Descriptor(data, static_cast<std::uint32_t>(size)));
    return list;
}

// Widened to 64 bits before multiplying: 5000 ms is 5,000,000,000 ns, which no longer fits in 32
// bits.
std::chrono::nanoseconds Ms(unsigned ms) { return std::chrono::nanoseconds(static_cast<std::int64_t>(ms) * 1000000); }

// A descriptor closed when it goes out of scope.
struct Fd {
    // A negative value means nothing is held, and Reset then closes nothing.
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    ~Fd() { Reset(); }
    // A copy would close the same number twice, and by then it could belong to another open file.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    // Closes what is held and takes over the new descriptor. Called without an argument it leaves
    // -1, so the destructor has nothing more to do.
    void Reset(int f = -1)
    {
        if (fd >= 0)
            ::close(fd);
        fd = f;
    }
};

// Waits until the descriptor is readable; false on time-out or error.
bool WaitReadable(int fd, unsigned ms)
{
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        // poll takes a signed int and treats a negative value as no limit, so larger waits are
        // capped at the biggest positive int.
        const int n = ::poll(&p, 1, static_cast<int>(std::min<unsigned>(ms, 0x7FFFFFFF)));
        if (n < 0 && errno == EINTR)
            continue;
        // A hang-up or socket error also counts as readable here; the recv that follows is what
        // tells them apart from data.
        return n > 0;
    }
}

// Connects a new TCP socket; the descriptor, or -errno.
int ConnectOnce(const sockaddr_in& address, unsigned timeoutMs, int& setBufferFailed)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Whatever errno says, a socket that cannot be created is reported as -EMFILE, which
    // GetTarFromTcp turns into its own code -8.
    if (fd < 0)
        return -EMFILE;
    const int size = static_cast<int>(SideChannelReceiveBuffer);
    // The receive buffer has to be sized before connecting, because TCP agrees on window scaling
    // during the handshake.
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size) != 0) {
        ::close(fd);
        // The flag lets the caller tell this case from a connect that failed with the same EINVAL.
        setBufferFailed = 1;
        return -EINVAL;
    }
    // Non-blocking mode makes connect return at once, so that poll below can limit the wait. The
    // saved flags are put back on success, and the caller gets a blocking socket.
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int error = 0;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int n;
            // A time-out of zero is taken as one second, not as an immediate give-up.
            do
                n = ::poll(&p, 1, static_cast<int>(std::min<unsigned>(timeoutMs ? timeoutMs : 1000, 0x7FFFFFFF)));
            while (n < 0 && errno == EINTR);
            // Stands unless poll reports an event, so a failed poll is also returned as a
            // time-out.
            error = ETIMEDOUT;
            if (n > 0) {
                // Becoming writable only means the attempt has ended. SO_ERROR says how: zero for
                // connected, or a code such as ECONNREFUSED.
                socklen_t length = sizeof error;
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                    error = errno;
            }
        }
    }
    if (error != 0) {
        ::close(fd);
        return -error;
    }
    ::fcntl(fd, F_SETFL, flags);
    return fd;
}

} // namespace

// --- reply reading ---

namespace Reply {

// Returns 0 on success, the board's own code when it refuses, or -1 when the reply cannot be read.
// The data is written only on success, and keepSocket tells the caller whether the reply was well
// formed.
int Status(const std::uint8_t* reply, std::size_t size, std::vector<std::uint8_t>* data, bool& keepSocket)
{
    keepSocket = false;
    if (!reply || size == 0)
        return -1;
    if (reply[0] == 0) {
        keepSocket = true;
        // A reply of a single zero byte is a success with empty data.
        if (data)
            data->assign(reply + 1, reply + size);
        return 0;
    }
    // A refusal needs a second byte that carries the code: 01 07 returns 7. The socket is kept,
    // because the board did answer in the expected form.
    if (size >= 2) {
        keepSocket = true;
        return reply[1];
    }
    return -1;
}

std::string Text(const std::uint8_t* reply, std::size_t size, bool& keepSocket)
{
    // One status byte leads and two bytes trail the text, so three bytes is the shortest valid
    // reply and stands for an empty text. Without this check the subtraction below would wrap.
    keepSocket = reply && size >= 3 && reply[0] == 0;
    if (!keepSocket)
        return {};
    // A reply of 6 bytes holds 3 characters: the status byte in front and the last two bytes are
    // left out.
    return std::string(reinterpret_cast<const char*>(reply) + 1, size - 3);
}

int ArchivePort(const std::uint8_t* reply, std::size_t size)
{
    if (!reply || size < 6 || reply[0] != 0)
        return -1;
    // The port is big-endian in the fifth and sixth bytes, so 1F 90 gives 8080.
    return reply[4] << 8 | reply[5];
}

// Decodes the reply only if its length, tag and both magic numbers match. Otherwise the record
// comes back with an empty text, which is how GetGlobalInfo recognises a rejected reply.
GlobalInfo Global(const std::uint8_t* reply, std::size_t size, const unsigned char (&tag)[4], std::uint32_t magic)
{
    GlobalInfo info;
    // One status byte plus 95 data bytes, which is just enough for value3, read from data bytes 91
    // to 94.
    if (!reply || size < 1 + 95 || reply[0] != 0)
        return info;
    const std::uint8_t* data = reply + 1;
    const std::size_t length = size - 1;
    if (std::memcmp(data + 3, tag, 4) != 0 || LoadBE32(data + 7) != magic || LoadBE32(data + 11) != GlobalInfoSecondMagic)
        return info;
    // Takes exactly 63 characters, zeros included, so the text of an accepted reply is not empty
    // even if the board sent blanks.
    info.text.assign(reinterpret_cast<const char*>(data) + 15, 63);
    info.value1 = LoadBE32(data + 79);
    info.value2 = LoadBE32(data + 83);
    info.value3 = LoadBE32(data + 91);
    // The last two values are optional and each is read only when its four bytes are present: 99
    // data bytes reach the end of value4, 103 the end of value5.
    if (length >= 99)
        info.value4 = LoadBE32(data + 95);
    if (length >= 103)
        info.value5 = LoadBE32(data + 99);
    return info;
}

} // namespace Reply

// Builds the block that goes ahead of a file's content. It is zero-filled first, so a short digest
// or path is padded with zeros, and longer ones are cut at 32 and 256 bytes to stay within their
// slots. UpdaterHeaderSize must be at least 820, the end of the second path slot.
std::vector<std::uint8_t> MakeUpdaterHeader(std::uint32_t kind, const std::string& md5Hex, const std::string& remotePath)
{
    std::vector<std::uint8_t> header(UpdaterHeaderSize, 0);
    header[0] = 1;
    header[1] = 0;
    // The numbers in this header are little-endian, unlike the big-endian ones in the request
    // heads.
    StoreLE(&header[2], UpdaterHeaderSize, 2);
    StoreLE(&header[4], kind, 4);
    StoreLE(&header[8], 2, 4);
    std::memcpy(&header[12], md5Hex.data(), std::min<std::size_t>(md5Hex.size(), 32));
    const std::size_t pathLength = std::min<std::size_t>(remotePath.size(), 256);
    std::memcpy(&header[308], remotePath.data(), pathLength);
    std::memcpy(&header[564], remotePath.data(), pathLength);
    return header;
}

// --- client ---

UdpClient::UdpClient(const std::string& host, int port) : m_client(ReplyBufferSize), m_host(host)
{
    const QRV::SockApi::Endpoint endpoint("udp://" + host + ":" + std::to_string(port));
    m_client.Connect(endpoint);
}

UdpClient::~UdpClient() = default;

// Does not wait for an answer, so 0 means only that the request was handed over, not that the
// board acted on it.
int UdpClient::Send(const Mem::ISgList& request)
{
    if (m_client.Send(request) < 0) {
        m_client.Close();
        return -1;
    }
    return 0;
}

// Sends one request and takes the next datagram as its reply; nothing here matches the two. That
// is why the socket is closed when no reply comes in time: a late answer could otherwise be read
// as the reply to the next request.
bool UdpClient::Exchange(const Mem::ISgList& request, unsigned timeout, std::vector<std::uint8_t>& reply)
{
    reply.clear();
    if (m_client.Send(request) < 0) {
        m_client.Close();
        return false;
    }
    const Mem::Descriptor answer = m_client.Read(Ms(timeout));
    if (!answer.GetPointer() || answer.GetSize() == 0) {
        m_client.Close();
        return false;
    }
    reply.assign(answer.GetPointer(), answer.GetPointer() + answer.GetSize());
    return true;
}

// Gives -1 both for no reply and for an unreadable one, while a positive result is the board's
// refusal. Data is left alone unless the board reports success.
int UdpClient::Status(const Mem::ISgList& request, unsigned timeout, std::vector<std::uint8_t>* data)
{
    std::vector<std::uint8_t> reply;
    if (!Exchange(request, timeout, reply))
        return -1;
    bool keep = false;
    const int result = Reply::Status(reply.data(), reply.size(), data, keep);
    if (!keep)
        m_client.Close();
    return result;
}

// An empty result can mean a time-out, a refusal or a text that really is empty. Unlike Status, a
// refusal also closes the socket here.
std::string UdpClient::Text(const Mem::ISgList& request, unsigned timeout)
{
    std::vector<std::uint8_t> reply;
    if (!Exchange(request, timeout, reply))
        return {};
    bool keep = false;
    std::string text = Reply::Text(reply.data(), reply.size(), keep);
    if (!keep)
        m_client.Close();
    return text;
}

int UdpClient::SendAndGetStatus(const Mem::ISgList& request, unsigned timeout, AdditionalData& data)
{
    std::vector<std::uint8_t> bytes;
    const int result = Status(request, timeout, &bytes);
    // The caller's data is replaced only by a successful reply that carries bytes; otherwise it
    // keeps what it held.
    if (result == 0 && !bytes.empty())
        data.Bytes() = std::move(bytes);
    return result;
}

int UdpClient::SendAndGetStatus(const Mem::ISgList& request, unsigned timeout) { return Status(request, timeout, nullptr); }

// The meaning of the result depends on the output buffer. Without one it is the status from the
// board; with one it is the number of bytes copied, and a refusal, an empty payload or one larger
// than the buffer all give -1. Nothing is copied in part.
int UdpClient::SendAndGetStatus(const void* request, unsigned size, unsigned timeout, unsigned char* out, unsigned outSize)
{
    const auto list = One(request, size);
    if (!out)
        return Status(list, timeout, nullptr);
    std::vector<std::uint8_t> data;
    if (Status(list, timeout, &data) != 0 || data.empty() || data.size() > outSize)
        return -1;
    std::memcpy(out, data.data(), data.size());
    return static_cast<int>(data.size());
}

std::string UdpClient::SendAndGetString(const Mem::ISgList& request, unsigned timeout) { return Text(request, timeout); }

std::string UdpClient::SendAndGetString(const void* request, unsigned size, unsigned timeout)
{
    return Text(One(request, size), timeout);
}

// Throws away answers still arriving for earlier requests, until 100 ms pass without one, so that
// the next exchange does not pick up a stale reply.
void UdpClient::ResyncConnection()
{
    for (;;) {
        const Mem::Descriptor stale = m_client.Read(Ms(100));
        if (!stale.GetPointer() || stale.GetSize() == 0)
            return;
    }
}

int UdpClient::SetDateAndTime(const std::string& text)
{
    // Five head bytes, up to 19 characters of text, and a last byte that stays zero and ends the
    // text: 5 + 19 + 1 = 25.
    std::uint8_t request[25] = {0x00, CmdSetDateAndTime, 0x01, 0x00, 0x00};
    std::memcpy(request + 5, text.data(), std::min<std::size_t>(text.size(), 19));
    return Send(One(request, sizeof request));
}

int UdpClient::SetCurrentDateAndTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[50] = {};
    // This format yields 19 characters, exactly what SetDateAndTime has room for. The board is
    // given local time, not UTC.
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return SetDateAndTime(QRV::Generic::Trim(text));
}

bool UdpClient::SoftReset(unsigned timeout)
{
    const std::uint8_t request[4] = {0x00, CmdSoftReset, 0x00, 0x00};
    return Status(One(request, sizeof request), timeout, nullptr) == 0;
}

std::string UdpClient::GetComponentsVersion()
{
    const std::uint8_t request[2] = {0x00, CmdComponentsVersion};
    return Text(One(request, sizeof request), m_timeout);
}

std::string UdpClient::GetVersionOfUpdateBoard(unsigned char selector, unsigned timeout)
{
    // CmdFile is shared by several operations and the fifth byte selects one; the download calls
    // put FileChunk or FileFinalize there.
    const std::uint8_t request[5] = {0x00, CmdFile, 0x00, 0x00, selector};
    return Text(One(request, sizeof request), timeout);
}

bool UdpClient::GetPackageVersionIds(unsigned& a, unsigned& b, unsigned& c, unsigned& d, unsigned& day,
                                     unsigned& month, unsigned& year, unsigned timeout)
{
    const auto start = Clock::now();
    // Testing the clock at the end guarantees one attempt even with a time-out of zero.
    do {
        const std::string text = GetPackageVersion(10);
        long v[4] = {};
        int date[3] = {};
        if (std::sscanf(text.c_str(), "%ld.%ld.%ld.%ld %d/%d/%d", &v[0], &v[1], &v[2], &v[3], &date[0], &date[1],
                        &date[2]) == 7 &&
            v[0] != 0 && v[3] != 0) {
            a = static_cast<unsigned>(v[0]);
            b = static_cast<unsigned>(v[1]);
            c = static_cast<unsigned>(v[2]);
            d = static_cast<unsigned>(v[3]);
            day = static_cast<unsigned>(date[0]);
            month = static_cast<unsigned>(date[1]);
            year = static_cast<unsigned>(date[2]);
            return true;
        }
    } while (Clock::now() - start < Ms(timeout));
    // On failure the outputs are cleared, so the caller does not go on with values from before the
    // call.
    a = b = c = d = day = month = year = 0;
    return false;
}

std::string UdpClient::GetModuleVersion(unsigned char selector, unsigned timeout)
{
    const std::uint8_t request[5] = {0x00, CmdModuleVersion, 0x00, 0x00, selector};
    return Text(One(request, sizeof request), timeout);
}

std::vector<std::string> UdpClient::GetModuleVersionSoftware()
{
    return QRV::Generic::SplitLines(GetRawModuleVersionSoftware());
}

std::vector<std::string> UdpClient::GetModuleVersionHardware()
{
    return QRV::Generic::SplitLines(GetRawModuleVersionHardware());
}

GlobalInfo UdpClient::GetGlobalInfo()
{
    // Four head bytes, then the tag and the magic number. Reply::Global expects the same two back,
    // which ties the answer to this request.
    std::uint8_t request[12] = {0x00, CmdGlobalInfo, 0x00, 0x00};
    std::memcpy(request + 4, GlobalInfoTag, 4);
    StoreBE32(request + 8, GlobalInfoMagic);
    std::vector<std::uint8_t> reply;
    if (!Exchange(One(request, sizeof request), m_timeout, reply))
        return {};
    GlobalInfo info = Reply::Global(reply.data(), reply.size(), GlobalInfoTag, GlobalInfoMagic);
    // An empty text marks a reply that Reply::Global rejected, so the socket is dropped as it is
    // for other unreadable answers.
    if (info.text.empty())
        m_client.Close();
    return info;
}

bool UdpClient::Ping(unsigned timeout)
{
    const auto start = Clock::now();
    do {
        if (!GetRootfsVersion(10).empty()) {
            // Earlier tries may still have answers on the way. They are drained before success is
            // reported, or the next command could take one for its own.
            ResyncConnection();
            return true;
        }
    } while (Clock::now() - start < Ms(timeout));
    return false;
}

// Sends one chunk as a 12-byte head followed by the data. For 1024 bytes at offset 2048, the
// length bytes are 04 00 and the offset bytes 00 00 08 00.
int UdpClient::UpdatePackagePacket(const unsigned char* data, unsigned length, unsigned offset, bool first, bool last,
                                   unsigned timeout)
{
    // The length field has 16 bits, and an empty chunk is refused before anything is sent.
    if (length == 0 || length > 0xFFFF)
        return -1;
    std::uint8_t head[12] = {0x00, CmdFile, 0x00, 0x00, FileChunk};
    // A transfer that fits in one chunk carries both flags.
    head[5] = static_cast<std::uint8_t>((first ? ChunkFirst : 0) | (last ? ChunkLast : 0));
    StoreBE16(head + 6, length);
    StoreBE32(head + 8, offset);
    Mem::SgList<2> list;
    list.Add(Mem::Descriptor(head, sizeof head));
    list.Add(Mem::Descriptor(data, length));
    return Status(list, timeout, nullptr);
}

int UdpClient::FinalizeDownload(unsigned timeout)
{
    const std::uint8_t request[5] = {0x00, CmdFile, 0x00, 0x00, FileFinalize};
    return Status(One(request, sizeof request), timeout, nullptr);
}

int UdpClient::ExecuteFile(const std::string& path, bool flag)
{
    // The stated length counts the ending zero and must fit in 16 bits, so the longest path has
    // 65534 characters.
    if (path.size() + 1 > 0xFFFF)
        return -1;
    std::vector<std::uint8_t> request = {0x00, CmdFile, 0x00, 0x00,
                                         static_cast<std::uint8_t>(flag ? FileExecute : FileExecuteNoFlag), 0x00, 0, 0};
    StoreBE16(&request[6], static_cast<std::uint32_t>(path.size() + 1));
    request.insert(request.end(), path.begin(), path.end());
    request.push_back(0);
    return Status(One(request.data(), request.size()), m_timeout, nullptr);
}

// Tries a chunk up to three times with the same offset and flags. When only the reply was lost,
// the board receives the same chunk again. The last result is returned.
int UdpClient::SendPacket(const unsigned char* data, unsigned length, unsigned offset, bool first, bool last)
{
    int result = -1;
    for (int attempt = 0; attempt < 3; ++attempt)
        if ((result = UpdatePackagePacket(data, length, offset, first, last, m_timeout)) == 0)
            break;
    return result;
}

namespace {

// A tagged file starts with a 128-byte "QRV TAG " block that stays here: only
// what follows it goes to the board.
bool IsFileTag(const unsigned char* bytes, std::size_t length)
{
    return length == FileTagSize && std::memcmp(bytes, "QRV TAG ", 8) == 0;
}

// The digest of exactly the bytes a download sends: the file without its tag.
bool DigestOfSentBytes(const std::string& path, std::string& hex)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return false;
    Md5 md5;
    auto buffer = std::make_unique<unsigned char[]>(65536);
    const std::size_t head = std::fread(buffer.get(), 1, FileTagSize, file.get());
    // The first block is hashed unless it is a tag. An untagged 50-byte file is hashed here in
    // full and the loop below finds nothing; a tagged one adds only what follows the tag.
    if (!IsFileTag(buffer.get(), head))
        md5.Update(buffer.get(), head);
    std::size_t n;
    while ((n = std::fread(buffer.get(), 1, 65536, file.get())) > 0)
        md5.Update(buffer.get(), n);
    // fread returns 0 both at the end and on an error, so the two are told apart here. On failure
    // hex is left untouched.
    if (std::ferror(file.get()))
        return false;
    hex = md5.HexDigest();
    return true;
}

} // namespace

// Makes one pass over the file, stopping at the first chunk that fails all its tries. Progress is
// reported before each chunk is sent, not after it is acknowledged.
int UdpClient::InternalGenericDownloadFile(const std::string& localPath, const std::vector<std::uint8_t>* header,
                                           const Progress& progress)
{
    if (progress)
        progress(0, 100);
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(localPath.c_str(), "rb"), &std::fclose);
    if (!file)
        return -1;
    struct stat info{};
    if (::fstat(::fileno(file.get()), &info) != 0)
        return -1;
    // Becomes the offset at which the transfer ends, first without the tag and later with the
    // header added. The loop compares against it to spot the last chunk.
    std::uint64_t dataLength = static_cast<std::uint64_t>(info.st_size);
    unsigned char buffer[ChunkSize];
    const std::size_t tagRead = std::fread(buffer, 1, FileTagSize, file.get());
    // After a tag the read position is already at the first byte to send; without one the file is
    // rewound so that the bytes just read are sent too.
    if (IsFileTag(buffer, tagRead))
        dataLength -= FileTagSize;
    else if (std::fseek(file.get(), 0, SEEK_SET) != 0)
        return -1;
    if (dataLength + UpdaterHeaderSize > 0xFFFFFFFFull)
        return -1; // offsets are 32-bit
    const unsigned chunkCount = static_cast<unsigned>(dataLength / ChunkSize);
    if (progress)
        progress(0, chunkCount);

    std::uint32_t offset = 0;
    bool first = true;
    // The header travels as the first packet at offset 0, so the content starts at
    // UpdaterHeaderSize and the end moves by the same amount. The vector must have exactly that
    // size for the offsets to join up.
    if (header) {
        const int result = SendPacket(header->data(), static_cast<unsigned>(header->size()), 0, true, false);
        if (result != 0)
            return result;
        dataLength += UpdaterHeaderSize;
        offset = UpdaterHeaderSize;
        first = false;
    }
    int result = 0;
    bool last = false;
    unsigned index = 0;
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, ChunkSize, file.get());
        if (got == 0)
            break;
        ++index;
        // With a header of H bytes and 1000 bytes of content that fit one chunk, the end is H +
        // 1000, and the read at offset H reaches it.
        if (offset + got == dataLength)
            last = true;
        if (progress)
            progress(index, chunkCount);
        result = SendPacket(buffer, static_cast<unsigned>(got), offset, first, last);
        if (result != 0)
            break;
        offset += static_cast<std::uint32_t>(got);
        first = false;
    }
    // Sent after the chunk loop whether it succeeded or not, so a listener must not read it as
    // success.
    if (progress)
        progress(0, 0);
    return result;
}

// Repeats the whole transfer from offset 0, up to three passes. With three tries per chunk inside
// a pass, one chunk may be sent nine times, and progress starts over with each pass.
int UdpClient::GenericDownloadFile(const std::string& localPath, const std::vector<std::uint8_t>* header,
                                   const Progress& progress)
{
    int result = -1;
    for (int attempt = 0; attempt < 3; ++attempt)
        if ((result = InternalGenericDownloadFile(localPath, header, progress)) == 0)
            break;
    return result;
}

// Sends the raw content without a header and does not finalize; that step is left to the caller.
int UdpClient::DownloadPackage(const std::string& localPath, Progress progress)
{
    return GenericDownloadFile(localPath, nullptr, progress);
}

int UdpClient::DownloadFile(const std::string& localPath, const std::string& remotePath, Progress progress, bool execute)
{
    std::string digest;
    DigestOfSentBytes(localPath, digest); // the board checks what it received
    // The execute choice changes nothing but the kind stored in the header; the chunks are sent
    // the same way.
    const auto header = MakeUpdaterHeader(execute ? KindRunOnFinalize : KindPlainFile, digest, remotePath);
    if (GenericDownloadFile(localPath, &header, progress) != 0)
        return -1;
    // Sent only once the transfer has succeeded, with its own two-second wait. Its status is
    // passed on as it is, whereas a failed transfer gives -1.
    return FinalizeDownload(2000);
}

int UdpClient::ExecuteScript(const std::string& text)
{
    const std::string folder = QRV::Generic::RootedPath("/tmp");
    CreateDirectory(folder);
    std::string name = folder + "/QrvScript.XXXXXX";
    // mkostemp replaces the X characters inside name, so from here on name is the real path used
    // for the download and the removal.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    ::fchmod(fd, 0600);
    const std::string body = "#!/bin/sh\n" + text + "\n";
    bool written = true;
    // write may take fewer bytes than asked, so the loop continues from where it stopped. A result
    // of zero ends it as a failure, which keeps it from spinning.
    for (std::size_t done = 0; done < body.size() && written;) {
        const ssize_t n = ::write(fd, body.data() + done, body.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        done += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    // close comes first in the expression so that it runs even after a failed write; an error it
    // reports also counts as a failed write.
    written = ::close(fd) == 0 && written;
    int result = -1;
    if (written)
        result = DownloadFile(name, "/tmp/Script.sh", nullptr, true);
    ::unlink(name.c_str());
    return result;
}

int UdpClient::GetDmesg(const std::string& localPath, Progress progress)
{
    // The kernel's messages into a file on the unit, then that file here.
    constexpr const char* unitFile = "/tmp/dmesg";
    std::string script("dmesg > ");
    script += unitFile;
    // If the script step fails, its result is returned unchanged and nothing is fetched.
    const int result = ExecuteScript(script);
    if (result != 0)
        return result;
    return GetFile(localPath, unitFile, std::move(progress));
}

int UdpClient::GetTar(const std::string& localPath, const std::string& remotePath, unsigned char mode,
                      Progress progress)
{
    // Measured up to the first zero byte, so the stated length and the path the board reads agree
    // even if the string contains one.
    const std::size_t length = std::strlen(remotePath.c_str());
    std::vector<std::uint8_t> request = {0x00, CmdGetArchive, 0x00, 0x00, mode, 0x00, 0x00, 0x00, 0, 0, 0, 0};
    // Counts the ending zero: "/tmp" is sent with length 5.
    StoreBE32(&request[8], static_cast<std::uint32_t>(length + 1));
    request.insert(request.end(), remotePath.c_str(), remotePath.c_str() + length);
    request.push_back(0);
    std::vector<std::uint8_t> reply;
    if (!Exchange(One(request.data(), request.size()), m_timeout, reply))
        return -1;
    bool keep = false;
    // Called only to decide about the socket. Its result can be dropped because ArchivePort checks
    // the leading byte itself.
    Reply::Status(reply.data(), reply.size(), nullptr, keep);
    if (!keep)
        m_client.Close();
    const int port = Reply::ArchivePort(reply.data(), reply.size());
    if (port < 0)
        return -1;
    return GetTarFromTcp(localPath, static_cast<unsigned short>(port), std::move(progress));
}

// Receives an eight-byte length and then that many bytes. Each negative result names a stage: -2
// receive buffer, -3 address or connection, -4 length, -5 time-out or early end, -6 receive error,
// -7 room or writing, -8 descriptors or rename, -9 folder, -10 nothing announced. The target is
// replaced only at the end, so a failed transfer leaves it as it was.
int UdpClient::GetTarFromTcp(const std::string& localPath, unsigned short port, Progress progress)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (::inet_pton(AF_INET, QRV::SockApi::BoardNet::Resolve(m_host).c_str(), &address.sin_addr) != 1)
        return -3;

    int setBufferFailed = 0;
    int fd = ConnectOnce(address, m_timeout, setBufferFailed);
    // The board has only just named this port and may not be listening yet, so a refusal earns one
    // more try after a pause of at most 250 ms.
    if (fd == -ECONNREFUSED) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(250u, m_timeout)));
        fd = ConnectOnce(address, m_timeout, setBufferFailed);
    }
    if (setBufferFailed)
        return -2;
    if (fd == -EMFILE)
        return -8;
    if (fd < 0)
        return -3;
    Fd connection(fd);
    // Declared after the owning Fd and so destroyed before it: the connection is shut down first
    // and closed second.
    struct Closer {
        int fd;
        ~Closer() { ::shutdown(fd, SHUT_RDWR); }
    } closer{fd};

    std::uint8_t head[8];
    for (std::size_t got = 0; got < sizeof head;) {
        if (!WaitReadable(fd, m_timeout))
            return -4;
        const ssize_t n = ::recv(fd, head + got, sizeof head - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -4;
        got += static_cast<std::size_t>(n);
    }
    std::uint64_t total = 0;
    // The length is big-endian: six zero bytes followed by 01 00 give 256.
    for (const std::uint8_t byte : head)
        total = total << 8 | byte;

    const std::string folder = GetDirectory(localPath);
    if (CreateDirectory(folder) != 0)
        return -9;
    // The bytes go to a temporary file beside the target, renamed over it only
    // once the announced length arrived whole.
    std::string base = localPath.substr(localPath.find_last_of('/') == std::string::npos ? 0
                                                                                          : localPath.find_last_of('/') + 1);
    // The temporary file is in the target's own folder because rename works only within one file
    // system, where it replaces the target in one step.
    std::string temporary = folder + "/." + base + ".XXXXXX";
    Fd file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.fd < 0)
        return -8;
    // Removes the temporary file on every return below, until keep is set after the rename.
    struct Remover {
        std::string path;
        bool keep = false;
        ~Remover()
        {
            if (!keep)
                ::unlink(path.c_str());
        }
    } remover{temporary};

    if (total == 0)
        return -10;
    // Nothing bigger than the room left on the destination's file system.
    struct statvfs room{};
    // Dividing avoids an overflow from multiplying blocks by their size. 10,000 bytes in 4096-byte
    // blocks give 2, so more than two free blocks are required, and three do hold it. If statvfs
    // itself fails, the check is skipped.
    if (::statvfs(folder.c_str(), &room) == 0 &&
        total / std::max<std::uint64_t>(room.f_frsize, 1) >= static_cast<std::uint64_t>(room.f_bavail))
        return -7;

    std::vector<std::uint8_t> block(SideChannelBlock);
    std::uint64_t received = 0;
    while (received < total) {
        if (!WaitReadable(fd, m_timeout))
            return -5;
        // Never asks for more than the announced length, so the last read may be shorter than a
        // block.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), total - received));
        const ssize_t n = ::recv(fd, block.data(), want, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            return -5; // the board closed before the end
        if (n < 0)
            return -6;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(file.fd, block.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return -7;
            done += w;
        }
        received += static_cast<std::uint64_t>(n);
        if (progress)
            progress(static_cast<unsigned>(received), static_cast<unsigned>(total));
    }
    // mkostemp creates the file for its owner alone, so it is opened to other readers here. The
    // sync comes before the rename, so that the target name does not end up on content that never
    // reached the disk.
    if (::fchmod(file.fd, 0644) != 0 || ::fsync(file.fd) != 0)
        return -7;
    file.Reset();
    if (::rename(temporary.c_str(), localPath.c_str()) != 0)
        return -8;
    remover.keep = true;
    return 0;
}

// Creates each missing folder along the path and returns 0 or a positive errno value, not the
// negative codes used elsewhere. For "/a/b" it tries "/a" and then "/a/b"; the empty part before
// the first slash is skipped.
int UdpClient::CreateDirectory(const std::string& dir)
{
    if (dir.empty())
        return EINVAL;
    std::string path;
    std::size_t start = 0;
    while (start <= dir.size()) {
        std::size_t slash = dir.find('/', start);
        if (slash == std::string::npos)
            slash = dir.size();
        path = dir.substr(0, slash);
        // A name that already exists is accepted even when it is not a folder; the stat below
        // catches that for the last one.
        if (!path.empty() && ::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
            return errno;
        start = slash + 1;
    }
    struct stat info{};
    if (::stat(dir.c_str(), &info) != 0)
        return errno;
    return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

std::string UdpClient::GetDirectory(const std::string& path)
{
    // dirname may write into its argument, so it gets a copy with its own ending zero. "file.tar"
    // gives "." and "/file.tar" gives "/".
    std::vector<char> copy(path.begin(), path.end());
    copy.push_back('\0');
    return ::dirname(copy.data());
}

} // namespace ZUQ
