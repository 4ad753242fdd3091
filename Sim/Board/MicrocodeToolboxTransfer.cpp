// The microcode's side of the checksummed block transfer (command 6): it
// assembles downloads into its file store, checking every block's checksum
// and the closing block's whole-file sum and count, and serves uploads from
// the store in blocks of at most the transfer area's size.
#include "Sim/MicrocodeToolbox.h"

#include "MicrocodeToolboxBytes.h"

#include <Sim/PeerBoards/FileServerBoard.h>

#include <algorithm>
#include <cstring>

namespace Sim {

using namespace ToolboxBytes;

namespace {

// Goes on top of the byte sum of each data block, in both directions. The closing block's
// whole-file sum is compared without it.
constexpr std::uint32_t Seed = 170;




} // namespace

// Fills the store that uploads read. Finished downloads land in a separate one, m_files, so
// command 6 does not serve back a file it has just received.
void MicrocodeToolbox::PutBoardFile(std::uint32_t type, const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_outgoing[{type, name}] = bytes;
}

// Finds only downloads whose closing block was accepted; a file still being assembled counts as
// absent. On false, out is left as it was.
bool MicrocodeToolbox::BoardFile(std::uint32_t type, const std::string& name, StoredFile& out) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_files.find({type, name});
    if (it == m_files.end())
        return false;
    out = it->second;
    return true;
}

// Replaces the queue from which each transfer block takes one entry. With {0, 3, -1} the first
// block is handled normally, the second is refused with status 3 and the third gets its reply an
// hour late. Once the queue is empty, blocks are handled normally.
void MicrocodeToolbox::ScriptTransferStatuses(const std::vector<int>& statuses)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_transferStatuses = statuses;
}

void MicrocodeToolbox::SetUploadTotalHidden(bool hidden)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_uploadTotalHidden = hidden;
}

std::vector<MicrocodeToolbox::Block> MicrocodeToolbox::Blocks() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_blocks;
}

// The pointer is kept as it is and read whenever command 7 arrives, so the server must stay alive
// until another one, or null, is attached.
void MicrocodeToolbox::AttachFileServer(const PeerBoards::FileServerBoard* server)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_fileServer = server;
}

void MicrocodeToolbox::AddServerFile(const std::string& name)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_serverFiles.push_back(name);
}

std::vector<std::pair<std::vector<std::string>, std::string>> MicrocodeToolbox::Groups() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_groups;
}

namespace {

// A name that fills all 32 bytes has no terminator, so the search for one must stop at the field's
// end.
std::string ServerName(const std::uint8_t* field)
{
    const char* text = reinterpret_cast<const char*>(field);
    return std::string(text, strnlen(text, 32));
}

} // namespace

void MicrocodeToolbox::InstallTransfer()
{
    m_board.SetCommandHandler(7, [this](std::size_t, const std::vector<std::uint8_t>& posted) {
        std::lock_guard<std::mutex> guard(m_lock);
        const std::string name = ServerName(posted.data() + 4);
        bool present = std::find(m_serverFiles.begin(), m_serverFiles.end(), name) != m_serverFiles.end();
        // A file also counts as present when a closed context with id 22 carries its name at byte
        // 28.
        if (m_fileServer != nullptr)
            for (auto& [id, context] : m_fileServer->ClosedContexts())
                present = present || (id == 22 && context.size() >= 156 && ServerName(context.data() + 28) == name);
        Board::Reply reply;
        reply.offset = 37;
        reply.data = {static_cast<std::uint8_t>(present ? 1 : 0)};
        return reply;
    });
    m_board.SetCommandHandler(8, [this](std::size_t, const std::vector<std::uint8_t>& posted) {
        std::lock_guard<std::mutex> guard(m_lock);
        const std::uint32_t count = (static_cast<std::uint32_t>(posted[103]) << 24) | (posted[104] << 16) |
                                    (posted[105] << 8) | posted[106];
        // Three name slots of 33 bytes from byte 4 end just before the count at byte 103 (4 + 3 *
        // 33). A larger count would read the count itself as a name.
        if (count < 1 || count > 3)
            return Status(1);
        std::vector<std::string> names;
        for (std::uint32_t i = 0; i < count; ++i)
            names.push_back(ServerName(posted.data() + 4 + 33 * i));
        m_groups.emplace_back(names, ServerName(posted.data() + 107));
        // The group's own name joins the server's files, so a later command 7 finds it.
        m_serverFiles.push_back(m_groups.back().second);
        return Status(0);
    });
    m_installed.push_back(7);
    m_installed.push_back(8);

    m_board.SetCommandHandler(6, [this](std::size_t, const std::vector<std::uint8_t>& posted) {
        const SharedRam::Span w = Window();
        std::lock_guard<std::mutex> guard(m_lock);
        const std::uint32_t type = Le32(posted.data() + 4);
        const std::uint32_t offset = Le32(posted.data() + 8);
        const std::uint32_t length = Le32(posted.data() + 12);
        const bool download = Le32(posted.data() + 16) != 0;
        const std::uint32_t checksum = Le32(posted.data() + 20);
        // The name field covers bytes 32 to 159 and may lack a terminator; the parameter at byte
        // 160 follows directly.
        const char* nameField = reinterpret_cast<const char*>(posted.data() + 32);
        const std::string name(nameField, strnlen(nameField, 128));
        Board::Reply reply;
        // Bounds the log: on reaching 8192 entries the oldest 4096 go, so an index into an earlier
        // Blocks() result may no longer match.
        if (m_blocks.size() >= 8192)
            m_blocks.erase(m_blocks.begin(), m_blocks.begin() + 4096);
        // Logged before any check, so refused and unanswered blocks show up in Blocks() too.
        m_blocks.push_back({type, offset, length, checksum, download ? Le32(posted.data() + 164) : 0});
        // A nonzero scripted status returns before the stores are touched, so the same block can
        // be sent again at the same offset.
        if (!m_transferStatuses.empty()) {
            const int scripted = m_transferStatuses.front();
            m_transferStatuses.erase(m_transferStatuses.begin());
            if (scripted < 0) {
                reply.delayMs = 3600 * 1000; // never answers
                return reply;
            }
            if (scripted != 0) {
                reply.status = static_cast<std::uint8_t>(scripted);
                return reply;
            }
        }
        const auto key = std::make_pair(type, name);
        if (download) {
            // Creates an empty entry for an unknown key, so a closing block that comes first is
            // checked against a file of no bytes.
            StoredFile& file = m_incoming[key];
            if (length == 0) {
                // The closing block: the whole file's sum and count.
                if (checksum != Sum(file.bytes.data(), file.bytes.size()) ||
                    Le32(posted.data() + 164) != file.bytes.size()) {
                    reply.status = 3;
                    return reply;
                }
                // The copy must come before the erase, because file refers to the entry being
                // erased. After a failed closing check the entry stays, and a block at offset 0
                // starts it afresh.
                m_files[key] = file;
                m_incoming.erase(key);
                return reply;
            }
            // Has to precede the checksum, which reads length bytes from the transfer area.
            if (length > TransferAreaSize) {
                reply.status = 1;
                return reply;
            }
            if (checksum != Seed + Sum(w + TransferArea, length)) {
                reply.status = 3;
                return reply;
            }
            // Offset 0 restarts the download, and any other block must continue exactly where the
            // last one ended: after 1000 bytes only offset 1000 is accepted, and a repeated block
            // gets status 1. The checksum was tested before this, so a damaged first block does
            // not discard what is already held.
            if (offset == 0)
                file = StoredFile{};
            if (offset != file.bytes.size()) {
                reply.status = 1;
                return reply;
            }
            file.parameter = Le32(posted.data() + 160);
            file.announcedTotal = Le32(posted.data() + 164);
            const std::vector<std::uint8_t> packet = ToolboxBytes::Take(w + TransferArea, length);
            file.bytes.insert(file.bytes.end(), packet.begin(), packet.end());
            return reply;
        }
        auto it = m_outgoing.find(key);
        if (it == m_outgoing.end()) {
            reply.status = 1;
            return reply;
        }
        const std::vector<std::uint8_t>& bytes = it->second;
        const std::uint32_t size = static_cast<std::uint32_t>(bytes.size());
        // The test on offset comes first because size - offset would wrap around past the end.
        // With size 1000, offset 900 and length 512, at most 100 bytes are sent.
        const std::uint32_t n = offset >= size ? 0 : std::min({length, TransferAreaSize, size - offset});
        if (n != 0)
            SharedRam::CopyIn((w + TransferArea).Address(), bytes.data() + offset, n);
        const bool last = offset + n >= size;
        // Index i here is byte i + 4 of the reply, so the 161 bytes end with the four of the total
        // at index 157.
        reply.data.assign(161, 0);
        PutLe32(reply.data.data() + 8, n);                          // byte 12
        PutLe32(reply.data.data() + 16, Seed + Sum(bytes.data() + offset, n)); // byte 20
        reply.data[156] = last ? 1 : 0;                             // byte 160
        PutLe32(reply.data.data() + 157, m_uploadTotalHidden && !last ? 0 : size); // byte 161
        return reply;
    });
    m_installed.push_back(6);
}

} // namespace Sim
