#pragma once
// The multiviewer module on loopback UDP: its command service keeps the
// module's state (layouts, thumbnails, borders, tallies, audio settings, IP
// parameters and streams, colour conversion, Yond and LLDP settings, seamless
// status), answers each command with status 0 and the reply record in the
// module's layout, takes FPGA images (begin, chunks by offset, close), and
// answers the embedded boards' maintenance requests (identifiers below
// 0x0100) on the same port through a MaintenanceBoard. Faults are played one
// per request from a script.
#include <Sim/PeerBoards/MaintenanceBoard.h>
#include <Sim/PeerBoards/ScriptedUdpResponder.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Sim::PeerBoards {

class MultiviewerBoard {
public:
    static constexpr int ModulePort = 1979;
    // Status bytes of a refusal.
    static constexpr std::uint8_t ErrUnknownCommand = 0x01;
    static constexpr std::uint8_t ErrBadRequest = 0x03;
    static constexpr std::uint8_t ErrGap = 0x04;
    static constexpr std::uint8_t ErrNoTransfer = 0x05;
    // GetRbfStatus answers: unknown image, being received, stored.
    static constexpr std::uint8_t RbfUnknown = 0, RbfReceiving = 1, RbfStored = 2;

    struct RbfChunk {
        std::uint32_t offset;
        std::uint32_t length;
    };

    // Binds address:port (port 0 picks one) and serves at once.
    explicit MultiviewerBoard(int port = 0, const char* address = "127.0.0.1");
    ~MultiviewerBoard();
    MultiviewerBoard(const MultiviewerBoard&) = delete;
    MultiviewerBoard& operator=(const MultiviewerBoard&) = delete;

    int Port() const { return m_responder->Port(); }

    // --- faults, one request each, in order ---
    void Refuse(std::uint8_t status);                    // a reply of the status byte alone
    void Silence();                                      // no reply
    void Late(std::chrono::milliseconds delay);          // the real reply, late
    void CutTo(std::size_t bytes);                       // the real reply, cut short
    void EmptyDatagram();                                // a datagram of 0 bytes
    void StrayFirst();                                   // a datagram from 127.0.0.2, then the real reply
    void Push(ScriptedUdpResponder::Step step);          // anything else

    // --- what the module holds ---
    // info, video presence, current stream of input 0, then of input 1.
    void SetSeamlessStatus(const std::array<std::uint32_t, 6>& words);
    void SetTallyArea(std::uint32_t index, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height);
    void SetThumbAudioPeaks(const std::array<std::uint32_t, 16>& peaks);
    void SetChannelAudioPeaks(const std::array<std::uint32_t, 16>& peaks);
    void SetAudioPAES(std::uint32_t value);
    // The record a get of `command` answers (after its skipped words); `key`
    // is the index, thumbnail (index << 32 | thumb) or stream number that the
    // command names, 0 for the commands without one.
    void SetRecord(std::uint16_t command, Bytes record, std::uint64_t key = 0);
    Bytes Record(std::uint16_t command, std::uint64_t key = 0) const;

    // --- what the module was told ---
    std::vector<Bytes> Requests() const { return m_responder->Requests(); }
    unsigned Count(std::uint16_t command) const;
    unsigned RepliesSent() const { return m_responder->RepliesSent(); }
    unsigned FrameBufferClears() const;
    std::pair<bool, bool> FrameBuffer() const;
    std::vector<std::uint32_t> StoredParts() const;   // StoreConfig's values in order
    std::vector<std::uint32_t> RestoredParts() const; // RestoreConfig's
    int LoggerLevel() const;
    std::string CurrentRbf() const;
    Bytes Rbf(const std::string& name) const;         // an image stored under its begin name
    std::vector<RbfChunk> RbfChunks() const;
    std::vector<std::string> RbfClosings() const;     // names given by the closing messages
    MaintenanceBoard& Maintenance() { return *m_maintenance; }

private:
    Bytes Handle(const Bytes& request, bool& reply);
    Bytes Rbf(const Bytes& payload);
    Bytes Get(std::uint16_t command, std::uint64_t key, const Bytes& payload, unsigned skip);
    Bytes Default(std::uint16_t command, std::uint64_t key) const;

    mutable std::mutex m_mutex;
    std::map<std::pair<std::uint16_t, std::uint64_t>, Bytes> m_records;
    unsigned m_clears = 0;
    std::pair<bool, bool> m_frameBuffer{false, false};
    std::vector<std::uint32_t> m_stored, m_restored;
    int m_loggerLevel = 0;
    std::string m_currentRbf = "vp4z_factory";
    std::map<std::string, Bytes> m_images;
    std::string m_rbfName;
    Bytes m_rbfData;
    bool m_rbfOpen = false;
    std::vector<RbfChunk> m_rbfChunks;
    std::vector<std::string> m_rbfClosings;

    std::unique_ptr<MaintenanceBoard> m_maintenance;
    std::unique_ptr<ScriptedUdpResponder> m_responder; // last: stopped first
};

} // namespace Sim::PeerBoards
