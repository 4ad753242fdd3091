#pragma once
// The main board as the PC sees it: a 32 KB shared RAM block laid out as
// _MMAP_COMRAM, and the microcode's side of the log area. The log writer
// appends big-endian records to the 2,020-byte pipe and moves the write
// position; the log-command responder takes a command from the mailbox,
// records it and frees the slot. Script hooks let a test stall the
// microcode, write garbage or a write position outside the pipe.
#include <HwOsBase/ComramProxy.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace Sim {

class Board {
public:
    Board();
    ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    _MMAP_COMRAM* Comram() { return m_comram; }
    // A proxy over the block, as the shared-RAM front end hands it out.
    std::shared_ptr<ComramProxy> Proxy() { return m_proxy; }

    // Microcode log writer.
    void SetPipeActive(bool active);
    bool ReaderAttached() const;
    std::uint32_t WritePosition() const;
    std::uint32_t ReadPosition() const;
    // Places both positions (a test starting a record near the ring's end).
    void SetPositions(std::uint32_t read, std::uint32_t write);
    // Writes any value, a position outside the pipe included.
    void SetWritePosition(std::uint32_t position);
    // Bytes free before the writer would reach the reader.
    std::uint32_t PipeRoom() const;
    // Appends one record of 20 + text bytes (at most 220); false when it does
    // not fit or is too long. Nothing moves while the writer is stalled.
    bool WriteLogRecord(std::uint32_t channel, std::uint32_t criticity, std::uint32_t fieldStamp,
                        std::uint32_t sequence, std::string_view text);
    // Appends raw bytes as the microcode would, wrapping at the ring's end.
    bool WriteRaw(const std::uint8_t* bytes, std::size_t length);
    void StallWriter(bool stalled) { m_writerStalled = stalled; }

    // Microcode log-command responder: takes the command in the mailbox (if
    // any), records it and frees the slot (0xFF). Returns whether it took one.
    bool RespondToLogCommand();
    void StallResponder(bool stalled) { m_responderStalled = stalled; }
    const std::vector<SYSLOG_CMD_CONTROL>& LogCommands() const { return m_commands; }
    void ClearLogCommands() { m_commands.clear(); }

private:
    _MMAP_COMRAM* m_comram;
    std::shared_ptr<ComramProxy> m_proxy;
    bool m_writerStalled = false;
    bool m_responderStalled = false;
    std::vector<SYSLOG_CMD_CONTROL> m_commands;
};

} // namespace Sim
