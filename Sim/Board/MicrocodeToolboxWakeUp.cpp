// The bootstrap's answers at wake-up (bootloader version, identity, board
// id), the I2C service, the controller board's supply holding the processor
// in reset, and what the microcode leaves for diagnosis: its console ring
// and its exception report.
#include "Sim/MicrocodeToolbox.h"
#include "Sim/SharedRam.h"

#include "MicrocodeToolboxBytes.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

namespace Sim {

using namespace ToolboxBytes;

namespace {

// Offsets into the shared window. The write index takes two bytes, high byte first, directly
// before the ring at 0x234F.
constexpr std::size_t ConsoleLock = 0x2349;
constexpr std::size_t ConsoleWrite = 0x234D;
constexpr std::size_t ConsoleRing = 0x234F;
constexpr std::uint32_t ConsoleSize = 949;
constexpr std::size_t ExceptionHead = 0x6AE4;
constexpr std::size_t CoreDumpKind = 0x6BE4;
// The areas adjoin: 256 bytes of head from 0x6AE4 reach the kind at 0x6BE4, and 1020 bytes from
// here reach the generation status at 0x6FE4. The limits in RaiseException follow from this.
constexpr std::size_t CoreDumpPart = 0x6BE8;
constexpr std::size_t GenerationStatus = 0x6FE4;
constexpr std::size_t ResetLine = 0x7FFD;



SharedRam::Cell At(SharedRam::Span window, std::size_t offset)
{
    return window[offset];
}

} // namespace

void MicrocodeToolbox::SetBootDelayMs(unsigned ms)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_bootDelayMs = ms;
}

void MicrocodeToolbox::SetBootstrapSilent(bool silent)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_bootSilent = silent;
}

void MicrocodeToolbox::SetBoardIdentity(std::uint8_t boardId, std::uint8_t p, std::uint8_t q)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_boardId = boardId;
    m_identityP = p;
    m_identityQ = q;
}

// A status of 0 lifts an earlier failure, since BootCommand passes over zero entries.
void MicrocodeToolbox::FailBootCommand(std::uint8_t command, std::uint8_t status)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_bootFailures[command] = status;
}

void MicrocodeToolbox::SetI2CStatus(std::uint8_t status)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_i2cStatus = status;
}

unsigned MicrocodeToolbox::I2CRequests() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_i2cRequests;
}

void MicrocodeToolbox::SetPowerControlled(bool controlled, unsigned delayMs)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_powerControlled = controlled;
    m_powerDelayMs = delayMs;
}

// The lock byte is 1 while the ring and its index change. Writing wraps from position 948 to 0, so
// a text longer than 949 characters overwrites its own beginning.
void MicrocodeToolbox::AppendConsole(const std::string& text)
{
    const SharedRam::Span w = Window();
    At(w, ConsoleLock).store(1);
    std::uint32_t write = ((w[ConsoleWrite] << 8) | w[ConsoleWrite + 1]) % ConsoleSize;
    for (char c : text) {
        w[ConsoleRing + write] = static_cast<std::uint8_t>(c);
        write = (write + 1) % ConsoleSize;
    }
    // The index moves only after the characters are in the ring, so it does not point past text
    // still to be written.
    w[ConsoleWrite] = static_cast<std::uint8_t>(write >> 8);
    w[ConsoleWrite + 1] = static_cast<std::uint8_t>(write);
    At(w, ConsoleLock).store(0);
}

void MicrocodeToolbox::RaiseException(const std::vector<std::uint8_t>& head, std::uint32_t kind,
                                      const std::vector<std::uint8_t>& part, std::uint32_t generationStatus)
{
    const SharedRam::Span w = Window();
    SharedRam::CopyIn((w + CoreDumpPart).Address(), part.data(), std::min<std::size_t>(part.size(), 1020));
    PutBe32(w + CoreDumpKind, kind);
    PutBe32(w + GenerationStatus, generationStatus);
    SharedRam::CopyIn((w + ExceptionHead + 1).Address(), head.data() + 1, std::min<std::size_t>(head.size(), 256) - 1);
    // The first byte goes in last: a reader that waits for it to become nonzero then finds the
    // kind, the part and the rest of the head in place.
    At(w, ExceptionHead).store(head.empty() ? 1 : head[0]);
}

Board::Reply MicrocodeToolbox::BootCommand(std::uint8_t command)
{
    const SharedRam::Span w = Window();
    Board::Reply reply;
    auto failure = m_bootFailures.find(command);
    // A planned failure returns before the window is written, so whatever an earlier command left
    // there stays.
    if (failure != m_bootFailures.end() && failure->second != 0) {
        reply.status = failure->second;
        return reply;
    }
    switch (command) {
    case 1:
        // The bootloader's version, from byte 2 of the window.
        SharedRam::CopyIn((w + 2).Address(), &m_versionWord, 4);
        SharedRam::CopyIn((w + 6).Address(), &m_versionHalf, 2);
        reply.delayMs = m_bootDelayMs;
        break;
    // Writes over bytes 2 and 3 of the version left by command 1, and command 5 over byte 4, so
    // each answer has to be read before the next command.
    case 3:
        w[2] = m_identityP;
        w[3] = m_identityQ;
        break;
    case 5:
        w[4] = m_boardId;
        break;
    default:
        break;
    }
    return reply;
}

void MicrocodeToolbox::InstallWakeUp()
{
    m_board.SetCommandHandler(144, [this](std::size_t, const std::vector<std::uint8_t>&) {
        const SharedRam::Span w = Window();
        std::lock_guard<std::mutex> guard(m_lock);
        // Counts requests that are about to fail as well.
        ++m_i2cRequests;
        const std::uint16_t readLength = static_cast<std::uint16_t>(w[6] | (w[7] << 8));
        if (m_i2cStatus != 0)
            return Status(m_i2cStatus);
        // Fills in a recognisable pattern, A0, A1 and so on, wrapping to 00 at i = 96. Data begins
        // at byte 16 and stops at byte 255, so a requested length of 300 yields 240 bytes.
        for (std::uint16_t i = 0; i < readLength && 16u + i < 256u; ++i)
            w[16 + i] = static_cast<std::uint8_t>(0xA0 + i);
        return Status(0);
    });
    m_installed.push_back(144);

    // The supply: the processor stays in reset until it is powered and has
    // come up.
    m_board.AddPollHook([guard = m_hookGuard](Board& board) {
        // The hook holds the shared guard instead of this, because the board may still poll after
        // the toolbox is gone; self is null then. Holding this lock to the end keeps self valid,
        // provided that whoever clears it takes the same lock. It is taken before m_lock, and that
        // order must be kept.
        std::lock_guard<std::mutex> alive(guard->lock);
        MicrocodeToolbox* self = guard->self;
        if (self == nullptr)
            return;
        std::lock_guard<std::mutex> state(self->m_lock);
        if (!self->m_powerControlled)
            return;
        // Powered at 1000 with a delay of 500, the line drops to 0 at 1500. Until then, and
        // whenever power is off, each poll writes 1 again.
        const bool up = self->m_powered && NowMs() - self->m_poweredAt >= self->m_powerDelayMs;
        At(SharedRam::Span(reinterpret_cast<std::uint8_t*>(board.Comram())), ResetLine).store(up ? 0 : 1);
    });
}

} // namespace Sim
