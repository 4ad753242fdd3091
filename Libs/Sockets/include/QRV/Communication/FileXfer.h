/*
 * Moves files in numbered chunks between a caller's memory and a peer, and serves the same kind of
 * requests through registered handlers. A client call goes from a public method to its Locked
 * counterpart, which works on the client state under m_clientLock, while the listener thread
 * continues transfers under that lock. Requests from peers enter at ServerListener, use the
 * separate server state and reach a Handler as a FileInfo. Results of both roles share one
 * last-error slot. A derived client keeps its endpoint, and a process-wide holder owns one
 * exchange that Init has to create before use.
 */
#pragma once
// Chunked file exchange with the boards over the ticketed command protocol.
// A file is named by an id (0..99). One FileExchange carries the client role
// and, when built with a bind endpoint, a file server that answers the same
// eight commands. Each exchange runs a listener thread "FileXfer".
#include <QRV/Generic/StackString.h>
#include <QRV/SockApi/Logger.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace QRV::SockApi { class CmdClient; class CmdServer; }
namespace QRV::Generic::Memory { class IWritable; }

namespace QRV::Communication::FileXfer {

// The fixed 32-bit type matches m_lastError, which stores the code as a plain integer for
// LastError to cast back. The Async values share the range with the failures, so a test for
// non-zero catches them too. Values 13 and 14 are unassigned.
enum ErrorCode : std::uint32_t {
    Success = 0,
    OpenRefused = 1,
    BindFailed = 2,
    NotConnected = 3,
    NotConnectedForOpen = 4,
    NoReply = 5,
    OutOfSequence = 6,
    UnknownCommand = 7,
    UnexpectedReply = 8, // also the server's answer to a request whose length does not match its header
    ChunkTooLarge = 9,
    ChunkSizeTooSmall = 10,
    ChunkAboveGranted = 11,
    FileNotOpen = 12,
    AsyncInProgress = 15,
    AsyncFinished = 16,
    AsyncOpenPending = 17,
    AsyncOpenDone = 18,
    NoExchange = 19,
};

enum AccessType : std::uint32_t { ReadAccess = 0, WriteAccess = 1 };
enum TransferType : std::uint32_t { Synchronous = 0, Asynchronous = 1 };

// These numbers are the command ids both ends exchange, so renumbering one breaks communication
// with a peer that keeps the old values.
enum Command : std::uint32_t {
    CmdConnect = 0, CmdOpenConnection = 1, CmdOpenConnectionWithContext = 2, CmdCloseConnection = 3,
    CmdReceivedData = 4, CmdRequestOpen = 5, CmdRequestOpenWithContext = 6, CmdRequestRead = 7,
};

// Tells a handler why it is called, through FileInfo::operation. That field is a plain integer, so
// a handler must expect to compare it with these values rather than rely on the type.
enum Operation : std::uint32_t {
    OpData = 0, OpOpenWrite = 1, OpOpenWriteContext = 2, OpOpenRead = 3, OpOpenReadContext = 4,
    OpReadRequest = 5, OpFirstData = 6, OpClose = 7, OpReadInPlace = 8,
};

// Handlers take this by non-const reference, so what they write into the fields is visible to
// whoever called them.
struct FileInfo {
    std::uint32_t fileId = 0;
    std::uint32_t fileSize = 0;
    // Plain pointer without ownership: destroying or copying a FileInfo neither frees nor
    // duplicates the bytes.
    unsigned char* data = nullptr;
    std::uint32_t chunkId = 0;
    std::uint32_t position = 0;
    std::uint32_t size = 0;
    std::uint32_t operation = 0;
};

using Handler = std::function<unsigned(FileInfo&)>;

// 524,288 bytes, eight times 64 KiB and so well above the 65,535-byte DefaultDataSize of CmdClient
// and CmdServer.
inline constexpr unsigned DefaultBufferSize = 0x80000;
inline constexpr unsigned DefaultTimeoutMs = 100;
inline constexpr unsigned MinimumChunkSize = 100;
inline constexpr unsigned ChunkHeaderSize = 20;
inline constexpr unsigned ReadReplyHeaderSize = 8;
// Sizes m_handlers, so 99 is the last usable index and an id of 100 would already lie past the
// array.
inline constexpr unsigned NbFileIds = 100;

namespace Constant {
// The board's file server (board 6 of the link network; the sockets move it to
// QRV_BOARD_NET when that is set).
inline constexpr const char* UCodeServerAddress = "tcp://169.254.0.6:60000";
} // namespace Constant

class FileExchange {
public:
    FileExchange();
    explicit FileExchange(unsigned timeout);
    explicit FileExchange(const std::string& endpoint);
    FileExchange(const std::string& endpoint, unsigned timeout, unsigned chunk);
    // All three numbers are unsigned, so the compiler cannot catch a swapped order. With three
    // arguments, (endpoint, 100, 1000) means time-out 100 and chunk 1000; in this four-argument
    // form the buffer size comes first and the time-out moves to third place.
    FileExchange(const std::string& endpoint, unsigned bufferSize, unsigned timeout, unsigned chunk);
    // The listener must be finished before the members go: m_thread is declared first and
    // therefore destroyed last, after the state the listener uses, and destroying a still joinable
    // std::thread terminates the process.
    virtual ~FileExchange();
    FileExchange(const FileExchange&) = delete;
    FileExchange& operator=(const FileExchange&) = delete;

    void SetLogger(std::shared_ptr<QRV::SockApi::ILogger> logger);
    unsigned SetTimeOut(unsigned ms);
    bool SetListenerThreadPriority(unsigned priority, unsigned policy);
    // The listener thread's name ("FileXfer"), at most 15 characters.
    bool SetListenerThreadName(const char* name);
    bool RegisterHandler(Handler handler);
    bool RegisterHandler(unsigned fileId, Handler handler);
    int GetPort() const;
    // An atomic load without a lock, so it can be called while another thread is inside a
    // transfer. There is one slot for the whole object, and a later result overwrites an earlier
    // one.
    ErrorCode LastError() const { return static_cast<ErrorCode>(m_lastError.load()); }
    unsigned GetFileSize() const;
    unsigned GetLastNumberOfBytesRead() const;
    // Attempt time-out and minimum budget of the retrying Open (450 ms and 1000 ms).
    void SetRetryTimeouts(unsigned attemptMs, unsigned minimumBudgetMs);

    ErrorCode Connect(const std::string& endpoint);
    ErrorCode Open(unsigned fileId, AccessType access, TransferType transfer);
    ErrorCode Open(unsigned fileId, const void* context, unsigned length, AccessType access, TransferType transfer);
    ErrorCode Open(const std::string& endpoint, unsigned fileId, AccessType access, TransferType transfer,
                   unsigned timeout);
    ErrorCode Open(const std::string& endpoint, unsigned fileId, const void* context, unsigned length,
                   AccessType access, TransferType transfer, unsigned timeout);
    ErrorCode WriteChunk(const unsigned char* data, unsigned length);
    ErrorCode Write(const unsigned char* data, unsigned length, unsigned timeout);
    ErrorCode Write(const void* data, unsigned length, unsigned timeout)
    {
        // The cast selects the unsigned char overload; without it this function would call itself
        // endlessly.
        return Write(static_cast<const unsigned char*>(data), length, timeout);
    }
    ErrorCode ReadChunk(unsigned char* destination, unsigned length);
    ErrorCode Read(unsigned char* destination, unsigned length, unsigned timeout);
    ErrorCode Read(void* destination, unsigned length, unsigned timeout)
    {
        return Read(static_cast<unsigned char*>(destination), length, timeout);
    }
    void Close();
    void Disconnect();

    void SetLastError(ErrorCode error) { m_lastError = error; }
    void SetSynchronous(bool on);

    // The file server's answer to one request (runs on the listener thread).
    bool ServerListener(int command, const unsigned char* payload, unsigned length,
                        QRV::Generic::Memory::IWritable& reply);

private:
    // The endpoint is a pointer rather than a reference, which leaves null to express that there
    // is nothing to bind.
    void Construct(const std::string* endpoint, unsigned bufferSize, unsigned timeout, unsigned chunk);
    void Listener();
    void ClientListener();
    // The Locked methods expect m_clientLock to be held by the caller. The withContext flag is
    // separate from the pointer and length, so an empty context can still be told from no context.
    ErrorCode OpenLocked(unsigned fileId, const void* context, unsigned length, bool withContext, AccessType access,
                         TransferType transfer);
    ErrorCode RetryingOpen(const std::string& endpoint, unsigned fileId, const void* context, unsigned length,
                           bool withContext, AccessType access, TransferType transfer, unsigned timeout);
    ErrorCode WriteLocked(const unsigned char* data, unsigned length, unsigned timeout);
    ErrorCode ReadLocked(unsigned char* destination, unsigned length, unsigned timeout);
    void CloseLocked();
    void DisconnectLocked();
    // Returns a copy, so a handler being run stays alive even if another one is registered for the
    // same id meanwhile.
    Handler HandlerFor(std::uint32_t fileId) const;
    template <typename... A> void Debug(const char* format, A... args);
    template <typename... A> void Error(const char* format, A... args);
    // Widens the millisecond setting to the nanoseconds that the CmdClient calls take: 100 becomes
    // 100,000,000.
    std::chrono::nanoseconds CurrentTimeout() const { return std::chrono::milliseconds(m_timeout); }

    // Common.
    std::thread m_thread;
    unsigned m_constructionTimeout = DefaultTimeoutMs;
    unsigned m_timeout = DefaultTimeoutMs;
    // With these defaults, the 1000 ms budget holds two full attempts of 450 ms and leaves 100 ms
    // over.
    unsigned m_attemptTimeout = 450;
    unsigned m_minimumBudget = 1000;
    std::atomic<bool> m_stop{false};
    std::atomic<std::uint32_t> m_lastError{Success};
    std::shared_ptr<QRV::SockApi::ILogger> m_logger;
    std::mutex m_loggerMutex;

    // Client role, under m_clientLock (the caller's operations and the listener's continuations).
    mutable std::recursive_mutex m_clientLock;
    // CmdClient is only forward declared here, so the destructor of FileExchange has to be defined
    // where the full type is known. The same holds for m_server.
    std::unique_ptr<QRV::SockApi::CmdClient> m_client;
    bool m_connected = false;
    bool m_opened = false;
    bool m_synchronous = true;
    AccessType m_access = ReadAccess;
    std::uint32_t m_fileId = 0;
    std::uint32_t m_fileSize = 0;
    std::uint32_t m_chunkId = 0;
    std::uint32_t m_position = 0;
    std::uint32_t m_askedLength = 0;
    std::uint32_t m_readBase = 0;
    // Points into the caller's buffer. The listener continues transfers, so the buffer must stay
    // valid until an asynchronous read has ended, not just until the call returns. The same goes
    // for m_writeSource.
    unsigned char* m_readDestination = nullptr;
    const unsigned char* m_writeSource = nullptr;
    unsigned m_clientMaxChunk = DefaultBufferSize;
    unsigned m_grantedChunk = 0;
    unsigned m_bytesRead = 0;
    unsigned m_pendingOpen = 0, m_pendingWrite = 0, m_pendingRead = 0;
    unsigned m_pendingReadAsked = 0;

    // Server role, under m_serverLock.
    mutable std::recursive_mutex m_serverLock;
    std::unique_ptr<QRV::SockApi::CmdServer> m_server;
    QRV::Generic::stack_string<32> m_bindEndpoint;
    unsigned m_serverMaxChunk = DefaultBufferSize;
    unsigned m_serverChunk = DefaultBufferSize;
    std::uint32_t m_currentFileId = 0;
    bool m_firstChunk = false;
    std::uint32_t m_expectedChunkId = 0;
    std::uint32_t m_expectedPosition = 0;
    std::uint32_t m_recordedSize = 0;
    unsigned char* m_recordedData = nullptr;
    std::uint32_t m_readPosition = 0;
    bool m_peerSynchronous = true;
    Handler m_defaultHandler;
    // Indexed directly by file id without a bounds check by the array, so ids must be below
    // NbFileIds. Unregistered entries are empty, and calling an empty std::function throws.
    Handler m_handlers[NbFileIds];
};

// The Open, Write and Read declared here hide all base overloads of those names, so calling one of
// those on this type needs the FileExchange:: prefix. They are not virtual: through a FileExchange
// reference the base versions run.
class FileExchangeClient : public FileExchange {
public:
    explicit FileExchangeClient(const std::string& endpoint, unsigned timeout = DefaultTimeoutMs);
    ~FileExchangeClient() override;

    ErrorCode Open(unsigned fileId, AccessType access, TransferType transfer, unsigned timeout);
    ErrorCode Open(unsigned fileId, const void* context, unsigned length, AccessType access, TransferType transfer,
                   unsigned timeout);
    ErrorCode Write(const void* data, unsigned length) { return FileExchange::Write(data, length, 0); }
    ErrorCode Read(void* destination, unsigned length) { return FileExchange::Read(destination, length, 0); }
    const std::string& GetEndpoint() const { return m_endpoint; }

private:
    std::string m_endpoint;
};

class RemoteFileHandler {
public:
    // Inside this class these constants hide the namespace ones of the same name: 256,000 bytes
    // instead of 524,288, and 1000 ms instead of 100.
    static constexpr unsigned DefaultBufferSize = 256000;
    static constexpr unsigned MaximumBufferSize = 0x400000;
    static constexpr unsigned DefaultTimeoutMs = 1000;

    // The process's handler: the host binds it (Init) before anything registers
    // a file handler on it, and the data save groups fetch and serve through it.
    static RemoteFileHandler& Instance();

    RemoteFileHandler() = default;
    ~RemoteFileHandler();
    RemoteFileHandler(const RemoteFileHandler&) = delete;
    RemoteFileHandler& operator=(const RemoteFileHandler&) = delete;

    bool Init(const std::string& endpoint, unsigned bufferSize, unsigned timeout, unsigned chunk);
    void Shutdown();
    // Null while there is no exchange, so check before use. Ownership stays here, and the pointer
    // must not be kept beyond the life of that exchange.
    FileExchange* GetExchange() const { return m_exchange.get(); }

    ErrorCode Open(const std::string& endpoint, unsigned fileId, AccessType access, TransferType transfer,
                   unsigned timeout);
    ErrorCode Open(const std::string& endpoint, unsigned fileId, const void* context, unsigned length,
                   AccessType access, TransferType transfer, unsigned timeout);
    ErrorCode Write(const unsigned char* data, unsigned length, unsigned timeout);
    ErrorCode Write(const void* data, unsigned length, unsigned timeout);
    ErrorCode Read(unsigned char* destination, unsigned length, unsigned timeout);
    ErrorCode Read(void* destination, unsigned length, unsigned timeout);
    ErrorCode LastError() const;
    void Close();
    int GetPort() const;
    unsigned SetTimeOut(unsigned ms);
    unsigned GetFileSize() const;
    unsigned GetLastNumberOfBytesRead() const;
    bool SetListenerThreadPriority(unsigned priority, unsigned policy);
    bool RegisterHandler(Handler handler);
    bool RegisterHandler(unsigned fileId, Handler handler);
    void SetLogger(std::shared_ptr<QRV::SockApi::ILogger> logger);
    void SetLastError(ErrorCode error);
    void SetSynchronous(bool on);

private:
    std::unique_ptr<FileExchange> m_exchange;
};

} // namespace QRV::Communication::FileXfer
