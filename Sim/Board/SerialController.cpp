/*
 * Plays the controlling end of a serial line, building command frames and taking answers apart. It
 * reaches the line through two callbacks, one sending bytes and one taking whatever has arrived,
 * bound either to a board's port or to a file descriptor. Received bytes gather in m_pending, from
 * which Receive cuts one frame per call and leaves the rest for the next. The two protocols share
 * that loop and differ in how the frame length is found, in the checksum and in the search for a
 * start byte.
 */
#include "Sim/SerialController.h"

#include "Sim/Board.h"

#include <poll.h>
#include <unistd.h>

#include <thread>

namespace Sim {

SerialController::SerialController(SendFn send, TakeFn take) : m_send(std::move(send)), m_take(std::move(take)) {}

// Both callbacks hold the board by reference, so it must outlive the controller.
SerialController SerialController::OnBoard(Board& board, unsigned port)
{
    return SerialController([&board, port](const Bytes& bytes) { board.PushSerial(port, bytes); },
                            [&board, port] { return board.TakeSerial(port); });
}

SerialController SerialController::OnDescriptor(int fd)
{
    return SerialController(
        [fd](const Bytes& bytes) {
            std::size_t done = 0;
            // Continues after a partial write from where it stopped. The limit on tries ends the
            // loop when the descriptor accepts nothing more.
            for (int tries = 0; done < bytes.size() && tries < 1000; ++tries) {
                const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
                if (n > 0)
                    done += static_cast<std::size_t>(n);
            }
        },
        [fd] {
            Bytes got;
            pollfd p{fd, POLLIN, 0};
            // A zero timeout drains what is there without waiting. The check on n is needed
            // because at end of file poll goes on reporting the descriptor as readable.
            while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0) {
                std::uint8_t buffer[512];
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                got.insert(got.end(), buffer, buffer + n);
            }
            return got;
        });
}

// Appends the sum of the bytes modulo 256: 20 01 becomes 20 01 21.
SerialController::Bytes SerialController::SonyFrame(const Bytes& command)
{
    Bytes frame(command);
    std::uint8_t sum = 0;
    for (std::uint8_t b : command)
        sum = static_cast<std::uint8_t>(sum + b);
    frame.push_back(sum);
    return frame;
}

// The checksum makes body and checksum add up to 0 modulo 256: the body 20 01 becomes 02 02 20 01
// DF. The length is a single byte, so the body may have at most 255.
SerialController::Bytes SerialController::LouthFrame(const Bytes& body)
{
    Bytes frame{0x02, static_cast<std::uint8_t>(body.size())};
    std::uint8_t sum = 0;
    for (std::uint8_t b : body)
        sum = static_cast<std::uint8_t>(sum + b);
    frame.insert(frame.end(), body.begin(), body.end());
    frame.push_back(static_cast<std::uint8_t>(-sum));
    return frame;
}

std::optional<SerialController::Answer> SerialController::ReceiveSony(std::chrono::milliseconds timeout)
{
    // The low four bits of the first byte count the data bytes; two command bytes and the checksum
    // make up the 3. A first byte of 74 means 7 bytes, and 0 means the length is not yet known.
    return Receive(
        timeout, [](const Bytes& b) { return b.empty() ? 0 : 3u + (b[0] & 0x0Fu); }, false);
}

std::optional<SerialController::Answer> SerialController::ReceiveLouth(std::chrono::milliseconds timeout)
{
    // Start byte, count and checksum make up the 3, so a count of 2 gives a frame of 5.
    return Receive(
        timeout, [](const Bytes& b) { return b.size() < 2 ? 0 : 3u + b[1]; }, true);
}

// Returns a copy and removes nothing, so a later Receive still sees these bytes.
SerialController::Bytes SerialController::Pending()
{
    const Bytes more = m_take();
    m_pending.insert(m_pending.end(), more.begin(), more.end());
    return m_pending;
}

std::optional<SerialController::Answer>
SerialController::Receive(std::chrono::milliseconds timeout, const std::function<std::size_t(const Bytes&)>& frameLength,
                          bool louth)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const Bytes more = m_take();
        m_pending.insert(m_pending.end(), more.begin(), more.end());
        if (louth) {
            // A controller resynchronises on STX.
            while (!m_pending.empty() && m_pending[0] != 0x02)
                m_pending.erase(m_pending.begin());
        }
        const std::size_t length = frameLength(m_pending);
        if (length != 0 && m_pending.size() >= length) {
            // A frame with a wrong checksum is also consumed and returned, with checksumOk false.
            Answer a;
            a.frame.assign(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(length));
            m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(length));
            std::uint8_t sum = 0;
            if (louth) {
                a.payload.assign(a.frame.begin() + 2, a.frame.end() - 1);
                for (std::uint8_t b : a.payload)
                    sum = static_cast<std::uint8_t>(sum + b);
                a.checksumOk = static_cast<std::uint8_t>(sum + a.frame.back()) == 0;
            } else {
                a.payload.assign(a.frame.begin(), a.frame.end() - 1);
                for (std::uint8_t b : a.payload)
                    sum = static_cast<std::uint8_t>(sum + b);
                a.checksumOk = sum == a.frame.back();
            }
            return a;
        }
        // Tested after the parsing, so even a zero timeout takes what has already arrived.
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace Sim
