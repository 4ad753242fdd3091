// The audio control block as the microcode serves it.
#include "Sim/MicrocodeAudio.h"

#include "Sim/Board.h"
#include "Sim/Microcode.h"
#include "Sim/SharedRam.h"

#include <atomic>

namespace Sim {

namespace {
// Plays the far side of an audio control block in shared RAM: byte 0 holds a code, byte 1 the
// request bits, byte 2 a value that holds requests back while nonzero, byte 3 the busy state, and
// the payload starts at byte 4. On a poll pass a waiting request is copied into m_requests and
// then acknowledged by clearing byte 1, whether or not byte 3 says busy. The setters of byte 3
// share a lock with Poll, so the end of a timed busy state cannot cross a newer setting.
SharedRam::Cell At(std::uint8_t* p)
{
    return SharedRam::Cell(*p);
}
} // namespace

std::shared_ptr<AudioPeer> AudioPeer::Attach(Microcode& microcode, std::uint8_t code)
{
    Board& board = microcode.GetBoard();
    auto peer = std::make_shared<AudioPeer>();
    peer->m_window = reinterpret_cast<std::uint8_t*>(board.Comram());
    peer->SetCode(code);
    peer->SetFree();
    // Added last, when the block is set up; the captured pointer keeps the peer alive while the
    // poll is registered.
    microcode.AddPoll(peer.get(), [peer, &board] { peer->Poll(board); });
    return peer;
}

void AudioPeer::SetCode(std::uint8_t code)
{
    At(Block() + 0).store(code, std::memory_order_release);
}

void AudioPeer::SetFree()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_busy = m_busyForever = false;
    At(Block() + 3).store(0, std::memory_order_release);
}

void AudioPeer::SetBusy(std::chrono::milliseconds time)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_busy = true;
    // A negative time means busy until SetFree, AskAllTables or another SetBusy.
    m_busyForever = time.count() < 0;
    m_busyUntil = std::chrono::steady_clock::now() + time;
    At(Block() + 3).store(1, std::memory_order_release);
}

void AudioPeer::AskAllTables()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The timer is dropped, or its end would overwrite the 0xFF with 0.
    m_busy = m_busyForever = false;
    At(Block() + 3).store(0xFF, std::memory_order_release);
}

void AudioPeer::Hold(bool hold)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_hold = hold;
}

void AudioPeer::WritePeaks(const std::vector<std::uint8_t>& codes)
{
    for (std::size_t i = 0; i < codes.size() && i < 536; ++i)
        At(Block() + PeaksOffset + i).store(codes[i], std::memory_order_relaxed);
}

std::vector<AudioPeer::Request> AudioPeer::Requests() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

void AudioPeer::ClearRequests()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_requests.clear();
}

void AudioPeer::Poll(Board&)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Runs before the hold check, so a timed busy state ends even while requests are held.
    if (m_busy && !m_busyForever && std::chrono::steady_clock::now() >= m_busyUntil) {
        m_busy = false;
        At(Block() + 3).store(0, std::memory_order_release);
    }
    if (m_hold)
        return;
    const std::uint8_t bits = At(Block() + 1).load(std::memory_order_acquire);
    if (bits == 0 || At(Block() + 2).load(std::memory_order_acquire) != 0)
        return;
    Request request{bits, std::vector<std::uint8_t>(PayloadSize)};
    for (std::size_t i = 0; i < PayloadSize; ++i)
        request.payload[i] = At(Block() + 4 + i).load(std::memory_order_relaxed);
    if (m_requests.size() >= 1024)
        m_requests.erase(m_requests.begin());
    m_requests.push_back(std::move(request));
    // Cleared after the payload is copied, as the other side may refill the block once it sees 0.
    At(Block() + 1).store(0, std::memory_order_release);
}

} // namespace Sim
