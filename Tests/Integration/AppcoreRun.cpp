/*
 * Drives a real appcore inside a private tmux server and checks what it leaves behind. The
 * constructor prepares folder, root, board network and terminal; Start types a shell command whose
 * record files (pid, status, terminal settings) the other methods poll. Screen contents come from
 * tmux captures, and nearly everything external goes through RunProgram. Call ExpectNothingLeft
 * after the run has ended but before the AppcoreRun is destroyed, since the destructor deletes the
 * records.
 */
#include "AppcoreRun.h"

#include <MorbClient/MorbClient.h>

#include "../../appcore/HostRoot.h"

#include <Core/System/Os/IpcName.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <QrvTest/TempFolder.h>

namespace AppcoreIt {

std::string RunProgram(const std::vector<std::string>& args, int* status, bool withStderr)
{
    int pipefd[2];
    if (pipe(pipefd) != 0) {
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipefd[1], STDOUT_FILENO);
        if (withStderr) {
            dup2(pipefd[1], STDERR_FILENO);
        }
        close(pipefd[0]);
        close(pipefd[1]);
        std::vector<char*> argv;
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when execvp fails. _exit skips the exit handlers copied from the test
        // process, and 127 is the shell's code for a command not found.
        _exit(127);
    }
    // The parent has to give up its write end, or read would never report the end of the output.
    close(pipefd[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    // The pipe is drained before waitpid: a child with more output than the pipe holds would
    // otherwise block while the parent waits for it.
    while ((n = read(pipefd[0], buffer, sizeof buffer)) > 0) {
        out.append(buffer, static_cast<size_t>(n));
    }
    close(pipefd[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    if (status != nullptr) {
        *status = st;
    }
    return out;
}

bool HaveTmux()
{
    int status = 0;
    RunProgram({"tmux", "-V"}, &status);
    // Without tmux installed, the child exits with 127 and this is false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool WaitUntil(const std::function<bool()>& condition, int seconds, int periodMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // The condition is tried only before the deadline, so zero seconds returns false without
    // calling it. A slow condition can overrun the limit, as it is not interrupted.
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(periodMs));
    }
    return false;
}

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool WaitForFileText(const std::string& path, const std::string& text, int seconds)
{
    return WaitUntil([&] { return Slurp(path).find(text) != std::string::npos; }, seconds);
}

bool WaitGone(int pid, int seconds)
{
    // Signal 0 delivers nothing and only tests whether the pid exists. An ended process that its
    // parent has not yet reaped still counts as present.
    return WaitUntil([&] { return kill(pid, 0) != 0; }, seconds, 50);
}

namespace {

sockaddr_in AddressOf(const std::string& address, int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    return a;
}

} // namespace

bool PortTaken(const std::string& address, int port, bool udp)
{
    const int fd = socket(AF_INET, udp ? SOCK_DGRAM : SOCK_STREAM, 0);
    if (fd < 0) {
        return true;
    }
    const sockaddr_in a = AddressOf(address, port);
    // Any failed bind counts as taken. SO_REUSEADDR is not set, so a TCP port with connections in
    // TIME_WAIT can count as taken as well; use Listens where that matters.
    const bool taken = bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0;
    close(fd);
    return taken;
}

bool Listens(const std::string& address, int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const sockaddr_in a = AddressOf(address, port);
    const bool accepted = connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return accepted;
}

int FreeBoardNetwork()
{
    // 127.0.0.x is the default network of ./dev.sh run: never taken here.
    const int n = Sim::Morb::FreeBoardNetwork(16, 224);
    return n < 0 ? 250 : n;
}

AppcoreRun::AppcoreRun(int columns, int rows, std::string givenRoot)
{
    folder = QrvTest::MakeTempFolder("qrv-it-");
    // The tmux server's socket in the run's folder, which goes with it: a
    // server that ends leaves its socket file behind.
    socket = folder + "/tmux";
    // With "-" the member root stays empty, which later code tests before using it. An empty
    // argument places the root inside the run's folder, so it is deleted with it, while a given
    // root is left in place.
    if (givenRoot == "-") {
        privateRoot = true;
        tmpdir = folder + "/tmp";
        RunProgram({"mkdir", "-p", tmpdir});
    } else if (givenRoot.empty()) {
        root = folder + "/root";
        ownRoot = true;
    } else {
        root = givenRoot;
    }
    net = FreeBoardNetwork();
    // The session exists before appcore starts, at the size asked for.
    RunProgram({"tmux", "-S", socket, "-f", "/dev/null", "new-session", "-d", "-s", "main", "-x",
                std::to_string(columns), "-y", std::to_string(rows), "sh"});
    RunProgram({"tmux", "-S", socket, "set-option", "-t", "main", "status", "off"});
}

AppcoreRun::~AppcoreRun()
{
    // The pid has to be read first, because its file lies in the folder removed at the end.
    const int pid = Pid();
    RunProgram({"tmux", "-S", socket, "kill-server"});
    // Ending the tmux server takes the terminal away; appcore then has 30 seconds to finish by
    // itself before it is killed. Only a killed run has its inter-process objects removed here, so
    // a normal exit cannot have its leftovers hidden.
    if (pid > 0 && !WaitGone(pid, 30)) {
        kill(pid, SIGKILL);
        WaitGone(pid, 10);
        // What the killed run left under its prefix (a test that failed).
        if (!root.empty()) {
            Jvx::Os::RemoveIpcObjects(HostRoot::PrefixForRoot(root));
        }
    }
    if (!folder.empty()) {
        RunProgram({"rm", "-rf", folder});
    }
}

void AppcoreRun::Start(const std::string& extra)
{
    const std::string f = folder;
    // An inherited QRV_ROOT is unset for a private root, or appcore would run on that one instead.
    const std::string rootSetting = privateRoot ? "env -u QRV_ROOT TMPDIR=" + tmpdir
                                                : "env QRV_ROOT=" + root + (tmpdir.empty() ? "" : " TMPDIR=" + tmpdir);
    // A sanitized appcore writes its reports to files of the run's folder,
    // not on the terminal the test reads (SanitizerReports).
    const std::string reports = " TSAN_OPTIONS=\"$TSAN_OPTIONS log_path=" + f + "/sanitizer\" ASAN_OPTIONS=\"$ASAN_OPTIONS log_path=" +
                                f + "/sanitizer\" UBSAN_OPTIONS=\"$UBSAN_OPTIONS log_path=" + f + "/sanitizer\"";
    // The old status and pid files go first, so that a second Start is not taken for finished. The
    // inner shell writes its own pid and then becomes the program. Status, terminal settings and
    // SHELL-DONE follow in that order once it ends.
    const std::string command = "stty -g > " + f + "/before; rm -f " + f + "/status " + f + "/pid; " + rootSetting +
                                reports + " QRV_BOARD_NET=127.0." + std::to_string(net) + " sh -c 'echo $$ > " + f +
                                "/pid; exec " + program + " --simulate " + extra + "'; echo $? > " + f +
                                "/status; stty -g > " + f + "/after; echo SHELL-DONE";
    // The typed command itself contains SHELL-DONE; clear wipes it from the screen before
    // WaitForScreen could mistake it for the end.
    RunProgram({"tmux", "-S", socket, "send-keys", "-t", "main", "clear; " + command, "Enter"});
}

std::string AppcoreRun::Screen() { return RunProgram({"tmux", "-S", socket, "capture-pane", "-p", "-t", "main"}); }

bool AppcoreRun::WaitForScreen(const std::string& text, int seconds)
{
    return WaitUntil([&] { return Screen().find(text) != std::string::npos; }, seconds);
}

namespace {

std::string LineWith(const std::string& screen, const std::string& label)
{
    const std::size_t at = screen.find(label);
    if (at == std::string::npos) {
        return {};
    }
    // Cuts out the line around the match, without its newlines. In "ab\ncd\nef" with label "d",
    // the match is at 4 and the newlines at 2 and 5, so substr(3, 2) gives "cd". A first or last
    // line has no newline on that side.
    const std::size_t start = screen.rfind('\n', at);
    const std::size_t end = screen.find('\n', at);
    return screen.substr(start == std::string::npos ? 0 : start + 1,
                         end == std::string::npos ? std::string::npos : end - (start == std::string::npos ? 0 : start + 1));
}

} // namespace

bool AppcoreRun::WaitForChange(const std::string& label, std::string& first, std::string& second, int seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    first.clear();
    while (std::chrono::steady_clock::now() < end) {
        const std::string line = LineWith(Screen(), label);
        // Until the label shows up, first stays empty and is tried again. Captures without the
        // label are passed over later too, so a redraw that hides it is no change.
        if (first.empty()) {
            first = line;
        } else if (!line.empty() && line != first) {
            second = line;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

void AppcoreRun::Keys(const std::vector<std::string>& keys)
{
    // Each element becomes its own tmux argument: key names such as Enter are sent as that key,
    // other text as characters.
    std::vector<std::string> args = {"tmux", "-S", socket, "send-keys", "-t", "main"};
    args.insert(args.end(), keys.begin(), keys.end());
    RunProgram(args);
}

void AppcoreRun::Resize(int columns, int rows)
{
    RunProgram({"tmux", "-S", socket, "resize-window", "-t", "main", "-x", std::to_string(columns), "-y",
                std::to_string(rows)});
}

std::string AppcoreRun::WaitForExit(int seconds)
{
    // The shell creates the file before echo fills it, so the newline is what shows the status is
    // complete. The result keeps it, as in "0\n".
    if (!WaitForFileText(folder + "/status", "\n", seconds)) {
        return {};
    }
    // The terminal settings are saved after the status; waiting for the marker makes sure that
    // file is written before a caller compares it.
    WaitForScreen("SHELL-DONE", 10);
    return Slurp(folder + "/status");
}

std::string AppcoreRun::AllLogs() const
{
    // A shell is needed to expand the wildcard. With no logs yet, the error is discarded and the
    // result is empty.
    return RunProgram({"sh", "-c", "cat " + root + "/mnt/APPS/data/log/*.log 2>/dev/null"});
}

bool AppcoreRun::WaitForLogs(const std::string& text, int seconds) const
{
    return WaitUntil([&] { return AllLogs().find(text) != std::string::npos; }, seconds, 250);
}

std::vector<std::string> AppcoreRun::PrivateRoots() const
{
    std::vector<std::string> roots;
    if (DIR* dir = opendir(tmpdir.c_str())) {
        while (dirent* e = readdir(dir)) {
            // rfind from position 0 can match only at the start, so this is a prefix test.
            if (std::string(e->d_name).rfind("qrv-sim-", 0) == 0) {
                roots.push_back(tmpdir + "/" + e->d_name);
            }
        }
        closedir(dir);
    }
    return roots;
}

// Gives 0 while the pid file is missing or empty, which callers must treat as no process.
int AppcoreRun::Pid() const { return std::atoi(Slurp(folder + "/pid").c_str()); }

// The shared memories and semaphores left under the prefix a run on the
// root chose.
std::vector<std::string> IpcObjectsOf(const std::string& root)
{
    const std::string prefix = HostRoot::PrefixForRoot(root);
    std::vector<std::string> names;
    if (DIR* dir = opendir("/dev/shm")) {
        while (dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            // Linux shows POSIX shared memories in /dev/shm under their own names and named
            // semaphores with "sem." in front.
            if (name.rfind(prefix, 0) == 0 || name.rfind("sem." + prefix, 0) == 0) {
                names.push_back(name);
            }
        }
        closedir(dir);
    }
    return names;
}

// The thumbnail processes (ffmpeg, or taskset before it becomes ffmpeg)
// writing under `root`.
std::vector<int> ThumbnailProcessesOf(const std::string& root)
{
    std::vector<int> found;
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return found;
    while (const dirent* entry = readdir(proc)) {
        const int pid = std::atoi(entry->d_name);
        // Entries of /proc that are not processes have names that are no number, for which atoi
        // gives 0.
        if (pid <= 0)
            continue;
        const std::string cmdline = Slurp("/proc/" + std::to_string(pid) + "/cmdline");
        std::vector<std::string> args;
        // Arguments in cmdline each end with a zero byte: "ffmpeg\0-i\0" gives two, with no empty
        // third after the last zero. A process that has gone meanwhile reads as empty and is
        // skipped below.
        for (std::size_t from = 0; from < cmdline.size();) {
            const std::size_t end = cmdline.find('\0', from);
            args.push_back(cmdline.substr(from, end == std::string::npos ? std::string::npos : end - from));
            from = end == std::string::npos ? cmdline.size() : end + 1;
        }
        if (args.empty())
            continue;
        // Without a slash, rfind gives npos and adding 1 wraps to 0, which keeps the whole name.
        const std::string program = args[0].substr(args[0].rfind('/') + 1);
        if (program != "ffmpeg" && program != "taskset")
            continue;
        for (const std::string& a : args)
            if (a.rfind(root, 0) == 0) {
                // One matching argument is enough; the break keeps a pid from being listed twice.
                found.push_back(pid);
                break;
            }
    }
    closedir(proc);
    return found;
}

// What must hold once a run ended: its process gone, its board network's
// ports free, no inter-process object under its prefix, the terminal as it was.
void ExpectNothingLeft(AppcoreRun& run)
{
    const int pid = run.Pid();
    // A failed ASSERT leaves this function at once, so a missing pid is never passed to kill,
    // where 0 would mean the caller's own process group.
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(WaitGone(pid, 10)) << "appcore is still running";
    const std::string net = "127.0." + std::to_string(run.net) + ".";
    EXPECT_FALSE(PortTaken(net + "1", 50000, false)) << "remote-access server port";
    EXPECT_FALSE(PortTaken(net + "6", 60000, false)) << "file server port";
    EXPECT_FALSE(PortTaken(net + "6", 60100, true)) << "data exchange port";
    // The ports whose connections the run closed first may stay in
    // TIME_WAIT a while: what matters is that nothing listens on them.
    EXPECT_FALSE(Listens(net + "3", 7000)) << "storage unit port";
    for (int port = 15000; port <= 15002; ++port) {
        EXPECT_FALSE(Listens(net + "6", port)) << "network proxy port " << port;
    }
    // The engine's notification and messaging listeners (Tevo mode).
    EXPECT_FALSE(Listens(net + "1", 15000)) << "discovery notification port";
    EXPECT_FALSE(Listens(net + "1", 15002)) << "messaging listener port";
    EXPECT_EQ(IpcObjectsOf(run.root), std::vector<std::string>{});
    EXPECT_EQ(Slurp(run.folder + "/before"), Slurp(run.folder + "/after")) << "terminal settings restored";
    EXPECT_EQ(run.SanitizerReports(), "") << "appcore's sanitizer reports";
    // A run killed outright leaves its ffmpeg at the end of its input: it
    // ends by itself, within a bound.
    if (!run.root.empty()) {
        std::vector<int> left = ThumbnailProcessesOf(run.root);
        // At most 150 rounds of 100 ms, about 15 seconds plus the time of the scans.
        for (int i = 0; i < 150 && !left.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            left = ThumbnailProcessesOf(run.root);
        }
        EXPECT_EQ(left, std::vector<int>{}) << "a thumbnail process outlived appcore";
    }
}

std::string AppcoreRun::SanitizerReports() const
{
    std::string reports;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            // The sanitizers append a dot and the process id to log_path, so each reporting
            // process has its own file.
            if (name.rfind("sanitizer.", 0) == 0)
                reports += "== " + name + "\n" + Slurp(folder + "/" + name);
        }
        closedir(dir);
    }
    return reports;
}

} // namespace AppcoreIt
