/*
 * Transfers files in chunks between two peers, each able to act as client and, when given an
 * endpoint, as server. The client side connects, opens a file id for reading or writing, moves
 * portions and closes, either blocking for each reply or sending one request and letting the
 * listener thread continue on its reply. That thread also runs the server, whose ServerListener
 * checks each command and asks the registered handler for data or a status. The client and server
 * states have separate locks, and LastError reports how asynchronous work stands.
 * RemoteFileHandler offers one shared exchange behind Init and Shutdown.
 */
#include <QRV/Communication/FileXfer.h>
#include <QRV/SockApi/Cmd.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cstring>

namespace QRV::Communication::FileXfer {

using namespace std::chrono_literals;
namespace Mem = QRV::Generic::Memory;
using QRV::SockApi::ILogger;

namespace {
// Reads four bytes without checking, so each caller compares the length first.
std::uint32_t LoadBE(const unsigned char* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
void StoreBE(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}
// Appends one big-endian word to a frame (copied).
void AddWord(Mem::IWritable& frame, std::uint32_t v)
{
    unsigned char w[4];
    StoreBE(w, v);
    frame.Add(w, 4, true);
}
// A request of words, optionally followed by caller bytes (not copied).
struct Request {
    // Sized for the longest header built here, the five words that precede a data chunk.
    unsigned char words[ChunkHeaderSize] = {};
    unsigned count = 0;
    Mem::SgList<2> list;
    void Word(std::uint32_t v) { StoreBE(words + 4 * count++, v); }
    // The list refers to the words and to the caller's tail, so both must live until the request
    // is sent. A null or empty tail adds no fragment.
    const Mem::ISgList& Build(const void* tail = nullptr, unsigned tailLength = 0)
    {
        list.Clear();
        list.Add(Mem::Descriptor(words, 4 * count));
        if (tail && tailLength)
            list.Add(Mem::Descriptor(tail, tailLength));
        return list;
    }
};
// With one of these as the last error, reads and writes return it at once and leave it in place.
bool Stalled(std::uint32_t e) { return e == BindFailed || e == NotConnected; }
} // namespace

// Without an endpoint no server is made; the object then works as a client only.
FileExchange::FileExchange() { Construct(nullptr, DefaultBufferSize, DefaultTimeoutMs, 0); }
FileExchange::FileExchange(unsigned timeout) { Construct(nullptr, DefaultBufferSize, timeout, 0); }
FileExchange::FileExchange(const std::string& endpoint) { Construct(&endpoint, DefaultBufferSize, DefaultTimeoutMs, DefaultBufferSize); }
FileExchange::FileExchange(const std::string& endpoint, unsigned timeout, unsigned chunk)
{
    Construct(&endpoint, DefaultBufferSize, timeout, chunk);
}
FileExchange::FileExchange(const std::string& endpoint, unsigned bufferSize, unsigned timeout, unsigned chunk)
{
    Construct(&endpoint, bufferSize, timeout, chunk);
}

void FileExchange::Construct(const std::string* endpoint, unsigned bufferSize, unsigned timeout, unsigned chunk)
{
    // Kept twice because callers may change m_timeout and closing a file puts the construction
    // value back.
    m_constructionTimeout = m_timeout = timeout ? timeout : DefaultTimeoutMs;
    m_clientMaxChunk = bufferSize;
    m_client = std::make_unique<QRV::SockApi::CmdClient>(bufferSize);
    if (endpoint) {
        m_bindEndpoint = QRV::Generic::stack_string<32>(*endpoint); // throws for more than 32 characters
        m_serverMaxChunk = bufferSize;
        // The granted chunk can never exceed the buffer: with 4096 bytes, both 0 and 8192 become
        // 4096, while 1000 stays.
        m_serverChunk = (chunk == 0 || chunk > bufferSize) ? bufferSize : chunk;
        m_server = std::make_unique<QRV::SockApi::CmdServer>(bufferSize);
        // Registered before Bind, which is when the server passes its handler to the transport.
        m_server->RegisterHandler([this](int command, const unsigned char* data, unsigned size, Mem::IWritable& reply) {
            return ServerListener(command, data, size, reply);
        });
        // This error stays and blocks the client side too: connecting, opening, reading and
        // writing all return it.
        if (m_server->Bind(m_bindEndpoint) < 0)
            m_lastError = BindFailed;
    }
    // Started last, since the thread uses the client and server built above as soon as it runs.
    m_thread = std::thread([this] { Listener(); });
    pthread_setname_np(m_thread.native_handle(), "FileXfer");
}

FileExchange::~FileExchange()
{
    // The open file is closed and the connection ended first; then the thread is stopped and
    // joined before the members it uses are destroyed.
    Disconnect();
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

template <typename... A>
void FileExchange::Debug(const char* format, A... args)
{
    // The pointer is copied under the lock and used outside it, so a slow logger holds up nobody
    // and a replaced one lives until its message is written.
    std::shared_ptr<ILogger> logger;
    {
        std::lock_guard lock(m_loggerMutex);
        logger = m_logger;
    }
    if (logger && logger->GetLevel() <= ILogger::debug)
        logger->Log(ILogger::debug, format, args...);
}

template <typename... A>
void FileExchange::Error(const char* format, A... args)
{
    std::shared_ptr<ILogger> logger;
    {
        std::lock_guard lock(m_loggerMutex);
        logger = m_logger;
    }
    if (logger && logger->GetLevel() <= ILogger::error)
        logger->Log(ILogger::error, format, args...);
}

void FileExchange::SetLogger(std::shared_ptr<ILogger> logger)
{
    {
        // The three locks are taken one after the other, never nested, so this call imposes no
        // order between them.
        std::lock_guard lock(m_loggerMutex);
        m_logger = logger;
    }
    {
        std::lock_guard lock(m_clientLock);
        m_client->SetLogger(logger);
    }
    std::lock_guard lock(m_serverLock);
    if (m_server)
        m_server->SetLogger(logger);
}

unsigned FileExchange::SetTimeOut(unsigned ms)
{
    std::lock_guard lock(m_clientLock);
    const unsigned previous = m_timeout;
    // Zero means the default. The value lasts until a file is closed or a read or write gives its
    // own timeout.
    m_timeout = ms ? ms : DefaultTimeoutMs;
    return previous;
}

// These two values matter only to the opens that take an endpoint, which connect and retry by
// themselves.
void FileExchange::SetRetryTimeouts(unsigned attemptMs, unsigned minimumBudgetMs)
{
    std::lock_guard lock(m_clientLock);
    m_attemptTimeout = attemptMs;
    m_minimumBudget = minimumBudgetMs;
}

bool FileExchange::SetListenerThreadPriority(unsigned priority, unsigned policy)
{
    sched_param param{};
    param.sched_priority = static_cast<int>(priority);
    return pthread_setschedparam(m_thread.native_handle(), static_cast<int>(policy), &param) != 0;
}

bool FileExchange::SetListenerThreadName(const char* name)
{
    // Linux accepts at most 15 characters for a thread name; a longer one gives false.
    return pthread_setname_np(m_thread.native_handle(), name) == 0;
}

bool FileExchange::RegisterHandler(Handler handler)
{
    std::lock_guard lock(m_serverLock);
    m_defaultHandler = std::move(handler);
    return true;
}

// An empty handler removes the entry for that id, and the default handler takes over again.
bool FileExchange::RegisterHandler(unsigned fileId, Handler handler)
{
    if (fileId >= NbFileIds)
        return false;
    std::lock_guard lock(m_serverLock);
    m_handlers[fileId] = std::move(handler);
    // The buffer an earlier handler gave for a transfer still open may be
    // gone: that transfer serves nothing more.
    if (fileId == m_currentFileId) {
        m_recordedData = nullptr;
        m_recordedSize = 0;
    }
    return true;
}

int FileExchange::GetPort() const
{
    std::lock_guard lock(m_serverLock);
    return m_server ? m_server->GetPort() : 0;
}

unsigned FileExchange::GetFileSize() const
{
    std::lock_guard lock(m_clientLock);
    return m_fileSize;
}

unsigned FileExchange::GetLastNumberOfBytesRead() const
{
    std::lock_guard lock(m_clientLock);
    return m_bytesRead;
}

void FileExchange::SetSynchronous(bool on)
{
    std::lock_guard lock(m_clientLock);
    m_synchronous = on;
}

ErrorCode FileExchange::Connect(const std::string& endpoint)
{
    // RetryingOpen calls this while holding the same lock, so the mutex has to be recursive.
    std::lock_guard lock(m_clientLock);
    // When already connected, nothing is sent and the last error is returned as it stands.
    if (m_lastError == BindFailed || m_connected)
        return LastError();
    ErrorCode result;
    if (endpoint.empty() || endpoint.size() > 32) {
        result = NotConnected;
    } else if (!m_client->Connect(QRV::SockApi::Endpoint(endpoint))) {
        result = NotConnected;
    } else {
        Request request;
        request.Word(0);
        // The greeting is one zero word, and a valid answer is one status word.
        const Mem::Descriptor reply = m_client->SendSynchronous(CmdConnect, request.Build(), CurrentTimeout());
        if (!reply.GetPointer())
            result = NoReply;
        else if (reply.GetSize() != 4)
            result = UnexpectedReply;
        else
            result = static_cast<ErrorCode>(LoadBE(reply.GetPointer()));
        if (result == Success)
            m_connected = true;
    }
    m_lastError = result;
    return result;
}

ErrorCode FileExchange::Open(unsigned fileId, AccessType access, TransferType transfer)
{
    std::lock_guard lock(m_clientLock);
    return OpenLocked(fileId, nullptr, 0, false, access, transfer);
}

ErrorCode FileExchange::Open(unsigned fileId, const void* context, unsigned length, AccessType access,
                             TransferType transfer)
{
    std::lock_guard lock(m_clientLock);
    return OpenLocked(fileId, context, length, true, access, transfer);
}

// The caller holds m_clientLock. A synchronous open settles everything from the reply; an
// asynchronous one only sends the request, and ClientListener finishes it when the reply comes.
ErrorCode FileExchange::OpenLocked(unsigned fileId, const void* context, unsigned length, bool withContext,
                                   AccessType access, TransferType transfer)
{
    if (m_lastError == BindFailed)
        return BindFailed;
    if (!m_connected) {
        m_lastError = NotConnectedForOpen;
        return NotConnectedForOpen;
    }
    const bool writing = access == WriteAccess;
    const std::uint32_t command = writing ? (withContext ? CmdOpenConnectionWithContext : CmdOpenConnection)
                                          : (withContext ? CmdRequestOpenWithContext : CmdRequestOpen);
    Request request;
    request.Word(fileId);
    // Tells the server whether this side waits for each reply; its handler can see this when a
    // file is opened for reading.
    request.Word(transfer == Synchronous ? 1 : 0);
    const Mem::ISgList& list = request.Build(withContext ? context : nullptr, withContext ? length : 0);
    ErrorCode result;
    if (transfer == Synchronous) {
        const Mem::Descriptor reply = m_client->SendSynchronous(command, list, CurrentTimeout());
        // A write open answers with status and chunk size (8 bytes), a read open with status, file
        // size and chunk size (12).
        const unsigned expected = writing ? 8 : 12;
        if (!reply.GetPointer()) {
            result = NoReply;
        } else if (reply.GetSize() != expected) {
            result = UnexpectedReply;
        } else {
            const std::uint32_t status = LoadBE(reply.GetPointer());
            // The chunk size is the last word of either reply, at offset 4 or 8.
            m_grantedChunk = LoadBE(reply.GetPointer() + (writing ? 4 : 8));
            if (status != 0) {
                result = static_cast<ErrorCode>(status);
            } else if (m_grantedChunk < MinimumChunkSize) {
                result = ChunkSizeTooSmall;
            } else {
                m_opened = true;
                m_fileId = fileId;
                m_access = access;
                m_chunkId = m_position = 0;
                m_pendingWrite = m_pendingRead = 0;
                m_bytesRead = 0;
                m_readBase = 0;
                m_synchronous = true;
                if (!writing)
                    m_fileSize = LoadBE(reply.GetPointer() + 4);
                result = Success;
            }
        }
    } else {
        // State is reset before sending, so the listener finds a fresh transfer. m_opened is not
        // set yet: unless a file is already open, a read or write gives FileNotOpen until the open
        // completes.
        m_chunkId = m_position = 0;
        m_pendingOpen = m_pendingWrite = m_pendingRead = 0;
        m_readBase = 0;
        m_bytesRead = 0;
        m_synchronous = false;
        m_fileId = fileId;
        m_access = access;
        unsigned ticket = 0;
        if (m_client->SendAsynchronous(command, list, ticket)) {
            m_pendingOpen = ticket;
            result = AsyncOpenPending;
        } else {
            result = NoReply;
        }
    }
    m_lastError = result;
    return result;
}

ErrorCode FileExchange::Open(const std::string& endpoint, unsigned fileId, AccessType access, TransferType transfer,
                             unsigned timeout)
{
    return RetryingOpen(endpoint, fileId, nullptr, 0, false, access, transfer, timeout);
}

ErrorCode FileExchange::Open(const std::string& endpoint, unsigned fileId, const void* context, unsigned length,
                             AccessType access, TransferType transfer, unsigned timeout)
{
    return RetryingOpen(endpoint, fileId, context, length, true, access, transfer, timeout);
}

ErrorCode FileExchange::RetryingOpen(const std::string& endpoint, unsigned fileId, const void* context,
                                     unsigned length, bool withContext, AccessType access, TransferType transfer,
                                     unsigned timeout)
{
    std::lock_guard lock(m_clientLock);
    if (m_lastError == BindFailed)
        return BindFailed;
    // The larger value wins: a timeout of 500 ms with a minimum budget of 2000 ms keeps trying for
    // 2000.
    const unsigned budget = std::max(timeout ? timeout : m_timeout, m_minimumBudget);
    const auto start = std::chrono::steady_clock::now();
    const unsigned saved = m_timeout;
    // Each exchange within an attempt gets this timeout instead of the whole budget, so that
    // several attempts can fit; the caller's value is put back at the end.
    m_timeout = m_attemptTimeout;
    ErrorCode result;
    for (;;) {
        result = Connect(endpoint);
        if (result != Success) {
            m_lastError = NotConnected;
            result = NotConnected;
            // Dropping the connection makes the next attempt start with a new one.
            DisconnectLocked();
        } else {
            result = OpenLocked(fileId, context, length, withContext, access, transfer);
            if (result != Success && result != AsyncOpenPending)
                DisconnectLocked();
        }
        // Only errors that suggest the peer is not reachable or not ready are tried again; a
        // status the server chose is final.
        const bool retry = result == NotConnected || result == NoReply || result == UnexpectedReply;
        // Checked after an attempt, so at least one is made, and one begun just before the limit
        // may end after it.
        if (!retry || std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(budget))
            break;
    }
    m_timeout = saved;
    return result;
}

// Sends one chunk behind its five-word header: file id, total size, chunk number, position and
// length. The server compares these with what it expects.
ErrorCode FileExchange::WriteChunk(const unsigned char* data, unsigned length)
{
    std::lock_guard lock(m_clientLock);
    if (length > m_grantedChunk)
        return ChunkAboveGranted;
    if (Stalled(m_lastError))
        return LastError();
    Request request;
    request.Word(m_fileId);
    request.Word(m_fileSize);
    request.Word(m_chunkId);
    request.Word(m_position);
    request.Word(length);
    const Mem::ISgList& list = request.Build(data, length);
    if (m_synchronous) {
        const Mem::Descriptor reply = m_client->SendSynchronous(CmdReceivedData, list, CurrentTimeout());
        if (!reply.GetPointer())
            return NoReply;
        if (reply.GetSize() != 4)
            return UnexpectedReply;
        // Counted even if the status is an error, because the server also counts a chunk whose
        // handler failed. A missing or malformed reply leaves the counters alone.
        ++m_chunkId;
        m_position += length;
        return static_cast<ErrorCode>(LoadBE(reply.GetPointer()));
    }
    unsigned ticket = 0;
    if (!m_client->SendAsynchronous(CmdReceivedData, list, ticket)) {
        m_pendingWrite = 0;
        return NoReply;
    }
    ++m_chunkId;
    m_position += length;
    m_pendingWrite = ticket;
    return Success;
}

ErrorCode FileExchange::Write(const unsigned char* data, unsigned length, unsigned timeout)
{
    std::lock_guard lock(m_clientLock);
    return WriteLocked(data, length, timeout);
}

// Synchronous mode sends everything before returning. Asynchronous mode sends one chunk per call,
// and ClientListener calls again after each acknowledgement until the whole length has gone.
ErrorCode FileExchange::WriteLocked(const unsigned char* data, unsigned length, unsigned timeout)
{
    if (Stalled(m_lastError))
        return LastError();
    if (timeout)
        m_timeout = timeout;
    ErrorCode result = Success;
    const unsigned limit = std::min(m_clientMaxChunk, m_grantedChunk);
    if (!m_opened) {
        result = FileNotOpen;
    } else if (limit <= ChunkHeaderSize) {
        result = ChunkSizeTooSmall;
    } else {
        // The 20-byte header counts against the limit: with 4096 there are 4076 bytes for data, so
        // 10000 bytes go as 4076, 4076 and 1848.
        const unsigned portion = limit - ChunkHeaderSize;
        m_fileSize = length;
        // Only the pointer is kept, so in asynchronous mode the caller's buffer must stay until
        // the write has ended.
        m_writeSource = data;
        if (m_synchronous) {
            for (unsigned done = 0; done < length;) {
                const unsigned n = std::min(portion, length - done);
                result = WriteChunk(data + done, n);
                if (result != Success)
                    break;
                done += n;
            }
        } else if (m_position >= length) {
            // Reached when the last chunk has been acknowledged, or at once for an empty write.
            m_pendingWrite = 0;
            result = AsyncFinished;
        } else {
            result = WriteChunk(data + m_position, std::min(portion, length - m_position));
            if (result == Success) {
                // Remembered for ClientListener, which passes it back here to send the next chunk.
                m_askedLength = length;
                result = AsyncInProgress;
            }
        }
    }
    m_lastError = result;
    return result;
}

// Asks for one portion at the server's current read position; the request carries no position, so
// both sides must advance alike.
ErrorCode FileExchange::ReadChunk(unsigned char* destination, unsigned length)
{
    std::lock_guard lock(m_clientLock);
    if (m_lastError == BindFailed)
        return BindFailed;
    if (!m_connected)
        return NotConnectedForOpen;
    Request request;
    request.Word(length);
    if (m_synchronous) {
        const Mem::Descriptor reply = m_client->SendSynchronous(CmdRequestRead, request.Build(), CurrentTimeout());
        if (!reply.GetPointer())
            return NoReply;
        // The reply needs its status and served length before either may be read.
        if (reply.GetSize() < ReadReplyHeaderSize)
            return UnexpectedReply;
        const std::uint32_t status = LoadBE(reply.GetPointer());
        const std::uint32_t served = LoadBE(reply.GetPointer() + 4);
        // Never trust the served length beyond what the reply carries or what was asked.
        const unsigned copied = std::min({served, length, reply.GetSize() - ReadReplyHeaderSize});
        // A null destination discards the bytes, but the position still moves on.
        if (copied && destination)
            std::memcpy(destination, reply.GetPointer() + ReadReplyHeaderSize, copied);
        m_position += copied;
        // ReadLocked compares this count before and after the call to learn how much really came.
        m_bytesRead += copied;
        ++m_chunkId;
        return static_cast<ErrorCode>(status);
    }
    unsigned ticket = 0;
    if (!m_client->SendAsynchronous(CmdRequestRead, request.Build(), ticket)) {
        m_pendingRead = 0;
        return NoReply;
    }
    m_pendingRead = ticket;
    // ClientListener compares the amount received with this to recognise the end of the file.
    m_pendingReadAsked = length;
    return Success;
}

ErrorCode FileExchange::Read(unsigned char* destination, unsigned length, unsigned timeout)
{
    std::lock_guard lock(m_clientLock);
    return ReadLocked(destination, length, timeout);
}

ErrorCode FileExchange::ReadLocked(unsigned char* destination, unsigned length, unsigned timeout)
{
    if (Stalled(m_lastError))
        return LastError();
    if (timeout)
        m_timeout = timeout;
    ErrorCode result = Success;
    const unsigned limit = std::min(m_clientMaxChunk, m_grantedChunk);
    if (!m_opened) {
        result = FileNotOpen;
    } else if (limit <= ReadReplyHeaderSize) {
        result = ChunkSizeTooSmall;
    } else {
        // m_readBase is where the current asynchronous read began, so the difference is how far it
        // has come in the caller's buffer.
        unsigned progress = m_position - m_readBase;
        // A synchronous read starts afresh on each call, and so does the first step of an
        // asynchronous one.
        if (m_synchronous || progress == 0) {
            m_bytesRead = 0;
            progress = 0;
        }
        // The reply's two header words count against the limit: 4096 leaves 4088 bytes of data per
        // request.
        const unsigned portion = limit - ReadReplyHeaderSize;
        m_readDestination = destination;
        if (!m_synchronous && progress >= length) {
            m_pendingRead = 0;
            // Moved up so that the next read starts with a progress of 0 at the present position.
            m_readBase = m_position;
            result = AsyncFinished;
        } else {
            // Asking for 5000 bytes of a 3000-byte file requests 4088 and gets 3000, then requests
            // 2000 and gets none. The result is Success, and the number of bytes read tells the
            // caller it was short.
            while (progress < length) {
                const unsigned n = std::min(portion, length - progress);
                const unsigned before = m_bytesRead;
                result = ReadChunk(destination + progress, n);
                if (result != Success)
                    break;
                if (m_synchronous) {
                    // A server may serve less than asked: the rest is asked
                    // again from where it stopped; nothing served is the end.
                    const unsigned got = m_bytesRead - before;
                    if (got == 0)
                        break;
                    progress += got;
                    continue;
                }
                progress += n;
                if (!m_synchronous) {
                    m_askedLength = length;
                    result = AsyncInProgress;
                    // One request at a time: the rest is asked for when ClientListener has handled
                    // the reply.
                    break;
                }
            }
        }
    }
    m_lastError = result;
    return result;
}

void FileExchange::Close()
{
    std::lock_guard lock(m_clientLock);
    CloseLocked();
}

void FileExchange::CloseLocked()
{
    // With no file open nothing is sent, so a second close has no effect.
    if (!m_opened)
        return;
    Request request;
    request.Word(0);
    const Mem::Descriptor reply = m_client->SendSynchronous(CmdCloseConnection, request.Build(), CurrentTimeout());
    // Takes the server's status, or NoReply when the answer is absent or has the wrong size; the
    // state below is cleared in either case.
    m_lastError = (reply.GetPointer() && reply.GetSize() == 4) ? LoadBE(reply.GetPointer()) : std::uint32_t(NoReply);
    m_opened = false;
    m_fileId = m_fileSize = m_chunkId = m_position = 0;
    m_pendingOpen = m_pendingWrite = m_pendingRead = 0;
    m_timeout = m_constructionTimeout;
    m_synchronous = true;
}

void FileExchange::Disconnect()
{
    std::lock_guard lock(m_clientLock);
    DisconnectLocked();
}

void FileExchange::DisconnectLocked()
{
    // Nothing was ever connected after a failed bind, and returning here keeps that error in
    // place.
    if (m_lastError == BindFailed)
        return;
    // The close request needs the connection, so it goes out before the transport is shut.
    CloseLocked();
    // Closing a client that has no transport would log an error.
    if (m_client->GetTransport())
        m_client->Close();
    m_connected = false;
    m_pendingOpen = m_pendingWrite = m_pendingRead = 0;
}

// One thread serves both roles in turn: up to 10 ms of waiting for requests, then a look for
// replies to this side's own asynchronous requests.
void FileExchange::Listener()
{
    while (!m_stop) {
        bool waited = false;
        {
            // Held while requests are handled, and ServerListener takes it again on the same
            // thread, so this mutex must be recursive as well. It is released before the client
            // side is looked at.
            std::lock_guard lock(m_serverLock);
            if (m_server && !m_bindEndpoint.empty() && m_lastError != BindFailed)
                waited = m_server->Process(10ms) >= 0;
        }
        ClientListener();
        // Without a server, or after an error, Process has not waited; the pause keeps the loop
        // from spinning.
        if (!waited)
            std::this_thread::sleep_for(10ms);
    }
    std::lock_guard lock(m_serverLock);
    if (m_server)
        m_server->Close();
}

void FileExchange::ClientListener()
{
    // A blocking operation holds this lock for as long as it waits for its reply. Waiting here too
    // would stop the server, which runs on the same thread.
    std::unique_lock lock(m_clientLock, std::try_to_lock);
    if (!lock.owns_lock())
        return; // the caller is busy with a synchronous operation
    if (m_pendingOpen) {
        unsigned ticket = 0;
        const Mem::Descriptor reply = m_client->ReadAsynchronous(ticket, 2ms);
        // No data and a ticket of 0 mean that nothing came, and the open stays pending. A ticket
        // without data is a failed command and ends it below.
        if (reply.GetPointer() || ticket != 0) {
            const bool writing = m_access == WriteAccess;
            ErrorCode result;
            // The ticket must match and the size must fit the kind of open before any word is
            // read.
            if (reply.GetPointer() && ticket == m_pendingOpen && reply.GetSize() == (writing ? 8u : 12u)) {
                const std::uint32_t status = LoadBE(reply.GetPointer());
                m_grantedChunk = LoadBE(reply.GetPointer() + (writing ? 4 : 8));
                if (status != 0) {
                    result = static_cast<ErrorCode>(status);
                } else if (m_grantedChunk < MinimumChunkSize) {
                    result = ChunkSizeTooSmall;
                } else {
                    m_opened = true;
                    if (!writing)
                        m_fileSize = LoadBE(reply.GetPointer() + 4);
                    // Not Success, so a caller polling LastError can tell the finished open from
                    // other results.
                    result = AsyncOpenDone;
                }
            } else {
                result = UnexpectedReply;
            }
            m_pendingOpen = 0;
            m_lastError = result;
        }
    }
    if (m_pendingWrite) {
        unsigned ticket = 0;
        const Mem::Descriptor reply = m_client->ReadAsynchronous(ticket, 2ms);
        if (reply.GetPointer() || ticket != 0) {
            ErrorCode result;
            if (reply.GetPointer() && ticket == m_pendingWrite && reply.GetSize() == 4) {
                const std::uint32_t status = LoadBE(reply.GetPointer());
                // An acknowledged chunk leads straight to the next one. WriteLocked either sends
                // it, which sets a new pending ticket, or reports the end.
                result = status != 0 ? static_cast<ErrorCode>(status) : WriteLocked(m_writeSource, m_askedLength, 0);
                // While the write goes on, m_pendingWrite already holds the new chunk's ticket and
                // must not be cleared.
                if (result != AsyncInProgress)
                    m_pendingWrite = 0;
            } else {
                m_pendingWrite = 0;
                result = UnexpectedReply;
            }
            m_lastError = result;
        }
    }
    if (m_pendingRead) {
        unsigned ticket = 0;
        const Mem::Descriptor reply = m_client->ReadAsynchronous(ticket, 2ms);
        if (reply.GetPointer() || ticket != 0) {
            ErrorCode result;
            if (reply.GetPointer() && ticket == m_pendingRead && reply.GetSize() >= ReadReplyHeaderSize) {
                const std::uint32_t status = LoadBE(reply.GetPointer());
                const std::uint32_t served = LoadBE(reply.GetPointer() + 4);
                const unsigned progress = m_position - m_readBase;
                // What is left of the caller's buffer: 5000 asked with 4088 received leaves 912.
                // Together with the other limits it keeps the copy inside the buffer whatever
                // length the server states.
                const unsigned room = m_askedLength > progress ? m_askedLength - progress : 0;
                const unsigned copied =
                    std::min({served, m_pendingReadAsked, room, reply.GetSize() - ReadReplyHeaderSize});
                if (copied && m_readDestination)
                    std::memcpy(m_readDestination + progress, reply.GetPointer() + ReadReplyHeaderSize, copied);
                m_position += copied;
                m_bytesRead += copied;
                ++m_chunkId;
                if (status != 0) {
                    result = static_cast<ErrorCode>(status);
                } else if (copied < m_pendingReadAsked) {
                    // A short or empty portion: the end of the file. The read ends here.
                    m_readBase = m_position;
                    result = AsyncFinished;
                } else {
                    // A full portion asks for the next one, or gives AsyncFinished when the asked
                    // length has been reached.
                    result = ReadLocked(m_readDestination, m_askedLength, 0);
                }
                // As for writes, a read still in progress has a new ticket here that must be kept.
                if (result != AsyncInProgress)
                    m_pendingRead = 0;
            } else {
                m_pendingRead = 0;
                result = UnexpectedReply;
            }
            m_lastError = result;
        }
    }
}

// Returned as a copy, so a handler that registers another one while it runs is not destroyed under
// its own feet. The result is empty when neither a handler for the id nor a default is set.
Handler FileExchange::HandlerFor(std::uint32_t fileId) const
{
    if (fileId < NbFileIds && m_handlers[fileId])
        return m_handlers[fileId];
    return m_defaultHandler;
}

bool FileExchange::ServerListener(int command, const unsigned char* payload, unsigned length, Mem::IWritable& reply)
{
    // False makes CmdServer answer with status 0xFF, while the cases below return true and put
    // their own error code in the reply.
    if (!payload || length == 0)
        return false;
    std::lock_guard lock(m_serverLock);
    switch (command) {
    case CmdConnect:
        Debug("[ServerListener] >> On Connect\n");
        AddWord(reply, 0);
        return true;
    case CmdOpenConnection:
    case CmdOpenConnectionWithContext: {
        const bool context = command == CmdOpenConnectionWithContext;
        const char* name = context ? "OpenConnectionWithContext" : "OpenConnection";
        if (length < 8) {
            Error("[ServerListener] >> On %s : request of %d bytes is too short\n", name, static_cast<int>(length));
            AddWord(reply, UnexpectedReply);
            // The second word keeps the reply at the 8 bytes the client expects; with another size
            // it would not look at the status.
            AddWord(reply, 0);
            return true;
        }
        m_firstChunk = true;
        // Each write open restarts the sequence, so its first chunk must be number 0 at position
        // 0.
        m_expectedChunkId = m_expectedPosition = 0;
        m_currentFileId = LoadBE(payload);
        Debug("[ServerListener] >> On %s (File ID %d)\n", name, static_cast<int>(m_currentFileId));
        unsigned status = 0;
        // Without a handler the open succeeds and the chunks are accepted and dropped, unlike a
        // read open, which is refused.
        if (Handler handler = HandlerFor(m_currentFileId)) {
            FileInfo info;
            info.fileId = m_currentFileId;
            info.operation = context ? OpOpenWriteContext : OpOpenWrite;
            if (context) {
                // The context lies in the request itself, so a handler that needs it later must
                // copy it during the call.
                info.data = const_cast<unsigned char*>(payload + 8);
                info.size = length - 8;
            }
            status = handler(info);
        }
        if (status != 0) {
            Error("[ServerListener] >> On %s (File ID %d) failed with status 0x%08X\n", name,
                  static_cast<int>(m_currentFileId), status);
            AddWord(reply, status);
            AddWord(reply, 0);
        } else {
            Debug("[ServerListener] >> On %s success. Chunk size 0x%08X\n", name, m_serverChunk);
            AddWord(reply, 0);
            AddWord(reply, m_serverChunk);
        }
        return true;
    }
    case CmdCloseConnection: {
        Debug("[ServerListener] >> On CloseConnection (File ID %d)\n", static_cast<int>(m_currentFileId));
        unsigned status = 0;
        if (Handler handler = HandlerFor(m_currentFileId)) {
            FileInfo info;
            info.fileId = m_currentFileId;
            info.fileSize = m_recordedSize;
            info.chunkId = m_expectedChunkId;
            info.position = m_expectedPosition;
            info.operation = OpClose;
            status = handler(info);
            if (status != 0)
                Error("[ServerListener] >> On CloseConnection (File ID %d) failed with status 0x%08X\n",
                      static_cast<int>(m_currentFileId), status);
        }
        // Cleared whatever the handler answered. With a recorded size of 0 a later read request
        // finds nothing left to serve.
        m_currentFileId = m_recordedSize = m_expectedChunkId = m_expectedPosition = 0;
        AddWord(reply, status);
        return true;
    }
    case CmdReceivedData: {
        // The stated size must equal the bytes that follow the header: a 25-byte request must say
        // 5. The length test comes first, since it makes the word at offset 16 readable.
        if (length < ChunkHeaderSize || LoadBE(payload + 16) != length - ChunkHeaderSize) {
            Error("[ServerListener] >> On ReceivedData : chunk header does not match the %d bytes received\n",
                  static_cast<int>(length));
            m_firstChunk = false;
            AddWord(reply, UnexpectedReply);
            return true;
        }
        const std::uint32_t fileId = LoadBE(payload), transfer = LoadBE(payload + 4), chunkId = LoadBE(payload + 8),
                            position = LoadBE(payload + 12), size = LoadBE(payload + 16);
        Debug("[ServerListener] >> On ReceivedData (File ID %d Size %d Chunk ID %d Pos %d Size %d)\n",
              static_cast<int>(fileId), static_cast<int>(transfer), static_cast<int>(chunkId),
              static_cast<int>(position), static_cast<int>(size));
        unsigned status = 0;
        // A chunk that is repeated, skipped or meant for another file is refused, and the expected
        // values stay, so the right chunk can still follow.
        if (chunkId != m_expectedChunkId || position != m_expectedPosition || fileId != m_currentFileId) {
            status = OutOfSequence;
        } else if (size > m_serverMaxChunk) {
            status = ChunkTooLarge;
        } else if (Handler handler = HandlerFor(fileId)) {
            FileInfo info;
            info.fileId = fileId;
            info.fileSize = transfer;
            info.data = const_cast<unsigned char*>(payload + ChunkHeaderSize);
            info.chunkId = chunkId;
            info.position = position;
            info.size = size;
            // Marks the start of the data for the handler. The flag also falls after a refused
            // chunk, so the next accepted one comes as OpData.
            info.operation = m_firstChunk ? OpFirstData : OpData;
            status = handler(info);
            // Advances even if the handler failed, in step with the client's own count.
            ++m_expectedChunkId;
            m_expectedPosition += size;
        } else {
            // No handler: the data is dropped, yet the sequence moves on so that the next chunk
            // fits.
            ++m_expectedChunkId;
            m_expectedPosition += size;
        }
        if (status != 0)
            Error("[ServerListener] >> On ReceivedData (File ID %d Size %d Chunk ID %d Pos %d Size %d) failed with status 0x%08X\n",
                  static_cast<int>(fileId), static_cast<int>(transfer), static_cast<int>(chunkId),
                  static_cast<int>(position), static_cast<int>(size), status);
        m_firstChunk = false;
        AddWord(reply, status);
        return true;
    }
    case CmdRequestOpen:
    case CmdRequestOpenWithContext: {
        const bool context = command == CmdRequestOpenWithContext;
        const char* name = context ? "RequestOpenWithContext" : "RequestOpen";
        // The previous transfer is forgotten before anything is checked, so a refused open leaves
        // nothing to read.
        m_readPosition = 0;
        m_recordedSize = 0;
        m_recordedData = nullptr;
        if (length < 8) {
            Error("[ServerListener] >> On %s : request of %d bytes is too short\n", name, static_cast<int>(length));
            AddWord(reply, UnexpectedReply);
            AddWord(reply, 0);
            // The third word makes up the 12 bytes the client expects from a read open.
            AddWord(reply, 0);
            return true;
        }
        m_currentFileId = LoadBE(payload);
        m_peerSynchronous = LoadBE(payload + 4) != 0;
        const char* sync = m_peerSynchronous ? "YES" : "NO";
        Debug("[ServerListener] >> On %s (File ID %d Synchronous %s)\n", name, static_cast<int>(m_currentFileId), sync);
        // Refused unless a branch below clears it, which also covers the case without a handler.
        unsigned status = OpenRefused;
        Handler handler = HandlerFor(m_currentFileId);
        if (!handler) {
            Error("[ServerListener] >> On %s : No callback defined\n", name);
        } else {
            FileInfo info;
            info.fileId = m_currentFileId;
            info.operation = context ? OpOpenReadContext : OpOpenRead;
            if (context) {
                info.data = const_cast<unsigned char*>(payload + 8);
                info.size = length - 8;
            } else {
                // Without a context, chunkId is free to tell the handler whether the peer waits
                // for each reply.
                info.chunkId = m_peerSynchronous ? 1 : 0;
            }
            // With a context, data already points into the request. Only a handler that sets
            // another pointer has supplied a file.
            unsigned char* const contextPointer = info.data;
            const unsigned result = handler(info);
            const bool served = info.data != nullptr && info.data != contextPointer;
            // The handler's own code goes to the log; the peer gets OpenRefused.
            if (result != 0) {
                Error("[ServerListener] >> On %s (File ID %d Synchronous %s) error 0x%08X\n", name,
                      static_cast<int>(m_currentFileId), sync, result);
            } else if (served || (!context && info.fileSize == 0)) {
                // A file of size 0 without a buffer is accepted as empty when there is no context;
                // with a context the handler has to give a buffer.
                m_recordedSize = served ? info.fileSize : 0;
                // Only the pointer is kept. The handler's buffer must stay until the transfer is
                // over, another read open comes or a new handler is registered for the id.
                m_recordedData = served ? info.data : nullptr;
                Debug("[ServerListener] >> On %s server file size %d bytes\n", name, static_cast<int>(m_recordedSize));
                status = 0;
            }
        }
        AddWord(reply, status);
        AddWord(reply, m_recordedSize);
        AddWord(reply, m_serverChunk);
        return true;
    }
    case CmdRequestRead: {
        if (length < 4) {
            Error("[ServerListener] >> On RequestRead : request of %d bytes is too short\n", static_cast<int>(length));
            AddWord(reply, UnexpectedReply);
            AddWord(reply, 0);
            return true;
        }
        // Zero asks for all that remains.
        const std::uint32_t wanted = LoadBE(payload);
        const std::uint32_t remaining = m_recordedSize > m_readPosition ? m_recordedSize - m_readPosition : 0;
        // Compared with what remains, so a huge request cannot wrap past the end.
        std::uint32_t serve = (wanted != 0 && wanted <= remaining) ? wanted : remaining;
        unsigned status = 0;
        bool inPlace = false;
        // At the end of the file the handler is not called. The peer gets status 0 with no bytes,
        // which it takes as the end.
        if (serve != 0) {
            if (Handler handler = HandlerFor(m_currentFileId)) {
                FileInfo info;
                info.fileId = m_currentFileId;
                info.fileSize = m_recordedSize;
                info.data = m_recordedData;
                info.position = m_readPosition;
                info.size = serve;
                info.operation = OpReadRequest;
                status = handler(info);
                // The handler answers through the operation field: OpReadInPlace says the bytes
                // wanted now lie at the start of the buffer.
                inPlace = info.operation == OpReadInPlace;
                // A handler may serve less than asked (a window smaller than
                // the request); the peer asks again for the rest.
                if (status == 0 && info.size < serve)
                    serve = info.size;
                if (status != 0)
                    Error("[ServerListener] >> On RequestRead Pos %d Size %d bytes Result %d\n",
                          static_cast<int>(m_readPosition), static_cast<int>(serve), static_cast<int>(status));
                else
                    Debug("[ServerListener] >> On RequestRead Pos %d Size %d bytes Result %d\n",
                          static_cast<int>(m_readPosition), static_cast<int>(serve), 0);
            }
        }
        // A buffer that was never given or has been dropped serves no bytes, whatever the sizes
        // say.
        if (!m_recordedData)
            serve = 0;
        AddWord(reply, status);
        AddWord(reply, serve);
        // With 1000 bytes already read, an ordinary request is served from offset 1000, one in
        // place from offset 0.
        const std::uint32_t from = inPlace ? 0 : m_readPosition;
        // Not copied (false), so the handler's buffer must stay unchanged until the reply has been
        // sent.
        if (serve)
            reply.Add(m_recordedData + from, serve, false);
        // After another error the position stays, and a repeated request gets the same bytes. It
        // stays for data served in place too, where the offset is always 0.
        if (!inPlace && (status == 0 || status == AsyncInProgress || status == AsyncFinished))
            m_readPosition += serve;
        return true;
    }
    default:
        Error("[ServerListener] >> On Unknown command (Cmd %d)\n", command);
        AddWord(reply, UnknownCommand);
        return true;
    }
}

// Built without a server; the endpoint is only remembered here, and connecting waits until Open.
FileExchangeClient::FileExchangeClient(const std::string& endpoint, unsigned timeout)
    : FileExchange(timeout), m_endpoint(endpoint)
{
}

FileExchangeClient::~FileExchangeClient() = default;

ErrorCode FileExchangeClient::Open(unsigned fileId, AccessType access, TransferType transfer, unsigned timeout)
{
    // Uses the form with an endpoint, so each open connects when needed and retries within its
    // time budget.
    return FileExchange::Open(m_endpoint, fileId, access, transfer, timeout);
}

ErrorCode FileExchangeClient::Open(unsigned fileId, const void* context, unsigned length, AccessType access,
                                   TransferType transfer, unsigned timeout)
{
    return FileExchange::Open(m_endpoint, fileId, context, length, access, transfer, timeout);
}

RemoteFileHandler::~RemoteFileHandler() = default;

RemoteFileHandler& RemoteFileHandler::Instance()
{
    // Built on the first call, and by one thread only even if several arrive together.
    static RemoteFileHandler handler;
    return handler;
}

// Sets up the shared exchange; until then the other calls give NoExchange, 0 or false, or do
// nothing. True means the exchange exists: a failed bind shows in LastError. Callers must keep
// Init and Shutdown apart from calls still running on other threads.
bool RemoteFileHandler::Init(const std::string& endpoint, unsigned bufferSize, unsigned timeout, unsigned chunk)
{
    if (endpoint.empty())
        return false;
    // Zero takes the default size, and larger requests are cut to the maximum.
    const unsigned b = bufferSize == 0 ? DefaultBufferSize : std::min(bufferSize, MaximumBufferSize);
    const unsigned t = timeout ? timeout : DefaultTimeoutMs;
    const unsigned c = chunk ? chunk : b;
    // The old exchange goes first: its thread is joined and its server closed before the new one
    // binds, perhaps to the same endpoint.
    m_exchange.reset();
    m_exchange = std::make_unique<FileExchange>(endpoint, b, t, c);
    return true;
}

// Waits for the listener thread to end, as the exchange's destructor joins it.
void RemoteFileHandler::Shutdown() { m_exchange.reset(); }

ErrorCode RemoteFileHandler::Open(const std::string& endpoint, unsigned fileId, AccessType access,
                                  TransferType transfer, unsigned timeout)
{
    return m_exchange ? m_exchange->Open(endpoint, fileId, access, transfer, timeout) : NoExchange;
}
ErrorCode RemoteFileHandler::Open(const std::string& endpoint, unsigned fileId, const void* context, unsigned length,
                                  AccessType access, TransferType transfer, unsigned timeout)
{
    return m_exchange ? m_exchange->Open(endpoint, fileId, context, length, access, transfer, timeout) : NoExchange;
}
ErrorCode RemoteFileHandler::Write(const unsigned char* data, unsigned length, unsigned timeout)
{
    return m_exchange ? m_exchange->Write(data, length, timeout) : NoExchange;
}
ErrorCode RemoteFileHandler::Write(const void* data, unsigned length, unsigned timeout)
{
    return m_exchange ? m_exchange->Write(data, length, timeout) : NoExchange;
}
ErrorCode RemoteFileHandler::Read(unsigned char* destination, unsigned length, unsigned timeout)
{
    return m_exchange ? m_exchange->Read(destination, length, timeout) : NoExchange;
}
ErrorCode RemoteFileHandler::Read(void* destination, unsigned length, unsigned timeout)
{
    return m_exchange ? m_exchange->Read(destination, length, timeout) : NoExchange;
}
ErrorCode RemoteFileHandler::LastError() const { return m_exchange ? m_exchange->LastError() : NoExchange; }
void RemoteFileHandler::Close()
{
    if (m_exchange)
        m_exchange->Close();
}
int RemoteFileHandler::GetPort() const { return m_exchange ? m_exchange->GetPort() : 0; }
unsigned RemoteFileHandler::SetTimeOut(unsigned ms) { return m_exchange ? m_exchange->SetTimeOut(ms) : 0; }
unsigned RemoteFileHandler::GetFileSize() const { return m_exchange ? m_exchange->GetFileSize() : 0; }
unsigned RemoteFileHandler::GetLastNumberOfBytesRead() const
{
    return m_exchange ? m_exchange->GetLastNumberOfBytesRead() : 0;
}
bool RemoteFileHandler::SetListenerThreadPriority(unsigned priority, unsigned policy)
{
    return m_exchange ? m_exchange->SetListenerThreadPriority(priority, policy) : false;
}
// Handlers belong to the exchange, so they must be registered after Init and again after each
// further Init.
bool RemoteFileHandler::RegisterHandler(Handler handler)
{
    return m_exchange ? m_exchange->RegisterHandler(std::move(handler)) : false;
}
bool RemoteFileHandler::RegisterHandler(unsigned fileId, Handler handler)
{
    return m_exchange ? m_exchange->RegisterHandler(fileId, std::move(handler)) : false;
}
// Has no effect before Init, and a new exchange starts without the logger given to the old one.
void RemoteFileHandler::SetLogger(std::shared_ptr<ILogger> logger)
{
    if (m_exchange)
        m_exchange->SetLogger(std::move(logger));
}
void RemoteFileHandler::SetLastError(ErrorCode error)
{
    if (m_exchange)
        m_exchange->SetLastError(error);
}
void RemoteFileHandler::SetSynchronous(bool on)
{
    if (m_exchange)
        m_exchange->SetSynchronous(on);
}

} // namespace QRV::Communication::FileXfer
