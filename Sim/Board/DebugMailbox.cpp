/*
 * Answers debug requests left in shared memory by handing each to the provider registered for its
 * data id. A request is an id with 0xFFFFFFFF in the word after it; a poll reads the input, runs
 * the provider, stores the block and then puts the id in place of that mark. Faults set per id can
 * silence, delay or scramble the answer. One mutex covers the providers, faults and recorded
 * inputs.
 */
#include "Sim/DebugMailbox.h"
#include "Sim/SharedRam.h"

#include <HwOsBase/ComRam.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace Sim {
namespace {
std::uint32_t LoadBe32(std::uint8_t* at)
{
    // The shared words are big-endian: bytes 00 00 00 0E load as 0x0E000000 on a little-endian
    // host and swap to 14.
    const std::uint32_t raw = SharedRam::Load32(at);
    return __builtin_bswap32(raw);
}
void StoreBe32(std::uint8_t* at, std::uint32_t value)
{
    SharedRam::Store32(at, __builtin_bswap32(value));
}
} // namespace

DebugMailbox::Provider DebugMailbox::FixedBlock(std::vector<std::uint8_t> bytes)
{
    return [bytes = std::move(bytes)](const Input&, Block& block) {
        block.fill(0);
        std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), BlockSize), block.begin());
        return true;
    };
}

DebugMailbox::Provider DebugMailbox::ChunkedBlob(std::vector<std::uint8_t> blob)
{
    return [blob = std::move(blob)](const Input& input, Block& block) {
        block.fill(0);
        if (input[8] != 1) {
            block[4] = 0; // nothing asked: the reader starts again
            return true;
        }
        const unsigned chunk = input[4];
        const unsigned asked = (unsigned(input[5]) << 8) | input[6];
        const std::size_t offset = static_cast<std::size_t>(chunk) * ChunkMax;
        // The last chunk is cut to the bytes left, and a chunk beyond the end gets length 0, with
        // the source position held at the blob's end.
        const std::size_t length =
            offset < blob.size() ? std::min<std::size_t>({asked, ChunkMax, blob.size() - offset}) : 0;
        block[0] = static_cast<std::uint8_t>(chunk);
        block[1] = static_cast<std::uint8_t>(length >> 8);
        block[2] = static_cast<std::uint8_t>(length);
        block[4] = 2;
        std::copy_n(blob.begin() + static_cast<std::ptrdiff_t>(std::min(offset, blob.size())), length, block.begin() + 5);
        return true;
    };
}

DebugMailbox::DebugMailbox(Board& board, bool installHook) : m_board(board)
{
    Board::TakeRoom(m_inputs);
    m_guard->self = this;
    if (installHook) {
        // The hook keeps its own copy of m_guard and can outlive this object; the null check then
        // turns it into a no-op.
        board.AddPollHook([guard = m_guard](Board&) {
            std::lock_guard<std::mutex> alive(guard->lock);
            if (guard->self != nullptr)
                guard->self->Poll();
        });
    }
}

DebugMailbox::~DebugMailbox()
{
    // Waits for a hook poll in progress, so the object is not destroyed under it.
    std::lock_guard<std::mutex> alive(m_guard->lock);
    m_guard->self = nullptr;
}

void DebugMailbox::SetProvider(std::int32_t dataId, Provider provider)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Replacing a provider keeps the id's fault; an empty one removes the entry, fault included.
    if (provider)
        m_served[dataId].provider = std::move(provider);
    else
        m_served.erase(dataId);
}

void DebugMailbox::SetFault(std::int32_t dataId, Fault fault, unsigned polls)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // This may create an entry without a provider, which Poll treats as not served.
    Served& s = m_served[dataId];
    s.fault = fault;
    s.polls = polls;
    s.waited = 0;
}

bool DebugMailbox::Poll()
{
    std::uint8_t* mailbox = reinterpret_cast<std::uint8_t*>(m_board.Comram()) + Offset;
    if (LoadBe32(mailbox + 4) != 0xFFFFFFFFu)
        return false;
    const std::int32_t id = static_cast<std::int32_t>(LoadBe32(mailbox));
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_served.find(id);
    if (it == m_served.end() || !it->second.provider)
        return false;
    Served& s = it->second;
    if (s.fault == Fault::Silent)
        return false;
    // With polls at 3, two polls pass unanswered and the third answers; the count then restarts
    // for the next request.
    if (s.fault == Fault::Late && ++s.waited < s.polls)
        return false;
    s.waited = 0;
    Input input;
    for (unsigned i = 0; i < InputSize; ++i)
        input[i] = SharedRam::Load(mailbox + 1248 + i);
    Block block{};
    // The provider runs with m_lock held, so it must not call this mailbox's locking methods. If
    // it returns false, the request mark stays and a later poll tries again.
    if (!s.provider(input, block))
        return false;
    if (s.fault == Fault::RandomBytes)
        for (auto& b : block)
            b = static_cast<std::uint8_t>(m_random());
    m_inputs.push_back(input);
    Board::Trim(m_inputs);
    for (unsigned i = 0; i < BlockSize; ++i)
        SharedRam::Store(mailbox + 8 + i, block[i], std::memory_order_relaxed);
    // Stored after the block, since clearing the mark earlier would announce a half-written
    // answer.
    StoreBe32(mailbox + 4, static_cast<std::uint32_t>(id));
    ++m_answers;
    return true;
}

std::vector<DebugMailbox::Input> DebugMailbox::Inputs() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_inputs;
}

std::uint32_t DebugMailbox::Word(const Input& input, unsigned word)
{
    // Words past the input read as 0; otherwise bytes 00 00 01 14 give 276.
    if (word >= InputSize / 4)
        return 0;
    const std::uint8_t* p = input.data() + 4 * word;
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

unsigned DebugMailbox::Answers() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_answers;
}

void DebugMailbox::ClearInputs()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_inputs.clear();
}

} // namespace Sim
