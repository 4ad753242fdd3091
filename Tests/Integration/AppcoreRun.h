#pragma once
// appcore run as a user runs it: on a terminal of its own (a private tmux
// server), on a private file root and a board network of its own
// (QRV_BOARD_NET=127.0.N), so runs of several tests go on side by side.
// Every wait is bounded.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace AppcoreIt {

// Runs a program with an argument vector; its standard output (and, when
// asked, its standard error) and its wait status.
std::string RunProgram(const std::vector<std::string>& args, int* status = nullptr, bool withStderr = false);

bool HaveTmux();

// Polls the condition every `periodMs` until it holds (true) or `seconds`
// passed (false).
bool WaitUntil(const std::function<bool()>& condition, int seconds, int periodMs = 100);

// The file's contents ("" when missing).
std::string Slurp(const std::string& path);

// Waits (bounded) until the file holds the text.
bool WaitForFileText(const std::string& path, const std::string& text, int seconds = 30);

// Waits (bounded) until no process has the pid.
bool WaitGone(int pid, int seconds = 30);

// A board network 127.0.N whose first addresses nobody serves now: N from
// the process id, moved on while a probe bind fails.
int FreeBoardNetwork();

// True while something on this machine listens on or holds the TCP or UDP
// port of the address.
bool PortTaken(const std::string& address, int port, bool udp);

// True when something accepts a TCP connection on the address and port.
bool Listens(const std::string& address, int port);

// One appcore run under tmux.
class AppcoreRun {
public:
    // `columns` x `rows` is the terminal's size; `root` empty: a new folder;
    // "-": none, appcore makes a private one (under the run's own TMPDIR,
    // `tmpdir`, which runs may share).
    explicit AppcoreRun(int columns = 80, int rows = 25, std::string root = std::string());
    ~AppcoreRun();
    AppcoreRun(const AppcoreRun&) = delete;
    AppcoreRun& operator=(const AppcoreRun&) = delete;

    // Starts `appcore --simulate` (plus `extra` arguments) in the pane; the
    // pane's shell records the terminal settings before and after, the pid
    // (exec keeps it) and the exit status.
    void Start(const std::string& extra = std::string());
    std::string Screen();
    bool WaitForScreen(const std::string& text, int seconds = 60);
    // Waits until two captures a while apart differ in the line that holds
    // `label`; the two lines.
    bool WaitForChange(const std::string& label, std::string& first, std::string& second, int seconds = 30);
    void Keys(const std::vector<std::string>& keys);
    void Resize(int columns, int rows);
    // Waits for the pane's shell to report the end; the exit status ("" on time-out).
    std::string WaitForExit(int seconds = 120);

    // The private roots appcore made and has not removed (under `tmpdir`).
    std::vector<std::string> PrivateRoots() const;

    std::string Log(const std::string& name) const { return root + "/mnt/APPS/data/log/" + name; }
    std::string AllLogs() const;
    // Waits (bounded) until one of the run's log files holds the text.
    bool WaitForLogs(const std::string& text, int seconds = 60) const;
    int Pid() const;
    // What a sanitized appcore reported (its log files in `folder`), empty
    // when it reported nothing.
    std::string SanitizerReports() const;

    std::string root;
    std::string folder; // the pane's own records
    std::string tmpdir; // TMPDIR of a run on a private root; of a run on a given root, when set
    // The program run (appcore unless a test gives another built like it).
    std::string program = QRV_APPCORE_PATH;
    std::string socket;
    int net = 0;
    bool ownRoot = false;
    bool privateRoot = false;
};

// The shared memories and semaphores left under the prefix a run on the
// root chose.
std::vector<std::string> IpcObjectsOf(const std::string& root);

// The thumbnail processes (ffmpeg, or taskset before it becomes ffmpeg)
// writing under `root`.
std::vector<int> ThumbnailProcessesOf(const std::string& root);

// What must hold once a run ended: its process gone, its board network's
// ports free, no inter-process object under its prefix, the terminal as it
// was, no thumbnail process left (expectations of the calling test).
void ExpectNothingLeft(AppcoreRun& run);

} // namespace AppcoreIt
