#pragma once
// The storage microcode of the storage-array board as the main board's
// microcode relays it: the storage version (command 176, 15 bytes from
// mailbox byte 4, byte 2 the storage state), start (194), tray building
// (196, recorded) and its simulation (195, answering bytes 9 and 10), the
// storage log served 512 bytes at a time at 0x1C04 (143: status 0 and the
// chunk length at byte 12, length 0 at the end, a non-zero status only on
// error), and the change log at 0x2D24: batches of records written once the
// PC has acknowledged the last one (state byte 1), the state byte last.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace Sim {

class Board;
class Microcode;

class StoragePeer {
public:
    static constexpr std::size_t LogWindowOffset = 0x1C04;
    static constexpr std::size_t ChangeLogOffset = 0x2D24;

    // A family of the microcode engine for the engine's life.
    static std::shared_ptr<StoragePeer> Attach(Microcode& microcode);

    // The version answered once ready; before, status 0 with state 0.
    void SetVersion(const std::vector<std::uint8_t>& version15);
    void NotReadyFor(unsigned tries);
    void NeverReady();
    unsigned VersionReads() const;
    unsigned Starts() const;

    void SetTrayAnswer(std::uint8_t byte9, std::uint8_t byte10);
    // Mailbox bytes 4 to 11 of each tray building asked.
    std::vector<std::vector<std::uint8_t>> BuildRequests() const;
    std::vector<std::vector<std::uint8_t>> SimulateRequests() const;

    void SetLog(const std::vector<std::uint8_t>& log);
    // Scripts for the log: answer this status for the next n chunk requests,
    // or a length above what the window holds.
    void FailChunks(std::uint8_t status, unsigned n);
    void AnnounceLength(std::uint32_t length);

    // One change-log batch: a state (2 new records, 3 whole picture) and the
    // bytes after the state byte (at most 511), written once the PC has
    // acknowledged the previous one.
    void QueueBatch(std::uint8_t state, const std::vector<std::uint8_t>& records);
    static std::vector<std::uint8_t> Record(std::uint8_t kind, std::uint8_t index,
                                            const std::vector<std::uint8_t>& payload);
    // Every kind's full length (kind and index bytes included), 0 for none.
    static std::size_t RecordLength(std::uint8_t kind);
    unsigned BatchesWritten() const;
    bool BatchesPending() const;

    void Poll(Board& board);

private:
    mutable std::mutex m_lock;
    std::uint8_t* m_window = nullptr;
    std::vector<std::uint8_t> m_version = std::vector<std::uint8_t>(15, 0);
    unsigned m_notReady = 0;
    bool m_neverReady = false;
    unsigned m_versionReads = 0;
    unsigned m_starts = 0;
    std::uint8_t m_tray9 = 0, m_tray10 = 0;
    std::vector<std::vector<std::uint8_t>> m_builds, m_simulates;
    std::vector<std::uint8_t> m_log;
    std::uint8_t m_failStatus = 0;
    unsigned m_failCount = 0;
    std::uint32_t m_announce = 0;
    std::deque<std::pair<std::uint8_t, std::vector<std::uint8_t>>> m_batches;
    unsigned m_written = 0;
};

} // namespace Sim
