#pragma once
// The file server of a board: a server-role FileExchange whose files live in
// memory, keyed by file id. Uploads (opens for writing and data chunks) fill
// a file; downloads (opens for reading) serve it. A file may instead come
// from a file on disk, read afresh at each open (the main board's saved data
// save group, file 27, which the board's save fetch keeps under the root).
#include <QRV/Communication/FileXfer.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Sim::PeerBoards {

class FileServerBoard {
public:
    // Binds to the endpoint ("tcp://127.0.0.1:0" picks a port).
    explicit FileServerBoard(const std::string& endpoint = "tcp://127.0.0.1:0",
                             unsigned bufferSize = QRV::Communication::FileXfer::DefaultBufferSize,
                             unsigned chunk = 0);
    ~FileServerBoard();

    int Port() const { return m_exchange.GetPort(); }
    QRV::Communication::FileXfer::FileExchange& Exchange() { return m_exchange; }

    void Put(unsigned fileId, std::vector<unsigned char> bytes);
    std::vector<unsigned char> Get(unsigned fileId) const;
    // Files whose upload was closed.
    unsigned Closed(unsigned fileId) const;
    // Context bytes of the last open with context.
    std::vector<unsigned char> LastContext() const;
    // The context of every upload that was closed, oldest first, with its file id.
    std::vector<std::pair<unsigned, std::vector<unsigned char>>> ClosedContexts() const;
    // A status that every handler call of this file id returns instead of serving it.
    void FailWith(unsigned fileId, unsigned status);
    // The next `count` opens for reading of this file id are refused with `status`.
    void FailOpens(unsigned fileId, unsigned count, unsigned status);
    // Opens for reading of this file id serve the file at `path` as it is then
    // (at most MaximumServedSize bytes); while there is none, `sizeWhenMissing`
    // zero bytes (a fresh board's empty data).
    void ServeFromFile(unsigned fileId, std::string path, std::uint32_t sizeWhenMissing);
    static constexpr std::uint32_t MaximumServedSize = 64u << 20;
    // Opens for reading served so far, of every file id.
    unsigned OpensServed(unsigned fileId) const;

private:
    unsigned Handle(QRV::Communication::FileXfer::FileInfo& info);

    mutable std::mutex m_mutex;
    std::map<unsigned, std::vector<unsigned char>> m_files;
    std::map<unsigned, std::vector<unsigned char>> m_uploads;
    std::map<unsigned, unsigned> m_closed;
    std::map<unsigned, unsigned> m_failures;
    struct CountedFailure {
        unsigned count = 0;
        unsigned status = 0;
    };
    std::map<unsigned, CountedFailure> m_openFailures;
    struct DiskFile {
        std::string path;
        std::uint32_t sizeWhenMissing = 0;
    };
    std::map<unsigned, DiskFile> m_diskFiles;
    std::map<unsigned, unsigned> m_opensServed;
    std::vector<unsigned char> m_context;
    std::map<unsigned, std::vector<unsigned char>> m_uploadContexts;
    std::vector<std::pair<unsigned, std::vector<unsigned char>>> m_closedContexts;
    QRV::Communication::FileXfer::FileExchange m_exchange;
};

} // namespace Sim::PeerBoards
