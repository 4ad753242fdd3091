// appcore --simulate on a terminal of its own (a private tmux server): what a
// new user sees, a code that names no screen, and Ctrl-C giving the terminal
// back with nothing left running.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs a program with an argument vector; its standard output.
std::string RunProgram(const std::vector<std::string>& args, int* status = nullptr)
{
    int pipefd[2];
    if (pipe(pipefd) != 0) {
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipefd[1], STDOUT_FILENO);
        close(pipefd[0]);
        close(pipefd[1]);
        std::vector<char*> argv;
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(pipefd[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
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
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class Tmux {
public:
    Tmux()
    {
        socket = "qrv-it-" + std::to_string(getpid());
        char pattern[] = "/tmp/qrv-it-XXXXXX";
        if (mkdtemp(pattern) != nullptr) {
            folder = pattern;
        }
    }
    ~Tmux()
    {
        RunProgram({"tmux", "-L", socket, "kill-server"});
        if (!folder.empty()) {
            RunProgram({"rm", "-rf", folder});
        }
    }
    std::string Tm(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"tmux", "-L", socket});
        return RunProgram(args);
    }
    std::string Screen() { return Tm({"capture-pane", "-p", "-t", "main"}); }
    // Waits (bounded) until the pane shows the text.
    bool WaitFor(const std::string& text, int seconds = 20)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (Screen().find(text) != std::string::npos) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    std::string socket;
    std::string folder;
};

TEST(DebugConsoleUnderTmux, MenuMissingScreenAndCtrlC)
{
    if (!HaveTmux()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    Tmux tmux;
    ASSERT_FALSE(tmux.folder.empty());
    const std::string f = tmux.folder;
    // The pane's shell records the terminal settings before and after, and
    // the pid of appcore (exec keeps it), so the test can check what is left.
    const std::string prefix = "qrvit" + std::to_string(getpid()) + "a";
    const std::string fg = "stty -g > " + f + "/before; QRV_ROOT=" + f + " QRV_IPC_PREFIX=" + prefix +
                           " sh -c 'echo $$ > " + f +
                           "/pid; exec " QRV_APPCORE_PATH " --simulate'; echo $? > " + f + "/status; stty -g > " +
                           f + "/after; echo SHELL-DONE; sleep 60";
    tmux.Tm({"new-session", "-d", "-s", "main", "-x", "80", "-y", "25", "sh", "-c", fg});

    ASSERT_TRUE(tmux.WaitFor("Select level :")) << tmux.Screen();
    const std::string screen = tmux.Screen();
    std::string compiler =
#if defined(__clang__)
        "clang " + std::to_string(__clang_major__) + "." + std::to_string(__clang_minor__);
#else
        "gcc " + std::to_string(__GNUC__) + "." + std::to_string(__GNUC_MINOR__);
#endif
    EXPECT_NE(screen.find("DEBUG SCREENS - MENU (v"), std::string::npos) << screen;
    EXPECT_NE(screen.find(compiler + ")"), std::string::npos) << screen;
    EXPECT_NE(screen.find("1 : Microcode"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Hit BACKSPACE to return one level backward"), std::string::npos) << screen;

    // A code that names no screen.
    tmux.Tm({"send-keys", "-t", "main", "1", "0", "5"});
    ASSERT_TRUE(tmux.WaitFor("This debug screen does not exist. Please enter a new code")) << tmux.Screen();
    EXPECT_NE(tmux.Screen().find("Select level :"), std::string::npos);

    // Backspace at the level step; the log viewer on its status line.
    tmux.Tm({"send-keys", "-t", "main", "BSpace"});
    tmux.Tm({"send-keys", "-t", "main", "5", "0", "1"});
    ASSERT_TRUE(tmux.WaitFor("Channel:")) << tmux.Screen();
    EXPECT_TRUE(tmux.WaitFor("065 - ")) << tmux.Screen();
    // Then Ctrl-C ends it.
    tmux.Tm({"send-keys", "-t", "main", "C-c"});
    ASSERT_TRUE(tmux.WaitFor("SHELL-DONE")) << tmux.Screen();
    EXPECT_NE(tmux.Screen().find("appcore: debug console closed."), std::string::npos) << tmux.Screen();

    auto slurp = [&](const char* name) {
        std::ifstream in(f + "/" + name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    EXPECT_EQ(slurp("status"), "0\n");
    EXPECT_EQ(slurp("before"), slurp("after")) << "terminal settings restored";
    const int pid = std::atoi(slurp("pid").c_str());
    ASSERT_GT(pid, 0);
    EXPECT_NE(kill(pid, 0), 0) << "appcore is still running";
    // The debug characters' shared memory outlives the program by design.
    RunProgram({"rm", "-f", "/dev/shm/" + prefix + "TavrolixDebugMemory"});
}

} // namespace

namespace {

bool WaitForFileText(const std::string& path, const std::string& text, int seconds = 20)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        if (s.str().find(text) != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

} // namespace

TEST(DebugConsoleUnderTmux, TimeMeasureMicrocodeLogAndSupervisionReport)
{
    if (!HaveTmux()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    Tmux tmux;
    ASSERT_FALSE(tmux.folder.empty());
    const std::string f = tmux.folder;
    const std::string log = f + "/mnt/APPS/data/log/";
    RunProgram({"mkdir", "-p", log, f + "/mnt/APPS/data/qrv"});
    const std::string prefix = "qrvit" + std::to_string(getpid()) + "b";
    const std::string fg = "stty -g > " + f + "/before; QRV_ROOT=" + f + " QRV_IPC_PREFIX=" + prefix +
                           " " QRV_APPCORE_PATH " --simulate; echo $? > " + f +
                           "/status; stty -g > " + f + "/after; echo SHELL-DONE; sleep 60";
    tmux.Tm({"new-session", "-d", "-s", "main", "-x", "80", "-y", "25", "sh", "-c", fg});
    ASSERT_TRUE(tmux.WaitFor("Select level :")) << tmux.Screen();

    // The time measure of the host's background task.
    tmux.Tm({"send-keys", "-t", "main", "5", "1", "0"});
    ASSERT_TRUE(tmux.WaitFor("Time Measure")) << tmux.Screen();
    EXPECT_NE(tmux.Screen().find("--<O>n/Off---Write to <F>ile"), std::string::npos) << tmux.Screen();
    tmux.Tm({"send-keys", "-t", "main", "O"});
    ASSERT_TRUE(tmux.WaitFor("BgTask ")) << tmux.Screen();
    tmux.Tm({"send-keys", "-t", "main", "F"});
    EXPECT_TRUE(WaitForFileText(log + "time.log", "BgTask")) << "time.log";

    // The simulated microcode's log lines reach their channel file.
    EXPECT_TRUE(WaitForFileText(log + "mc_hal.log", "field tick"));

    tmux.Tm({"send-keys", "-t", "main", "C-c"});
    ASSERT_TRUE(tmux.WaitFor("SHELL-DONE")) << tmux.Screen();
    auto slurp = [&](const std::string& name) {
        std::ifstream in(name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    EXPECT_EQ(slurp(f + "/status"), "0\n");
    EXPECT_EQ(slurp(f + "/before"), slurp(f + "/after")) << "terminal settings restored";
    // The supervisor's report is written once more on the way out.
    EXPECT_NE(slurp(log + "monitoring.log").find("Exiting Tavrolix"), std::string::npos);
    RunProgram({"rm", "-f", "/dev/shm/" + prefix + "TavrolixDebugMemory"});
}
