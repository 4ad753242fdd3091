// The storage microcode behind the disk module.
#include "Sim/MicrocodeStorage.h"

#include "Sim/Board.h"
#include "Sim/Microcode.h"
#include "Sim/SharedRam.h"

#include <algorithm>
#include <atomic>

namespace Sim {

namespace {

SharedRam::Cell Ref(std::uint8_t* p)
{
    return SharedRam::Cell(*p);
}

// The low byte comes first: 512 gives 0, 2, 0, 0.
std::vector<std::uint8_t> Le32(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

} // namespace

// The length of a record by kind, including the two bytes for kind and index. 0 means the kind has
// no fixed length, which holds for kind 0 and for 12 and above.
std::size_t StoragePeer::RecordLength(std::uint8_t kind)
{
    static constexpr std::size_t Lengths[12] = {0, 55, 31, 41, 6, 23, 20, 49, 8, 18, 17, 14};
    return kind < 12 ? Lengths[kind] : 0;
}

// Kind 4 is 6 bytes long, so a 10-byte payload is cut to 4 and a 2-byte one gets two zeros after
// it. Kind 12 has no fixed length, so 3 payload bytes give a record of 5.
std::vector<std::uint8_t> StoragePeer::Record(std::uint8_t kind, std::uint8_t index,
                                              const std::vector<std::uint8_t>& payload)
{
    // The kind, the index and the payload, cut or zero-padded to the kind's
    // length when it has one.
    const std::size_t length = RecordLength(kind);
    std::vector<std::uint8_t> record(length != 0 ? length : 2 + payload.size(), 0);
    record[0] = kind;
    record[1] = index;
    // The subtraction cannot go below zero: the shortest fixed length is 6, and a record without
    // one has at least its two header bytes.
    std::copy_n(payload.begin(), std::min(payload.size(), record.size() - 2), record.begin() + 2);
    return record;
}

// Registers the handlers of the storage commands and the change-log poll. Each callback holds a
// shared_ptr that keeps the peer alive, and takes m_lock, because the setters and getters may be
// called from another thread.
std::shared_ptr<StoragePeer> StoragePeer::Attach(Microcode& microcode)
{
    Board& board = microcode.GetBoard();
    auto peer = std::make_shared<StoragePeer>();
    StoragePeer* p = peer.get();
    p->m_window = reinterpret_cast<std::uint8_t*>(board.Comram());
    microcode.Handle(176, [peer](const Microcode::Call&) {
        std::lock_guard<std::mutex> guard(peer->m_lock);
        ++peer->m_versionReads;
        Board::Reply reply;
        reply.data = peer->m_version;
        // Not ready is told by a 0 in byte 2 of the reply's own copy; m_version stays as set.
        // After NotReadyFor(3), three reads answer 0 there and the fourth gives the real byte.
        if (peer->m_neverReady || peer->m_notReady > 0) {
            if (peer->m_notReady > 0)
                --peer->m_notReady;
            reply.data[2] = 0;
        }
        return reply;
    });
    microcode.Handle(194, [peer](const Microcode::Call&) {
        std::lock_guard<std::mutex> guard(peer->m_lock);
        ++peer->m_starts;
        return Board::Reply{};
    });
    microcode.Handle(195, [peer](const Microcode::Call& call) {
        std::lock_guard<std::mutex> guard(peer->m_lock);
        // Only the first five parameter bytes are kept for SimulateRequests.
        peer->m_simulates.emplace_back(call.params.begin(), call.params.begin() + 5);
        Board::Reply reply;
        reply.data = {peer->m_tray9, peer->m_tray10};
        reply.offset = 9;
        return reply;
    });
    microcode.Handle(196, [peer](const Microcode::Call& call) {
        std::lock_guard<std::mutex> guard(peer->m_lock);
        peer->m_builds.emplace_back(call.params.begin(), call.params.begin() + 8);
        return Board::Reply{};
    });
    microcode.Handle(143, [peer](const Microcode::Call& call) {
        std::lock_guard<std::mutex> guard(peer->m_lock);
        Board::Reply reply;
        reply.offset = 12;
        // A scripted failure comes before everything else: it answers length 0, copies nothing and
        // leaves an announced length for the next successful chunk.
        if (peer->m_failCount > 0) {
            --peer->m_failCount;
            reply.status = peer->m_failStatus;
            reply.data = Le32(0);
            return reply;
        }
        const std::uint32_t at = call.U32(4);
        const std::uint32_t from = call.U32(8);
        // A chunk is 512 bytes at most, whatever room the caller gives. A 1200-byte log read this
        // way comes as 512, 512 and 176 bytes, then 0.
        const std::uint32_t room = std::min<std::uint32_t>(call.U32(12), 512);
        // An offset at or past the end of the log leaves 0 bytes; without the test the unsigned
        // subtraction would wrap.
        const std::size_t left = from < peer->m_log.size() ? peer->m_log.size() - from : 0;
        const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::size_t>(left, room));
        if (at + n <= 0x8000)
            for (std::uint32_t i = 0; i < n; ++i)
                Ref(peer->m_window + at + i).store(peer->m_log[from + i], std::memory_order_relaxed);
        // The announced length replaces the true one in a single reply and is then forgotten. The
        // bytes copied to the window are not affected by it.
        reply.data = Le32(peer->m_announce != 0 ? peer->m_announce : n);
        peer->m_announce = 0;
        return reply;
    });
    microcode.AddPoll(peer.get(), [peer, &board] { peer->Poll(board); });
    return peer;
}

// Cut or zero-padded to 15 bytes, so that the handler of 176 can always clear byte 2.
void StoragePeer::SetVersion(const std::vector<std::uint8_t>& version15)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_version = version15;
    m_version.resize(15, 0);
}

void StoragePeer::NotReadyFor(unsigned tries)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_notReady = tries;
}

// Holds whatever count NotReadyFor set: version reads stay not ready after that count has run out.
void StoragePeer::NeverReady()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_neverReady = true;
}

// Reads answered as not ready are counted too.
unsigned StoragePeer::VersionReads() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_versionReads;
}

unsigned StoragePeer::Starts() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_starts;
}

void StoragePeer::SetTrayAnswer(std::uint8_t byte9, std::uint8_t byte10)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_tray9 = byte9;
    m_tray10 = byte10;
}

// One entry for each command 196 in order of arrival, each holding its first eight parameter
// bytes.
std::vector<std::vector<std::uint8_t>> StoragePeer::BuildRequests() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_builds;
}

std::vector<std::vector<std::uint8_t>> StoragePeer::SimulateRequests() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_simulates;
}

// Chunk reads take their bytes from the current log by offset, so replacing it halfway through a
// read mixes the old and the new content.
void StoragePeer::SetLog(const std::vector<std::uint8_t>& log)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_log = log;
}

// The next n chunk reads answer this status; the one after them works again.
void StoragePeer::FailChunks(std::uint8_t status, unsigned n)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_failStatus = status;
    m_failCount = n;
}

// Applies to the next successful chunk read only; 0 means the true length.
void StoragePeer::AnnounceLength(std::uint32_t length)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_announce = length;
}

// The state ends up in the first byte of the change log, where Poll takes 1 as the sign that it
// may write. Any other state therefore holds back the next batch until that byte is 1 again.
void StoragePeer::QueueBatch(std::uint8_t state, const std::vector<std::uint8_t>& records)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_batches.emplace_back(state, records);
}

// Counts batches put into the window, which does not yet mean that the PC has read them.
unsigned StoragePeer::BatchesWritten() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_written;
}

bool StoragePeer::BatchesPending() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return !m_batches.empty();
}

// Moves at most one queued batch per pass into the change log, and only while its first byte is 1;
// otherwise the batch waits for a later pass.
void StoragePeer::Poll(Board&)
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::uint8_t* area = m_window + ChangeLogOffset;
    if (m_batches.empty() || Ref(area).load(std::memory_order_acquire) != 1)
        return;
    const auto& [state, records] = m_batches.front();
    const std::size_t n = std::min<std::size_t>(records.size(), 511);
    // All 511 bytes are written each time, so a short batch leaves no records of a longer one
    // behind. With 100 bytes of records, the other 411 become 0.
    for (std::size_t i = 0; i < 511; ++i)
        Ref(area + 1 + i).store(i < n ? records[i] : 0, std::memory_order_relaxed);
    // The release store makes the relaxed writes above visible before the new state. It has to
    // stay last.
    Ref(area).store(state, std::memory_order_release);
    // state and records refer into the front entry, so it is removed only after their last use.
    m_batches.pop_front();
    ++m_written;
}

} // namespace Sim
