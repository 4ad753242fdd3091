/*
 * Plays a maintenance board on a datagram socket, answering requests from state held in memory. A
 * thread sleeps on the socket and passes datagrams to Answer, which records them, applies a queued
 * fault if there is one, and otherwise lets Serve build the reply; Handle is the way in for a
 * caller that has the request already. Chunks gather in m_upload until Finalize turns them into a
 * package or a file, and Archive hands files out over a separate connection served by a side
 * thread. Setters, getters and request work share m_mutex, while sends and sleeps happen outside
 * it.
 */
#include <Sim/PeerBoards/MaintenanceBoard.h>
#include <pthread.h>

#include <ZUQ/Md5.h>

#include <algorithm>
#include <cstring>

namespace Sim::PeerBoards {

namespace {
// Board error codes of this stand-in.
constexpr std::uint8_t kErrUnknown = 0x01;
constexpr std::uint8_t kErrNotFound = 0x02;
constexpr std::uint8_t kErrBadRequest = 0x03;
constexpr std::uint8_t kErrGap = 0x04;
constexpr std::uint8_t kErrNoTransfer = 0x05;
constexpr std::uint8_t kErrDigest = 0x06;
constexpr std::uint8_t kErrNoLast = 0x07;

// Reads with the most significant byte first: 12 34 with width 2 gives 0x1234. There is no bounds
// check, so the caller compares the request's size first.
std::uint32_t BE(const std::uint8_t* p, unsigned width)
{
    std::uint32_t v = 0;
    for (unsigned i = 0; i < width; ++i)
        v = v << 8 | p[i];
    return v;
}
// Appends the low `width` bytes of v, highest first; bytes above the width are dropped. A width of
// 8 is used for the length that goes ahead of an archive.
void PutBE(Bytes& out, std::uint64_t v, unsigned width)
{
    for (unsigned i = 0; i < width; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * (width - 1 - i))));
}
// The updater header is little-endian, unlike the request fields around it: 34 12 gives 0x1234
// here.
std::uint32_t LE(const std::uint8_t* p, unsigned width)
{
    std::uint32_t v = 0;
    for (unsigned i = 0; i < width; ++i)
        v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return v;
}
// A refusal is 0x01 and a code, while successful answers start with 0x00, so the first byte tells
// them apart.
Bytes Error(std::uint8_t code) { return Bytes{0x01, code}; }
// Ends at the first zero or after max bytes, so a field that is filled to its end needs no
// terminator.
std::string CText(const std::uint8_t* p, std::size_t max)
{
    return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), max));
}
} // namespace

MaintenanceBoard::MaintenanceBoard(int port, const char* address)
    : m_address(address), m_socket(port, address), m_stray(0, AnotherHostOf(address).c_str())
{
    // Started in the body, when the sockets and the other members that Run uses have been
    // constructed.
    m_thread = std::thread([this] { Run(); });
    // Linux allows 15 characters and a terminator for a thread name, and this one has exactly 15.
    // A longer name would be rejected and not set.
    pthread_setname_np(m_thread.native_handle(), "sim-maintenance");
}

MaintenanceBoard::~MaintenanceBoard() { Stop(); }

// Fails if the socket has no port. On a running board it changes nothing; after Stop it starts a
// new thread on the same socket, with files, versions and records kept.
bool MaintenanceBoard::Start()
{
    if (m_socket.Port() <= 0)
        return false;
    if (!m_thread.joinable()) {
        // Both stop signals are taken back before the thread exists, since Run would leave its
        // loop at once if it found m_stop still set.
        m_stop = false;
        m_socket.ClearInterrupt();
        m_thread = std::thread([this] { Run(); });
        pthread_setname_np(m_thread.native_handle(), "sim-maintenance");
    }
    return true;
}

void MaintenanceBoard::Stop()
{
    // The flag goes up before the interrupt, so that the woken thread finds it set when it tests
    // its loop condition.
    m_stop = true;
    m_socket.Interrupt();
    if (m_thread.joinable())
        m_thread.join();
    // The receive thread has been joined by now, so it can add no more side threads. They are
    // moved out under the lock and joined without it. They don't watch m_stop, so Stop may have to
    // sit out their waits of up to five seconds for a connection and again for its close.
    std::vector<std::thread> side;
    {
        std::lock_guard lock(m_mutex);
        side.swap(m_side);
    }
    for (auto& t : side)
        t.join();
}

// The new text is swapped in under the lock, so a request being served sees either the old or the
// new one, and later requests see the new one.
#define SETTER(name, member)                                                                                           \
    void MaintenanceBoard::name(std::string text)                                                                      \
    {                                                                                                                  \
        std::lock_guard lock(m_mutex);                                                                                 \
        member = std::move(text);                                                                                      \
    }
SETTER(SetComponentsVersion, m_components)
SETTER(SetRootfsVersion, m_rootfs)
SETTER(SetPackageVersion, m_package)
SETTER(SetDmesg, m_dmesg)
#undef SETTER

void MaintenanceBoard::SetModuleVersion(unsigned selector, std::string text)
{
    std::lock_guard lock(m_mutex);
    m_module[selector] = std::move(text);
}
void MaintenanceBoard::SetGlobalInfo(const ZUQ::GlobalInfo& info)
{
    std::lock_guard lock(m_mutex);
    m_global = info;
}
// Puts a new buffer in place instead of changing the old one. A side thread that is still sending
// the old content holds its own reference and finishes with it.
void MaintenanceBoard::SetFile(const std::string& path, Bytes bytes)
{
    std::lock_guard lock(m_mutex);
    m_files[path] = std::make_shared<const Bytes>(std::move(bytes));
}
bool MaintenanceBoard::HasFile(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    return m_files.count(path) != 0;
}
// Returns a copy. A missing file and an empty one both give empty bytes; HasFile tells them apart.
Bytes MaintenanceBoard::File(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_files.find(path);
    return it == m_files.end() ? Bytes() : *it->second;
}

// These return copies made under the lock, so a caller can go through the result while the board
// goes on serving.
#define GETTER(type, name, member)                                                                                     \
    type MaintenanceBoard::name() const                                                                                \
    {                                                                                                                  \
        std::lock_guard lock(m_mutex);                                                                                 \
        return member;                                                                                                 \
    }
GETTER(std::vector<MaintenanceBoard::Chunk>, Chunks, m_chunks)
GETTER(std::vector<Bytes>, Requests, m_requests)
GETTER(std::vector<int>, RequestPorts, m_requestPorts)
GETTER(std::vector<std::string>, Executed, m_executed)
GETTER(std::vector<std::string>, Scripts, m_scripts)
GETTER(std::vector<std::string>, DatesAndTimes, m_dates)
GETTER(std::vector<Bytes>, Packages, m_packages)
GETTER(unsigned, SoftResets, m_softResets)
GETTER(unsigned, Finalizes, m_finalizes)
#undef GETTER

void MaintenanceBoard::PushFault(Fault fault)
{
    std::lock_guard lock(m_mutex);
    m_faults.push_back(std::move(fault));
}

// Governs the requests, their ports and the chunk list. Packages, scripts, executed paths, dates
// and the counters are kept whatever it says.
void MaintenanceBoard::KeepRecords(bool on)
{
    std::lock_guard lock(m_mutex);
    m_keepRecords = on;
}

// Stays in force for later archive requests until it is set again, unlike a pushed fault, which
// one datagram uses up.
void MaintenanceBoard::SetSideFault(SideFault fault)
{
    std::lock_guard lock(m_mutex);
    m_sideFault = fault;
}

// Serves a request that did not come through this board's socket. It is recorded with port 0, and
// the fault queue is left alone, so pushed faults wait for datagrams that reach Answer.
Bytes MaintenanceBoard::Handle(const Bytes& request, bool& reply)
{
    std::lock_guard lock(m_mutex);
    if (m_keepRecords) {
        m_requests.push_back(request);
        m_requestPorts.push_back(0);
    }
    reply = true;
    return Serve(request, reply);
}

void MaintenanceBoard::Run()
{
    // One receive buffer for the thread's life, its room taken at the start:
    // not a datagram's room made and zeroed for every request, nor the
    // thread's first memory taken at its first request, hours into a run.
    Bytes request(65536);
    // When Receive returns false there is nothing to answer, and the loop only looks at m_stop
    // again.
    while (!m_stop) {
        int from = 0;
        // Asleep until a request or the stop.
        if (m_socket.Receive(request, &from))
            Answer(request, from);
    }
}

// Works in two halves: recording, taking a fault and serving under the lock, then sleeping and
// sending without it. A delay therefore leaves setters and getters free, but it does hold up the
// next datagram, as both run on the receive thread.
void MaintenanceBoard::Answer(const Bytes& request, int from)
{
    Fault fault;
    bool faulty = false;
    bool reply = true;
    Bytes answer;
    {
        std::lock_guard lock(m_mutex);
        if (m_keepRecords) {
            m_requests.push_back(request);
            m_requestPorts.push_back(from);
        }
        // Faults are used in the order they were pushed, one for a datagram, whatever command that
        // datagram carries.
        if (!m_faults.empty()) {
            fault = std::move(m_faults.front());
            m_faults.pop_front();
            faulty = true;
        }
        // A fault replaces the board's work, except for the ones that only
        // add datagrams around a real answer.
        if (!faulty || fault.kind == Fault::Stray || fault.kind == Fault::LateDuplicates || fault.kind == Fault::Delay)
            answer = Serve(request, reply);
    }
    if (faulty) {
        switch (fault.kind) {
        case Fault::Silence:
            return;
        case Fault::BoardError:
            m_socket.SendTo(from, Error(fault.code));
            return;
        case Fault::Raw:
            m_socket.SendTo(from, fault.raw);
            return;
        case Fault::Stray:
            // Sent from the second socket, so it reaches the requester from a different source,
            // ahead of the real answer that follows after the switch.
            m_stray.SendTo(from, Bytes{0x00, 'x', 'y', '\n', 0x00});
            break;
        case Fault::Delay:
            std::this_thread::sleep_for(fault.delay);
            break;
        case Fault::LateDuplicates:
            break;
        }
    }
    // Serve clears this for a command that has no answer. A stray datagram has already gone out by
    // then, but late duplicates are skipped along with the answer.
    if (!reply)
        return;
    m_socket.SendTo(from, answer);
    if (faulty && fault.kind == Fault::LateDuplicates) {
        // The copies come on top of the first answer: copies = 2 puts three equal datagrams on the
        // wire, the last two after the delay.
        std::this_thread::sleep_for(fault.delay);
        for (unsigned i = 0; i < fault.copies; ++i)
            m_socket.SendTo(from, answer);
    }
}

// For "1.2" the answer is 00 31 2E 32 0A 00. An unset version still gives the three bytes 00 0A
// 00, not an error.
Bytes MaintenanceBoard::Text(const std::string& text) const
{
    // 0, the text, a line end and 0.
    Bytes out(text.size() + 3, 0x00);
    std::copy(text.begin(), text.end(), out.begin() + 1);
    out[text.size() + 1] = '\n';
    return out;
}

// The board's work for one request (lock held).
Bytes MaintenanceBoard::Serve(const Bytes& request, bool& reply)
{
    if (request.size() < 2)
        return Error(kErrBadRequest);
    const std::uint32_t command = BE(request.data(), 2);
    switch (command) {
    case ZUQ::CmdComponentsVersion:
        return Text(m_components);
    // The answer has a fixed size of 104 bytes: 1 status, 11 echoed, 4 magic, 64 text and six
    // words of 4. The text is cut or zero-filled to 63 bytes, so that its last byte is always a
    // zero.
    case ZUQ::CmdGlobalInfo: {
        if (request.size() < 12)
            return Error(kErrBadRequest);
        Bytes out{0x00};
        out.insert(out.end(), request.begin() + 1, request.begin() + 12); // 0x0A, 0, 0, tag, magic
        PutBE(out, ZUQ::GlobalInfoSecondMagic, 4);
        std::string text = m_global.text;
        text.resize(63, '\0');
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
        PutBE(out, m_global.value1, 4);
        PutBE(out, m_global.value2, 4);
        PutBE(out, 0, 4);
        PutBE(out, m_global.value3, 4);
        PutBE(out, m_global.value4, 4);
        PutBE(out, m_global.value5, 4);
        return out;
    }
    case ZUQ::CmdSoftReset:
        ++m_softResets;
        return Bytes{0x00};
    // Byte 4 picks the file operation, hence the minimum of five bytes before the inner switch.
    case ZUQ::CmdFile:
        if (request.size() < 5)
            return Error(kErrBadRequest);
        switch (request[4]) {
        case ZUQ::FileChunk:
            return File(request);
        case ZUQ::FileFinalize:
            return Finalize();
        case ZUQ::FileExecute:
        case ZUQ::FileExecuteNoFlag: {
            if (request.size() < 8)
                return Error(kErrBadRequest);
            // The length is in bytes 6 and 7 and the text starts at 8, so a length of 5 needs at
            // least 13 bytes. Extra bytes are tolerated here, while a chunk must match its length
            // exactly.
            const std::uint32_t length = BE(&request[6], 2);
            if (length == 0 || request.size() < 8 + length)
                return Error(kErrBadRequest);
            // Running a command means noting its text; nothing is executed.
            m_executed.push_back(CText(&request[8], length));
            return Bytes{0x00};
        }
        case ZUQ::FileRootfsVersion:
            return Text(m_rootfs);
        case ZUQ::FilePackageVersion:
            return Text(m_package);
        default:
            return Error(kErrUnknown);
        }
    case ZUQ::CmdModuleVersion: {
        if (request.size() < 5)
            return Error(kErrBadRequest);
        auto it = m_module.find(request[4]);
        return it == m_module.end() ? Error(kErrNotFound) : Text(it->second);
    }
    case ZUQ::CmdGetArchive:
        return Archive(request);
    // This command has no answer, so a request under 25 bytes is dropped without an error. The
    // text takes up to 20 bytes from byte 5.
    case ZUQ::CmdSetDateAndTime:
        reply = false;
        if (request.size() >= 25)
            m_dates.push_back(CText(&request[5], 20));
        return {};
    default:
        return Error(kErrUnknown);
    }
}

// Takes one chunk into m_upload: flags in byte 5, length in 6 and 7, offset in 8 to 11, data from
// 12. Called by Serve with the lock held.
Bytes MaintenanceBoard::File(const Bytes& request)
{
    if (request.size() < 12)
        return Error(kErrBadRequest);
    const std::uint8_t flags = request[5];
    const std::uint32_t length = BE(&request[6], 2);
    const std::uint32_t offset = BE(&request[8], 4);
    if (request.size() != 12 + length || length == 0)
        return Error(kErrBadRequest);
    // A first chunk throws away whatever an earlier transfer had gathered, and does so before the
    // offset is checked. If its own offset is not 0 it is refused as a gap, leaving an open, empty
    // transfer.
    if (flags & ZUQ::ChunkFirst) {
        m_upload.clear();
        m_uploading = true;
        m_lastSeen = false;
    }
    if (!m_uploading)
        return Error(kErrNoTransfer);
    // The data may not have holes. With 1000 bytes gathered, offset 1000 appends, 400 writes over
    // what is there, and 1001 is refused.
    if (offset > m_upload.size())
        return Error(kErrGap);
    if (m_keepRecords)
        m_chunks.push_back({flags, length, offset});
    // Only ever grows the buffer, so a repeated earlier chunk does not cut off what came after it.
    if (m_upload.size() < offset + length)
        m_upload.resize(offset + length);
    std::memcpy(&m_upload[offset], &request[12], length);
    if (flags & ZUQ::ChunkLast)
        m_lastSeen = true;
    return Bytes{0x00};
}

// Ends the transfer and decides what it was: data with an updater header becomes a file, anything
// else a package. Called with the lock held; the count includes refused calls.
Bytes MaintenanceBoard::Finalize()
{
    ++m_finalizes;
    if (!m_uploading)
        return Error(kErrNoTransfer);
    // Closed before the checks below, so after a refusal the sender has to begin again with a
    // first chunk.
    m_uploading = false;
    const bool header = m_upload.size() >= ZUQ::UpdaterHeaderSize && m_upload[0] == 1 && m_upload[1] == 0 &&
                        LE(&m_upload[2], 2) == ZUQ::UpdaterHeaderSize;
    if (!header) {
        if (!m_lastSeen)
            return Error(kErrNoLast);
        m_packages.push_back(m_upload);
        return Bytes{0x00};
    }
    const std::uint32_t kind = LE(&m_upload[4], 4);
    const std::string digest(reinterpret_cast<const char*>(&m_upload[12]), 32);
    const std::string path = CText(&m_upload[308], 256);
    const Bytes data(m_upload.begin() + ZUQ::UpdaterHeaderSize, m_upload.end());
    // A header with no data behind it passes without the last flag; as soon as there is data, the
    // flag is required.
    if (!data.empty() && !m_lastSeen)
        return Error(kErrNoLast);
    ZUQ::Md5 md5;
    md5.Update(data.data(), data.size());
    // The digest covers the data without its header and is compared as text, so the 32 hex
    // characters must also match in case. On a mismatch the stored file stays as it was.
    if (md5.HexDigest() != digest)
        return Error(kErrDigest);
    m_files[path] = std::make_shared<const Bytes>(data);
    if (kind == ZUQ::KindRunOnFinalize) {
        m_executed.push_back(path);
        const std::string script(data.begin(), data.end());
        m_scripts.push_back(script);
        // The board's dmesg, written where the script sends it.
        const std::string dmesg = "dmesg > /tmp/dmesg";
        // The file is a copy of the text set at this moment. A later SetDmesg does not change it
        // until such a script is finalized again.
        if (script.find(dmesg) != std::string::npos)
            m_files["/tmp/dmesg"] = std::make_shared<const Bytes>(m_dmesg.begin(), m_dmesg.end());
    }
    return Bytes{0x00};
}

// Answers with a port on which a side thread sends the file: an 8-byte length, then the content.
// Called with the lock held, so waiting for the peer is left to that thread.
Bytes MaintenanceBoard::Archive(const Bytes& request)
{
    if (request.size() < 13)
        return Error(kErrBadRequest);
    const std::uint32_t length = BE(&request[8], 4);
    // The sum is made in std::size_t because in 32 bits a length of 0xFFFFFFFF plus 12 would wrap
    // to 11 and pass the check.
    if (length == 0 || request.size() < 12 + static_cast<std::size_t>(length))
        return Error(kErrBadRequest);
    const std::string path = CText(&request[12], length);
    auto it = m_files.find(path);
    if (it == m_files.end())
        return Error(kErrNotFound);
    // A shared reference keeps the content alive for the side thread, even if the file is replaced
    // meanwhile.
    std::shared_ptr<const Bytes> content = it->second;
    int port = -1;
    const SideFault fault = m_sideFault;
    if (fault == SideFault::RefuseAll || fault == SideFault::RefuseFirst) {
        EvilListener probe(0, m_address.c_str()); // a port that nothing listens on once the probe is gone
        port = probe.Port();
    }
    if (fault == SideFault::RefuseAll) {
        // nobody listens
    } else if (fault == SideFault::RefuseFirst) {
        // The port is closed for about 60 ms, so an immediate connection is refused and a later
        // try can succeed. The thread works on its own copies of port and address, and gives up if
        // the port can't be opened again.
        m_side.emplace_back([port, address = m_address, content = std::move(content)]() mutable {
            pthread_setname_np(pthread_self(), "sim-maintenance");
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            EvilListener listener(port, address.c_str());
            if (listener.Port() < 0)
                return;
            auto peer = listener.Accept(std::chrono::seconds(5));
            if (!peer)
                return;
            Bytes head;
            PutBE(head, content->size(), 8);
            peer->Write(head) && peer->Write(*content);
            peer->WaitClosed(std::chrono::seconds(5));
        });
    } else {
        // Opened before the answer is built, so the port is listening by the time the peer learns
        // of it. The shared pointer keeps the listener alive after this function returns.
        auto listener = std::make_shared<EvilListener>(0, m_address.c_str());
        port = listener->Port();
        m_side.emplace_back([listener, fault, content = std::move(content)]() {
            pthread_setname_np(pthread_self(), "sim-maintenance");
            auto peer = listener->Accept(std::chrono::seconds(5));
            if (!peer)
                return;
            Bytes head;
            // The length sent may be a lie: 0, or 2 to the power of 62, which no content follows.
            // The half fault announces the true size and then falls short: of 5 bytes it sends 2.
            const std::uint64_t announced = fault == SideFault::ZeroLength   ? 0
                                            : fault == SideFault::HugeLength ? (1ull << 62)
                                                                             : content->size();
            PutBE(head, announced, 8);
            if (!peer->Write(head) || fault == SideFault::ZeroLength)
                return;
            if (fault == SideFault::HugeLength) {
                peer->WaitClosed(std::chrono::seconds(5));
                return;
            }
            if (fault == SideFault::HalfThenClose) {
                peer->Write(Bytes(content->begin(), content->begin() + static_cast<std::ptrdiff_t>(content->size() / 2)));
                return;
            }
            peer->Write(*content);
            // Gives the peer up to five seconds to close first, instead of dropping the connection
            // right after the last write.
            peer->WaitClosed(std::chrono::seconds(5));
        });
    }
    // The port takes the last two of six bytes: 40000 goes out as 9C 40.
    Bytes out{0x00, 0x13, 0x00, 0x00};
    PutBE(out, static_cast<std::uint32_t>(port), 2);
    return out;
}

} // namespace Sim::PeerBoards
