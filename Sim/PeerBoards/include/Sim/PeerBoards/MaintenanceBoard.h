#pragma once
// An embedded board's maintenance service on loopback UDP: version texts,
// global information, soft reset, file pushes (reassembled by offset, the
// updater header parsed and its MD5 checked), running files and scripts, the
// date and time, and archives served over a TCP side channel. Faults are played
// from a queue, one per request, and the side channel can misbehave.
#include <Sim/PeerBoards/EvilPeer.h>

#include <ZUQ/UdpClient.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Sim::PeerBoards {

class MaintenanceBoard {
public:
    struct Fault {
        enum Kind { Silence, BoardError, Raw, Stray, LateDuplicates, Delay } kind = Silence;
        std::uint8_t code = 0;                 // BoardError
        Bytes raw;                             // Raw: the reply as it stands
        unsigned copies = 0;                   // LateDuplicates: extra copies sent after `delay`
        std::chrono::milliseconds delay{0};    // LateDuplicates, Delay

        static Fault Silent() { return Make(Silence); }
        static Fault Error(std::uint8_t code)
        {
            Fault f = Make(BoardError);
            f.code = code;
            return f;
        }
        static Fault Reply(Bytes bytes)
        {
            Fault f = Make(Raw);
            f.raw = std::move(bytes);
            return f;
        }
        static Fault StrayFirst() { return Make(Stray); }
        static Fault Late(unsigned copies, std::chrono::milliseconds after)
        {
            Fault f = Make(LateDuplicates);
            f.copies = copies;
            f.delay = after;
            return f;
        }
        static Fault Delayed(std::chrono::milliseconds by)
        {
            Fault f = Make(Delay);
            f.delay = by;
            return f;
        }

    private:
        static Fault Make(Kind k)
        {
            Fault f;
            f.kind = k;
            return f;
        }
    };
    // HugeLength announces 2^62 bytes and sends none.
    enum class SideFault { None, ZeroLength, HalfThenClose, RefuseFirst, RefuseAll, HugeLength };

    struct Chunk {
        std::uint8_t flags;
        std::uint32_t length;
        std::uint32_t offset;
    };

    // Binds address:port (port 0 picks one) and serves from its own thread at once.
    explicit MaintenanceBoard(int port = 0, const char* address = "127.0.0.1");
    ~MaintenanceBoard();
    MaintenanceBoard(const MaintenanceBoard&) = delete;
    MaintenanceBoard& operator=(const MaintenanceBoard&) = delete;

    int Port() const { return m_socket.Port(); }
    // Serves again after a Stop (the bound port stays); false when not bound.
    bool Start();
    void Stop();

    // --- what the board says ---
    void SetComponentsVersion(std::string text);
    void SetRootfsVersion(std::string text);
    void SetPackageVersion(std::string text);
    void SetModuleVersion(unsigned selector, std::string text);
    void SetGlobalInfo(const ZUQ::GlobalInfo& info);
    void SetDmesg(std::string text);
    void SetFile(const std::string& path, Bytes bytes);

    // --- what the board was told ---
    bool HasFile(const std::string& path) const;
    Bytes File(const std::string& path) const;
    std::vector<Chunk> Chunks() const;
    std::vector<Bytes> Requests() const;
    std::vector<int> RequestPorts() const;     // the client's source port of each request
    std::vector<std::string> Executed() const; // paths run, in order
    std::vector<std::string> Scripts() const;  // texts of the scripts run
    std::vector<std::string> DatesAndTimes() const;
    std::vector<Bytes> Packages() const;       // transfers finalized without a header
    unsigned SoftResets() const;
    unsigned Finalizes() const;

    // Serves one request as the board does, without faults or a socket: for
    // a board whose command port also answers maintenance requests.
    // `reply` false: the request gets no answer.
    Bytes Handle(const Bytes& request, bool& reply);

    // --- faults ---
    void PushFault(Fault fault);
    // Whether requests and chunks are kept for Requests() and Chunks() (on by default).
    void KeepRecords(bool on);
    void SetSideFault(SideFault fault);

private:
    void Run();
    void Answer(const Bytes& request, int from);
    Bytes Serve(const Bytes& request, bool& reply);
    Bytes Text(const std::string& text) const;
    Bytes File(const Bytes& request);
    Bytes Finalize();
    Bytes Archive(const Bytes& request);
    void ServeSideChannel(Bytes content);

    std::string m_address; // the side channel listens here too
    RawUdp m_socket;
    RawUdp m_stray;
    mutable std::mutex m_mutex;
    std::deque<Fault> m_faults;
    SideFault m_sideFault = SideFault::None;

    std::string m_components = "board 1.0";
    std::string m_rootfs = "rootfs 1.0";
    std::string m_package = "1.2.0.5 3/4/2020";
    std::map<unsigned, std::string> m_module = {{0, "sw 1.0"}, {1, "hw A"}};
    ZUQ::GlobalInfo m_global;
    std::string m_dmesg = "[    0.000000] Linux version\n";
    std::map<std::string, std::shared_ptr<const Bytes>> m_files;
    bool m_keepRecords = true;

    Bytes m_upload;
    bool m_uploading = false;
    bool m_lastSeen = false;
    std::vector<Chunk> m_chunks;
    std::vector<Bytes> m_requests;
    std::vector<int> m_requestPorts;
    std::vector<std::string> m_executed;
    std::vector<std::string> m_scripts;
    std::vector<std::string> m_dates;
    std::vector<Bytes> m_packages;
    unsigned m_softResets = 0;
    unsigned m_finalizes = 0;

    std::vector<std::thread> m_side;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace Sim::PeerBoards
