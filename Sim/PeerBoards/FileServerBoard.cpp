/*
 * Serves files from memory or disk to a file exchange and collects the uploads it receives. The
 * exchange calls Handle for each step of a transfer: an open picks the content or clears the
 * upload, data steps append to it, and a close moves it among the served files. Set-up calls and
 * queries share one mutex with Handle, so they can be used during transfers.
 */
#include <Sim/PeerBoards/FileServerBoard.h>

#include <cstring>
#include <fstream>

namespace Sim::PeerBoards {

using namespace QRV::Communication::FileXfer;

FileServerBoard::FileServerBoard(const std::string& endpoint, unsigned bufferSize, unsigned chunk)
    : m_exchange(endpoint, bufferSize, DefaultTimeoutMs, chunk)
{
    m_exchange.RegisterHandler([this](FileInfo& info) { return Handle(info); });
    m_exchange.SetListenerThreadName("sim-fileserver");
}

FileServerBoard::~FileServerBoard() = default;

void FileServerBoard::Put(unsigned fileId, std::vector<unsigned char> bytes)
{
    std::lock_guard lock(m_mutex);
    m_files[fileId] = std::move(bytes);
}

// An unknown id and an empty file both give an empty vector.
std::vector<unsigned char> FileServerBoard::Get(unsigned fileId) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_files.find(fileId);
    return it == m_files.end() ? std::vector<unsigned char>() : it->second;
}

unsigned FileServerBoard::Closed(unsigned fileId) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_closed.find(fileId);
    return it == m_closed.end() ? 0 : it->second;
}

std::vector<unsigned char> FileServerBoard::LastContext() const
{
    std::lock_guard lock(m_mutex);
    return m_context;
}

std::vector<std::pair<unsigned, std::vector<unsigned char>>> FileServerBoard::ClosedContexts() const
{
    std::lock_guard lock(m_mutex);
    return m_closedContexts;
}

// Applies to each operation on the file, closes included, until a status of 0 lifts it.
void FileServerBoard::FailWith(unsigned fileId, unsigned status)
{
    std::lock_guard lock(m_mutex);
    m_failures[fileId] = status;
}

// Affects only opens for reading and runs out: with a count of 2, two opens get the status and the
// third goes through.
void FileServerBoard::FailOpens(unsigned fileId, unsigned count, unsigned status)
{
    std::lock_guard lock(m_mutex);
    m_openFailures[fileId] = CountedFailure{count, status};
}

// The disk file is read again at each open for reading, replacing what Put stored. If that fails,
// sizeWhenMissing zero bytes are served.
void FileServerBoard::ServeFromFile(unsigned fileId, std::string path, std::uint32_t sizeWhenMissing)
{
    std::lock_guard lock(m_mutex);
    m_diskFiles[fileId] = DiskFile{std::move(path), sizeWhenMissing};
}

unsigned FileServerBoard::OpensServed(unsigned fileId) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_opensServed.find(fileId);
    return it == m_opensServed.end() ? 0 : it->second;
}

namespace {

// The file's bytes, or nothing when it is missing, unreadable or too large.
bool ReadDiskFile(const std::string& path, std::vector<unsigned char>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || size > static_cast<std::streamoff>(FileServerBoard::MaximumServedSize))
        return false;
    bytes.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    // Fewer bytes than measured, as when the file shrank in between, count as a failure.
    return in.gcount() == size;
}

} // namespace

unsigned FileServerBoard::Handle(FileInfo& info)
{
    std::lock_guard lock(m_mutex);
    if (auto it = m_failures.find(info.fileId); it != m_failures.end() && it->second != 0)
        return it->second;
    switch (info.operation) {
    case OpOpenWriteContext:
    case OpOpenReadContext:
        m_context.assign(info.data, info.data + info.size);
        // A write context is kept per file for the record made at close. A read context goes on as
        // a plain open for reading.
        if (info.operation == OpOpenWriteContext) {
            m_uploads[info.fileId].clear();
            m_uploadContexts[info.fileId] = m_context;
            return 0;
        }
        [[fallthrough]];
    case OpOpenRead: {
        if (auto failure = m_openFailures.find(info.fileId);
            failure != m_openFailures.end() && failure->second.count != 0) {
            --failure->second.count;
            return failure->second.status;
        }
        if (auto disk = m_diskFiles.find(info.fileId); disk != m_diskFiles.end()) {
            // The exchange serves from this vector until the next open.
            std::vector<unsigned char>& bytes = m_files[info.fileId];
            if (!ReadDiskFile(disk->second.path, bytes))
                bytes.assign(disk->second.sizeWhenMissing, 0);
        }
        auto it = m_files.find(info.fileId);
        if (it == m_files.end())
            return OpenRefused;
        info.fileSize = static_cast<std::uint32_t>(it->second.size());
        // An empty vector may have a null data pointer, so an empty file points at this byte with
        // a size of 0.
        static unsigned char empty = 0;
        info.data = it->second.empty() ? &empty : it->second.data();
        ++m_opensServed[info.fileId];
        return 0;
    }
    case OpOpenWrite:
        m_uploads[info.fileId].clear();
        return 0;
    case OpFirstData:
    case OpData: {
        auto& upload = m_uploads[info.fileId];
        // Announced sizes up to 256 MiB are reserved in advance. A larger one is not refused; the
        // vector just grows as data comes.
        if (info.operation == OpFirstData && info.fileSize <= (256u << 20))
            upload.reserve(info.fileSize); // the announced transfer length
        // Each chunk must start where the last one ended: after 1024 bytes only position 1024
        // fits. A repeated or skipped chunk is refused and leaves the upload as it was.
        if (info.position != upload.size())
            return OutOfSequence;
        upload.insert(upload.end(), info.data, info.data + info.size);
        return 0;
    }
    case OpReadRequest:
        return 0; // the whole file is in memory already
    case OpClose:
        // Until this swap, Get and opens for reading still see the previous content, never a
        // partial upload.
        if (auto it = m_uploads.find(info.fileId); it != m_uploads.end()) {
            // The previous content's storage is kept for the next upload.
            m_files[info.fileId].swap(it->second);
            it->second.clear();
            m_closedContexts.emplace_back(info.fileId, m_uploadContexts[info.fileId]);
        }
        ++m_closed[info.fileId];
        return 0;
    default:
        return 0;
    }
}

} // namespace Sim::PeerBoards
