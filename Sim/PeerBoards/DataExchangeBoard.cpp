/*
 * Plays the sending side of a message exchange: it records and echoes messages, answers frame
 * requests and sends a codec info block, once or periodically. Incoming messages reach callbacks
 * registered on the exchange, which store what came under m_mutex and wake the waiting methods.
 * Replies are built from the stored frames under that same lock but sent after it is released.
 * m_sendMutex lets one send through at a time, whichever thread it comes from, and m_tickMutex
 * guards only the stop flag of the periodic sender.
 */
#include <Sim/PeerBoards/DataExchangeBoard.h>
#include <pthread.h>

#include <algorithm>

namespace Sim::PeerBoards {

namespace {

void PutBigEndian(unsigned char* out, std::uint32_t value)
{
    out[0] = static_cast<unsigned char>(value >> 24);
    out[1] = static_cast<unsigned char>(value >> 16);
    out[2] = static_cast<unsigned char>(value >> 8);
    out[3] = static_cast<unsigned char>(value);
}

} // namespace

DataExchangeBoard::DataExchangeBoard()
{
    m_exchange.SetListenerThreadName("sim-dataexch");
    m_requests.reserve(RequestsKept);
    // The block is 32 records of four words, and the first word of each holds its record number:
    // record 3 puts 3 in word 12.
    for (unsigned record = 0; record < 32; ++record)
        m_codecInfo[record * 4] = record;
}

// The ticker thread uses this object and must be joined before the members go; destroying a
// joinable std::thread would also end the program.
DataExchangeBoard::~DataExchangeBoard()
{
    // The exchange (the last member) goes first, so its listener never
    // answers with frames or locks already gone.
    StopCodecInfo();
}

bool DataExchangeBoard::Start(unsigned localPort, unsigned remotePort, const char* address)
{
    return m_exchange.Init(address, localPort, address, remotePort);
}

bool DataExchangeBoard::Start(const char* localAddress, unsigned localPort, const char* remoteAddress,
                              unsigned remotePort)
{
    return m_exchange.Init(localAddress, localPort, remoteAddress, remotePort);
}

void DataExchangeBoard::Record(Message m)
{
    {
        std::lock_guard lock(m_mutex);
        m_messages.push_back(std::move(m));
    }
    m_arrived.notify_all();
}

void DataExchangeBoard::Listen(unsigned id, bool echo)
{
    m_exchange.RegisterCallback(id, [this, id, echo](unsigned char* payload, unsigned size, void* header, unsigned headerLength) {
        // Record before answering, so whoever sees the echo also sees the message here.
        Record({id, std::vector<unsigned char>(payload, payload + size),
                std::vector<unsigned char>(static_cast<unsigned char*>(header),
                                           static_cast<unsigned char*>(header) + headerLength)});
        if (echo) {
            std::lock_guard send(m_sendMutex);
            m_exchange.Send(id, reinterpret_cast<const char*>(payload), size, static_cast<unsigned char*>(header),
                            headerLength);
        }
    });
}

// Counts every message since construction, not just new ones, because nothing here removes any.
// Messages that came before the call satisfy it at once; false means the time ran out.
bool DataExchangeBoard::WaitFor(std::size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_arrived.wait_for(lock, timeout, [&] { return m_messages.size() >= count; });
}

std::vector<DataExchangeBoard::Message> DataExchangeBoard::Messages() const
{
    std::lock_guard lock(m_mutex);
    return m_messages;
}

void DataExchangeBoard::ServeFrames()
{
    m_exchange.RegisterCallback(FrameRequestId, [this](unsigned char* payload, unsigned size, void*, unsigned) {
        AnswerRequest(payload, size);
    });
}

// Each mask bit asks one recorder for a frame: 0x00000005 asks recorders 0 and 2. A recorder with
// nothing to send is passed over without a reply.
void DataExchangeBoard::AnswerRequest(const unsigned char* payload, unsigned size)
{
    // A request is one 32-bit big-endian mask; anything else is not one.
    if (size != 4)
        return;
    // Widening before the shift matters: a plain byte promotes to int, and 0x80 shifted by 24 does
    // not fit in one.
    const std::uint32_t mask = (std::uint32_t{payload[0]} << 24) | (std::uint32_t{payload[1]} << 16) |
                               (std::uint32_t{payload[2]} << 8) | std::uint32_t{payload[3]};
    std::vector<std::pair<unsigned, Frame>> answers;
    {
        std::lock_guard lock(m_mutex);
        if (m_requests.size() >= RequestsKept)
            m_requests.erase(m_requests.begin(), m_requests.begin() + RequestsKept / 2);
        m_requests.push_back(mask);
        // Counted apart from m_requests, whose older half is dropped when full, so
        // WaitForFrameRequests can still reach a high count.
        ++m_requestsReceived;
        for (unsigned recorder = 0; recorder < Recorders; ++recorder) {
            if (!(mask & (1u << recorder)))
                continue;
            if (const auto cycle = m_cycles.find(recorder); cycle != m_cycles.end()) {
                Cycle& c = cycle->second;
                // Ids start at 1 and pick frames in turn: with three frames, ids 1, 2, 3, 4 take
                // indexes 0, 1, 2, 0. An empty frame uses up its id but sends nothing, which the
                // receiver sees as a gap.
                const std::uint32_t id = ++c.sent;
                if (!c.frames[(id - 1) % c.frames.size()].empty())
                    answers.emplace_back(recorder, Frame{id, c.frames[(id - 1) % c.frames.size()]});
                continue;
            }
            const auto found = m_frames.find(recorder);
            if (found != m_frames.end() && !found->second.bytes.empty())
                answers.emplace_back(recorder, found->second);
        }
    }
    m_arrived.notify_all();
    for (const auto& [recorder, frame] : answers) {
        // Three big-endian words: recorder at offset 0, frame id at 4, byte count at 8.
        unsigned char header[FrameHeaderSize];
        PutBigEndian(header, recorder);
        PutBigEndian(header + 4, frame.id);
        PutBigEndian(header + 8, static_cast<std::uint32_t>(frame.bytes.size()));
        std::lock_guard send(m_sendMutex);
        if (m_exchange.Send(FrameId, reinterpret_cast<const char*>(frame.bytes.data()),
                            static_cast<unsigned>(frame.bytes.size()), header, FrameHeaderSize))
            ++m_framesSent;
    }
}

// Ends any cycle for the recorder. The same id and bytes then answer each request until changed;
// bytes beyond MaxFrameSize are cut off.
void DataExchangeBoard::SetFrame(unsigned recorder, std::uint32_t frameId, std::vector<unsigned char> bytes)
{
    if (bytes.size() > MaxFrameSize)
        bytes.resize(MaxFrameSize);
    std::lock_guard lock(m_mutex);
    m_cycles.erase(recorder);
    m_frames[recorder] = Frame{frameId, std::move(bytes)};
}

void DataExchangeBoard::ClearFrame(unsigned recorder)
{
    std::lock_guard lock(m_mutex);
    m_frames.erase(recorder);
    m_cycles.erase(recorder);
}

void DataExchangeBoard::CycleFrames(unsigned recorder, std::vector<std::vector<unsigned char>> frames)
{
    for (auto& bytes : frames)
        if (bytes.size() > MaxFrameSize)
            bytes.resize(MaxFrameSize);
    std::lock_guard lock(m_mutex);
    m_frames.erase(recorder);
    m_cycles.erase(recorder);
    // An empty list leaves the recorder silent. Storing it would make AnswerRequest take a
    // remainder by zero.
    if (!frames.empty())
        m_cycles[recorder] = Cycle{std::move(frames), 0};
}

std::vector<std::uint32_t> DataExchangeBoard::FrameRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

bool DataExchangeBoard::WaitForFrameRequests(std::size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_arrived.wait_for(lock, timeout, [&] { return m_requestsReceived >= count; });
}

void DataExchangeBoard::SetCodecInfo(const std::array<std::uint32_t, 128>& words)
{
    std::lock_guard lock(m_mutex);
    m_codecInfo = words;
}

// The words are copied to a local block under m_mutex, so SetCodecInfo cannot change them halfway
// and no send happens with that lock held.
bool DataExchangeBoard::SendCodecInfo()
{
    unsigned char block[CodecInfoSize];
    {
        std::lock_guard lock(m_mutex);
        for (unsigned k = 0; k < m_codecInfo.size(); ++k)
            PutBigEndian(block + 4 * k, m_codecInfo[k]);
    }
    std::lock_guard send(m_sendMutex);
    const bool sent = m_exchange.Send(CodecInfoId, reinterpret_cast<const char*>(block), CodecInfoSize);
    if (sent)
        ++m_codecInfoSent;
    return sent;
}

void DataExchangeBoard::SendCodecInfoEvery(std::chrono::milliseconds period)
{
    // The old ticker has to be joined first, since assigning to a joinable std::thread ends the
    // program. It also must have seen the stop flag before the flag is reset.
    StopCodecInfo();
    {
        std::lock_guard lock(m_tickMutex);
        m_stopTicks = false;
    }
    m_ticker = std::thread([this, period] {
        std::unique_lock lock(m_tickMutex);
        while (!m_stopTicks) {
            // Unlocked while sending, so StopCodecInfo can set the flag meanwhile. The first block
            // goes out at once, not after a period.
            lock.unlock();
            SendCodecInfo();
            lock.lock();
            // The flag ends this wait early, so stopping does not take a whole period.
            m_tick.wait_for(lock, period, [this] { return m_stopTicks; });
        }
    });
    pthread_setname_np(m_ticker.native_handle(), "sim-codecinfo");
}

// Returns once the ticker has finished, including a send already under way. Without a ticker the
// join is skipped.
void DataExchangeBoard::StopCodecInfo()
{
    {
        std::lock_guard lock(m_tickMutex);
        m_stopTicks = true;
    }
    m_tick.notify_all();
    if (m_ticker.joinable())
        m_ticker.join();
}

bool DataExchangeBoard::SendRaw(unsigned id, const std::vector<unsigned char>& payload,
                                const std::vector<unsigned char>& userHeader)
{
    std::lock_guard send(m_sendMutex);
    return m_exchange.Send(id, reinterpret_cast<const char*>(payload.data()), static_cast<unsigned>(payload.size()),
                           userHeader.empty() ? nullptr : userHeader.data(), static_cast<unsigned>(userHeader.size()));
}

} // namespace Sim::PeerBoards
