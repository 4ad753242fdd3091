#pragma once
// The main board's side of a table save: after the save command (66) the
// board fetches the PC's data save group file (27) and its external data file
// (28) through the PC's file exchange (open, read all, close; 27 first, the
// close of 28 ends the save on the PC) on a thread of its own, never on the
// microcode's responder pass, and keeps both under the root, where the
// board's file server gives file 27 back at the next start.
//
// Tests script the fetch late (a delay after the command) or never.
#include "Sim/MicrocodeGlobal.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Sim {

class SaveFetcher {
public:
    struct Settings {
        // The PC's file exchange (the sockets move 169.254.0.N to QRV_BOARD_NET).
        std::string pcEndpoint = "tcp://169.254.0.1:60000";
        // Folder of the kept files (rooted).
        std::string folder = "/mnt/APPS/data/board";
        unsigned timeoutMs = 2000;
        // Chunk the board asks for (0: the exchange's default).
        unsigned bufferSize = 0;
    };
    static constexpr unsigned DataFileId = 27;
    static constexpr unsigned ExternalFileId = 28;
    // The largest file kept (a peer's announced size never sizes more).
    static constexpr std::uint32_t MaximumFileSize = 64u << 20;

    // Watches command 66 of the global family.
    SaveFetcher(MicrocodeGlobal& global, Settings settings);
    SaveFetcher(MicrocodeGlobal& global) : SaveFetcher(global, Settings{}) {}
    ~SaveFetcher();
    SaveFetcher(const SaveFetcher&) = delete;
    SaveFetcher& operator=(const SaveFetcher&) = delete;

    // Waits this long after a save command before fetching.
    void SetDelayMs(unsigned ms) { m_delayMs = ms; }
    // Takes save commands without ever fetching.
    void SetNever(bool never) { m_never = never; }

    // Save commands seen, fetches that ended (both files kept), and that failed.
    unsigned Requests() const { return m_requests.load(); }
    unsigned Completed() const { return m_completed.load(); }
    unsigned Failed() const { return m_failed.load(); }
    // True when `count` fetches completed within the time.
    bool WaitCompleted(unsigned count, unsigned timeoutMs) const;

    // Rooted path of a kept file (file 27 "dtsvgrp.bin", 28 "extdata.bin").
    static std::string PathOf(const std::string& folder, unsigned fileId);
    std::string PathOf(unsigned fileId) const { return PathOf(m_settings.folder, fileId); }
    // A kept file's bytes (empty when none).
    static std::vector<unsigned char> ReadKept(const std::string& path);

private:
    void Run();
    bool Fetch(unsigned fileId);

    MicrocodeGlobal& m_global;
    const Settings m_settings;
    std::atomic<unsigned> m_delayMs{0};
    std::atomic<bool> m_never{false};
    std::atomic<unsigned> m_requests{0};
    std::atomic<unsigned> m_completed{0};
    std::atomic<unsigned> m_failed{0};
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    unsigned m_pending = 0;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace Sim
