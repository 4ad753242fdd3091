// The input side of the microcode's console (the ring at 0x2304 + 4): lines
// the PC writes are taken under the busy and claim bytes, echoed, and
// answered (the memory read, help, version, uptime, fields; an unknown
// command in one line); the output goes into the output ring as its room
// allows, so nothing the PC has not read yet is overwritten.
#include "Sim/MicrocodeToolbox.h"
#include "Sim/SharedRam.h"

#include "MicrocodeToolboxBytes.h"

#include <DataFormatter.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>

namespace Sim {
namespace {
// Reads command lines from a ring in shared memory, collects them until a terminator, and queues
// an echo and an answer that later go out through a second ring. A poll hook drives it: each poll
// takes the waiting input first, then moves as much pending text as fits. A half-received line and
// unsent output survive between polls in members guarded by m_lock. Each ring has a busy byte, set
// on this side, and a claim byte, whose value 2 keeps this side out.
constexpr std::size_t Area = 0x2304;
constexpr std::size_t InBusy = Area + 0, InClaim = Area + 1, InRead = Area + 2, InWrite = Area + 3, InRing = Area + 4;
// The output indexes take two bytes each, high byte first, because 949 positions do not fit in
// one; the input indexes need one. The input ring ends at Area + 68, right before OutBusy, and the
// output ring ends at Area + 1023.
constexpr std::size_t OutBusy = Area + 69, OutClaim = Area + 70, OutRead = Area + 71, OutWrite = Area + 73,
                      OutRing = Area + 75;
constexpr unsigned InSize = 65, OutSize = 949;
constexpr std::size_t LineLimit = 256;
constexpr std::uint32_t ReadLimit = 1u << 20;

SharedRam::Cell At(std::uint8_t* w, std::size_t offset) { return SharedRam::Cell(w[offset]); }
} // namespace

// The hook holds the shared guard rather than the toolbox, and keeps the guard's lock for the
// whole service, so self cannot be changed under that lock halfway through. ServeConsole then
// takes m_lock; keep that order.
void MicrocodeToolbox::InstallConsole()
{
    m_board.AddPollHook([guard = m_hookGuard](Board& board) {
        std::lock_guard<std::mutex> alive(guard->lock);
        if (guard->self != nullptr)
            guard->self->ServeConsole(reinterpret_cast<std::uint8_t*>(board.Comram()));
    });
}

std::vector<std::string> MicrocodeToolbox::ConsoleLines() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_consoleLines;
}

// Counts echo and answer bytes that have not yet entered the output ring; bytes already in the
// ring are not included.
std::size_t MicrocodeToolbox::ConsolePending() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_consolePending.size();
}

// Takes no lock itself: ServeConsole calls it with m_lock held, and locking that mutex again here
// would deadlock.
std::string MicrocodeToolbox::ConsoleAnswer(const std::string& line) const
{
    unsigned address = 0, size = 0;
    if (std::sscanf(line.c_str(), "mrr -a0x%x -s%u", &address, &size) == 2) {
        size = std::min(size, ReadLimit);
        std::vector<std::uint8_t> bytes(size);
        for (std::uint32_t i = 0; i < size; ++i) {
            auto it = m_memory.find(address + i);
            // An address that was never written reads as its own low byte, so 0x105 gives 0x05.
            bytes[i] = it != m_memory.end() ? it->second : static_cast<std::uint8_t>(address + i);
        }
        std::string dump;
        // Formats 512 bytes at a time, 32 lines of 16, so that text needs to hold just one block.
        // BaseAddress_U32 moves on with done to keep the printed addresses continuous.
        for (std::uint32_t done = 0; done < size; done += 16 * 32) {
            char text[4096];
            DATA_FORMATTER_OPERATION op{};
            op.pData = bytes.data() + done;
            op.Count_U32 = std::min<std::uint32_t>(size - done, 16 * 32);
            op.pOutput = text;
            op.OutputSize_U32 = sizeof text;
            op.PerLine_U32 = 16;
            op.Grid.Address_U8 = 1;
            op.Grid.Characters_U8 = 1;
            op.Grid.CrLf_U8 = 1;
            op.BaseAddress_U32 = address + done;
            if (CDataFormatter::S_Format(&op) != 0)
                dump += text;
        }
        return dump;
    }
    // The command is the first word; what follows it is not looked at.
    const std::size_t start = line.find_first_not_of(' ');
    // With no space after the word, find returns npos and substr runs to the end of the line. A
    // line of spaces gives an empty command and ends in the unknown-command answer.
    const std::string command =
        start == std::string::npos ? std::string() : line.substr(start, line.find(' ', start) - start);
    char text[256];
    if (command == "help") {
        return "commands: help, version, uptime, fields, mrr -a0x<address> -s<size>\r\n";
    }
    if (command == "version") {
        // The lowest byte goes before the dot and the next one after it: 0x0302 prints as 2.3.
        std::snprintf(text, sizeof text, "microcode %u.%u, system %s\r\n", m_versionWord & 0xFFu,
                      (m_versionWord >> 8) & 0xFFu, m_systemVersionText.c_str());
        return text;
    }
    if (command == "uptime" || command == "fields") {
        const Board::Activity a = m_board.GetActivity();
        if (command == "uptime")
            std::snprintf(text, sizeof text, "up %llu s, %llu fields\r\n",
                          static_cast<unsigned long long>(a.uptimeMs / 1000),
                          static_cast<unsigned long long>(a.fields));
        else
            std::snprintf(text, sizeof text, "field %llu line %llu, %llu worked, %llu missed, late %u-%u us\r\n",
                          static_cast<unsigned long long>(a.fields),
                          static_cast<unsigned long long>(a.lines % m_board.LinesPerField()),
                          static_cast<unsigned long long>(a.fieldsWorked),
                          static_cast<unsigned long long>(a.missedFields), a.latenessMinUs, a.latenessMaxUs);
        return text;
    }
    std::snprintf(text, sizeof text, "%.64s: unknown command (help lists them)\r\n", command.c_str());
    return text;
}

void MicrocodeToolbox::ServeConsole(std::uint8_t* w)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Input: the PC's claim wins; the busy byte tells it the ring is taken.
    // An idle ring is left untouched.
    if (At(w, InRead).load() != At(w, InWrite).load() && At(w, InClaim).load() != 2) {
        At(w, InBusy).store(1);
        // The claim is looked at again after busy is set, since the PC may have claimed the ring
        // between the first look and the store.
        if (At(w, InClaim).load() != 2) {
            unsigned read = At(w, InRead).load();
            const unsigned write = At(w, InWrite).load();
            // An index outside the ring leaves the input unread, but busy is still cleared below.
            if (read < InSize && write < InSize) {
                while (read != write) {
                    const char c = static_cast<char>(At(w, InRing + read).load());
                    read = (read + 1) % InSize;
                    if (c == '\0' || c == '\r' || c == '\n') {
                        // An empty line is dropped, so "help\r\n" is answered once: at the \r,
                        // with the \n finding nothing collected.
                        if (m_consoleLine.empty())
                            continue;
                        m_consoleLines.push_back(m_consoleLine);
                        m_consolePending += m_consoleLine + "\r\n";
                        m_consolePending += ConsoleAnswer(m_consoleLine);
                        m_consoleLine.clear();
                    } else if (m_consoleLine.size() < LineLimit) {
                        m_consoleLine.push_back(c);
                    }
                }
                At(w, InRead).store(static_cast<std::uint8_t>(read));
            }
        }
        At(w, InBusy).store(0);
    }
    // Output: as much of the pending text as the ring has room for.
    if (m_consolePending.empty() || At(w, OutClaim).load() == 2)
        return;
    At(w, OutBusy).store(1);
    if (At(w, OutClaim).load() != 2) {
        const unsigned read = (At(w, OutRead).load() << 8) | At(w, OutRead + 1).load();
        unsigned write = (At(w, OutWrite).load() << 8) | At(w, OutWrite + 1).load();
        if (read < OutSize && write < OutSize) {
            // One position stays free so that a full ring differs from an empty one, where read
            // equals write. With read 10 and write 5, used is 944 and 4 more bytes fit.
            const unsigned used = (write + OutSize - read) % OutSize;
            const std::size_t n = std::min<std::size_t>(OutSize - 1 - used, m_consolePending.size());
            for (std::size_t i = 0; i < n; ++i) {
                At(w, OutRing + write).store(static_cast<std::uint8_t>(m_consolePending[i]));
                write = (write + 1) % OutSize;
            }
            // What did not fit stays queued for the next poll. The write index is stored after the
            // bytes it covers.
            m_consolePending.erase(0, n);
            At(w, OutWrite).store(static_cast<std::uint8_t>(write >> 8));
            At(w, OutWrite + 1).store(static_cast<std::uint8_t>(write));
        }
    }
    At(w, OutBusy).store(0);
}

} // namespace Sim
