#pragma once
// A broadcast controller at the far end of a serial line: it sends Sony 9-pin
// commands (the bytes and their sum modulo 256) and Louth frames (STX, count,
// body, two's complement of the body's sum), and takes the server's answers
// apart, checking their checksums. The line is a DSP serial port of the
// simulated board or a file descriptor (the master of a pseudo-terminal).
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace Sim {

class Board;

class SerialController {
public:
    using Bytes = std::vector<std::uint8_t>;
    using SendFn = std::function<void(const Bytes&)>;
    using TakeFn = std::function<Bytes()>;

    struct Answer {
        Bytes frame;        // the whole frame as it came
        Bytes payload;      // command bytes (Sony) or body (Louth)
        bool checksumOk = false;
    };

    SerialController(SendFn send, TakeFn take);
    static SerialController OnBoard(Board& board, unsigned port);
    // The descriptor stays the caller's.
    static SerialController OnDescriptor(int fd);

    static Bytes SonyFrame(const Bytes& command);
    static Bytes LouthFrame(const Bytes& body);

    void SendRaw(const Bytes& bytes) { m_send(bytes); }
    void SendSony(const Bytes& command) { m_send(SonyFrame(command)); }
    void SendLouth(const Bytes& body) { m_send(LouthFrame(body)); }

    // One answer: a Sony answer's length is 2 + the low nibble of its first
    // byte + its checksum; a Louth answer's is 3 + its count. Empty when none
    // is complete within the time-out.
    std::optional<Answer> ReceiveSony(std::chrono::milliseconds timeout);
    std::optional<Answer> ReceiveLouth(std::chrono::milliseconds timeout);
    // Whatever has come and not been taken apart yet.
    Bytes Pending();

private:
    std::optional<Answer> Receive(std::chrono::milliseconds timeout,
                                  const std::function<std::size_t(const Bytes&)>& frameLength, bool louth);

    SendFn m_send;
    TakeFn m_take;
    Bytes m_pending;
};

} // namespace Sim
