#pragma once
// The microcode's side of the audio control block: it publishes its
// configuration code (64, 96 or 192), plays the state byte (free, busy for a
// while or for ever, asking for all tables), takes a request once the PC has
// released the block (request byte set, lock byte clear) by recording the
// payload and clearing the request byte, and writes peak codes.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Sim {

class Board;
class Microcode;

class AudioPeer {
public:
    static constexpr std::size_t BlockOffset = 0x2004;
    static constexpr std::size_t PeaksOffset = 0xB00;
    static constexpr std::size_t PayloadSize = 0xB00 - 4;

    struct Request {
        std::uint8_t bits;
        std::vector<std::uint8_t> payload; // block bytes from 4 as they stood
    };

    // A family of the microcode engine for the engine's life.
    static std::shared_ptr<AudioPeer> Attach(Microcode& microcode, std::uint8_t code = 64);

    void SetCode(std::uint8_t code);
    void SetFree();
    // Busy for a while (then free) or, with a negative time, for ever.
    void SetBusy(std::chrono::milliseconds time);
    void AskAllTables();
    // Holding: requests stay in the block (request byte kept).
    void Hold(bool hold);
    void WritePeaks(const std::vector<std::uint8_t>& codes);
    std::vector<Request> Requests() const;
    void ClearRequests();
    // One pass (the poll hook's work).
    void Poll(Board& board);

private:
    std::uint8_t* Block() const { return m_window + BlockOffset; }

    mutable std::mutex m_lock;
    std::uint8_t* m_window = nullptr;
    bool m_hold = false;
    bool m_busyForever = false;
    std::chrono::steady_clock::time_point m_busyUntil{};
    bool m_busy = false;
    std::vector<Request> m_requests;
};

} // namespace Sim
