#pragma once
// The simulated microcode's players and physical video outputs. Player
// commands 40 to 65, 70, 72 and 74 take the unit at mailbox byte 4 (0 to
// 23); video output commands 19, 20, 25, 26, 27 and 179 likewise (0 to 31).
// A unit beyond the range fails with UnitOutOfRange. The parameter bytes of
// the last command of each number are kept per unit, as posted from byte 4,
// so a test lays the command's record over them. The information blocks
// (players at 0x5F0 + 60n, video outputs at 0x108 + 22n) hold what tests set.
#include "Sim/Microcode.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace Sim {

class MicrocodePlayers {
public:
    static constexpr unsigned MaxPlayer = 23;
    static constexpr unsigned MaxVideoOutput = 31;
    static constexpr std::size_t PlayerInfoOffset = 0x5F0;
    static constexpr std::size_t PlayerInfoSize = 60;
    static constexpr std::size_t OutputInfoOffset = 0x108;
    static constexpr std::size_t OutputInfoSize = 22;

    explicit MicrocodePlayers(Microcode& microcode);
    ~MicrocodePlayers();
    MicrocodePlayers(const MicrocodePlayers&) = delete;
    MicrocodePlayers& operator=(const MicrocodePlayers&) = delete;

    static bool IsPlayerCommand(std::uint8_t command);
    static bool IsVideoOutputCommand(std::uint8_t command);

    // The bytes of the unit's last command `command`, from mailbox byte 4.
    std::optional<std::vector<std::uint8_t>> PlayerParams(unsigned unit, std::uint8_t command) const;
    std::optional<std::vector<std::uint8_t>> OutputParams(unsigned unit, std::uint8_t command) const;
    // The same bytes read as the command's record (placed from byte 4).
    template <typename T>
    std::optional<T> PlayerRecord(unsigned unit, std::uint8_t command) const
    {
        return AsRecord<T>(PlayerParams(unit, command));
    }
    template <typename T>
    std::optional<T> OutputRecord(unsigned unit, std::uint8_t command) const
    {
        return AsRecord<T>(OutputParams(unit, command));
    }
    // Commands the unit received, in order.
    std::vector<std::uint8_t> PlayerCommands(unsigned unit) const;

    void SetPlayerInfo(unsigned unit, const void* block60);
    void SetOutputInfo(unsigned unit, const void* block22);

private:
    template <typename T>
    static std::optional<T> AsRecord(const std::optional<std::vector<std::uint8_t>>& bytes)
    {
        if (!bytes || bytes->size() < sizeof(T))
            return std::nullopt;
        T record;
        std::memcpy(&record, bytes->data(), sizeof(T));
        return record;
    }
    struct Unit {
        std::map<std::uint8_t, std::vector<std::uint8_t>> last;
        std::vector<std::uint8_t> order;
    };
    Board::Reply Take(std::map<unsigned, Unit>& units, unsigned maxUnit, const Microcode::Call& call);
    std::optional<std::vector<std::uint8_t>> Find(const std::map<unsigned, Unit>& units, unsigned unit,
                                                  std::uint8_t command) const;
    std::vector<std::uint8_t> Commands() const;

    Microcode& m_microcode;
    mutable std::mutex m_lock;
    std::map<unsigned, Unit> m_players;
    std::map<unsigned, Unit> m_outputs;
};

} // namespace Sim
