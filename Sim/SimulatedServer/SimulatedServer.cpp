// The simulated server: every stand-in of a simulated run, started and
// stopped as one.
#include "Sim/SimulatedServer.h"

#include <Sim/Microcode.h>
#include <Sim/DisplayModel.h>
#include <Sim/GenlockModel.h>
#include <Sim/MicrocodeAudio.h>
#include <Sim/MicrocodeClips.h>
#include <Sim/MicrocodeEffects.h>
#include <Sim/MicrocodeFields.h>
#include <Sim/MicrocodeGbe.h>
#include <Sim/MicrocodeGlobal.h>
#include <Sim/MicrocodeInformation.h>
#include <Sim/MicrocodePlayers.h>
#include <Sim/MicrocodeRecorders.h>
#include <Sim/MicrocodeSdti.h>
#include <Sim/MicrocodeStorage.h>
#include <Sim/MicrocodeToolbox.h>
#include <Sim/PeerBoards/DataExchangeBoard.h>
#include <Sim/PeerBoards/FileServerBoard.h>
#include <Sim/PeerBoards/MaintenanceBoard.h>
#include <Sim/PeerBoards/MultiviewerBoard.h>
#include <Sim/PeerBoards/NetworkProxyBoard.h>
#include <Sim/PeerBoards/SimulatedPeers.h>
#include <Sim/PeerBoards/StorageUnitBoard.h>
#include <Sim/SaveFetch.h>
#include <Sim/SupervisionBlock.h>
#include <Sim/SwitchConsole.h>

#include "Core/System/Os/RootedPath.h"
#include "Dependencies/SystemHardware.h"
#include "Qrv/Configuration/ServiceEndPoints.hpp"
#include "Qrv/Sim/ConfigurationService.hpp"
#include "Qrv/Sim/NetworkConfigurationDaemon.hpp"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace Sim {

namespace {

// Three decimal numbers of a loopback /24 ("127.x.y").
bool IsLoopbackNet(const std::string& net)
{
    unsigned parts[3] = {};
    unsigned count = 0;
    std::size_t at = 0;
    while (count < 3) {
        std::size_t end = at;
        unsigned value = 0;
        // Takes three digits at most, so value stays at 999 or less and cannot overflow. A fourth
        // digit is left in place and fails the dot or end-of-text test below.
        while (end < net.size() && end - at < 3 && net[end] >= '0' && net[end] <= '9')
            value = value * 10 + static_cast<unsigned>(net[end++] - '0');
        // end == at means the part has no digit at all, as the second one of "127.a.0" or an empty
        // text.
        if (end == at || value > 255)
            return false;
        parts[count++] = value;
        if (count < 3) {
            if (end >= net.size() || net[end] != '.')
                return false;
            at = end + 1;
        } else if (end != net.size()) {
            return false;
        }
    }
    return parts[0] == 127;
}

std::string Endpoint(const std::string& address, unsigned port)
{
    return "tcp://" + address + ":" + std::to_string(port);
}

} // namespace

// Everything one run builds; the board is not in it and outlives it. Later members are constructed
// from earlier ones (the command families from microcode, fields from supervision, saves from
// global), so a new member belongs below whatever it uses, or it would outlive it at destruction.
struct SimulatedServer::Parts {
    // In start order: destroyed in the reverse one.
    std::vector<std::string> names;
    std::unique_ptr<Qrv::Sim::NetworkConfigurationDaemon> daemon;
    std::unique_ptr<Qrv::Sim::ConfigurationService> configuration;
    std::unique_ptr<PeerBoards::FileServerBoard> fileServer;
    std::unique_ptr<MicrocodeToolbox> toolbox;
    std::unique_ptr<Microcode> microcode;
    std::unique_ptr<MicrocodeInformation> information;
    std::unique_ptr<MicrocodeGlobal> global;
    std::unique_ptr<MicrocodePlayers> players;
    std::unique_ptr<MicrocodeRecorders> recorders;
    std::unique_ptr<MicrocodeClips> clips;
    // The Attach results have nothing in common but their lifetime, so they are held untyped; a
    // shared_ptr<void> still destroys the object as its real type.
    std::vector<std::shared_ptr<void>> peers;
    std::unique_ptr<SupervisionBlock> supervision;
    std::unique_ptr<MicrocodeFields> fields;
    std::unique_ptr<SaveFetcher> saves;
    std::unique_ptr<SwitchConsole> switchConsole;
    std::unique_ptr<PeerBoards::DataExchangeBoard> dataExchange;
    std::unique_ptr<PeerBoards::NetworkProxyBoard> networkProxy;
    std::unique_ptr<PeerBoards::StorageUnitBoard> storageUnit;
    std::vector<std::unique_ptr<PeerBoards::MaintenanceBoard>> maintenance;
    std::unique_ptr<PeerBoards::MultiviewerBoard> multiviewer;
};

SimulatedServer::SimulatedServer(Settings settings)
    : m_settings(std::move(settings)), m_board(std::make_unique<Board>())
{
    // The generation is set before the port models are built on the board. With any generation but
    // Older, m_genlock and m_display stay empty.
    m_board->SetGeneration(m_settings.generation);
    // The board keeps its port models: they are made once, with it.
    if (m_settings.generation == Board::Generation::Older) {
        m_genlock = std::make_unique<GenlockModel>(*m_board);
        m_display = std::make_unique<DisplayModel>(*m_board);
    }
}

SimulatedServer::~SimulatedServer()
{
    // Returns early when no parts exist, without reaching the board; the call below therefore
    // stops the board in that case too.
    Stop();
    // Nothing reads the ports any more: the board's threads are stopped.
    m_board->Stop();
}

std::string SimulatedServer::Address(unsigned host) const
{
    return m_settings.boardNet + "." + std::to_string(host);
}

// Builds a fresh Parts and lets StartParts fill it. A refusal and an exception end the same way:
// false, the reason in m_error, and whatever was already up taken down again. A call while running
// changes nothing and returns true.
bool SimulatedServer::Start()
{
    if (m_running)
        return true;
    m_error.clear();
    m_parts = std::make_unique<Parts>();
    bool started = false;
    try {
        started = StartParts();
    } catch (const std::exception& e) {
        // A stand-in that throws names itself in the last name pushed.
        const std::string name = m_parts->names.empty() ? "simulated server" : m_parts->names.back();
        // The name was copied out of the parts, and the text is complete before they are dropped
        // below.
        m_error = name + ": " + e.what();
    }
    // Same order as in Stop: the board's threads end first, then the parts they may use are
    // destroyed, which releases the ports already taken.
    if (!started) {
        m_board->Stop();
        m_parts.reset();
        return false;
    }
    m_running = true;
    return true;
}

bool SimulatedServer::StartParts()
{
    const Settings& s = m_settings;
    Parts& p = *m_parts;
    // Returns false so that a check can store its reason and leave in one statement.
    auto fail = [&](const std::string& what) {
        m_error = what;
        return false;
    };
    // The roots are compared as text, so "/run/a" and "/run/a/" count as different. The null test
    // comes before the comparison, since a std::string must not be compared with a null pointer.
    const char* processRoot = std::getenv(Jvx::Os::RootVariable);
    if (s.root.empty() || processRoot == nullptr || s.root != processRoot)
        return fail("simulated server: its root '" + s.root + "' is not the process's file root (QRV_ROOT '" +
                    (processRoot != nullptr ? processRoot : "") + "')");
    if (!IsLoopbackNet(s.boardNet))
        return fail("simulated server: board network '" + s.boardNet + "' is not a loopback network (127.x.y)");

    // The services under the root. A name goes in before its stand-in is
    // built, so an exception names it.
    std::error_code ignored;
    // With an error code, create_directories does not throw, and a folder that is already there is
    // no error.
    std::filesystem::create_directories(s.root + "/tmp", ignored);
    std::filesystem::create_directories(s.root + "/mnt/APPS/data/qrv", ignored);
    p.names.push_back("network-configuration daemon");
    Qrv::Sim::NetworkConfigurationDaemon::Settings daemonSettings;
    daemonSettings.socketPath = s.root + "/tmp/socket/netcfgdaemon_in";
    daemonSettings.stateFile = s.root + "/mnt/APPS/data/qrv/netcfgdaemon.json";
    p.daemon = std::make_unique<Qrv::Sim::NetworkConfigurationDaemon>(daemonSettings);
    p.daemon->Start();

    p.names.push_back("configuration service");
    Qrv::Sim::ConfigurationService::Settings serviceSettings{
        s.root + Qrv::Configuration::ServiceEndPoints::DefaultRequestPath,
        s.root + Qrv::Configuration::ServiceEndPoints::DefaultEventPath,
        s.root + "/mnt/APPS/data/qrv/configuration-service"};
    // Made only now because the path is taken from the settings just filled in.
    std::filesystem::create_directories(serviceSettings.storeDirectory, ignored);
    p.configuration = std::make_unique<Qrv::Sim::ConfigurationService>(serviceSettings);
    p.configuration->Start();

    // The main board and its microcode. The toolbox first: the command
    // families installed after it answer the numbers both know (the
    // version 1, the storage unit's 143, 176 and 194) with their richer
    // models, and the toolbox tells the same version.
    p.names.push_back("board");
    Board& board = *m_board;
    // The board gets the process table under the file root, not the machine's own /proc.
    board.AttachProcessTable(s.root + "/proc");
    board.SetPipeActive(true);
    // The file server, the data exchange and the proxy share this address and differ by port.
    const std::string main = Address(6);
    // The name carries address and port, so the failure text below tells which one was taken.
    p.names.push_back("file server " + main + ":" + std::to_string(s.fileServerPort));
    p.fileServer = std::make_unique<PeerBoards::FileServerBoard>(Endpoint(main, s.fileServerPort));
    // The constructor already tries to listen; a port of 0 or less reports that it could not.
    if (p.fileServer->Port() <= 0)
        return fail(p.names.back() + ": cannot listen (the address is taken, by another run?)");
    p.toolbox = std::make_unique<MicrocodeToolbox>(board);
    p.toolbox->AttachFileServer(p.fileServer.get());
    // The major number sits in the low byte and the minor in the next: 16 + 22 * 256 = 5648.
    p.toolbox->SetUcodeVersion(16u | 22u << 8, 0); // 16.22, as the information family says

    // Each command family below is built on this object, so it has to exist before them.
    p.microcode = std::make_unique<Microcode>(board);
    p.information = std::make_unique<MicrocodeInformation>(*p.microcode);
    p.global = std::make_unique<MicrocodeGlobal>(*p.microcode);
    p.players = std::make_unique<MicrocodePlayers>(*p.microcode);
    p.recorders = std::make_unique<MicrocodeRecorders>(*p.microcode);
    p.clips = std::make_unique<MicrocodeClips>(*p.microcode);
    p.peers.push_back(AudioPeer::Attach(*p.microcode));
    p.peers.push_back(HdEffectPeer::Attach(*p.microcode));
    p.peers.push_back(SdtiPeer::Attach(*p.microcode));
    p.peers.push_back(StoragePeer::Attach(*p.microcode));
    p.peers.push_back(GbePeer::Attach(*p.microcode));
    p.supervision = std::make_unique<SupervisionBlock>(board.Comram());
    // Built on the supervision block, which it steps as the genlock's fields pass; after 100
    // fields the tests read 100 here and 101 in the block's word 0.
    p.fields = std::make_unique<MicrocodeFields>(board, *p.supervision);

    // After a table save the board fetches the tables from the PC; its file
    // server gives them back at the next start (zeros while there are none).
    SaveFetcher::Settings fetch;
    // The PC's file server is expected on the same port number as the board's, at host 1.
    fetch.pcEndpoint = Endpoint(Address(1), s.fileServerPort);
    p.saves = std::make_unique<SaveFetcher>(*p.global, fetch);
    // The path comes from the same folder setting the fetcher was given, so what it saves is what
    // the file server hands out.
    p.fileServer->ServeFromFile(SaveFetcher::DataFileId, SaveFetcher::PathOf(fetch.folder, SaveFetcher::DataFileId),
                                FreshTablesSize);

    // The Kj4 board's switch behind its serial console.
    std::ifstream description(s.root + Qrv::Tavrolix::Configuration::System::SystemHardware::hardwareFilePath);
    // A description that cannot be opened is not an error: the test stops before parsing, and the
    // server starts without a switch console.
    if (description &&
        Qrv::Tavrolix::Hardware::ServerHardwareSerializer().Deserialize(description).GetControllerBoard() ==
            Qrv::Tavrolix::Hardware::ServerHardware::KJ4) {
        p.names.push_back("switch console");
        p.switchConsole = std::make_unique<SwitchConsole>(board);
    }

    p.names.push_back("data exchange " + main + ":" + std::to_string(s.dataExchangePort));
    p.dataExchange = std::make_unique<PeerBoards::DataExchangeBoard>();
    // Both ends use the same port number, the board at host 6 and the PC at host 1.
    if (!p.dataExchange->Start(main.c_str(), s.dataExchangePort, Address(1).c_str(), s.dataExchangePort))
        return fail(p.names.back() + ": cannot bind (the address is taken, by another run?)");
    p.dataExchange->ServeFrames();
    p.dataExchange->SendCodecInfoEvery(std::chrono::milliseconds(s.codecInfoPeriodMs));

    p.names.push_back("network proxy " + main + ":" + std::to_string(s.networkProxyPort) + "-" +
                      std::to_string(s.networkProxyPort + 2));
    // Three consecutive ports from the base: with 15000, discovery is on 15000, monitoring on
    // 15001 and messaging on 15002. The PC's messaging end uses that last number too, at host 1.
    PeerBoards::NetworkProxyBoard::Endpoints proxy;
    proxy.discovery = Endpoint(main, s.networkProxyPort);
    proxy.monitoring = Endpoint(main, s.networkProxyPort + 1);
    proxy.messaging = Endpoint(main, s.networkProxyPort + 2);
    proxy.hostMessaging = Endpoint(Address(1), s.networkProxyPort + 2);
    p.networkProxy = std::make_unique<PeerBoards::NetworkProxyBoard>();
    // The network is installed before Start opens the ports, so no client finds the proxy without
    // it.
    PeerBoards::Install(*p.networkProxy, PeerBoards::MakeSmallNetwork());
    if (!p.networkProxy->Start(proxy))
        return fail(p.names.back() + ": cannot listen (the address is taken, by another run?)");

    p.names.push_back("storage unit " + Address(3) + ":" + std::to_string(s.storageUnitPort));
    p.storageUnit = std::make_unique<PeerBoards::StorageUnitBoard>();
    p.storageUnit->SetReady(true, false);
    PeerBoards::Install(*p.storageUnit, PeerBoards::MakeSmallStorageUnit());
    // This Start reports failure with a negative number, unlike the bool of the two boards above.
    if (p.storageUnit->Start(Endpoint(Address(3), s.storageUnitPort)) < 0)
        return fail(p.names.back() + ": cannot listen (the address is taken, by another run?)");

    // One board per host, all on the same port. A single one that cannot bind fails the whole
    // start.
    for (unsigned host : MaintenanceHosts) {
        p.names.push_back("maintenance " + Address(host) + ":" + std::to_string(s.maintenancePort));
        p.maintenance.push_back(std::make_unique<PeerBoards::MaintenanceBoard>(
            static_cast<int>(s.maintenancePort), Address(host).c_str()));
        if (p.maintenance.back()->Port() <= 0)
            return fail(p.names.back() + ": cannot bind (the address is taken, by another run?)");
    }

    // Shares the maintenance port number, so MultiviewerHost must not also be among
    // MaintenanceHosts, or both would ask for the same address and port.
    p.names.push_back("multiviewer " + Address(MultiviewerHost) + ":" + std::to_string(s.maintenancePort));
    p.multiviewer = std::make_unique<PeerBoards::MultiviewerBoard>(static_cast<int>(s.maintenancePort),
                                                                   Address(MultiviewerHost).c_str());
    if (p.multiviewer->Port() <= 0)
        return fail(p.names.back() + ": cannot bind (the address is taken, by another run?)");

    // Last the board's own threads: the microcode answers, the genlock runs.
    board.Start(s.realTimeGenlock);
    return true;
}

void SimulatedServer::Stop()
{
    // Without parts there is nothing to stop, so a second call does nothing.
    if (!m_parts)
        return;
    // The board's threads first: nothing of the microcode runs while its
    // families go.
    m_board->Stop();
    // Destroying the parts frees their ports. The board and its port models remain, so Start can
    // be called again.
    m_parts.reset();
    m_running = false;
}

// Gives a copy, empty when the server is not running.
std::vector<std::string> SimulatedServer::StandIns() const
{
    return m_parts ? m_parts->names : std::vector<std::string>{};
}

namespace {
// Turns a missing part into an exception that names it, instead of a null dereference.
template <typename T>
T& Held(const std::unique_ptr<T>& part, const char* name)
{
    if (!part)
        throw std::logic_error(std::string("simulated server: no ") + name + " (not running)");
    return *part;
}
} // namespace

// Defines one accessor per part. m_parts is tested first because Held's argument already reads
// through it. The reference returned is good only until Stop, which destroys the part.
#define SIM_PART(Type, Name, member)                                                                                \
    Type& SimulatedServer::Name()                                                                                   \
    {                                                                                                               \
        if (!m_parts)                                                                                               \
            throw std::logic_error("simulated server: not running");                                               \
        return Held(m_parts->member, #member);                                                                      \
    }
SIM_PART(Microcode, GetMicrocode, microcode)
SIM_PART(MicrocodeInformation, Information, information)
SIM_PART(MicrocodeGlobal, Global, global)
SIM_PART(MicrocodeToolbox, Toolbox, toolbox)
SIM_PART(SupervisionBlock, Supervision, supervision)
SIM_PART(MicrocodeFields, Fields, fields)
SIM_PART(SaveFetcher, Saves, saves)
SIM_PART(MicrocodeClips, Clips, clips)
SIM_PART(PeerBoards::FileServerBoard, FileServer, fileServer)
SIM_PART(PeerBoards::DataExchangeBoard, DataExchange, dataExchange)
SIM_PART(PeerBoards::NetworkProxyBoard, NetworkProxy, networkProxy)
SIM_PART(PeerBoards::StorageUnitBoard, StorageUnit, storageUnit)
SIM_PART(PeerBoards::MultiviewerBoard, Multiviewer, multiviewer)
SIM_PART(Qrv::Sim::ConfigurationService, ConfigurationService, configuration)
SIM_PART(Qrv::Sim::NetworkConfigurationDaemon, NetworkDaemon, daemon)
#undef SIM_PART

SwitchConsole* SimulatedServer::Switch()
{
    // Null both when the server is stopped and when it runs without a KJ4 board; hence no SIM_PART
    // accessor, which would throw.
    return m_parts ? m_parts->switchConsole.get() : nullptr;
}

} // namespace Sim
