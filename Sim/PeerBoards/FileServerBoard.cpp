#include <Sim/PeerBoards/FileServerBoard.h>

#include <cstring>

namespace Sim::PeerBoards {

using namespace QRV::Communication::FileXfer;

FileServerBoard::FileServerBoard(const std::string& endpoint, unsigned bufferSize, unsigned chunk)
    : m_exchange(endpoint, bufferSize, DefaultTimeoutMs, chunk)
{
    m_exchange.RegisterHandler([this](FileInfo& info) { return Handle(info); });
}

FileServerBoard::~FileServerBoard() = default;

void FileServerBoard::Put(unsigned fileId, std::vector<unsigned char> bytes)
{
    std::lock_guard lock(m_mutex);
    m_files[fileId] = std::move(bytes);
}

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

void FileServerBoard::FailWith(unsigned fileId, unsigned status)
{
    std::lock_guard lock(m_mutex);
    m_failures[fileId] = status;
}

unsigned FileServerBoard::Handle(FileInfo& info)
{
    std::lock_guard lock(m_mutex);
    if (auto it = m_failures.find(info.fileId); it != m_failures.end() && it->second != 0)
        return it->second;
    switch (info.operation) {
    case OpOpenWriteContext:
    case OpOpenReadContext:
        m_context.assign(info.data, info.data + info.size);
        if (info.operation == OpOpenWriteContext) {
            m_uploads[info.fileId].clear();
            m_uploadContexts[info.fileId] = m_context;
            return 0;
        }
        [[fallthrough]];
    case OpOpenRead: {
        auto it = m_files.find(info.fileId);
        if (it == m_files.end())
            return OpenRefused;
        info.fileSize = static_cast<std::uint32_t>(it->second.size());
        static unsigned char empty = 0;
        info.data = it->second.empty() ? &empty : it->second.data();
        return 0;
    }
    case OpOpenWrite:
        m_uploads[info.fileId].clear();
        return 0;
    case OpFirstData:
    case OpData: {
        auto& upload = m_uploads[info.fileId];
        if (info.operation == OpFirstData && info.fileSize <= (256u << 20))
            upload.reserve(info.fileSize); // the announced transfer length
        if (info.position != upload.size())
            return OutOfSequence;
        upload.insert(upload.end(), info.data, info.data + info.size);
        return 0;
    }
    case OpReadRequest:
        return 0; // the whole file is in memory already
    case OpClose:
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
