#pragma once
// The board's side of the fragmented UDP data exchange: a second
// UdpDataExchange that keeps every message it receives and can answer.
//
// As the main board it also plays the two services the control PC relies on
// (port 60100 of the board at .6): now and then it sends the codec-module
// information (message 0, 512 bytes), and it answers every frame request
// (message 1, a 32-bit big-endian recorder mask) with one message 2 per
// requested recorder that has a frame: a 12-byte big-endian user header
// (recorder, frame id, size) followed by the frame's bytes. Tests fill the
// frame of each recorder.
#include <QRV/Communication/UdpDataExchange.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Sim::PeerBoards {

class DataExchangeBoard {
public:
    struct Message {
        unsigned id;
        std::vector<unsigned char> payload;
        std::vector<unsigned char> userHeader;
    };

    // Message ids of the board's link with the control PC.
    static constexpr unsigned CodecInfoId = 0;
    static constexpr unsigned FrameRequestId = 1;
    static constexpr unsigned FrameId = 2;
    static constexpr unsigned CodecInfoSize = 512;
    static constexpr unsigned FrameHeaderSize = 12;
    // The largest frame the board ever sends (one slot of the PC).
    static constexpr unsigned MaxFrameSize = 204800;
    static constexpr unsigned Recorders = 32; // bits of a request mask

    // Receives on 127.0.0.1 (port 0 picks one) and sends to the control PC's port.
    DataExchangeBoard();
    ~DataExchangeBoard();
    DataExchangeBoard(const DataExchangeBoard&) = delete;
    DataExchangeBoard& operator=(const DataExchangeBoard&) = delete;

    bool Start(unsigned localPort, unsigned remotePort, const char* address = "127.0.0.1");
    // The board at its own address (the board network's .6) talking to the PC's.
    bool Start(const char* localAddress, unsigned localPort, const char* remoteAddress, unsigned remotePort);
    unsigned Port() const { return m_exchange.GetLocalPort(); }
    QRV::Communication::UdpExchange::UdpDataExchange& Exchange() { return m_exchange; }

    // Records messages of this id (and echoes them back when asked).
    void Listen(unsigned id, bool echo = false);
    // Waits (bounded) until `count` messages have arrived.
    bool WaitFor(std::size_t count, std::chrono::milliseconds timeout);
    std::vector<Message> Messages() const;

    // --- The main board's services -------------------------------------
    // Answers frame requests from now on (the requests are recorded too).
    void ServeFrames();
    // The frame a request for `recorder` is answered with; replaced by the
    // next call. Bytes beyond MaxFrameSize are cut.
    void SetFrame(unsigned recorder, std::uint32_t frameId, std::vector<unsigned char> bytes);
    void ClearFrame(unsigned recorder);
    // A recorder whose picture moves: each request for it is answered with
    // the next of `frames` (in turn) under the next frame id (1, 2, ...).
    // Replaces a frame set with SetFrame; no frames clears it.
    void CycleFrames(unsigned recorder, std::vector<std::vector<unsigned char>> frames);
    // Request masks received, oldest first: the last RequestsKept (a
    // simulated run's thumbnails ask for frames for as long as it runs);
    // frames sent so far. The wait counts every request received.
    static constexpr std::size_t RequestsKept = 8192;
    std::vector<std::uint32_t> FrameRequests() const;
    unsigned FramesSent() const { return m_framesSent.load(); }
    bool WaitForFrameRequests(std::size_t count, std::chrono::milliseconds timeout);

    // The codec-module information: 32 records of four words, sent
    // big-endian. Starts as record i = {i, 0, 0, 0}.
    void SetCodecInfo(const std::array<std::uint32_t, 128>& words);
    // Sends message 0 once now (true when it went out).
    bool SendCodecInfo();
    // Sends message 0 every `period` from a thread of its own, the first at once.
    void SendCodecInfoEvery(std::chrono::milliseconds period);
    void StopCodecInfo();
    unsigned CodecInfoSent() const { return m_codecInfoSent.load(); }

    // Sends any message (a malformed one included) to the PC, serialised with
    // the board's own sends so that fragments never interleave.
    bool SendRaw(unsigned id, const std::vector<unsigned char>& payload,
                 const std::vector<unsigned char>& userHeader = {});

private:
    struct Frame {
        std::uint32_t id = 0;
        std::vector<unsigned char> bytes;
    };
    void Record(Message m);
    void AnswerRequest(const unsigned char* payload, unsigned size);

    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<Message> m_messages;
    std::vector<std::uint32_t> m_requests;
    std::size_t m_requestsReceived = 0;
    std::map<unsigned, Frame> m_frames;
    struct Cycle {
        std::vector<std::vector<unsigned char>> frames;
        std::uint32_t sent = 0;
    };
    std::map<unsigned, Cycle> m_cycles;
    std::array<std::uint32_t, 128> m_codecInfo{};
    std::atomic<unsigned> m_framesSent{0};
    std::atomic<unsigned> m_codecInfoSent{0};

    std::mutex m_sendMutex; // one message on the wire at a time

    std::mutex m_tickMutex;
    std::condition_variable m_tick;
    bool m_stopTicks = false;
    std::thread m_ticker;

    // Last, so it is destroyed (its listener joined) before everything above.
    QRV::Communication::UdpExchange::UdpDataExchange m_exchange;
};

} // namespace Sim::PeerBoards
