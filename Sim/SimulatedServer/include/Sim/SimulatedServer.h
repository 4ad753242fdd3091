#pragma once
// The whole simulated server around one host process: the main board with
// its microcode (every command family, peer and the toolbox answering
// through the board's command handlers), the microcode's per-field work on
// the genlock's field hook, its save fetch, the configuration service and
// the network-configuration daemon under the file root, and the peer boards
// on the board network with their real ports:
//
//   .6  file server 60000 (TCP), data exchange 60100 (UDP), network proxy
//       15000-15002 (TCP), maintenance 1979 (UDP)
//   .3  storage unit 7000 (TCP), maintenance 1979
//   .4  multiviewer 1979 (UDP, the maintenance requests included)
//   .5, .40, .31, .63  maintenance 1979 (the link checks and the date sends)
//   the network proxy plays a small server network and the storage unit a
//   small unit (Sim/PeerBoards/SimulatedPeers.h);
//   and, when the hardware description says Kj4, the switch's console
//   behind the board's switch UART; on the older board generation the
//   genlock's and the displays' registers on the port bus (a locked
//   reference, the line counter following the field clock).
//
// Start brings up the services, the board's side and the peer boards, the
// board's own threads last; a stand-in that cannot start (its
// address taken by another run on the same board network) stops it: every
// stand-in already started is stopped again and the error names the one
// that failed. Stop (or the destructor) stops them all: the board's threads
// first, so nothing of the microcode runs while its parts go.
#include <Sim/Board.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Qrv::Sim {
class ConfigurationService;
class NetworkConfigurationDaemon;
} // namespace Qrv::Sim

namespace Sim {

class Microcode;
class MicrocodeInformation;
class MicrocodeGlobal;
class MicrocodePlayers;
class MicrocodeRecorders;
class MicrocodeClips;
class MicrocodeToolbox;
class MicrocodeFields;
class SupervisionBlock;
class SaveFetcher;
class SwitchConsole;
class GenlockModel;
class DisplayModel;

namespace PeerBoards {
class FileServerBoard;
class DataExchangeBoard;
class NetworkProxyBoard;
class StorageUnitBoard;
class MaintenanceBoard;
class MultiviewerBoard;
} // namespace PeerBoards

class SimulatedServer {
public:
    struct Settings {
        // The file root of the run (the process's QRV_ROOT): the service
        // endpoints, the stored documents and settings, the process table
        // and the board's kept files live under it.
        std::string root;
        // The board network (QRV_BOARD_NET): three numbers of a loopback
        // /24, "127.0.0" or "127.0.N" so that runs side by side never meet.
        std::string boardNet = "127.0.0";
        // The genlock on real time (the run); false: tests step it.
        bool realTimeGenlock = true;
        Board::Generation generation = Board::Generation::Older;
        // Ports of the board's services (the real ones by default).
        unsigned fileServerPort = 60000;
        unsigned dataExchangePort = 60100;     // the board's and the PC's
        unsigned networkProxyPort = 15000;     // discovery; monitoring +1, messaging +2
        unsigned storageUnitPort = 7000;
        unsigned maintenancePort = 1979;       // and the multiviewer's
        // How often the board sends the codec-module information.
        unsigned codecInfoPeriodMs = 1000;
    };

    // Host numbers of the board network with a maintenance service.
    static constexpr unsigned MaintenanceHosts[] = {3, 5, 6, 40, 31, 63};
    static constexpr unsigned MultiviewerHost = 4;
    // What the file server gives for file 27 while the board has none.
    static constexpr std::uint32_t FreshTablesSize = 0x500000;

    explicit SimulatedServer(Settings settings);
    ~SimulatedServer();
    SimulatedServer(const SimulatedServer&) = delete;
    SimulatedServer& operator=(const SimulatedServer&) = delete;

    // Starts every stand-in; false (nothing left running) with Error()
    // naming the stand-in that could not start and why.
    bool Start();
    void Stop();
    bool Running() const { return m_running; }
    const std::string& Error() const { return m_error; }
    // The stand-ins running, in start order ("board", "file server
    // 127.0.0.6:60000", ...).
    std::vector<std::string> StandIns() const;
    // "<boardNet>.<host>".
    std::string Address(unsigned host) const;

    const Settings& GetSettings() const { return m_settings; }
    Board& GetBoard() { return *m_board; }
    // Valid while running.
    Microcode& GetMicrocode();
    MicrocodeInformation& Information();
    MicrocodeGlobal& Global();
    MicrocodeToolbox& Toolbox();
    SupervisionBlock& Supervision();
    MicrocodeFields& Fields();
    SaveFetcher& Saves();
    MicrocodeClips& Clips();
    PeerBoards::FileServerBoard& FileServer();
    PeerBoards::DataExchangeBoard& DataExchange();
    PeerBoards::NetworkProxyBoard& NetworkProxy();
    PeerBoards::StorageUnitBoard& StorageUnit();
    PeerBoards::MultiviewerBoard& Multiviewer();
    Qrv::Sim::ConfigurationService& ConfigurationService();
    Qrv::Sim::NetworkConfigurationDaemon& NetworkDaemon();
    // Null unless the hardware description says Kj4.
    SwitchConsole* Switch();
    // The older board generation's genlock and on-screen display registers
    // on the port bus (null on the PCIe board, whose driver reports the
    // genlock); they live as long as the board.
    GenlockModel* Genlock() { return m_genlock.get(); }
    DisplayModel* Display() { return m_display.get(); }

private:
    struct Parts;
    bool StartParts();

    const Settings m_settings;
    std::unique_ptr<Board> m_board;
    std::unique_ptr<GenlockModel> m_genlock;
    std::unique_ptr<DisplayModel> m_display;
    std::unique_ptr<Parts> m_parts;
    bool m_running = false;
    std::string m_error;
};

} // namespace Sim
