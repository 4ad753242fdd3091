#pragma once
// Everything only a simulated run does, in one place: the simulated server's
// files seeded on a first start, the stand-in services and the board, the
// microcode's side of the debug mailbox with its fixtures, the seams that
// put the board in place of the kernel (device operations, the command
// runner, the set-user-id identity, the clock port), and the main board's
// test-pattern pictures for the thumbnails. Built before the host's run and
// undone after it, each part a member in the order of the start.
#include "BoardSide.h"
#include "HostCommands.h"

#include <CommandRunner.h>
#include <Sim/ClockPort.h>
#include <Sim/SetUidIdentity.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Sim {
class Board;
class DebugMailbox;
class SimulatedServer;
} // namespace Sim

class SimulatedRun final : public BoardSide {
public:
    // `root` is the run's file root (QRV_ROOT). Throws a HostStepError when a
    // part cannot start; what started before is undone.
    explicit SimulatedRun(const std::string& root);
    ~SimulatedRun() override;
    SimulatedRun(const SimulatedRun&) = delete;
    SimulatedRun& operator=(const SimulatedRun&) = delete;

    // "fields F", "too-late B C" (interrupts handled too late: blanking,
    // command), "timeouts B C" and "divergence D", one a line.
    static constexpr char FiguresFile[] = "/mnt/APPS/data/sim/figures";

    std::string RunName() const override { return "Simulated server"; }
    bool ThumbnailsDisabled() const override { return m_pictures.disabled; }
    std::shared_ptr<ComramProxy> MicrocodeLog() const override;
    // The board's kernel lines, taken into the run's log.
    void BackgroundPass() override;

private:
    // A first start writes the simulated server's files (a later one keeps
    // what the operator saved), then the log files' header, which reads them.
    struct SeededFiles {
        SeededFiles();
    };
    // The stand-in services and the board, on the board network; stopped.
    struct StandIns {
        explicit StandIns(const std::string& root);
        ~StandIns();
        std::unique_ptr<Sim::SimulatedServer> server;
    };
    // The microcode answers the debug screens' requests with the board
    // states of a healthy idle server and, where the board has them, its
    // own figures, on the board's responder thread; it goes before the
    // board.
    struct MicrocodeDebug {
        explicit MicrocodeDebug(Sim::SimulatedServer& server);
        ~MicrocodeDebug();
        std::unique_ptr<Sim::DebugMailbox> mailbox;
    };
    // The board in place of the kernel drivers.
    struct DeviceOperations {
        explicit DeviceOperations(Sim::Board& board);
        ~DeviceOperations();
    };
    // The board in place of the modules and the programs they load; only the
    // thumbnails' ffmpeg runs as a process.
    struct Commands {
        explicit Commands(Sim::Board& board);
        ~Commands();
        QrvPlatform::ProcessCommandRunner process;
        HostCommandRunner runner;
    };
    // The identity of the set-user-id install, before the first driver front end.
    struct Identity {
        Identity();
        ~Identity();
        Sim::SetUidIdentity identity;
    };
    // The main board's pictures for the thumbnails, when ffmpeg is there.
    struct Pictures {
        explicit Pictures(Sim::SimulatedServer& server);
        bool disabled = false;
    };
    // The simulated clock never sets the machine's clock.
    struct Clock {
        Clock();
        ~Clock();
        Sim::ClockPort port;
    };
    // The supervisor's running figures for the tools that watch a run (the
    // soak), where no screen change can hide them: FiguresFile under the
    // root, rewritten whole (a temporary file renamed over it) once a second
    // by a thread of its own from the figures the host's background passes
    // hand it, so that the thread serving the remote controllers never
    // waits on the disk for them. A file an earlier run left (a run killed
    // outright) goes at the start; the run's own at its end.
    struct Figures {
        Figures();
        ~Figures();
        // In the host's background pass: once a second, the figures taken
        // and handed to the writer.
        void Take();
        void Writer();
        std::string path;
        std::chrono::steady_clock::time_point next{};
        std::mutex lock;
        std::condition_variable changed;
        std::string pending; // taken, not yet written
        bool stop = false;
        std::thread writer;
    };

    SeededFiles m_seeded;
    StandIns m_standIns;
    MicrocodeDebug m_microcodeDebug;
    DeviceOperations m_deviceOperations;
    Commands m_commands;
    Identity m_identity;
    Pictures m_pictures;
    Clock m_clock;
    Figures m_figures;
};
