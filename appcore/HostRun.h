#pragma once
// The host's run of the board runtime, in the order the control application
// uses it: the drivers, the configuration in force, what reads it, the
// console, the hub, its threads. Each step is a member whose constructor
// does the step and whose destructor undoes it, declared in the order of the
// start, so the quit runs in reverse by construction. A step that cannot be
// done throws a HostStepError naming itself; the steps before it are undone
// by their destructors.
#include "BoardSide.h"
#include "HostWait.h"

#include <ReportFigures.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class CBrzClipHandler;
class CIO;
class CLogMenuScreen;
class CTimeMeasure;
class HostHub;
class HostRoot;
namespace QRV::Tavrolix {
class TevoEngine;
}

class HostRun {
public:
    // `board`: what the run's boards give beyond their drivers; it outlives the run.
    explicit HostRun(BoardSide& board);
    HostRun(const HostRun&) = delete;
    HostRun& operator=(const HostRun&) = delete;

    // Logs what runs and how to drive it, then runs the console until a quit
    // (keys, the quit signal, a background pass, the drawing); the quit's cause.
    std::string RunConsole(const HostRoot& root, std::chrono::steady_clock::time_point started);

    // One background pass: the task marks around the hub's background task,
    // the clip handler and the output stack, the supervisor's figures, the
    // Tevo engine, a configuration change reaching the modules, the boards'
    // own pass, and the alarms the supervisor queued. A thread of the hub or
    // of the boards that stopped by an exception ends it first, by a
    // HostThreadFault.
    void BackgroundPass();
    // The remote-access server's step asked for by a ready socket.
    void ServeRemoteAccess();

private:
    // After a step of the pass that ran long (since `since`), the server's
    // step when one of its sockets is ready now; `since` then restarts.
    void ServeIfReadyAfterLongStep(std::chrono::steady_clock::time_point& since);
    // The log files' header, before the run's first line.
    struct LogHeader {
        LogHeader();
    };
    // The releasing thread, which frees the files this thread replaces and
    // removes (the thread that serves the remote controllers never waits
    // for the disk to free a file); at the end, what the run released freed.
    struct FileRelease {
        FileRelease();
        ~FileRelease();
    };
    // The board's drivers: shared RAM, genlock, timecode and the DSP serial
    // ports, published in GL_FeskoInterface_X; released.
    struct Drivers {
        Drivers();
        ~Drivers();
    };
    // The microcode's log pipe read into the run's log; no longer read.
    struct MicrocodeLog {
        explicit MicrocodeLog(const BoardSide& board);
        ~MicrocodeLog();
    };
    // The stored current line loaded, committed and published as GL_pConfig_O; unpublished.
    struct Configuration {
        Configuration();
        ~Configuration();
    };
    // The file exchange the board fetches the saved tables from; shut down.
    struct FileExchange {
        FileExchange();
        ~FileExchange();
    };
    // The network's hardware information, the remote-access server's settings
    // and flags, the threads let work (gQuit_S16 1).
    struct RemoteAccess {
        RemoteAccess();
    };
    // The time measure of the background task, published as gpMeasure; withdrawn.
    struct TimeMeasure {
        TimeMeasure();
        ~TimeMeasure();
        std::unique_ptr<CTimeMeasure> measure;
    };
    // The console's character tables.
    struct CharacterTables {
        CharacterTables();
    };
    // In Tevo mode the host joins the server network through the board's
    // network proxy, as the control application does: the engine starts
    // before the hub, runs on every pass and stops after the hub.
    struct Tevo {
        Tevo();
        ~Tevo();
        void Process();
        QRV::Tavrolix::TevoEngine* engine = nullptr; // null: not in Tevo mode
    };
    // The debug console on the caller's terminal (before the hub: the hub's
    // construction prints and may wait for a key); the terminal given back.
    struct Console {
        Console();
        ~Console();
    };
    // The log managing screen of the debug menu.
    struct LogMenu {
        LogMenu();
        ~LogMenu();
        std::unique_ptr<CLogMenuScreen> screen;
    };
    // The older board's output stack, before the hub so that the hub's own
    // genlock settings are written last (none on the newer board).
    struct OutputStack {
        OutputStack();
        ~OutputStack();
        void BgTask();
        std::unique_ptr<CIO> io;
    };
    // The hub, with every module configured.
    struct Hub {
        Hub(CIO* io, bool thumbnailsDisabled);
        ~Hub();
        std::unique_ptr<HostHub> hub;
    };
    // The clip handler on the main board's shared RAM.
    struct ClipHandler {
        ClipHandler();
        ~ClipHandler();
        std::unique_ptr<CBrzClipHandler> clips;
    };
    // The hub's real-time and clocked threads; at the end the threads told to
    // quit, the hub's orderly shutdown, the threads stopped.
    struct HubThreads {
        explicit HubThreads(HostHub& hub);
        ~HubThreads();
        HostHub& hub;
    };

    BoardSide& m_board;
    LogHeader m_logHeader;
    FileRelease m_fileRelease;
    Drivers m_drivers;
    MicrocodeLog m_microcodeLog;
    Configuration m_configuration;
    FileExchange m_fileExchange;
    RemoteAccess m_remoteAccess;
    TimeMeasure m_measure;
    CharacterTables m_characters;
    Tevo m_tevo;
    Console m_console;
    LogMenu m_logMenu;
    OutputStack m_output;
    // The loop's wait between passes; the hub's real-time thread ends it on
    // every field, so it outlives the hub.
    HostWait m_wait;
    Hub m_hub;
    ClipHandler m_clips;
    HubThreads m_threads;
    // What the control application would report.
    CReportFigures m_figures;
};
