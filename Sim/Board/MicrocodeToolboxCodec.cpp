// The codec modules behind the microcode: discovery and information, set-up
// images, the IP streaming records of zone 2 (big-endian images), the
// configuration queries and commits, the last-command status, the
// multiviewer and the calibration record.
#include "Sim/MicrocodeToolbox.h"

#include "MicrocodeToolboxBytes.h"

#include <MMapSerializer.h>

#include <algorithm>
#include <cstring>

namespace Sim {

using namespace ToolboxBytes;

namespace {

// This array and ZoneTwoSizes are read with the same index, so an entry has to be added to or
// removed from both: 209 goes with 48, 215 with 5 and 228 with 5.
constexpr std::uint8_t ZoneTwoCommands[] = {209, 210, 211, 212, 213, 214, 215, 216, 217,
                                            218, 219, 220, 221, 222, 223, 224, 228};
// Packed request sizes of the zone-2 commands, in the order above.
constexpr std::uint32_t ZoneTwoSizes[] = {48, 39, 51, 42, 76, 59, 5, 124, 36, 52, 196, 56, 22, 36, 4, 49, 5};



} // namespace

// A module's position in the list is the number by which requests name it. Command 95 reports the
// count and the versions.
void MicrocodeToolbox::SetModules(const std::vector<CodecModule>& modules)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_modules = modules;
}

// Cut or zero-padded to 12 bytes, which are the whole reply to command 89.
void MicrocodeToolbox::SetBaseBoardsInfos(const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_baseBoards = bytes;
    m_baseBoards.resize(12);
}

void MicrocodeToolbox::SetAudioCodecParams(const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_audioCodec = bytes;
    m_audioCodec.resize(84);
}

// The resize to 132 is needed by command 103, which copies up to 132 bytes from here without
// looking at the size.
void MicrocodeToolbox::SetNandData(const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_nand = bytes;
    m_nand.resize(132);
}

void MicrocodeToolbox::SetLastCommandStatus(const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_lastStatus = bytes;
    m_lastStatus.resize(8);
}

// Command 187 answers these two values big-endian, one after the other.
void MicrocodeToolbox::SetConfigAnswer(std::uint32_t first, std::uint32_t second)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_configFirst = first;
    m_configSecond = second;
}

// For commands set up through install, a status other than 0 also leaves the reply without data
// and skips what the command would change.
void MicrocodeToolbox::SetCodecStatus(std::uint8_t command, std::uint8_t status)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_codecStatus[command] = status;
}

// The answer of a zone-2 command for every module without an image of its own. Without either
// image the command echoes its request.
void MicrocodeToolbox::SetStatusImage(std::uint8_t command, const std::vector<std::uint8_t>& image)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_statusImages[command] = image;
}

// Takes precedence over SetStatusImage for this one module.
void MicrocodeToolbox::SetModuleStatusImage(std::uint8_t command, std::uint32_t module,
                                            const std::vector<std::uint8_t>& image)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_moduleImages[{command, module}] = image;
}

// The image is held back until a 215 for the same module refreshes the matching kind; only then
// does the read command answer it. Only 216 to 220 can be refreshed this way.
void MicrocodeToolbox::PrepareNextStatusImage(std::uint8_t command, std::uint32_t module,
                                              const std::vector<std::uint8_t>& image)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_nextImages[{command, module}] = image;
}

void MicrocodeToolbox::SetCodecReplyDelay(std::uint8_t command, unsigned delayMs)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_codecDelays[command] = delayMs;
}

// While pending, the command's requests are still recorded but get a silent reply. The inner block
// exists to release m_lock before EndSilence is called.
void MicrocodeToolbox::SetCodecPending(std::uint8_t command, bool pending)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_codecPending[command] = pending;
    }
    // Outside the toolbox's lock: a pass takes the board's lock first.
    if (!pending)
        m_board.EndSilence(command);
}

// The request from its byte 4 on, or an empty vector when the command has not come yet.
std::vector<std::uint8_t> MicrocodeToolbox::LastRequest(std::uint8_t command) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_requests.find(command);
    return it == m_requests.end() ? std::vector<std::uint8_t>{} : it->second;
}

// Filled by 90 and 91 only. For 90 the image changes only when the scripted status is 0.
std::vector<std::uint8_t> MicrocodeToolbox::SetupImage(std::uint8_t command) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_setupImages.find(command);
    return it == m_setupImages.end() ? std::vector<std::uint8_t>{} : it->second;
}

// Name and value of each command 188 in order of arrival, failed ones included.
std::vector<std::pair<std::string, std::uint32_t>> MicrocodeToolbox::Commits() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_commits;
}

void MicrocodeToolbox::SetPtpSyncMetadatas(const UCODE_API_VCODEC_READ_GV4_PTP_SYNC_METADATAS& record)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_ptp = record;
}

// Counts the 223 commands that were answered with status 0; pending or failing ones are left out.
unsigned MicrocodeToolbox::PtpRefreshes() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_ptpRefreshes;
}

// All codec handlers run with m_lock held, also while they call their answer function, so an
// answer may use the members directly but must not call a public method that locks.
void MicrocodeToolbox::InstallCodec()
{
    // Every codec command: the request from byte 4 is kept, the reply built
    // by `answer` (bytes from 4 of the zone), the status as scripted.
    auto install = [this](std::uint8_t command, std::uint32_t requestSize,
                          std::function<void(const std::vector<std::uint8_t>&, Board::Reply&)> answer) {
        m_board.SetCommandHandler(command, [this, command, requestSize, answer](std::size_t,
                                                                                const std::vector<std::uint8_t>& posted) {
            std::lock_guard<std::mutex> guard(m_lock);
            // A posted copy shorter than the command's request size gives a shorter record instead
            // of reading past its end.
            const std::size_t n = std::min<std::size_t>(requestSize, posted.size() - 4);
            m_requests[command].assign(posted.begin() + 4, posted.begin() + 4 + static_cast<std::ptrdiff_t>(n));
            Board::Reply reply;
            auto status = m_codecStatus.find(command);
            reply.status = status == m_codecStatus.end() ? 0 : status->second;
            auto pending = m_codecPending.find(command);
            // This returns before answer runs, so a pending command records its request but
            // changes nothing else: no refresh is counted and no prepared image is taken.
            if (pending != m_codecPending.end() && pending->second) {
                reply.silent = true;
                return reply;
            }
            auto delay = m_codecDelays.find(command);
            if (delay != m_codecDelays.end())
                reply.delayMs = delay->second;
            // An error reply carries no data, and the side effects in answer do not happen either.
            if (answer && reply.status == 0)
                answer(posted, reply);
            return reply;
        });
        m_installed.push_back(command);
    };
    // Byte 4 names the module; a number past the list gives null. The pointer leads into m_modules
    // and is valid only while the lock is held.
    auto module = [this](const std::vector<std::uint8_t>& posted) -> const CodecModule* {
        return posted[4] < m_modules.size() ? &m_modules[posted[4]] : nullptr;
    };
    auto text = [module](bool image) {
        return [module, image](const std::vector<std::uint8_t>& posted, Board::Reply& reply) {
            const CodecModule* m = module(posted);
            // An unknown module answers an empty text, so the reply is just the closing zero.
            const std::string t = m == nullptr ? std::string() : image ? m->imageType : m->systemVersion;
            reply.offset = 5;
            reply.data.assign(t.begin(), t.end());
            reply.data.push_back(0);
        };
    };

    install(88, 0, {});
    install(89, 0, [this](const std::vector<std::uint8_t>&, Board::Reply& reply) { reply.data = m_baseBoards; });
    install(95, 252, [this](const std::vector<std::uint8_t>&, Board::Reply& reply) {
        reply.data.assign(252, 0);
        const std::uint32_t count = static_cast<std::uint32_t>(m_modules.size());
        std::memcpy(reply.data.data(), &count, 4);
        // Each version takes 5 bytes after the 4-byte count, so 49 modules fit: the last ends at 4
        // + 48 * 5 + 5 = 249, and one more would need 254. The count still tells the full number.
        for (std::size_t i = 0; i < m_modules.size() && 4 + i * 5 + 5 <= 252; ++i)
            std::memcpy(reply.data.data() + 4 + i * 5, m_modules[i].version, 5);
    });
    install(97, 1, {});
    install(103, 148, [this](const std::vector<std::uint8_t>& posted, Board::Reply& reply) {
        std::uint32_t operation = 0;
        std::memcpy(&operation, posted.data() + 4, 4);
        // The reply starts as a copy of the request, so an operation other than 1 or 2 gets its
        // own bytes back.
        reply.data.assign(posted.begin() + 4, posted.begin() + 4 + 148);
        // The count the microcode answers is what it holds, not what fits.
        const std::uint32_t count = static_cast<std::uint32_t>(m_nand.size());
        // Operation 1 has its count at 16 and its data at 20, so just 128 of the 132 bytes fit
        // into the 148. Operation 2 has both four bytes earlier and returns all 132.
        if (operation == 1) {
            std::memcpy(reply.data.data() + 16, &count, 4);
            std::memcpy(reply.data.data() + 20, m_nand.data(), 128);
        } else if (operation == 2) {
            std::memcpy(reply.data.data() + 12, &count, 4);
            std::memcpy(reply.data.data() + 16, m_nand.data(), 132);
        }
    });
    // An unknown module answers five zeros, not an error.
    install(225, 1, [module](const std::vector<std::uint8_t>& posted, Board::Reply& reply) {
        const CodecModule* m = module(posted);
        reply.offset = 5;
        reply.data.assign(5, 0);
        if (m != nullptr)
            std::memcpy(reply.data.data(), m->version, 5);
    });
    install(165, 0, [this](const std::vector<std::uint8_t>&, Board::Reply& reply) { reply.data = m_audioCodec; });
    install(180, 1, {});
    install(90, 112, [this](const std::vector<std::uint8_t>& posted, Board::Reply&) {
        m_setupImages[90].assign(posted.begin() + 4, posted.begin() + 4 + 112);
    });
    // InstallBoot sets a handler for 91 after this one and does the same copying there for the
    // running microcode.
    install(91, 199, [this](const std::vector<std::uint8_t>& posted, Board::Reply&) {
        m_setupImages[91].assign(posted.begin() + 4, posted.begin() + 4 + 199);
    });
    install(98, 0, {});
    install(99, 0, {});

    for (std::size_t i = 0; i < sizeof ZoneTwoCommands; ++i) {
        const std::uint8_t command = ZoneTwoCommands[i];
        // The answer is looked for in a fixed order: 224 has its own record, then comes the
        // module's image, then the command's image, and last the request itself is echoed.
        install(command, ZoneTwoSizes[i], [this, command](const std::vector<std::uint8_t>& posted, Board::Reply& reply) {
            if (command == 223)
                ++m_ptpRefreshes;
            if (command == 224) {
                // The record set by SetPtpSyncMetadatas is serialized into 49 bytes. The module
                // named in the request plays no part.
                reply.data.assign(49, 0);
                MMapSerializer::ToByte(m_ptp, 0, reply.data.data(), 49);
                return;
            }
            // The module the request names, as the codec zone carries it.
            const std::uint32_t requested = Be32(posted.data() + 4);
            if (command == 215) {
                // The refresh of one kind turns the module's prepared values
                // into those of its next read.
                constexpr std::uint8_t ReadOfKind[] = {216, 218, 219, 220, 217};
                // The kind follows the 4-byte module number and picks the read command by
                // position: kind 1 refreshes 218, kind 4 refreshes 217. Kinds from 5 on refresh
                // nothing.
                const std::uint8_t kind = posted[8];
                if (kind < sizeof ReadOfKind) {
                    auto next = m_nextImages.find({ReadOfKind[kind], requested});
                    // A prepared image is used once. With none prepared, the next read answers the
                    // same values as before.
                    if (next != m_nextImages.end()) {
                        // Copied before the erase, which would invalidate next.
                        m_moduleImages[next->first] = next->second;
                        m_nextImages.erase(next);
                    }
                }
            }
            auto own = m_moduleImages.find({command, requested});
            if (own != m_moduleImages.end()) {
                reply.data = own->second;
                return;
            }
            // Without a scripted image everything from byte 4 on goes back, not just the command's
            // request size.
            auto image = m_statusImages.find(command);
            if (image != m_statusImages.end())
                reply.data = image->second;
            else
                reply.data.assign(posted.begin() + 4, posted.end());
        });
    }
    // Echoes the 12 request bytes, 4 to 15.
    install(226, 12, [](const std::vector<std::uint8_t>& posted, Board::Reply& reply) {
        reply.data.assign(posted.begin() + 4, posted.begin() + 16);
    });

    install(197, 1, text(true));
    install(189, 1, text(false));
    install(187, 136, [this](const std::vector<std::uint8_t>&, Board::Reply& reply) {
        reply.offset = 136;
        reply.data.assign(8, 0);
        PutBe32(reply.data.data(), m_configFirst);
        PutBe32(reply.data.data() + 4, m_configSecond);
    });
    // Commits are recorded whatever they answer.
    m_board.SetCommandHandler(188, [this](std::size_t, const std::vector<std::uint8_t>& posted) {
        // This handler does not go through install, so SetCodecPending and SetCodecReplyDelay have
        // no effect on 188; only its status can be scripted.
        std::lock_guard<std::mutex> guard(m_lock);
        m_requests[188].assign(posted.begin() + 4, posted.begin() + 140);
        const char* name = reinterpret_cast<const char*>(posted.data() + 8);
        // The name field is 128 bytes from byte 8 and may fill them without a closing zero, so
        // strnlen sets the limit. The value before it, at byte 4, is big-endian.
        m_commits.emplace_back(std::string(name, strnlen(name, 128)), Be32(posted.data() + 4));
        auto status = m_codecStatus.find(188);
        return Status(status == m_codecStatus.end() ? 0 : status->second);
    });
    m_installed.push_back(188);
    install(184, 12, {});
    install(190, 4, {});
    install(185, 0, [this](const std::vector<std::uint8_t>&, Board::Reply& reply) { reply.data = m_lastStatus; });
    install(191, 0, {});
    install(192, 0, {});
    install(193, 0, {});
    // The multiviewer's hardware record and the calibration record lie at
    // the start of the window, whatever zone carried the command.
    m_board.SetCommandHandler(198, [this](std::size_t, const std::vector<std::uint8_t>&) {
        const SharedRam::Span w = Window();
        std::lock_guard<std::mutex> guard(m_lock);
        // A fixed pattern, 0x70 to 0x7D in bytes 4 to 17, in which each byte shows its own
        // position.
        for (std::uint8_t i = 0; i < 14; ++i)
            w[4 + i] = static_cast<std::uint8_t>(0x70 + i);
        return Status(0);
    });
    m_board.SetCommandHandler(199, [this](std::size_t, const std::vector<std::uint8_t>&) {
        const SharedRam::Span w = Window();
        std::lock_guard<std::mutex> guard(m_lock);
        // The request is saved before the answer goes into the same bytes: with 7 in byte 4, bytes
        // 5 and 6 become 8 and 9.
        m_requests[199] = ToolboxBytes::Take(w + 4, 3);
        w[5] = static_cast<std::uint8_t>(w[4] + 1);
        w[6] = static_cast<std::uint8_t>(w[4] + 2);
        return Status(0);
    });
    m_installed.push_back(198);
    m_installed.push_back(199);
}

} // namespace Sim
