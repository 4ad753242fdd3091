#pragma once
// The simulated main-board microcode: the mailbox engine the command
// families plug into. It sits on the board's command handlers and poll
// hooks: every command that reaches it is recorded (zone, number, flag byte
// 3 and a copy of the parameter bytes), a per-command script can delay it,
// leave it unanswered, hold it at 0xFF, fail it or replace its answer, and a
// command no family answers ends with the named error UnknownCommand.
//
// A family (version and information, global, players, recorders, and the
// families of other modules) registers its commands with Handle() and its
// per-pass work with AddPoll(); it answers from the posted bytes and may
// keep state of its own under its own lock. Families answer on the board's
// responder thread, so tests read their state through the families' own
// getters.
//
// The microcode's side reaches the window through Sim::SharedRam (atomic
// accesses) while the PC side uses plain volatile accesses: the two race on
// the shared bytes by design, as on the real board, each hand-over going
// through a status or busy byte.
#include "Sim/Board.h"
#include "Sim/SharedRam.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Sim {

class Microcode {
public:
    // Final statuses of the simulated microcode's own errors.
    static constexpr std::uint8_t Ok = 0x00;
    static constexpr std::uint8_t UnknownCommand = 0xE1;
    static constexpr std::uint8_t UnitOutOfRange = 0xE2;
    static constexpr std::size_t ParamsOffset = 4;
    // "Stuck at 0xFF": answered after about 24 days.
    static constexpr unsigned StuckMs = 0x7FFFFFFFu;

    // One command as it was posted.
    struct Call {
        std::size_t zone = 0;         // 0 the mailbox, 1 and 2 the command zones
        std::uint8_t command = 0;
        std::uint8_t flag = 0;        // byte 3 as posted
        std::vector<std::uint8_t> params; // bytes 4 to the end of the zone
        // Bytes 4 to the end of the zone as they stood when the answer was
        // delivered (before its data); empty until then.
        std::vector<std::uint8_t> answered;
        // Values at a mailbox offset (4 is the first parameter byte), in the
        // PC's byte order; 0 beyond the zone.
        std::uint8_t U8(std::size_t offset) const;
        std::uint16_t U16(std::size_t offset) const;
        std::uint32_t U32(std::size_t offset) const;
        std::uint32_t U32BigEndian(std::size_t offset) const;
        // A record laid out from a mailbox offset.
        template <typename T>
        T Record(std::size_t offset = ParamsOffset) const
        {
            T record{};
            if (offset >= ParamsOffset && offset - ParamsOffset + sizeof(T) <= params.size())
                std::memcpy(&record, params.data() + (offset - ParamsOffset), sizeof(T));
            return record;
        }
    };

    // What the microcode does with one command number, in place of its
    // family's answer. Only a delay still lets the family act on it.
    struct Script {
        unsigned delayMs = 0;             // 0xFF shown this long, then the family's answer
        bool silent = false;              // never answered: 0x80 stays
        bool stuck = false;               // taken, then 0xFF for good
        std::optional<std::uint8_t> status;             // fails with this status
        std::optional<std::vector<std::uint8_t>> reply; // answers 0 with these bytes from 4
    };

    using Family = std::function<Board::Reply(const Call&)>;

    explicit Microcode(Board& board);
    ~Microcode();
    Microcode(const Microcode&) = delete;
    Microcode& operator=(const Microcode&) = delete;

    Board& GetBoard() { return m_board; }
    // The window as the microcode reaches it.
    SharedRam::Cell At(std::size_t offset);
    void Write(std::size_t offset, const void* bytes, std::size_t length);
    void Read(std::size_t offset, void* bytes, std::size_t length);
    void WriteU32BigEndian(std::size_t offset, std::uint32_t value);
    std::uint32_t ReadU32(std::size_t offset);

    // A family answers `command`; an empty family hands it back to the
    // unknown-command error.
    void Handle(std::uint8_t command, Family family);
    // Work run on every responder pass, under a key to remove it by.
    void AddPoll(const void* key, std::function<void()> poll);
    void RemovePolls(const void* key);

    void SetScript(std::uint8_t command, const Script& script);
    void ClearScript(std::uint8_t command);

    std::vector<Call> Records() const;
    std::vector<Call> RecordsOf(std::uint8_t command) const;
    void ClearRecords();

    // Answers for the families.
    static Board::Reply Answer(std::vector<std::uint8_t> data = {}, unsigned offset = ParamsOffset);
    static Board::Reply Error(std::uint8_t status);

private:
    struct Polls;
    // One slot of the record of posted commands.
    struct Recorded;
    Board::Reply Dispatch(std::size_t zone, const std::vector<std::uint8_t>& posted);

    Board& m_board;
    mutable std::mutex m_lock;
    std::map<std::uint8_t, Family> m_families;
    std::map<std::uint8_t, Script> m_scripts;
    // The last commands posted, oldest first from m_recordNext - m_recordCount:
    // a ring whose room is taken (and written) at the start, so a run's
    // memory does not creep up while it fills.
    std::vector<Recorded> m_records;
    std::size_t m_recordNext = 0;
    std::size_t m_recordCount = 0;
    std::shared_ptr<Polls> m_polls;
};

} // namespace Sim
