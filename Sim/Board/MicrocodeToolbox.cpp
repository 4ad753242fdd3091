// The microcode's local bus: byte, short and long accesses to the board's
// registers and memory (little-endian arguments from byte 2, big-endian ones
// from byte 4), and the block transfer between board memory and the
// transfer area.
#include "Sim/MicrocodeToolbox.h"

#include "MicrocodeToolboxBytes.h"

#include <cstring>

namespace Sim {

using namespace ToolboxBytes;

namespace {




} // namespace

// The order matters for command 91: InstallCodec and InstallBoot both set a handler for it, and
// the one of InstallBoot, which serves the bootstrap as well as the running microcode, has to be
// set last. The guard gets its pointer before InstallBoot adds the poll hook that reads it.
MicrocodeToolbox::MicrocodeToolbox(Board& board) : m_board(board)
{
    m_modules.resize(2);
    m_hookGuard->self = this;
    InstallLocalBus();
    InstallCodec();
    InstallSystem();
    InstallGenlockTime();
    InstallTransfer();
    InstallBoot();
    InstallWakeUp();
    InstallConsole();
}

// The command handlers and onWrite capture this, so they are taken off the board first. The poll
// hook stays registered but goes through the guard: taking its lock waits for a pass in progress,
// and the null pointer turns later passes into no-ops.
MicrocodeToolbox::~MicrocodeToolbox()
{
    for (std::uint8_t command : m_installed)
        m_board.SetCommandHandler(command, {});
    m_board.KJ4Bus().onWrite = nullptr;
    std::lock_guard<std::mutex> guard(m_hookGuard->lock);
    m_hookGuard->self = nullptr;
}

Board::Reply MicrocodeToolbox::Status(std::uint8_t status) const
{
    Board::Reply reply;
    reply.status = status;
    return reply;
}

// Memory is a sparse map, and an address never written reads as 0. It takes no lock, so the caller
// must hold m_lock; find is used so that reading adds no entries.
std::uint8_t MicrocodeToolbox::MemoryByte(std::uint32_t address) const
{
    auto it = m_memory.find(address);
    return it == m_memory.end() ? 0 : it->second;
}

void MicrocodeToolbox::PokeMemory(std::uint32_t address, const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        m_memory[address + static_cast<std::uint32_t>(i)] = bytes[i];
}

// The range may cover addresses never written; they come back as 0.
std::vector<std::uint8_t> MicrocodeToolbox::PeekMemory(std::uint32_t address, std::uint32_t length) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<std::uint8_t> out(length);
    for (std::uint32_t i = 0; i < length; ++i)
        out[i] = MemoryByte(address + i);
    return out;
}

// Lists every request of command 10, including those refused for their length.
std::vector<MicrocodeToolbox::Transfer> MicrocodeToolbox::Transfers() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_transfers;
}

// One pair for each command 244 or 245 in order: the address and the big-endian value from byte 8.
// Reads and writes are not told apart.
std::vector<std::pair<std::uint32_t, std::uint32_t>> MicrocodeToolbox::RegisterAccesses() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_registerAccesses;
}

void MicrocodeToolbox::InstallLocalBus()
{
    // Arguments and results of the local bus lie at the start of the window
    // whatever zone carried the command.
    auto bsRead = [this](unsigned width) {
        // The outer lambda makes one handler per access width. The width is captured by value
        // because the handler outlives the call that made it.
        return [this, width](std::size_t, const std::vector<std::uint8_t>&) {
            const SharedRam::Span w = Window();
            std::lock_guard<std::mutex> guard(m_lock);
            const std::uint32_t address = Le32(w + 2);
            // Bytes travel in address order, so accesses of different widths agree: after 130 has
            // stored 1, 2, 3, 4 at 0x100, command 135 at 0x102 answers 3, 4.
            for (unsigned i = 0; i < width; ++i)
                w[6 + i] = MemoryByte(address + i);
            return Status(0);
        };
    };
    auto bsWrite = [this](unsigned width) {
        return [this, width](std::size_t, const std::vector<std::uint8_t>&) {
            const SharedRam::Span w = Window();
            std::lock_guard<std::mutex> guard(m_lock);
            const std::uint32_t address = Le32(w + 2);
            for (unsigned i = 0; i < width; ++i)
                m_memory[address + i] = w[6 + i];
            return Status(0);
        };
    };
    const std::pair<std::uint8_t, unsigned> reads[] = {{134, 1}, {135, 2}, {136, 4}};
    const std::pair<std::uint8_t, unsigned> writes[] = {{128, 1}, {129, 2}, {130, 4}};
    for (auto [command, width] : reads) {
        m_board.SetCommandHandler(command, bsRead(width));
        m_installed.push_back(command);
    }
    for (auto [command, width] : writes) {
        m_board.SetCommandHandler(command, bsWrite(width));
        m_installed.push_back(command);
    }

    // A register read. The answer is a big-endian long whose upper three bytes are 0, with the
    // memory byte in byte 15.
    m_board.SetCommandHandler(244, [this](std::size_t, const std::vector<std::uint8_t>&) {
        const SharedRam::Span w = Window();
        std::lock_guard<std::mutex> guard(m_lock);
        const std::uint32_t address = Be32(w + 4);
        m_registerAccesses.emplace_back(address, Be32(w + 8));
        w[12] = w[13] = w[14] = 0;
        w[15] = MemoryByte(address);
        return Status(0);
    });
    m_board.SetCommandHandler(245, [this](std::size_t, const std::vector<std::uint8_t>&) {
        const SharedRam::Span w = Window();
        std::lock_guard<std::mutex> guard(m_lock);
        const std::uint32_t address = Be32(w + 4);
        m_registerAccesses.emplace_back(address, Be32(w + 8));
        // Only the low byte of the big-endian long is stored: 0x1AB becomes 0xAB. It is the byte
        // at 15, where 244 answers it.
        m_memory[address] = static_cast<std::uint8_t>(Be32(w + 12));
        return Status(0);
    });
    // Each command with a handler is listed so that the destructor can take it off the board.
    m_installed.push_back(244);
    m_installed.push_back(245);

    // The block transfer: address, length and direction are little-endian longs at bytes 4, 8 and
    // 12, and the data lies in the transfer area.
    m_board.SetCommandHandler(10, [this](std::size_t, const std::vector<std::uint8_t>&) {
        const SharedRam::Span w = Window();
        std::lock_guard<std::mutex> guard(m_lock);
        const std::uint32_t address = Le32(w + 4);
        const std::uint32_t length = Le32(w + 8);
        const std::uint32_t direction = Le32(w + 12);
        // Recorded before the length check, so a refused transfer can still be seen in
        // Transfers().
        m_transfers.push_back({address, length, direction});
        // 1536 bytes just fit; 1537 answers status 2 and moves nothing.
        if (length > TransferAreaSize)
            return Status(2);
        for (std::uint32_t i = 0; i < length; ++i) {
            // Direction 0 goes from the transfer area to board memory; every other value goes back
            // the other way.
            if (direction == 0)
                m_memory[address + i] = w[TransferArea + i];
            else
                w[TransferArea + i] = MemoryByte(address + i);
        }
        return Status(0);
    });
    m_installed.push_back(10);
}

} // namespace Sim
