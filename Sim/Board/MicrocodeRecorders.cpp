// The simulated microcode's recorders: mailbox commands and the request,
// answer and information blocks shared with the PC.
#include "Sim/MicrocodeRecorders.h"

#include <algorithm>

namespace Sim {

namespace {

// Plays the recorders, which the PC drives in two ways. Mailbox commands reach Take, which files
// their parameters by unit; request blocks in shared memory are found by Poll, which hands each
// new one to Act. Act changes the unit's state or sequence, and results go back through WriteState
// and WriteAnswer. Every block has a busy byte that is up while its contents change. m_lock guards
// the units and the request list, and Act, WriteState and WriteAnswer rely on the caller to hold
// it.
constexpr std::uint8_t RecorderCommands[] = {32, 34, 35, 36, 39, 69, 71, 73, 182, 183, 186};
constexpr std::uint8_t RecFromCommand = 32;
// This one command carries its unit number at byte 76 of the call instead of byte 4.
constexpr std::size_t RecFromUnitOffset = 76;
constexpr std::size_t UnitOffset = 4;
constexpr std::size_t TakenLimit = 1024;

// Stores low byte first: 0x01020304 becomes 04 03 02 01.
void Put32(std::uint8_t* at, std::uint32_t v)
{
    for (unsigned i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace

bool MicrocodeRecorders::IsRecorderCommand(std::uint8_t command)
{
    return std::find(std::begin(RecorderCommands), std::end(RecorderCommands), command) != std::end(RecorderCommands);
}

MicrocodeRecorders::MicrocodeRecorders(Microcode& microcode) : m_microcode(microcode)
{
    for (std::uint8_t command : RecorderCommands)
        m_microcode.Handle(command, [this](const Microcode::Call& call) { return Take(call); });
    m_microcode.AddPoll(this, [this] { Poll(); });
}

MicrocodeRecorders::~MicrocodeRecorders()
{
    m_microcode.RemovePolls(this);
    for (std::uint8_t command : RecorderCommands)
        m_microcode.Handle(command, nullptr);
}

Board::Reply MicrocodeRecorders::Take(const Microcode::Call& call)
{
    const unsigned unit = call.U8(call.command == RecFromCommand ? RecFromUnitOffset : UnitOffset);
    // m_units is indexed directly, so the range test has to come first.
    if (unit > MaxRecorder)
        return Microcode::Error(Microcode::UnitOutOfRange);
    std::lock_guard<std::mutex> guard(m_lock);
    m_units[unit].last[call.command] = call.params;
    return Microcode::Answer();
}

// Looks at every unit on each pass and acts on a request once. The same bytes left in place, or
// written again unchanged, do not count as a new request.
void MicrocodeRecorders::Poll()
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (unsigned n = 0; n <= MaxRecorder; ++n) {
        Unit& unit = m_units[n];
        // The PC holds the part while it writes it.
        if (m_microcode.At(RequestAt(n) + RequestBusy).load(std::memory_order_acquire) != 0)
            continue;
        // The comparison and Act both use this copy, so they see the same bytes whatever the PC
        // writes next.
        std::array<std::uint8_t, RequestSize> part;
        m_microcode.Read(RequestAt(n), part.data(), part.size());
        // A part changed under the read is taken on a later pass.
        if (part[RequestBusy] != 0 || m_microcode.At(RequestAt(n) + RequestBusy).load(std::memory_order_acquire) != 0)
            continue;
        // Before the first request there is nothing to compare with, so an all-zero block means no
        // request. After that, a block of zeros counts as a change like any other.
        if (unit.acted ? *unit.acted == part
                       : std::all_of(part.begin(), part.end(), [](std::uint8_t b) { return b == 0; }))
            continue;
        // Noted even if Act ignores the request, so an unknown one is not tried again on each
        // pass.
        unit.acted = part;
        Act(n, unit, part);
    }
}

void MicrocodeRecorders::Act(unsigned n, Unit& unit, const std::array<std::uint8_t, RequestSize>& part)
{
    // At 1024 entries the oldest 512 are dropped, so TakenRequests may not reach back to the first
    // request.
    if (m_taken.size() >= TakenLimit)
        m_taken.erase(m_taken.begin(), m_taken.begin() + TakenLimit / 2);
    m_taken.push_back({n, part});
    // Byte 15 selects the request. The first four cases go on to WriteState; the others return and
    // leave the information block alone.
    switch (static_cast<Request>(part[15])) {
    case Request::Start:
        unit.state = State::Recording;
        // The answer goes out before WriteState shows the recording state, so a reader that waits
        // for the state finds the answer in place.
        WriteAnswer(n, unit.start, unit.answerHeld);
        break;
    case Request::Stop:
        unit.state = State::Stopped;
        break;
    case Request::GoIdle:
        unit.state = State::Idle;
        break;
    case Request::ShutDown:
        unit.state = State::ShutDown;
        break;
    case Request::Sequence:
        // Low byte first: 0x34, 0x12 give 0x1234.
        unit.sequence = static_cast<std::uint16_t>(part[0] | (part[1] << 8));
        return;
    default:
        return; // a level the microcode does not know: ignored
    }
    WriteState(n, *unit.state, unit.infoHeld);
}

// The state takes the low four bits of byte 8 and the upper four are kept: 0x53 with a state of 1
// becomes 0x51. With held set, the busy byte stays up after the write until Hold lowers it.
void MicrocodeRecorders::WriteState(unsigned n, State state, bool held)
{
    m_microcode.At(InfoAt(n) + InfoBusy).store(1, std::memory_order_release);
    const std::uint8_t old = m_microcode.At(InfoAt(n) + 8).load(std::memory_order_relaxed);
    m_microcode.At(InfoAt(n) + 8).store(static_cast<std::uint8_t>((old & 0xF0) | static_cast<std::uint8_t>(state)),
                                      std::memory_order_relaxed);
    if (!held)
        m_microcode.At(InfoAt(n) + InfoBusy).store(0, std::memory_order_release);
}

void MicrocodeRecorders::WriteAnswer(unsigned n, const StartAnswer& answer, bool held)
{
    // The buffer ends just before the busy byte, so the Write below cannot lower it early. Bytes
    // not filled in go out as 0.
    std::uint8_t bytes[AnswerBusy] = {};
    bytes[0] = answer.status;
    bytes[1] = static_cast<std::uint8_t>(answer.value);
    bytes[2] = static_cast<std::uint8_t>(answer.value >> 8);
    Put32(bytes + 3, answer.firstField);
    Put32(bytes + 7, answer.vitc);
    Put32(bytes + 11, answer.ltc);
    bytes[15] = answer.vitcByte1;
    bytes[16] = answer.ltcByte1;
    bytes[17] = answer.vitcByte2;
    bytes[18] = answer.ltcByte2;
    m_microcode.At(AnswerAt(n) + AnswerBusy).store(1, std::memory_order_release);
    m_microcode.Write(AnswerAt(n), bytes, sizeof bytes);
    if (!held)
        m_microcode.At(AnswerAt(n) + AnswerBusy).store(0, std::memory_order_release);
}

// Empty for a unit out of range or a command it has not had; otherwise a copy.
std::optional<std::vector<std::uint8_t>> MicrocodeRecorders::Params(unsigned unit, std::uint8_t command) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (unit > MaxRecorder)
        return std::nullopt;
    auto found = m_units[unit].last.find(command);
    if (found == m_units[unit].last.end())
        return std::nullopt;
    return found->second;
}

std::vector<MicrocodeRecorders::Taken> MicrocodeRecorders::TakenRequests() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_taken;
}

// Also empty for a valid unit that has not yet had a request that sets a state.
std::optional<MicrocodeRecorders::State> MicrocodeRecorders::StateOf(unsigned unit) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return unit <= MaxRecorder ? m_units[unit].state : std::nullopt;
}

std::optional<std::uint16_t> MicrocodeRecorders::Sequence(unsigned unit) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return unit <= MaxRecorder ? m_units[unit].sequence : std::nullopt;
}

// Nothing is written to the PC here: the answer goes out with the unit's next start request, so it
// must be set before that.
void MicrocodeRecorders::SetStartAnswer(unsigned unit, const StartAnswer& answer)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (unit <= MaxRecorder)
        m_units[unit].start = answer;
}

// Writes the block as given and does not change the state that StateOf returns. A held busy byte
// stays up afterwards.
void MicrocodeRecorders::SetInfo(unsigned unit, const std::array<std::uint8_t, InfoSize - 1>& block)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (unit > MaxRecorder)
        return;
    m_microcode.At(InfoAt(unit) + InfoBusy).store(1, std::memory_order_release);
    m_microcode.Write(InfoAt(unit), block.data(), block.size());
    if (!m_units[unit].infoHeld)
        m_microcode.At(InfoAt(unit) + InfoBusy).store(0, std::memory_order_release);
}

void MicrocodeRecorders::HoldInfoBusy(unsigned unit, bool held)
{
    Hold(unit, held, &Unit::infoHeld, InfoAt(unit) + InfoBusy);
}

void MicrocodeRecorders::HoldAnswerBusy(unsigned unit, bool held)
{
    Hold(unit, held, &Unit::answerHeld, AnswerAt(unit) + AnswerBusy);
}

// The flag and the busy byte must belong to the same block. The byte changes at once, and the flag
// keeps later writes from lowering it. Both change under m_lock, so a hold cannot fall into the
// middle of a write made by Poll.
void MicrocodeRecorders::Hold(unsigned unit, bool held, bool Unit::*flag, std::size_t busyByte)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (unit > MaxRecorder)
        return;
    m_units[unit].*flag = held;
    m_microcode.At(busyByte).store(held ? 1 : 0, std::memory_order_release);
}

// The PC's two words take the first 8 bytes; SetAnalogTimecode writes from byte 8 on, so the two
// directions do not overlap.
std::array<std::uint32_t, 2> MicrocodeRecorders::AnalogTimecodeFromPc()
{
    return {m_microcode.ReadU32(AnalogTcOffset), m_microcode.ReadU32(AnalogTcOffset + 4)};
}

// Writes six bytes, the value low byte first and then the two single bytes.
void MicrocodeRecorders::SetAnalogTimecode(std::uint32_t value, std::uint8_t byte1, std::uint8_t byte2)
{
    std::uint8_t bytes[6];
    Put32(bytes, value);
    bytes[4] = byte1;
    bytes[5] = byte2;
    m_microcode.Write(AnalogTcOffset + 8, bytes, sizeof bytes);
}

} // namespace Sim
