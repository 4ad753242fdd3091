#pragma once
// The simulated microcode's 12 recorders.
//
// Mailbox commands 32, 34 to 36, 39, 69, 71, 73, 182, 183 and 186 take the
// unit at mailbox byte 4 (command 32 at byte 76), 0 to 11; beyond that they
// fail with UnitOutOfRange. Their parameter bytes are kept per unit.
//
// On every responder pass each recorder's request part (0x12E6 + 45n) is
// read, but only while its busy byte (24) is 0, and acted on when it differs
// from what was last acted on: request 3 starts recording (state Recording,
// and the answer part at 0x12FF + 45n written under its busy byte 19 with
// the start answer), 2 stops, 1 goes idle, 0 shuts down, 4 takes the
// sequence. The state goes to byte 8 of the information block (0x548 +
// 14n) under its busy byte 13. The analog timecode record at 0x12D0 is read
// as the PC writes it (words at 0 and 4) and written as the microcode does
// (word at 8, bytes at 12 and 13).
#include "Sim/Microcode.h"

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace Sim {

class MicrocodeRecorders {
public:
    static constexpr unsigned MaxRecorder = 11;
    static constexpr std::size_t InfoOffset = 0x548;
    static constexpr std::size_t InfoSize = 14;
    static constexpr std::size_t InfoBusy = 13;
    static constexpr std::size_t AnalogTcOffset = 0x12D0;
    static constexpr std::size_t RequestOffset = 0x12E6;
    static constexpr std::size_t AnswerOffset = 0x12FF;
    static constexpr std::size_t UnitStride = 45;
    static constexpr std::size_t RequestSize = 25;
    static constexpr std::size_t RequestBusy = 24;
    static constexpr std::size_t AnswerBusy = 19;

    enum class Request : std::uint8_t { ShutDown = 0, GoIdle = 1, Stop = 2, Start = 3, Sequence = 4 };
    // The recorder states the simulated microcode reports (low 4 bits of
    // the information block's state byte).
    enum class State : std::uint8_t { ShutDown = 0, Idle = 1, Stopped = 2, Recording = 3 };

    // What the microcode answers when a recording starts.
    struct StartAnswer {
        std::uint8_t status = 0;
        std::uint16_t value = 0;
        std::uint32_t firstField = 0;
        std::uint32_t vitc = 0;
        std::uint32_t ltc = 0;
        std::uint8_t vitcByte1 = 0, ltcByte1 = 0, vitcByte2 = 0, ltcByte2 = 0;
    };
    // One request as the microcode took it.
    struct Taken {
        unsigned unit;
        std::array<std::uint8_t, RequestSize> part; // busy byte included (0)
        std::uint8_t Level() const { return part[15]; }
    };

    explicit MicrocodeRecorders(Microcode& microcode);
    ~MicrocodeRecorders();
    MicrocodeRecorders(const MicrocodeRecorders&) = delete;
    MicrocodeRecorders& operator=(const MicrocodeRecorders&) = delete;

    static bool IsRecorderCommand(std::uint8_t command);
    std::optional<std::vector<std::uint8_t>> Params(unsigned unit, std::uint8_t command) const;
    template <typename T>
    std::optional<T> Record(unsigned unit, std::uint8_t command) const
    {
        auto bytes = Params(unit, command);
        if (!bytes || bytes->size() < sizeof(T))
            return std::nullopt;
        T record;
        std::memcpy(&record, bytes->data(), sizeof(T));
        return record;
    }

    std::vector<Taken> TakenRequests() const;
    std::optional<State> StateOf(unsigned unit) const;
    std::optional<std::uint16_t> Sequence(unsigned unit) const;
    void SetStartAnswer(unsigned unit, const StartAnswer& answer);
    // Writes the whole information block but its busy byte (word 1, word
    // 2, state, three information bytes, picture format), under busy 13.
    void SetInfo(unsigned unit, const std::array<std::uint8_t, InfoSize - 1>& block);
    // Script: the busy byte of the information block or the answer part
    // stays set (the microcode caught writing), until released.
    void HoldInfoBusy(unsigned unit, bool held);
    void HoldAnswerBusy(unsigned unit, bool held);
    // The analog timecode words the PC wrote (0 and 4), and the microcode's
    // reading (word at 8, bytes at 12 and 13).
    std::array<std::uint32_t, 2> AnalogTimecodeFromPc();
    void SetAnalogTimecode(std::uint32_t value, std::uint8_t byte1, std::uint8_t byte2);

private:
    struct Unit {
        std::map<std::uint8_t, std::vector<std::uint8_t>> last;
        std::optional<std::array<std::uint8_t, RequestSize>> acted;
        std::optional<State> state;
        std::optional<std::uint16_t> sequence;
        StartAnswer start;
        bool infoHeld = false;
        bool answerHeld = false;
    };
    Board::Reply Take(const Microcode::Call& call);
    void Poll();
    void Act(unsigned n, Unit& unit, const std::array<std::uint8_t, RequestSize>& part);
    void Hold(unsigned unit, bool held, bool Unit::*flag, std::size_t busyByte);
    void WriteState(unsigned n, State state, bool held);
    void WriteAnswer(unsigned n, const StartAnswer& answer, bool held);
    std::size_t RequestAt(unsigned n) const { return RequestOffset + UnitStride * n; }
    std::size_t AnswerAt(unsigned n) const { return AnswerOffset + UnitStride * n; }
    std::size_t InfoAt(unsigned n) const { return InfoOffset + InfoSize * n; }

    Microcode& m_microcode;
    mutable std::mutex m_lock;
    std::array<Unit, MaxRecorder + 1> m_units;
    std::vector<Taken> m_taken;
};

} // namespace Sim
