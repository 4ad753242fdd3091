// The SDTI area as the microcode serves it. The FIFO layout is the board's:
// write index at 0, read index at 1, sixteen 8-byte slots from 4 (fields a,
// b, c, d, buffer count, first buffer) and fifteen 54-byte buffers from 132.
#include "Sim/MicrocodeSdti.h"

#include "Sim/Board.h"
#include "Sim/Microcode.h"
#include "Sim/SharedRam.h"

#include <algorithm>
#include <atomic>

namespace Sim {

namespace {

// Offsets within the area that Area() points to. Each FIFO takes 132 + 15 * 54 = 942 bytes, so the
// second one starts at 944. The blocks end right at their state bytes (1952 + 2048 = 4000 and 4068
// + 2048 = 6116), and the answer's 5 + 55 bytes from 4008 end at 4068, so no size can grow without
// moving what follows it.
constexpr std::size_t OutFifo = 0, InFifo = 944, RequestState = 1888, RequestCode = 1889, RequestRecord = 1890,
                      RequestCount = 1948, OutBlock = 1952, OutState = 4000, OutCommand = 4001, OutCount = 4004,
                      Answer = 4008, InBlock = 4068, InState = 6116, InCommand = 6117;
constexpr unsigned Block = 2048, Slots = 16, Buffers = 15, BufferSize = 54;

SharedRam::Cell Ref(std::uint8_t* p)
{
    return SharedRam::Cell(*p);
}

} // namespace

// The poll callback holds a shared_ptr, so the peer lives at least as long as the callback does.
// The board is captured by reference and has to outlive it.
std::shared_ptr<SdtiPeer> SdtiPeer::Attach(Microcode& microcode)
{
    Board& board = microcode.GetBoard();
    auto peer = std::make_shared<SdtiPeer>();
    peer->m_window = reinterpret_cast<std::uint8_t*>(board.Comram());
    microcode.AddPoll(peer.get(), [peer, &board] { peer->Poll(board); });
    return peer;
}

// The acquire load pairs with the release store in Set: whoever sees a new index or state byte
// also sees the bytes stored before it.
std::uint8_t SdtiPeer::Get(std::size_t offset) const
{
    return Ref(Area() + offset).load(std::memory_order_acquire);
}

// Since each store is a release, the order of Set calls is the order of publication. Callers write
// the data first and the index or state byte last.
void SdtiPeer::Set(std::size_t offset, std::uint8_t v)
{
    Ref(Area() + offset).store(v, std::memory_order_release);
}

// One pass under a single lock. The four steps take no lock themselves and rely on this one;
// locking m_lock again inside them would deadlock. The FIFO is drained completely, while each
// transfer machine moves by one transition at most per pass.
void SdtiPeer::Poll(Board&)
{
    std::lock_guard<std::mutex> guard(m_lock);
    TakeFifo();
    AnswerRequest();
    StepOutgoing();
    StepIncoming();
}

// Drains the FIFO the PC writes: every slot from the read index up to the write index becomes one
// entry of m_messages. Equal indexes mean an empty ring.
void SdtiPeer::TakeFifo()
{
    std::uint8_t read = Get(OutFifo + 1) % Slots;
    const std::uint8_t write = Get(OutFifo + 0) % Slots;
    while (read != write) {
        const std::size_t slot = OutFifo + 4 + 8 * read;
        // Field c is little-endian: the bytes 0x34, 0x12 give 0x1234.
        Message message{Get(slot), Get(slot + 1),
                        static_cast<std::uint16_t>(Get(slot + 2) | Get(slot + 3) << 8), Get(slot + 4), {}};
        // The count is held to 15 so that a message never takes the same buffer twice, and the
        // modulo keeps a stray first buffer inside the ring.
        const unsigned count = std::min<unsigned>(Get(slot + 5), Buffers);
        const unsigned first = Get(slot + 6) % Buffers;
        // The buffers wrap: first 14 with count 2 reads buffer 14, then buffer 0. Buffers are
        // copied whole, so the data is always a multiple of 54 bytes long, whatever part of the
        // last one was used.
        for (unsigned k = 0; k < count; ++k)
            for (unsigned i = 0; i < BufferSize; ++i)
                message.data.push_back(Get(OutFifo + 132 + BufferSize * ((first + k) % Buffers) + i));
        m_messages.push_back(std::move(message));
        read = static_cast<std::uint8_t>((read + 1) % Slots);
        // Moving the read index gives the slot and its buffers back to the writer, so it comes
        // only after the copy.
        Set(OutFifo + 1, read);
    }
}

// Hands over the messages collected so far and leaves the list empty, so each message is returned
// once.
std::vector<SdtiPeer::Message> SdtiPeer::TakeMessages()
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<Message> out;
    out.swap(m_messages);
    return out;
}

// Puts one message into the FIFO the PC reads. It returns false, with nothing written, when the
// ring has no free slot or too few free buffers; the caller may try again once the PC has moved
// the read index.
bool SdtiPeer::PostMessage(std::uint8_t a, std::uint8_t b, std::uint16_t c, std::uint8_t d,
                           const std::vector<std::uint8_t>& data)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Rounded up to whole buffers: 54 bytes need one, 55 need two. An empty message still takes
    // one.
    const unsigned needed = std::max<unsigned>(1, static_cast<unsigned>((data.size() + BufferSize - 1) / BufferSize));
    const std::uint8_t write = Get(InFifo + 0) % Slots;
    const std::uint8_t read = Get(InFifo + 1) % Slots;
    // With no message waiting, all buffers are free and filling restarts at buffer 0.
    unsigned next = 0, free = Buffers;
    if (write != read) {
        // The first free buffer follows those of the newest message: if that one starts at 13 and
        // has 3 buffers, next is (13 + 3) % 15 = 1.
        const std::size_t last = InFifo + 4 + 8 * ((write + Slots - 1) % Slots);
        next = (Get(last + 6) + Get(last + 5)) % Buffers;
        const unsigned oldest = Get(InFifo + 4 + 8 * read + 6) % Buffers;
        // Messages are waiting here, so next meeting the oldest message's first buffer means full,
        // not empty. With oldest 13 and next 1, buffers 13, 14 and 0 are in use and (13 + 15 - 1)
        // % 15 = 12 are free.
        free = next == oldest ? 0 : (oldest + Buffers - next) % Buffers;
    }
    // One slot always stays unused, because a write index that caught up with the read index would
    // look like an empty ring. The ring thus holds 15 messages.
    if ((write + 1) % Slots == read || needed > free)
        return false;
    const std::size_t slot = InFifo + 4 + 8 * write;
    Set(slot, a);
    Set(slot + 1, b);
    Set(slot + 2, static_cast<std::uint8_t>(c));
    Set(slot + 3, static_cast<std::uint8_t>(c >> 8));
    Set(slot + 4, d);
    Set(slot + 5, static_cast<std::uint8_t>(needed));
    Set(slot + 6, static_cast<std::uint8_t>(next));
    for (std::size_t i = 0; i < data.size(); ++i)
        Set(InFifo + 132 + BufferSize * ((next + i / BufferSize) % Buffers) + i % BufferSize, data[i]);
    // Written last: the new write index is what makes the slot and its buffers visible to the
    // reader.
    Set(InFifo + 0, static_cast<std::uint8_t>((write + 1) % Slots));
    return true;
}

// A negative code makes AnswerRequest echo the code of the request; any other value is answered as
// its low byte.
void SdtiPeer::SetAnswerCode(int code)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_answerCode = code;
}

std::vector<SdtiPeer::DataRequest> SdtiPeer::DataRequests() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

// Serves one data request: records it, writes the answer with the same 55-byte record, updates the
// running count and frees the request state. A cancelled request is only acknowledged with 0,
// neither answered nor counted.
void SdtiPeer::AnswerRequest()
{
    const std::uint8_t state = Get(RequestState);
    if (state == 254) { // cancelled by the PC
        Set(RequestState, 0);
        return;
    }
    // Read as signed, only 1 to 127 is a request to serve; 0 and 128 to 255 are left alone.
    if (static_cast<std::int8_t>(state) <= 0)
        return;
    DataRequest request{Get(RequestCode), std::vector<std::uint8_t>(55)};
    for (unsigned i = 0; i < 55; ++i)
        request.record[i] = Get(RequestRecord + i);
    Set(Answer + 0, 0);
    Set(Answer + 1, static_cast<std::uint8_t>(m_answerCode < 0 ? request.code : m_answerCode));
    Set(Answer + 2, 0);
    Set(Answer + 3, 0);
    Set(Answer + 4, 0);
    for (unsigned i = 0; i < 55; ++i)
        Set(Answer + 5 + i, request.record[i]);
    m_requests.push_back(std::move(request));
    ++m_requestCount;
    // The total goes out little-endian, low byte first.
    for (unsigned i = 0; i < 4; ++i)
        Set(RequestCount + i, static_cast<std::uint8_t>(m_requestCount >> (8 * i)));
    // Cleared last, so a PC that sees 0 finds the answer and the count complete.
    Set(RequestState, 0);
}

// Starts a transfer from the PC and drops any half-received data. From here StepOutgoing follows
// the PC's commands: 1 arms (state 1), 4 opens the stream (state 2), 8 offers a block (state 8
// once taken), 16 confirms it, and state 2 or 0 follows.
void SdtiPeer::Arm()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_receiving.clear();
    m_out = Out::ArmWait;
    Set(OutState, 128);
}

// State 16 stays up until StepOutgoing finds command 128. Bytes already received remain in
// m_receiving until the next Arm clears them.
void SdtiPeer::AbortOutgoing()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_out = Out::Idle;
    Set(OutState, 16);
}

// Holds the latest 16 transfers at most, oldest first; ReceivedCount also counts those dropped
// since.
std::vector<std::vector<std::uint8_t>> SdtiPeer::Received() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_received;
}

unsigned SdtiPeer::ReceivedCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_receivedCount;
}

// Counts the times the PC answered the armed state with command 2 instead of opening a stream.
unsigned SdtiPeer::EmptyRequests() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_empty;
}

// Reads a single atomic byte of the area, so it needs no lock.
std::uint8_t SdtiPeer::OutgoingState() const
{
    return Get(OutState);
}

// Each state waits for its own command value, so a command byte that stays unchanged over several
// polls is acted on once.
void SdtiPeer::StepOutgoing()
{
    const std::uint8_t command = Get(OutCommand);
    switch (m_out) {
    case Out::Idle:
        if (Get(OutState) == 16 && command == 128)
            Set(OutState, 0); // the PC saw the reset
        break;
    case Out::ArmWait:
        if (command == 1) {
            m_out = Out::Armed;
            Set(OutState, 1);
        }
        break;
    case Out::Armed:
        if (command == 4) {
            m_out = Out::Streaming;
            Set(OutState, 2);
        } else if (command == 2) {
            ++m_empty;
            m_out = Out::Idle;
            Set(OutState, 0);
        }
        break;
    case Out::Streaming:
        if (command == 8) {
            std::uint32_t count = 0;
            for (unsigned i = 0; i < 4; ++i)
                count |= std::uint32_t(Get(OutCount + i)) << (8 * i);
            // A count above the block size is cut to 2048, which keeps the copy inside the block
            // and makes it count as a full block.
            m_lastCount = std::min<std::uint32_t>(count, Block);
            for (std::uint32_t i = 0; i < m_lastCount; ++i)
                m_receiving.push_back(Get(OutBlock + i));
            m_out = Out::Taken;
            Set(OutState, 8);
        }
        break;
    case Out::Taken:
        if (command == 16) {
            // A block shorter than 2048 ends the transfer: 5000 bytes arrive as 2048, 2048 and
            // 904. Data of exactly 4096 bytes needs a third block with count 0, since a full block
            // always asks for another.
            if (m_lastCount < Block) {
                if (m_received.size() >= 16)
                    m_received.erase(m_received.begin());
                m_received.push_back(std::move(m_receiving));
                // A moved-from vector has no guaranteed content, so it is cleared before the next
                // transfer.
                m_receiving.clear();
                ++m_receivedCount;
                m_out = Out::Idle;
                Set(OutState, 0);
            } else {
                m_out = Out::Streaming;
                Set(OutState, 2);
            }
        }
        break;
    }
}

// Queued data waits until the PC asks with command 32; only the front entry is in transfer at a
// time.
void SdtiPeer::QueueIncoming(const std::vector<std::uint8_t>& data)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_queued.push_back(data);
}

// The front entry stays in the queue and is not counted as done. The next request offers it again
// from its first byte.
void SdtiPeer::AbortIncoming()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_in = In::Idle;
    m_inActive = false;
    Set(InState, 16);
}

unsigned SdtiPeer::IncomingDone() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_inDone;
}

std::uint8_t SdtiPeer::IncomingState() const
{
    return Get(InState);
}

// Needs a non-empty queue and the lock held. Copies the next 2048 bytes or what is left and sets
// state 128 only after them, so the PC never sees an offer before its bytes. The block's length is
// not written to the area.
void SdtiPeer::OfferBlock()
{
    const std::vector<std::uint8_t>& data = m_queued.front();
    const std::size_t n = std::min<std::size_t>(Block, data.size() - m_sent);
    for (std::size_t i = 0; i < n; ++i)
        Set(InBlock + i, data[m_sent + i]);
    m_sent += n;
    m_in = In::Offered;
    Set(InState, 128);
}

// Serves the queue to the PC: command 32 brings a block (state 128), 1 says the PC is reading
// (state 0), and 64 asks for the next block or, when none is left, for the end (state 16). After
// an end, command 1 has to bring the state back to 0 before 32 counts again.
void SdtiPeer::StepIncoming()
{
    const std::uint8_t command = Get(InCommand);
    const std::uint8_t state = Get(InState);
    switch (m_in) {
    case In::Idle:
        if (state == 16 && command == 1) {
            Set(InState, 0); // the PC armed again after an end
        } else if (state == 0 && command == 32 && !m_queued.empty()) {
            m_sent = 0;
            m_inActive = true;
            // An empty entry has no block to offer, so it ends at once with state 16 and counts as
            // done.
            if (m_queued.front().empty()) {
                m_queued.erase(m_queued.begin());
                m_inActive = false;
                ++m_inDone;
                Set(InState, 16);
            } else {
                OfferBlock();
            }
        }
        break;
    case In::Offered:
        if (command == 1) {
            m_in = In::Reading;
            Set(InState, 0);
        }
        break;
    case In::Reading:
        if (command == 64) {
            // The end depends on the bytes sent, so 4096 bytes take two blocks with no empty one
            // after them, unlike the other direction.
            if (m_sent < m_queued.front().size()) {
                OfferBlock();
            } else {
                m_queued.erase(m_queued.begin());
                m_inActive = false;
                ++m_inDone;
                m_in = In::Idle;
                Set(InState, 16);
            }
        }
        break;
    }
}

} // namespace Sim
