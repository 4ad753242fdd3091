#pragma once
// The microcode's side of the SDTI area: it reads the messages the PC posts
// in its FIFO and posts its own in the other, answers data requests, and
// plays both block transfers.
//
// Outgoing (PC to microcode): Arm() shows 128 until the PC answers 1, then 1;
// command 4 is answered with 2 (send blocks), each block announced with
// command 8 is taken by setting 8, command 16 then asks for the next block
// with 2, or ends the transfer with 0 after a block shorter than 2,048 bytes.
// Command 2 instead of 4 is a request without data, ended with 0.
// Incoming (microcode to PC): once the PC is armed (command 32) a queued
// transfer is offered a block at a time with 128; the PC's 1 makes the block
// readable (0), its 64 asks for the next; 16 ends the transfer. A reset (16
// after the PC's 128 or 1) returns to 0.
// Either direction can be aborted (16) at any time.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Sim {

class Board;
class Microcode;

class SdtiPeer {
public:
    static constexpr std::size_t AreaOffset = 0x4CE4;

    struct Message {
        std::uint8_t a, b;
        std::uint16_t c;
        std::uint8_t d;
        std::vector<std::uint8_t> data; // whole buffers, 54 bytes each
    };
    struct DataRequest {
        std::uint8_t code;
        std::vector<std::uint8_t> record; // 55 bytes
    };

    // A family of the microcode engine for the engine's life.
    static std::shared_ptr<SdtiPeer> Attach(Microcode& microcode);

    // Messages the PC posted, oldest first (taken from its FIFO on each pass).
    std::vector<Message> TakeMessages();
    // Posts a message in the incoming FIFO; false when it does not fit.
    bool PostMessage(std::uint8_t a, std::uint8_t b, std::uint16_t c, std::uint8_t d,
                     const std::vector<std::uint8_t>& data);

    // Data requests: each is recorded, counted and answered with this code
    // (the request's own when negative) and the request's record.
    void SetAnswerCode(int code);
    std::vector<DataRequest> DataRequests() const;

    void Arm();                 // outgoing: ready to receive
    void AbortOutgoing();
    // Completed outgoing transfers (the bytes of the last 16 kept), and
    // requests without data.
    std::vector<std::vector<std::uint8_t>> Received() const;
    unsigned ReceivedCount() const;
    unsigned EmptyRequests() const;
    std::uint8_t OutgoingState() const;

    void QueueIncoming(const std::vector<std::uint8_t>& data);
    void AbortIncoming();
    unsigned IncomingDone() const;
    std::uint8_t IncomingState() const;

    void Poll(Board& board);

private:
    enum class Out { Idle, ArmWait, Armed, Streaming, Taken };
    enum class In { Idle, Offered, Reading };

    std::uint8_t* Area() const { return m_window + AreaOffset; }
    std::uint8_t Get(std::size_t offset) const;
    void Set(std::size_t offset, std::uint8_t v);
    void TakeFifo();
    void AnswerRequest();
    void StepOutgoing();
    void StepIncoming();
    void OfferBlock();

    mutable std::mutex m_lock;
    std::uint8_t* m_window = nullptr;
    std::vector<Message> m_messages;
    int m_answerCode = -1;
    std::vector<DataRequest> m_requests;
    std::uint32_t m_requestCount = 0;

    Out m_out = Out::Idle;
    std::vector<std::uint8_t> m_receiving;
    std::uint32_t m_lastCount = 0;
    std::vector<std::vector<std::uint8_t>> m_received;
    unsigned m_receivedCount = 0;
    unsigned m_empty = 0;

    In m_in = In::Idle;
    std::vector<std::vector<std::uint8_t>> m_queued;
    std::size_t m_sent = 0; // of the transfer in progress
    bool m_inActive = false;
    unsigned m_inDone = 0;
};

} // namespace Sim
