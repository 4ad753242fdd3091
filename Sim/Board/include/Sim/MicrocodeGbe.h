#pragma once
// The gigabit network board behind the GBE area, as the main board's
// microcode relays it. A posted command (flag bit 7) is executed: 6 resets
// the board, 7 starts it, 8 is a PCI access to the board's memory, where the
// board's own mailbox lies at 0xF8000; the other numbers up to 9 are
// acknowledged. The status goes to byte 18, a read's data to the answer at
// byte 20 (from its byte 12), and bits 5 to 7 are cleared.
// The board mailbox takes command 4 (microcode chunks, numbered from 0, an
// empty chunk 0 ends the image), 5 (FPGA chunks: kind 1 first, 0 next, 2
// last, padded) and 20 (the command line); it answers 0, 1 for a bad byte
// sum, 2 for a chunk out of order and 3 for a bad size, and keeps the images
// for the tests. It also posts RPC request frames and takes their answers,
// and holds the board state, links, values and database states.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Sim {

class Board;
class Microcode;

class GbePeer {
public:
    static constexpr std::size_t AreaOffset = 0x3CE4;
    static constexpr std::uint32_t BoardMailbox = 0xF8000;
    static constexpr std::uint32_t MemorySize = 0x1000; // board memory modelled from the mailbox on

    // A family of the microcode engine for the engine's life.
    static std::shared_ptr<GbePeer> Attach(Microcode& microcode);

    // Scripts.
    void NeverComplete(bool never);
    void StickFlags(bool stuck);          // bit 5 stays set after a command
    void SetStatus(std::uint8_t command, std::uint8_t status); // a GBE command's answer
    void FailBoardCommand(std::uint8_t command, std::uint8_t status); // the board mailbox's answer

    unsigned Resets() const;
    unsigned Starts() const;
    std::vector<std::uint8_t> Commands() const;

    // What the board received.
    std::vector<std::uint8_t> MicrocodeImage() const;
    bool MicrocodeComplete() const;
    std::vector<std::uint8_t> Fpga() const; // as sent, padding included
    std::uint32_t FpgaTotal() const;
    bool FpgaComplete() const;
    std::vector<std::uint8_t> FpgaKinds() const;
    std::string CommandLine() const;
    std::vector<std::uint8_t> Memory(std::uint32_t address, std::uint32_t n) const;

    // RPC: a request frame from the board (false while one is waiting), and
    // the answers the PC sent.
    bool PostRequest(const std::vector<std::uint8_t>& frame);
    std::vector<std::vector<std::uint8_t>> Answers() const;

    void SetBoardState(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t flags);
    void SetLink(unsigned k, std::uint8_t type, std::uint8_t value);
    void SetValues(std::uint32_t a, std::uint16_t b, std::uint32_t c, std::uint16_t d, std::uint16_t e,
                   std::uint16_t f);

    void Poll(Board& board);

private:
    std::uint8_t Get(std::size_t offset) const;
    void Set(std::size_t offset, std::uint8_t v);
    std::uint8_t Execute(std::uint8_t command);
    std::uint8_t PciAccess();
    void BoardCommand();
    std::uint8_t Chunk(std::uint8_t command);

    mutable std::mutex m_lock;
    std::uint8_t* m_window = nullptr;
    bool m_never = false, m_stuck = false;
    std::map<std::uint8_t, std::uint8_t> m_status, m_boardFail;
    unsigned m_resets = 0, m_starts = 0;
    std::vector<std::uint8_t> m_commands;
    std::vector<std::uint8_t> m_memory = std::vector<std::uint8_t>(MemorySize, 0);
    std::vector<std::uint8_t> m_microcode, m_fpga, m_kinds;
    std::uint32_t m_nextChunk = 0, m_fpgaTotal = 0;
    bool m_microcodeDone = false, m_fpgaStarted = false, m_fpgaDone = false;
    std::string m_commandLine;
    bool m_awaitingAnswer = false;
    std::vector<std::vector<std::uint8_t>> m_answers;
};

} // namespace Sim
