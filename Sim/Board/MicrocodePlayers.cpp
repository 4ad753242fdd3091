// The simulated microcode's players and physical video outputs.
#include "Sim/MicrocodePlayers.h"

namespace Sim {

namespace {

// Keeps what the PC last sent to each player and video output. The constructor registers one
// handler for the commands the two tests accept; it sorts each call into m_players or m_outputs,
// where Take files it by unit number. The query methods read these records under the same m_lock.
// Information blocks go the other way, written straight through m_microcode.
constexpr std::uint8_t VideoOutputCommands[] = {19, 20, 25, 26, 27, 179};
constexpr std::size_t UnitOffset = 4;
constexpr std::size_t KeptUnitLog = 1024;

} // namespace

// The gaps at 71 and 73 matter: the recorders register those two commands.
bool MicrocodePlayers::IsPlayerCommand(std::uint8_t command)
{
    return (command >= 40 && command <= 65) || command == 70 || command == 72 || command == 74;
}

bool MicrocodePlayers::IsVideoOutputCommand(std::uint8_t command)
{
    for (std::uint8_t c : VideoOutputCommands)
        if (c == command)
            return true;
    return false;
}

std::vector<std::uint8_t> MicrocodePlayers::Commands() const
{
    std::vector<std::uint8_t> commands;
    // The counter is wider than a byte, because an 8-bit one would never reach 256 and the loop
    // would not end.
    for (unsigned c = 0; c < 256; ++c)
        if (IsPlayerCommand(static_cast<std::uint8_t>(c)) || IsVideoOutputCommand(static_cast<std::uint8_t>(c)))
            commands.push_back(static_cast<std::uint8_t>(c));
    return commands;
}

MicrocodePlayers::MicrocodePlayers(Microcode& microcode) : m_microcode(microcode)
{
    for (std::uint8_t command : Commands())
        m_microcode.Handle(command, [this](const Microcode::Call& call) {
            return IsPlayerCommand(call.command) ? Take(m_players, MaxPlayer, call)
                                                 : Take(m_outputs, MaxVideoOutput, call);
        });
}

// Walks the same list as the constructor, so no handler that captures this stays behind.
MicrocodePlayers::~MicrocodePlayers()
{
    for (std::uint8_t command : Commands())
        m_microcode.Handle(command, nullptr);
}

Board::Reply MicrocodePlayers::Take(std::map<unsigned, Unit>& units, unsigned maxUnit, const Microcode::Call& call)
{
    const unsigned unit = call.U8(UnitOffset);
    // Tested before the map is indexed, so a bad number creates no entry.
    if (unit > maxUnit)
        return Microcode::Error(Microcode::UnitOutOfRange);
    std::lock_guard<std::mutex> guard(m_lock);
    Unit& kept = units[unit];
    // Only the newest parameters of a command are kept, while order also records repeats.
    kept.last[call.command] = call.params;
    // At 1024 entries the oldest 512 go at once, so the shift is paid once in 512 calls.
    if (kept.order.size() >= KeptUnitLog)
        kept.order.erase(kept.order.begin(), kept.order.begin() + KeptUnitLog / 2);
    kept.order.push_back(call.command);
    return Microcode::Answer();
}

// Returns a copy, valid after the lock is released. The result is empty for a unit that has had no
// command and for a command that unit has not had.
std::optional<std::vector<std::uint8_t>> MicrocodePlayers::Find(const std::map<unsigned, Unit>& units, unsigned unit,
                                                              std::uint8_t command) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = units.find(unit);
    if (found == units.end())
        return std::nullopt;
    auto params = found->second.last.find(command);
    if (params == found->second.last.end())
        return std::nullopt;
    return params->second;
}

std::optional<std::vector<std::uint8_t>> MicrocodePlayers::PlayerParams(unsigned unit, std::uint8_t command) const
{
    return Find(m_players, unit, command);
}

std::optional<std::vector<std::uint8_t>> MicrocodePlayers::OutputParams(unsigned unit, std::uint8_t command) const
{
    return Find(m_outputs, unit, command);
}

// Oldest first, and without the entries Take has already dropped.
std::vector<std::uint8_t> MicrocodePlayers::PlayerCommands(unsigned unit) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = m_players.find(unit);
    return found == m_players.end() ? std::vector<std::uint8_t>{} : found->second.order;
}

// block60 must point to PlayerInfoSize readable bytes. A unit above MaxPlayer is ignored without
// notice.
void MicrocodePlayers::SetPlayerInfo(unsigned unit, const void* block60)
{
    if (unit <= MaxPlayer)
        m_microcode.Write(PlayerInfoOffset + PlayerInfoSize * unit, block60, PlayerInfoSize);
}

void MicrocodePlayers::SetOutputInfo(unsigned unit, const void* block22)
{
    if (unit <= MaxVideoOutput)
        m_microcode.Write(OutputInfoOffset + OutputInfoSize * unit, block22, OutputInfoSize);
}

} // namespace Sim
