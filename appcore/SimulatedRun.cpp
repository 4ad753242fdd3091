#include "SimulatedRun.h"

#include "HostLog.h"
#include "HostRoot.h"
#include "HostStepError.h"

#include <Core/System/Os/RootedPath.h>
#include <DeviceOps.h>
#include <Monitoring.h>
#include <ReplacedFile.h>
#include <SystemClock.h>
#include <ThreadFault.h>
#include <ThumbnailHandler.h>
#include <ZoltLinuxTools.h>

#include <ParameterStore/Config.h>
#include <Sim/Board.h>
#include <Sim/DebugFixturesStorageUnit.h>
#include <Sim/DebugMailbox.h>
#include <Sim/PeerBoards/DataExchangeBoard.h>
#include <Sim/ServerConfiguration.h>
#include <Sim/SimulatedServer.h>

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// The simulated main board's low-resolution pictures: a few JPEG frames of a
// moving test pattern, made once with ffmpeg under the root.
constexpr char SimulatedFramesFolder[] = "/mnt/APPS/data/sim/lores";
constexpr int SimulatedFrames = 5;

// True when `program` is an executable file on PATH.
bool OnPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::string list = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t from = 0;
    while (from <= list.size()) {
        const std::size_t colon = list.find(':', from);
        const std::string folder = list.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
        const std::string file = (folder.empty() ? std::string(".") : folder) + "/" + program;
        if (::access(file.c_str(), X_OK) == 0) {
            return true;
        }
        if (colon == std::string::npos) {
            break;
        }
        from = colon + 1;
    }
    return false;
}

// The simulated main board's frames: made by ffmpeg on the first run, read
// from the root afterwards. Empty (with the reason) when they cannot be had.
std::vector<std::vector<unsigned char>> SimulatedLoResFrames(std::string& why)
{
    const std::string folder = Jvx::Os::RootedPath(SimulatedFramesFolder);
    auto name = [&](int i) { return folder + "/frame" + std::to_string(i) + ".jpeg"; };
    std::vector<std::vector<unsigned char>> frames;
    auto read = [&] {
        frames.clear();
        for (int i = 1; i <= SimulatedFrames; ++i) {
            std::ifstream in(name(i), std::ios::binary);
            std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (bytes.empty()) {
                frames.clear();
                return false;
            }
            frames.push_back(std::move(bytes));
        }
        return true;
    };
    if (read()) {
        return frames;
    }
    if (!HostRoot::MakeFolders(folder)) {
        why = "cannot make the folder " + folder + ": " + std::strerror(errno);
        return frames;
    }
    // A second of the test pattern, quiet (the terminal is the console's).
    // Frames of about 60 KB: the thumbnails' ffmpeg writes nothing before it
    // has analysed its first 5 MB of input, which the first frame's boost
    // (100 copies) then fills, as the board's larger frames do.
    QrvPlatform::ProcessCommandRunner process;
    const int status = process.Run({"ffmpeg", "-nostdin", "-loglevel", "quiet", "-y", "-f", "lavfi", "-i",
                                    "testsrc=size=1600x900:rate=5", "-frames:v", std::to_string(SimulatedFrames),
                                    "-q:v", "1", folder + "/frame%d.jpeg"});
    if (status != 0 || !read()) {
        why = "ffmpeg could not make the simulated frames in " + folder;
        frames.clear();
    }
    return frames;
}

} // namespace

SimulatedRun::SeededFiles::SeededFiles()
{
    const Sim::SeedResult seed = Sim::SeedServerFiles();
    if (!seed.ok) {
        throw HostStepError("appcore: cannot seed the simulated server: " + seed.error);
    }
    WriteLogHeader();
    for (const std::string& file : seed.written) {
        HostLog(1, "appcore: first start, wrote %s", file.c_str());
    }
}

SimulatedRun::StandIns::StandIns(const std::string& root)
{
    Sim::SimulatedServer::Settings settings;
    settings.root = root;
    const char* net = std::getenv("QRV_BOARD_NET");
    settings.boardNet = net != nullptr && *net != '\0' ? net : "127.0.0";
    server = std::make_unique<Sim::SimulatedServer>(settings);
    // A stand-in that cannot start stops those started before it.
    if (!server->Start()) {
        throw HostStepError("appcore: a stand-in cannot start: " + server->Error());
    }
    for (const std::string& name : server->StandIns()) {
        HostLog(1, "appcore: stand-in %s started", name.c_str());
    }
    HostLog(1, "appcore: simulated board: %s", server->GetBoard().SchedulingReport().c_str());
}

SimulatedRun::StandIns::~StandIns() { server->Stop(); }

SimulatedRun::MicrocodeDebug::MicrocodeDebug(Sim::SimulatedServer& server)
    : mailbox(std::make_unique<Sim::DebugMailbox>(server.GetBoard()))
{
    Sim::DebugFixtures::Install(*mailbox);
    // Its tasks, interrupts, profilers and clip handler from the board's
    // own figures.
    Sim::DebugFixtures::InstallLive(*mailbox, server.GetBoard(), &server.Saves(), &server.Clips());
    // Data id 3 answers as the storage model of the loaded hardware
    // description: the storage unit's debug words for model 2.
    Sim::DebugFixtures::SetStorageModelSource(
        [] { return GL_pConfig_O != nullptr ? static_cast<int>(GL_pConfig_O->Hardware().GetStorage()) : 1; });
}

SimulatedRun::MicrocodeDebug::~MicrocodeDebug() { Sim::DebugFixtures::SetStorageModelSource(nullptr); }

SimulatedRun::DeviceOperations::DeviceOperations(Sim::Board& board) { Qrv::Device::InstallDeviceOps(&board); }

SimulatedRun::DeviceOperations::~DeviceOperations() { Qrv::Device::InstallDeviceOps(nullptr); }

SimulatedRun::Commands::Commands(Sim::Board& board) : runner(board, process, ThumbnailHandler::FfmpegCommand(""))
{
    QrvPlatform::InstallCommandRunner(&runner);
}

SimulatedRun::Commands::~Commands() { QrvPlatform::InstallCommandRunner(nullptr); }

SimulatedRun::Identity::Identity() { Qrv::ZoltLinuxTools::InstallIdentity(&identity); }

SimulatedRun::Identity::~Identity() { Qrv::ZoltLinuxTools::InstallIdentity(nullptr); }

SimulatedRun::Pictures::Pictures(Sim::SimulatedServer& server)
{
    std::string why;
    std::vector<std::vector<unsigned char>> frames;
    if (!OnPath("ffmpeg") || !OnPath("taskset")) {
        why = "ffmpeg or taskset is not installed";
    } else {
        frames = SimulatedLoResFrames(why);
    }
    if (frames.empty()) {
        disabled = true;
        HostLog(1, "appcore: thumbnails disabled (%s)", why.c_str());
        return;
    }
    for (unsigned recorder = 0; recorder < ThumbnailHandler::MaxRecorders; ++recorder) {
        server.DataExchange().CycleFrames(recorder, frames);
    }
}

SimulatedRun::Clock::Clock() { Qrv::Tavrolix::Clock::SystemClock().SetPort(&port); }

SimulatedRun::Clock::~Clock() { Qrv::Tavrolix::Clock::SystemClock().SetPort(nullptr); }

SimulatedRun::Figures::Figures() : path(Jvx::Os::RootedPath(FiguresFile))
{
    const std::string folder = path.substr(0, path.rfind('/'));
    if (!HostRoot::MakeFolders(folder)) {
        HostLog(1, "appcore: cannot make the folder %s: %s (no figures file)", folder.c_str(), std::strerror(errno));
        path.clear();
        return;
    }
    // A killed run's figures would read as this run's until its first write.
    if (std::remove(path.c_str()) == 0) {
        HostLog(1, "appcore: removed the figures file an earlier run left (%s)", path.c_str());
    }
    writer = std::thread([this] { QrvPlatform::RunThreadBody("sim-figures", [this] { Writer(); }); });
    pthread_setname_np(writer.native_handle(), "sim-figures");
}

SimulatedRun::Figures::~Figures()
{
    if (path.empty()) {
        return;
    }
    {
        const std::lock_guard<std::mutex> guard(lock);
        stop = true;
        changed.notify_all();
    }
    writer.join();
    std::remove(path.c_str());
}

void SimulatedRun::Figures::Take()
{
    const CMonitoring* m = GL_pMonitoring_O;
    const auto now = std::chrono::steady_clock::now();
    if (path.empty() || m == nullptr || now < next) {
        return;
    }
    next = now + std::chrono::seconds(1);
    char text[256];
    const int length = std::snprintf(
        text, sizeof text, "fields %u\ntoo-late %u %u\ntimeouts %u %u\ndivergence %d\n",
        static_cast<unsigned>(m->fieldCount), static_cast<unsigned>(m->intrTooLate[0]),
        static_cast<unsigned>(m->intrTooLate[1]), static_cast<unsigned>(m->intrTimeouts[0]),
        static_cast<unsigned>(m->intrTimeouts[1]), static_cast<int>(m->irqDivergence));
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof text) {
        return;
    }
    const std::lock_guard<std::mutex> guard(lock);
    pending.assign(text, static_cast<std::size_t>(length));
    changed.notify_all();
}

void SimulatedRun::Figures::Writer()
{
    // A reader finds the last whole file or the one before, never a part.
    // No flush: the figures are a view of the run, made again each second.
    // The file replaced is freed by the releasing thread: a disk slow to
    // free it would otherwise hold the figures still for longer than a
    // soak's sample, which reads a file that stands still as a held run.
    QrvPlatform::ReplacedFile::Options options;
    options.mode = 0666; // under the umask
    options.flush = false;
    options.temporarySuffix = ".tmp";
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        changed.wait(guard, [&] { return stop || !pending.empty(); });
        if (stop) {
            return;
        }
        const std::string text = std::move(pending);
        pending.clear();
        guard.unlock();
        // One that fails leaves the last whole file; the next second writes again.
        QrvPlatform::ReplacedFile file(path, options);
        if (file.Write(text.data(), text.size()))
            file.Commit();
        guard.lock();
    }
}

SimulatedRun::SimulatedRun(const std::string& root)
    : m_standIns(root), m_microcodeDebug(*m_standIns.server), m_deviceOperations(m_standIns.server->GetBoard()),
      m_commands(m_standIns.server->GetBoard()), m_pictures(*m_standIns.server)
{
}

SimulatedRun::~SimulatedRun() = default;

std::shared_ptr<ComramProxy> SimulatedRun::MicrocodeLog() const { return m_standIns.server->GetBoard().Proxy(); }

void SimulatedRun::BackgroundPass()
{
    // Taken, not copied whole every pass: the log grows all run long.
    for (const std::string& line : m_standIns.server->GetBoard().TakePrintkLines()) {
        HostLog(3, "printk: %s", line.c_str());
    }
    m_figures.Take();
}
