// The gigabit board as the PC reaches it through the GBE area.
#include "Sim/MicrocodeGbe.h"

#include "Sim/Board.h"
#include "Sim/Microcode.h"
#include "Sim/SharedRam.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace Sim {

namespace {

// Plays the gigabit board behind a byte area of the shared window, with offsets counted from
// AreaOffset. The PC fills in a command and raises bit 0x80 of the flags byte; Poll sees it, lets
// Execute run it and posts the status. Command 8 goes through PciAccess into m_memory, where a
// write at the first byte starts BoardCommand, which hands image pieces to Chunk. A separate
// exchange runs the other way: PostRequest places a frame and a later Poll collects the answer.
// Execute, PciAccess, BoardCommand and Chunk expect m_lock to be held already.
constexpr std::size_t Flags = 16, Command = 17, Status = 18, Data = 20, RpcFlags = 564, Frame = 568,
                      FrameSize = 292;

// Reads low byte first: 0x34, 0x12 with a count of 2 give 0x1234. The count must stay at 4 or
// less, as a wider shift is undefined.
std::uint32_t Le(const std::uint8_t* p, unsigned bytes)
{
    std::uint32_t v = 0;
    for (unsigned i = 0; i < bytes; ++i)
        v |= std::uint32_t(p[i]) << (8 * i);
    return v;
}

} // namespace

// The poll's closure owns a share of the peer, so the peer lives as long as the microcode keeps
// the poll. The board is held by reference and must outlive it. m_window is set before AddPoll
// because Get and Set go through it.
std::shared_ptr<GbePeer> GbePeer::Attach(Microcode& microcode)
{
    Board& board = microcode.GetBoard();
    auto peer = std::make_shared<GbePeer>();
    peer->m_window = reinterpret_cast<std::uint8_t*>(board.Comram());
    microcode.AddPoll(peer.get(), [peer, &board] { peer->Poll(board); });
    return peer;
}

std::uint8_t GbePeer::Get(std::size_t offset) const
{
    return SharedRam::Load(m_window + AreaOffset + offset, std::memory_order_acquire);
}

// Release keeps earlier stores ahead of this one, so a flag byte written last publishes the bytes
// before it.
void GbePeer::Set(std::size_t offset, std::uint8_t v)
{
    SharedRam::Store(m_window + AreaOffset + offset, v, std::memory_order_release);
}

// Holds m_lock to the end of the enclosing body. The mutex is not recursive, so a method using
// this must not call another that does.
#define GBE_LOCKED std::lock_guard<std::mutex> guard(m_lock)

// While set, a raised command is neither run nor recorded; if still raised, it is taken once this
// is cleared.
void GbePeer::NeverComplete(bool never) { GBE_LOCKED; m_never = never; }
void GbePeer::StickFlags(bool stuck) { GBE_LOCKED; m_stuck = stuck; }
// Replaces only the reported status: the command still runs and has its effects.
void GbePeer::SetStatus(std::uint8_t command, std::uint8_t status) { GBE_LOCKED; m_status[command] = status; }
// Keyed by the board command in m_memory[0], not by the area command that carried it.
void GbePeer::FailBoardCommand(std::uint8_t command, std::uint8_t status) { GBE_LOCKED; m_boardFail[command] = status; }
unsigned GbePeer::Resets() const { GBE_LOCKED; return m_resets; }
unsigned GbePeer::Starts() const { GBE_LOCKED; return m_starts; }
std::vector<std::uint8_t> GbePeer::Commands() const { GBE_LOCKED; return m_commands; }
std::vector<std::uint8_t> GbePeer::MicrocodeImage() const { GBE_LOCKED; return m_microcode; }
bool GbePeer::MicrocodeComplete() const { GBE_LOCKED; return m_microcodeDone; }
std::vector<std::uint8_t> GbePeer::Fpga() const { GBE_LOCKED; return m_fpga; }
std::uint32_t GbePeer::FpgaTotal() const { GBE_LOCKED; return m_fpgaTotal; }
bool GbePeer::FpgaComplete() const { GBE_LOCKED; return m_fpgaDone; }
std::vector<std::uint8_t> GbePeer::FpgaKinds() const { GBE_LOCKED; return m_kinds; }
std::string GbePeer::CommandLine() const { GBE_LOCKED; return m_commandLine; }
std::vector<std::vector<std::uint8_t>> GbePeer::Answers() const { GBE_LOCKED; return m_answers; }

// Bytes outside the memory read as 0xFF; an address just below BoardMailbox wraps to a huge index
// and fails the same test.
std::vector<std::uint8_t> GbePeer::Memory(std::uint32_t address, std::uint32_t n) const
{
    GBE_LOCKED;
    std::vector<std::uint8_t> out;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t at = address + i - BoardMailbox;
        out.push_back(at < MemorySize ? m_memory[at] : 0xFF);
    }
    return out;
}

// Returns false while bit 0x40 still marks an earlier frame. A frame longer than FrameSize is cut,
// and a shorter one leaves the old bytes behind it.
bool GbePeer::PostRequest(const std::vector<std::uint8_t>& frame)
{
    GBE_LOCKED;
    if (Get(RpcFlags) & 0x40)
        return false;
    for (std::size_t i = 0; i < frame.size() && i < FrameSize; ++i)
        Set(Frame + i, frame[i]);
    m_awaitingAnswer = true;
    Set(RpcFlags, static_cast<std::uint8_t>(Get(RpcFlags) | 0x40));
    return true;
}

void GbePeer::SetBoardState(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t flags)
{
    GBE_LOCKED;
    Set(0, b0);
    Set(1, b1);
    Set(2, b2);
    Set(3, flags);
}

// Only the lowest bit of k counts: 0 gives bytes 1200 and 1201, 1 gives 1202 and 1203, and 2 is
// the first pair again.
void GbePeer::SetLink(unsigned k, std::uint8_t type, std::uint8_t value)
{
    GBE_LOCKED;
    Set(1200 + 2 * (k & 1), type);
    Set(1201 + 2 * (k & 1), value);
}

void GbePeer::SetValues(std::uint32_t a, std::uint16_t b, std::uint32_t c, std::uint16_t d, std::uint16_t e,
                        std::uint16_t f)
{
    GBE_LOCKED;
    auto put = [this](std::size_t at, std::uint32_t v, unsigned bytes) {
        for (unsigned i = 0; i < bytes; ++i)
            Set(at + i, static_cast<std::uint8_t>(v >> (8 * i)));
    };
    put(1188, a, 4);
    put(1192, b, 2);
    put(1194, c, 4);
    put(1198, d, 2);
    put(1204, e, 2);
    put(1206, f, 2);
}

void GbePeer::Poll(Board&)
{
    GBE_LOCKED;
    // Both 0x40 and 0x80 must be down before the frame is read as an answer; m_awaitingAnswer
    // makes that happen once per request.
    if (m_awaitingAnswer && (Get(RpcFlags) & 0xC0) == 0) {
        std::vector<std::uint8_t> frame(FrameSize);
        for (std::size_t i = 0; i < FrameSize; ++i)
            frame[i] = Get(Frame + i);
        // Bytes 8 and 9 hold the length, low byte first: 0x2C, 0x01 mean 300, cut to 292.
        const std::size_t length = std::min<std::size_t>(frame[8] | (frame[9] << 8), FrameSize);
        frame.resize(length);
        m_answers.push_back(std::move(frame));
        m_awaitingAnswer = false;
    }
    const std::uint8_t flags = Get(Flags);
    if ((flags & 0x80) == 0 || m_never)
        return;
    const std::uint8_t command = Get(Command);
    m_commands.push_back(command);
    std::uint8_t status = Execute(command);
    auto scripted = m_status.find(command);
    if (scripted != m_status.end())
        status = scripted->second;
    // The status goes in before the flags, since the PC may read it as soon as 0x80 is down.
    Set(Status, status);
    Set(Flags, static_cast<std::uint8_t>((flags & 0x1F) | (m_stuck ? 0x20 : 0)));
}

std::uint8_t GbePeer::Execute(std::uint8_t command)
{
    switch (command) {
    case 6:
        ++m_resets;
        // A reset drops what was loaded but keeps the start count, the command history and the
        // scripted statuses.
        std::fill(m_memory.begin(), m_memory.end(), 0);
        m_microcode.clear();
        m_fpga.clear();
        m_kinds.clear();
        m_commandLine.clear();
        m_nextChunk = 0;
        m_fpgaTotal = 0;
        m_microcodeDone = m_fpgaStarted = m_fpgaDone = false;
        return 0;
    case 7:
        ++m_starts;
        return 0;
    case 8:
        return PciAccess();
    default:
        // Commands up to 9 without a case of their own succeed with no effect.
        return command <= 9 ? 0 : 1;
    }
}

std::uint8_t GbePeer::PciAccess()
{
    std::uint8_t record[544];
    // The checks and the transfer work on one copy, so a change by the PC meanwhile cannot come
    // between them.
    for (std::size_t i = 0; i < sizeof record; ++i)
        record[i] = Get(Data + i);
    const std::uint8_t operation = record[0];
    const std::uint32_t address = Le(record + 4, 4);
    const std::uint32_t length = Le(record + 8, 4);
    // The 12-byte head leaves 532 of the 544 bytes for data. Testing the address against
    // BoardMailbox first keeps the subtraction from going below zero.
    if (length > 532 || address < BoardMailbox || address - BoardMailbox + length > MemorySize)
        return 1;
    const std::uint32_t at = address - BoardMailbox;
    if (operation == 1) {
        for (std::uint32_t i = 0; i < length; ++i)
            Set(Data + 12 + i, m_memory[at + i]);
        return 0;
    }
    if (operation != 0)
        return 1;
    std::copy(record + 12, record + 12 + length, m_memory.begin() + at);
    if (at == 0 && length != 0)
        BoardCommand(); // the command byte comes last
    return 0;
}

void GbePeer::BoardCommand()
{
    const std::uint8_t command = m_memory[0];
    std::uint8_t status;
    switch (command) {
    case 4:
    case 5:
        status = Chunk(command);
        break;
    case 20: {
        const auto* text = reinterpret_cast<const char*>(m_memory.data() + 2);
        m_commandLine.assign(text, strnlen(text, 128));
        status = 0;
        break;
    }
    default:
        status = 4;
        break;
    }
    auto fail = m_boardFail.find(command);
    if (fail != m_boardFail.end())
        status = fail->second;
    // The PC fetches this byte with a read operation; a scripted failure replaces it only after
    // the command has done its work.
    m_memory[1] = status;
}

std::uint8_t GbePeer::Chunk(std::uint8_t command)
{
    const std::uint8_t* m = m_memory.data();
    const std::uint32_t length = Le(m + 4, 2);
    const std::uint32_t sum = Le(m + 8, 4);
    const std::size_t dataAt = command == 4 ? 12 : 16;
    const std::uint32_t limit = command == 4 ? 512 : 516;
    if (length > limit)
        return 3;
    std::uint32_t actual = 0;
    for (std::uint32_t i = 0; i < length; ++i)
        actual += m[dataAt + i];
    if (actual != sum)
        return 1;
    if (command == 4) {
        const std::uint32_t number = Le(m + 2, 2);
        // An empty chunk numbered 0 ends the image.
        if (length == 0 && number == 0) {
            m_microcodeDone = true;
            return 0;
        }
        // Numbers count up from 0 after a reset; a repeat or a gap leaves the image as it was.
        if (number != m_nextChunk)
            return 2;
        ++m_nextChunk;
        m_microcode.insert(m_microcode.end(), m + dataAt, m + dataAt + length);
        return 0;
    }
    const std::uint8_t kind = m[2];
    const std::uint32_t total = Le(m + 12, 4);
    // Kind 1 opens an image at any time and drops one in progress. Kind 2 closes it, or is first
    // and last in one when none is open. Kind 0 needs an open image.
    if (kind == 1 || (kind == 2 && !m_fpgaStarted)) {
        m_fpga.clear();
        m_kinds.clear();
        m_fpgaStarted = true;
        m_fpgaDone = false;
        m_fpgaTotal = total;
    } else if (!m_fpgaStarted || kind > 2) {
        return 2;
    }
    if (total != m_fpgaTotal || (kind != 2 && length != 512) || (kind == 2 && length % 4 != 0))
        return 3;
    m_fpga.insert(m_fpga.end(), m + dataAt, m + dataAt + length);
    m_kinds.push_back(kind);
    if (kind == 2) {
        // The subtraction is unsigned, so min keeps it at 0 or above. The finished data must run 2
        // to 5 bytes past the total: for a total of 1000, chunks of 512 and 492 make 1004 and
        // pass.
        const std::size_t extra = m_fpga.size() - std::min<std::size_t>(m_fpga.size(), total);
        if (m_fpga.size() < total + 2 || extra > 5)
            return 3;
        m_fpgaDone = true;
        m_fpgaStarted = false;
    }
    return 0;
}

} // namespace Sim
