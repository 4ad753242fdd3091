// appcore --simulate as a new user meets it, on a terminal of its own (a
// private tmux server), a private root and a board network of its own: the
// menu and the screens to open first, the hub at work (fields counting,
// saves completing, log lines, a remote controller answered on loopback),
// the quit by Ctrl-C or SIGTERM with nothing left behind, a second run on
// the saved state, the terminal's size, and the failures a user can meet.
#include "AppcoreRun.h"

#include "../../appcore/HostRoot.h"

#include <Core/System/Os/IpcName.h>

#include <Core/System/Os/RootedPath.h>
#include <Dependencies/Features.h>
#include <Dependencies/SystemHardware.h>
#include <ParameterStore/Config.h>
#include <ParameterStore/ConfigModel.h>
#include <ParameterStore/SharedConfiguration.h>
#include <MorbClient/MorbClient.h>
#include <Sim/ServerConfiguration.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <mutex>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <QrvTest/TempFolder.h>

extern char** environ;

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace DebugConsoleTmuxTestCases {

using namespace AppcoreIt;

namespace {

bool WaitUntilEnded(pid_t pid, int& status, int seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Waits (up to 30 s) until the screen's text from `label` to the end of its
// row satisfies `holds`.
bool WaitForRow(AppcoreRun& run, const std::string& label, const std::function<bool(const std::string&)>& holds)
{
    for (int look = 0; look < 150; ++look) {
        const std::string screen = run.Screen();
        const std::size_t at = screen.find(label);
        if (at != std::string::npos && holds(screen.substr(at, screen.find('\n', at) - at)))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

#define SKIP_WITHOUT_TMUX()                                                                                             \
    if (!HaveTmux()) {                                                                                                  \
        GTEST_SKIP() << "tmux is not installed";                                                                        \
    }

// The number that follows `key` in the line (0 when the key is not there).
double NumberAfter(const std::string& line, const std::string& key)
{
    const std::size_t at = line.find(key);
    return at == std::string::npos ? 0 : std::atof(line.c_str() + at + key.size());
}

// Whether this process (and so the appcore it starts) may run a thread at
// SCHED_FIFO.
bool RealTimeAllowed()
{
    bool allowed = false;
    std::thread probe([&] {
        sched_param param{};
        param.sched_priority = 1;
        allowed = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    });
    probe.join();
    return allowed;
}

// One thread at the hub's real-time priority on each core this process may
// use, each sleeping to a deadline every 2 ms: when and how long the machine
// held real-time threads. A virtual machine's host stops one core at a time,
// and the guest cannot move a thread off a core it does not know is stopped,
// so only a probe on that very core sees the hold; a probe on each core sees
// every one (and every core taken, as before). A field missed while a core was
// held over a quarter of a field (the hub then finds the line it waits for
// past) is the machine's, and its alarm rightly raised.
class RealTimeLateness {
public:
    static constexpr long long HeldNs = 5'000'000;

    RealTimeLateness()
    {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0 || CPU_COUNT(&allowed) == 0) {
            m_threads.emplace_back([this] { Probe(-1); });
            return;
        }
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &allowed))
                m_threads.emplace_back([this, cpu] { Probe(cpu); });
    }
    ~RealTimeLateness() { Stop(); }
    void Stop()
    {
        m_stop.store(true);
        for (std::thread& thread : m_threads)
            if (thread.joinable())
                thread.join();
    }
    // The worst lateness on any core, in milliseconds.
    double WorstMs() const { return static_cast<double>(m_worstNs.load()) / 1e6; }
    // Whether a core was held over HeldNs within a second of the wall-clock
    // second (as the logs stamp their lines).
    bool HeldNear(std::time_t second) const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (const auto& [from, to] : m_held)
            if (from <= second + 2 && to >= second - 1)
                return true;
        return false;
    }

private:
    // On core `cpu` (any core when negative).
    void Probe(int cpu)
    {
        if (cpu >= 0) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            pthread_setaffinity_np(pthread_self(), sizeof(one), &one);
        }
        sched_param param{};
        param.sched_priority = 90;
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
        timespec due{};
        clock_gettime(CLOCK_MONOTONIC, &due);
        while (!m_stop.load()) {
            due.tv_nsec += 2'000'000;
            if (due.tv_nsec >= 1'000'000'000) {
                due.tv_nsec -= 1'000'000'000;
                ++due.tv_sec;
            }
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr);
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            const long long late = (now.tv_sec - due.tv_sec) * 1'000'000'000LL + (now.tv_nsec - due.tv_nsec);
            long long worst = m_worstNs.load();
            while (late > worst && !m_worstNs.compare_exchange_weak(worst, late)) {
            }
            if (late > HeldNs) {
                const std::time_t wall = std::time(nullptr);
                std::lock_guard<std::mutex> guard(m_lock);
                m_held.emplace_back(wall - static_cast<std::time_t>(late / 1'000'000'000LL) - 1, wall);
            }
            if (late > 2'000'000) // a long stop: start again from now
                due = now;
        }
    }

    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_worstNs{0};
    mutable std::mutex m_lock;
    std::vector<std::pair<std::time_t, std::time_t>> m_held;
    std::vector<std::thread> m_threads;
};

// The alarm lines of the logs that carry their time ("dd/mm/yy|hh:mm:ss|"
// first), with that time.
std::vector<std::pair<std::time_t, std::string>> StampedAlarms(const std::string& logs)
{
    std::vector<std::pair<std::time_t, std::string>> alarms;
    std::istringstream lines(logs);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("ALARM") == std::string::npos)
            continue;
        std::tm when{};
        if (std::sscanf(line.c_str(), "%2d/%2d/%2d|%2d:%2d:%2d|", &when.tm_mday, &when.tm_mon, &when.tm_year,
                        &when.tm_hour, &when.tm_min, &when.tm_sec) != 6)
            continue;
        when.tm_mon -= 1;
        when.tm_year += 100;
        when.tm_isdst = -1;
        alarms.emplace_back(std::mktime(&when), line);
    }
    return alarms;
}

// Whether a field's work holds in its 20 ms here. Under the thread checker
// the hub's threads run several times slower and the checker's own work can
// hold one for tens of milliseconds, so on a loaded machine the supervisor
// rightly sees fields missed: that build checks the run for races, not its
// timing.
#if defined(__SANITIZE_THREAD__)
constexpr bool FieldsOnTime = false;
#else
constexpr bool FieldsOnTime = true;
#endif

// Two captures of the line of `label` a while apart: the number after `key`
// grew between them.
void ExpectGrowing(AppcoreRun& run, const std::string& label, const std::string& key)
{
    std::string before, after;
    ASSERT_TRUE(run.WaitForChange(label, before, after)) << label << "\n" << run.Screen();
    EXPECT_GT(NumberAfter(after, key), NumberAfter(before, key)) << before << "\n" << after;
    EXPECT_GT(NumberAfter(before, key), 0) << before;
}

std::string Compiler()
{
#if defined(__clang__)
    return "clang " + std::to_string(__clang_major__) + "." + std::to_string(__clang_minor__);
#else
    return "gcc " + std::to_string(__GNUC__) + "." + std::to_string(__GNUC_MINOR__);
#endif
}

// The configuration lock of a run on the root held, its holder a live
// process: what a run killed in the middle of a commit leaves once its pid
// has been reused.
void HoldConfigurationLock(const std::string& root)
{
    const std::string prefix = HostRoot::PrefixForRoot(root);
    sem_t* lock = sem_open((prefix + "ConfigurationCriticalSection").c_str(), O_CREAT, 0660, 1);
    ASSERT_NE(lock, SEM_FAILED);
    EXPECT_EQ(sem_trywait(lock), 0);
    sem_close(lock);
    const int fd = shm_open((prefix + "ConfigurationCriticalSectionHolder").c_str(), O_RDWR | O_CREAT, 0660);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 64), 0);
    const std::int32_t pid = getpid();
    EXPECT_EQ(pwrite(fd, &pid, sizeof pid, 0), static_cast<ssize_t>(sizeof pid));
    close(fd);
}

// Another process of the run's machine commits a lip-sync value to the
// run's live configuration (its root and inter-process prefix); true when the
// commit went through.
bool CommitLipSync(const std::string& root, unsigned value)
{
    const pid_t child = fork();
    if (child == 0) {
        setenv("QRV_ROOT", root.c_str(), 1);
        setenv("QRV_IPC_PREFIX", HostRoot::PrefixForRoot(root).c_str(), 1);
        namespace System = Qrv::Tavrolix::Configuration::System;
        System::SharedConfiguration& shared = System::Configuration();
        CConfig candidate(shared.GetConfiguration());
        if (static_cast<CConfigModel&>(candidate).Set(CFG_PARAM_LIPSYNC_VALUE, value) != CFG_RC_OK) {
            _exit(2);
        }
        const auto result =
            shared.CommitConfiguration(candidate, CFG_CATEGORY_FULL_MASK, SECURITY_LEVEL_PROTECTED, false, nullptr);
        _exit(result.GetCode() <= CFG_RC_PROTECTED_CHANGED ? 0 : 3);
    }
    int status = 0;
    if (!WaitUntilEnded(child, status, 30)) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Writes a root for a run in Tevo mode on the storage unit: the simulated
// server's files, its hardware description with the storage unit (storage
// model 2), and its configuration line with the network type 4, checked
// whole and written with the store's own save. In a child process, as the
// store roots its paths at first use. "" when written, else why not.
std::string WriteTevoStorageRoot(const std::string& root)
{
    const pid_t child = fork();
    if (child == 0) {
        setenv("QRV_ROOT", root.c_str(), 1);
        namespace Hw = Qrv::Tavrolix::Hardware;
        const Hw::ServerHardware hardware = Sim::ServerFixtures::WzZubHardware();
        if (hardware.GetStorage() != Hw::ServerHardware::YQ4) {
            _exit(2);
        }
        CConfig line(hardware, Qrv::Tavrolix::Configuration::Features());
        CONFIGPARAM offending = CFG_PARAM_NONE;
        if (!Sim::ServerFixtures::MakeSimulatedServer(line, offending)) {
            _exit(3);
        }
        if (static_cast<CConfigModel&>(line).Set(CFG_PARAM_NET_TYPE, 4u) != CFG_RC_OK ||
            line.CheckConfig(offending) != CFG_RC_OK) {
            _exit(7);
        }
        char path[64] = {};
        line.GetPath(path, sizeof path);
        std::error_code ignored;
        std::filesystem::create_directories(Jvx::Os::RootedPath("/mnt/APPS/data/setup"), ignored);
        if (line.Save(path, false, true) != CFG_RC_OK) {
            _exit(4);
        }
        // The rest of the server's files (the hardware description among
        // them) as a first start writes them; the line is kept.
        if (!Sim::SeedServerFiles().ok) {
            _exit(5);
        }
        std::ifstream description(Jvx::Os::RootedPath(
            Qrv::Tavrolix::Configuration::System::SystemHardware::hardwareFilePath.c_str()));
        if (!description ||
            Hw::ServerHardwareSerializer().Deserialize(description).GetStorage() != Hw::ServerHardware::YQ4) {
            _exit(6);
        }
        _exit(0);
    }
    int status = 0;
    if (!WaitUntilEnded(child, status, 60)) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return "the root's writer did not end";
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    switch (code) {
    case 0: return {};
    case 2: return "the simulated hardware has no storage unit (storage model 2)";
    case 3: return "the simulated server's configuration is refused";
    case 7: return "the store refuses the network type 4 (Tevo mode) on the simulated server";
    case 4: return "the store did not save the configuration line";
    case 5: return "the simulated server's files were not seeded";
    case 6: return "the hardware description written has no storage unit";
    default: return "the root's writer ended with " + std::to_string(code);
    }
}

// The processes whose parent is `pid`.
std::vector<int> ChildrenOf(int pid)
{
    std::vector<int> children;
    if (DIR* proc = opendir("/proc")) {
        while (const dirent* entry = readdir(proc)) {
            const int other = std::atoi(entry->d_name);
            if (other <= 0)
                continue;
            const std::string stat = Slurp("/proc/" + std::to_string(other) + "/stat");
            const std::size_t close = stat.rfind(')');
            if (close != std::string::npos && std::atoi(stat.c_str() + close + 4) == pid)
                children.push_back(other);
        }
        closedir(proc);
    }
    return children;
}

// What each descriptor of the process names ("socket:[123]", a path...).
std::map<int, std::string> DescriptorsOf(int pid)
{
    std::map<int, std::string> descriptors;
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            char target[512] = {};
            const ssize_t n = readlink((folder + "/" + entry->d_name).c_str(), target, sizeof target - 1);
            if (n > 0)
                descriptors[std::atoi(entry->d_name)] = std::string(target, static_cast<std::size_t>(n));
        }
        closedir(dir);
    }
    return descriptors;
}

// The descriptors above 2 of the process that an exec would keep, with what they name.
std::vector<std::string> KeptOnExec(int pid)
{
    std::vector<std::string> kept;
    for (const auto& [fd, target] : DescriptorsOf(pid)) {
        if (fd <= 2)
            continue;
        const std::string info = Slurp("/proc/" + std::to_string(pid) + "/fdinfo/" + std::to_string(fd));
        const std::size_t at = info.find("flags:");
        if (at == std::string::npos)
            continue; // closed meanwhile
        const unsigned long flags = std::strtoul(info.c_str() + at + 6, nullptr, 8);
        if ((flags & O_CLOEXEC) == 0)
            kept.push_back(std::to_string(fd) + " " + target);
    }
    return kept;
}

// The local addresses (dotted, no port) of the process's listening TCP and
// its UDP sockets bound to a particular address, from the kernel's tables.
// (A connection's own end takes the address the kernel chooses for it.)
std::vector<std::string> BoundAddressesOf(int pid)
{
    std::set<std::string> inodes;
    for (const auto& [fd, target] : DescriptorsOf(pid))
        if (target.rfind("socket:[", 0) == 0)
            inodes.insert(target.substr(8, target.size() - 9));
    std::vector<std::string> addresses;
    for (const char* table : {"/proc/net/tcp", "/proc/net/udp"}) {
        std::istringstream lines(Slurp(table));
        std::string line;
        std::getline(lines, line); // the heading
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            const bool tcp = std::strcmp(table, "/proc/net/tcp") == 0;
            if (inodes.count(inode) == 0 || local.size() < 8 || (tcp && state != "0A"))
                continue;
            const unsigned long hex = std::strtoul(local.substr(0, 8).c_str(), nullptr, 16);
            if (hex == 0)
                continue; // any local address
            in_addr a{};
            a.s_addr = static_cast<in_addr_t>(hex); // the table shows the address as the kernel holds it
            addresses.push_back(inet_ntoa(a));
        }
    }
    return addresses;
}

// Nothing of the process reaches its children: no socket, and no descriptor
// above 2 that names what the process holds.
void ExpectChildrenInheritNothing(int pid)
{
    std::set<std::string> held;
    for (const auto& [fd, target] : DescriptorsOf(pid))
        held.insert(target);
    const std::vector<int> children = ChildrenOf(pid);
    EXPECT_FALSE(children.empty()) << "the thumbnails' ffmpeg are children of appcore";
    for (int child : children) {
        for (const auto& [fd, target] : DescriptorsOf(child)) {
            EXPECT_EQ(target.rfind("socket:", 0), std::string::npos)
                << "child " << child << " holds the socket " << target << " on descriptor " << fd;
            if (fd > 2) {
                EXPECT_EQ(held.count(target), 0u) << "child " << child << " holds " << target << " of appcore";
            }
        }
    }
}

int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The mode bits of a path (-1 when it is not there).
int ModeOf(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

// The shared memories and semaphores of a run with their inodes and sizes:
// the same objects, neither new ones of the same names nor cut ones.
std::map<std::string, std::pair<ino_t, off_t>> IpcInodesOf(const std::string& root)
{
    std::map<std::string, std::pair<ino_t, off_t>> inodes;
    for (const std::string& name : IpcObjectsOf(root)) {
        struct stat info {};
        if (::stat(("/dev/shm/" + name).c_str(), &info) == 0)
            inodes[name] = {info.st_ino, info.st_size};
    }
    return inodes;
}

// Waits (bounded) until the folder holds a JPEG file whose data start as one.
bool WaitForJpegIn(const std::string& folder, int seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (DIR* dir = opendir(folder.c_str())) {
            bool seen = false;
            while (const dirent* entry = readdir(dir)) {
                const std::string name = entry->d_name;
                if (name.size() > 5 && name.compare(name.size() - 5, 5, ".jpeg") == 0 &&
                    Slurp(folder + name).rfind("\xFF\xD8", 0) == 0)
                    seen = true;
            }
            closedir(dir);
            if (seen)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

} // namespace

// The whole simulated server: the menu, the screens to open first, the hub's
// figures moving, a remote controller, the saves, and Ctrl-C.
TEST(DebugConsoleUnderTmux, SimulatedServerRunsAndQuitsOnCtrlC)
{
    SKIP_WITHOUT_TMUX();
    AppcoreRun run;
    const auto started = std::chrono::steady_clock::now();
    run.Start();
    ASSERT_TRUE(run.WaitForScreen("Select level :")) << run.Screen();
    const long long startMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    std::printf("simulated start to the menu: %lld ms\n", startMs);
    std::string screen = run.Screen();
    EXPECT_NE(screen.find("DEBUG SCREENS - MENU (v"), std::string::npos) << screen;
    EXPECT_NE(screen.find(Compiler() + ")"), std::string::npos) << screen;
    EXPECT_NE(screen.find("1 : Microcode"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Open first: 1 F 1"), std::string::npos) << "the start-up lines after the console opened";
    EXPECT_NE(screen.find("Ctrl+C quits"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Hit BACKSPACE to return one level backward"), std::string::npos) << screen;

    // A code that names no screen.
    run.Keys({"1", "0", "5"});
    ASSERT_TRUE(run.WaitForScreen("This debug screen does not exist. Please enter a new code")) << run.Screen();

    // The data save groups: the saved tables' file, and fields counting.
    run.Keys({"BSpace"});
    run.Keys({"2", "F", "7"});
    ASSERT_TRUE(run.WaitForScreen("dtsvgrp.bin")) << run.Screen();
    std::string first, second;
    EXPECT_TRUE(run.WaitForChange("Timer", first, second)) << "Timer stays: " << first;

    // The system log on channel 65 with the hub's banner.
    run.Keys({"C-M-m"});
    run.Keys({"1", "F", "1"});
    // The screen shows the channel's rows; the line itself is read from the
    // general log (later lines, the thumbnails' among them, may have
    // scrolled it off the screen).
    ASSERT_TRUE(run.WaitForScreen("065 - ")) << run.Screen();
    EXPECT_TRUE(WaitForFileText(run.Log("tvq_general.log"), "Glb::ProcessRT started at IRQ #")) << run.AllLogs();
    EXPECT_NE(Slurp(run.Log("tvq_general.log")).find("Creation de l'application"), std::string::npos);

    // The time measure: the hub's interrupt and clocked work beside BgTask.
    run.Keys({"C-M-m"});
    run.Keys({"5", "1", "0"});
    ASSERT_TRUE(run.WaitForScreen("Time Measure")) << run.Screen();
    run.Keys({"O"});
    ASSERT_TRUE(run.WaitForScreen("BgTask ")) << run.Screen();
    std::string blanking, blanking2;
    EXPECT_TRUE(run.WaitForChange("itTask Video Blanking", blanking, blanking2)) << run.Screen();
    EXPECT_EQ(blanking2.find("         0      "), std::string::npos) << blanking2;
    // The command work and the clocked thread, each with its own rows.
    EXPECT_TRUE(run.WaitForScreen("cProcessRT::itSendCmd")) << run.Screen();
    EXPECT_TRUE(run.WaitForScreen("CProcessClocked")) << run.Screen();
    run.Keys({"F"});
    EXPECT_TRUE(WaitForFileText(run.Log("time.log"), "BgTask")) << "time.log";
    EXPECT_EQ(Slurp(run.Log("time.log")).find("4294967295"), std::string::npos);

    // A remote controller on the control PC's link address of the run.
    int status = -1;
    const std::string params = AppcoreIt::RunProgram(
        std::vector<std::string>{QRV_MORB_CLIENT_PATH, "--host", "127.0." + std::to_string(run.net) + ".1", "serverparam"},
        &status, true);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << params;
    EXPECT_FALSE(params.empty());
    // Its console: the screen it prints is the one after its keys (Backspace
    // leaves the time measure for the menu of its category).
    const std::string console = AppcoreIt::RunProgram(
        std::vector<std::string>{QRV_MORB_CLIENT_PATH, "--host", "127.0." + std::to_string(run.net) + ".1", "console", "8"},
        &status, true);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << console;
    EXPECT_NE(console.find("Select screen     :"), std::string::npos) << console;
    EXPECT_EQ(console.find("itTask Video Blanking"), std::string::npos) << console;
    // The discovery from loopback, outside the server's PC LANs: no address,
    // and the program says why.
    const std::string discovered = AppcoreIt::RunProgram(
        std::vector<std::string>{QRV_MORB_CLIENT_PATH, "--host", "127.0." + std::to_string(run.net) + ".1", "discover"},
        &status, true);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << discovered;
    EXPECT_EQ(discovered, "server address 0.0.0.0 (none: this requester is on neither of the server's PC LANs)\n");

    // A change committed by another process reaches the modules.
    ASSERT_TRUE(run.WaitForLogs("  LipSync 0")) << "the first configuration step";
    EXPECT_TRUE(CommitLipSync(run.root, 5));
    EXPECT_TRUE(run.WaitForLogs("  LipSync 5", 30)) << run.AllLogs();

    // The hub's threads, a save of the board's tables, the microcode's log.
    EXPECT_TRUE(WaitForFileText(run.Log("tvq_general.log"), "Glb::ProcessRT started at IRQ #")) << run.AllLogs();
    EXPECT_TRUE(run.WaitForLogs("Save Complete (1)", 90)) << run.AllLogs();
    EXPECT_TRUE(WaitForFileText(run.Log("mc_hal.log"), "field tick"));

    // The recorders' thumbnails: ffmpeg makes JPEG files of the simulated
    // board's frames under the root.
    EXPECT_TRUE(WaitForJpegIn(run.root + "/tmp/Thumbnails//rec0/", 120)) << run.AllLogs();
    EXPECT_TRUE(run.WaitForLogs("[Thumbnails] Pipe processing started")) << run.AllLogs();
    // Its ffmpeg inherit nothing of appcore, whose every descriptor closes on exec.
    ExpectChildrenInheritNothing(run.Pid());
    EXPECT_EQ(KeptOnExec(run.Pid()), std::vector<std::string>{});
    // Every socket of the run bound to an address is on its board network.
    const std::string net = "127.0." + std::to_string(run.net) + ".";
    for (const std::string& address : BoundAddressesOf(run.Pid())) {
        EXPECT_EQ(address.rfind(net, 0), 0u) << address << " is not on the run's board network " << net << "0";
    }
    // The folders appcore made, whatever its umask: others may read the logs.
    for (const char* folder : {"", "/mnt", "/mnt/APPS", "/mnt/APPS/data", "/mnt/APPS/data/log", "/mnt/APPS/data/qrv",
                               "/mnt/APPS/data/setup", "/mnt/APPS/data/osd", "/tmp"}) {
        EXPECT_EQ(ModeOf(run.root + folder), 0755) << (run.root + folder);
    }

    run.Keys({"C-c"});
    EXPECT_EQ(run.WaitForExit(), "0\n") << run.Screen();
    const std::string logs = run.AllLogs();
    EXPECT_NE(logs.find("[Thumbnails] Pipe processing stopped"), std::string::npos);
    // The quit's steps, each said once.
    for (const char* line : {"Shutdown done", "uCode shutdown done", "Stop ProcessRT, ProcessClocked and UartManager"}) {
        EXPECT_EQ(Count(logs, line), 1) << line;
    }
    EXPECT_NE(Slurp(run.Log("monitoring.log")).find("Exiting Tavrolix"), std::string::npos);
    EXPECT_NE(run.Screen().find("appcore: quit. Logs in " + run.root), std::string::npos) << run.Screen();
    ExpectNothingLeft(run);
}

// A run killed outright, then a second run on the same root: the stored
// line is kept as it was, the tables the first run saved come back, the logs
// go on, the killed run's figures file is gone once the second is up, and
// SIGTERM ends the run as cleanly as Ctrl-C. A private run killed beside the
// first is removed by the second's start; its log says both removals.
TEST(DebugConsoleUnderTmux, SecondRunOnTheSavedStateAndSigterm)
{
    SKIP_WITHOUT_TMUX();
    std::string root;
    std::string line;
    std::string firstLogs;
    // The root goes whichever way the test ends.
    const QrvTest::TempFolder rootFolder("qrv-it-root-");
    ASSERT_FALSE(rootFolder.Path().empty());
    root = rootFolder.Path();
    const std::string figures = root + "/mnt/APPS/data/sim/figures";
    AppcoreRun killedPrivate(80, 25, "-");
    // Should the second start not remove them, the killed private run's
    // objects are removed here: they carry no test run's tag.
    struct RemovedAtEnd {
        std::string root;
        ~RemovedAtEnd()
        {
            if (!root.empty())
                Jvx::Os::RemoveIpcObjects(HostRoot::PrefixForRoot(root));
        }
    } killedPrivateObjects;
    killedPrivate.Start();
    ASSERT_TRUE(killedPrivate.WaitForScreen("Select level :")) << killedPrivate.Screen();
    const std::vector<std::string> privateRoots = killedPrivate.PrivateRoots();
    ASSERT_EQ(privateRoots.size(), 1u);
    killedPrivate.root = killedPrivateObjects.root = privateRoots[0];
    {
        // On a board network of its own: the private run holds the one it took.
        AppcoreRun first(80, 25, root);
        first.Start();
        kill(killedPrivate.Pid(), SIGKILL);
        ASSERT_TRUE(WaitGone(killedPrivate.Pid()));
        // Its thumbnail encoders write what was left in their pipes into its
        // root: the run is gone once they are.
        ASSERT_TRUE(WaitUntil([&] { return ThumbnailProcessesOf(killedPrivate.root).empty(); }, 30, 50));
        ASSERT_TRUE(first.WaitForScreen("Select level :")) << first.Screen();
        ASSERT_TRUE(first.WaitForLogs("Save Complete (1)", 90)) << first.AllLogs();
        line = Slurp(root + "/mnt/APPS/data/setup/cfg00001.lin");
        ASSERT_FALSE(line.empty());
        firstLogs = Slurp(first.Log("tvq_general.log"));
        ASSERT_TRUE(WaitForFileText(figures, "fields ")) << Slurp(figures);
        kill(first.Pid(), SIGKILL);
        ASSERT_TRUE(WaitGone(first.Pid()));
        // As if it died holding the configuration lock, its holder's pid
        // since taken by a live process (this one).
        HoldConfigurationLock(root);
        // Its figures file stays, with fields no run of this test reaches.
        ASSERT_TRUE(std::filesystem::exists(figures)) << "a killed run leaves its figures";
        std::ofstream(figures, std::ios::trunc) << "fields 4000000000\ntoo-late 77 77\ntimeouts 0 0\ndivergence 0\n";
    }
    AppcoreRun second(80, 25, root);
    second.tmpdir = killedPrivate.tmpdir;
    second.Start();
    ASSERT_TRUE(second.WaitForScreen("Select level :")) << second.Screen();
    EXPECT_EQ(Slurp(figures).find("fields 4000000000"), std::string::npos) << "the killed run's figures are gone";
    // What the start removed is in its log at the files' default level.
    EXPECT_TRUE(second.WaitForLogs("appcore: removed the figures file an earlier run left (" + figures + ")"))
        << second.AllLogs();
    EXPECT_TRUE(second.WaitForLogs("appcore: removed the private root " + killedPrivate.root + " a killed run left"))
        << second.AllLogs();
    EXPECT_EQ(killedPrivate.PrivateRoots(), std::vector<std::string>{}) << "the killed private run's root is removed";
    EXPECT_EQ(IpcObjectsOf(killedPrivate.root), std::vector<std::string>{}) << "and its objects";
    EXPECT_TRUE(WaitForFileText(figures, "too-late ")) << "this run's own figures";
    EXPECT_EQ(Slurp(root + "/mnt/APPS/data/setup/cfg00001.lin"), line) << "no new seed";
    EXPECT_TRUE(second.WaitForLogs("Open success 5242880 bytes", 60)) << second.AllLogs();
    // The tables of the first run, with their magic number, not a fresh board's zeros.
    ASSERT_TRUE(second.WaitForLogs("Magic Number", 30)) << second.AllLogs();
    const std::string saves = second.AllLogs();
    const std::size_t opened = saves.rfind("Open success 5242880 bytes");
    ASSERT_NE(opened, std::string::npos);
    EXPECT_NE(saves.find("Magic Number", opened), std::string::npos) << saves.substr(opened);
    const std::string logs = Slurp(second.Log("tvq_general.log"));
    EXPECT_EQ(logs.rfind(firstLogs.substr(0, 200), 0), 0u) << "the logs are appended to";
    EXPECT_NE(logs.find("Configuration: CheckConfig 0"), std::string::npos);
    EXPECT_EQ(logs.find("commit code 12569"), std::string::npos) << "the held lock was removed";

    kill(second.Pid(), SIGTERM);
    EXPECT_EQ(second.WaitForExit(), "0\n") << second.Screen();
    EXPECT_NE(second.AllLogs().find("uCode shutdown done"), std::string::npos);
    ExpectNothingLeft(second);
}

// The console's 80 x 25 cells in a larger terminal, the line asking for
// 80 x 25 in a smaller one, a resize, and screens switched by the arrows;
// without QRV_ROOT, on a private root that goes at exit.
TEST(DebugConsoleUnderTmux, TerminalSizesAndScreenSwitches)
{
    SKIP_WITHOUT_TMUX();
    AppcoreRun run(120, 40, "-");
    run.Start();
    ASSERT_TRUE(run.WaitForScreen("Select level :")) << run.Screen();
    const std::vector<std::string> roots = run.PrivateRoots();
    ASSERT_EQ(roots.size(), 1u);
    run.root = roots[0];
    EXPECT_NE(run.Screen().find("(private, removed at exit)"), std::string::npos) << run.Screen();
    auto rows = [&] {
        std::vector<std::string> lines;
        std::string s = run.Screen();
        std::size_t at = 0;
        while (at <= s.size()) {
            const std::size_t end = s.find('\n', at);
            lines.push_back(s.substr(at, end == std::string::npos ? std::string::npos : end - at));
            if (end == std::string::npos) {
                break;
            }
            at = end + 1;
        }
        return lines;
    };
    std::vector<std::string> shown = rows();
    ASSERT_GE(shown.size(), 25u);
    // Drawn at the top left, row by row: nothing wrapped past column 80.
    EXPECT_EQ(shown[0].find("DEBUG SCREENS - MENU"), 17u) << shown[0];
    EXPECT_EQ(shown[2], "Select level :");
    EXPECT_EQ(shown[4], "1 : Microcode");
    EXPECT_EQ(shown[24], "Hit BACKSPACE to return one level backward");
    for (const std::string& row : shown) {
        EXPECT_LE(row.size(), 80u) << row;
    }

    // The log managing menu, then the next screen of its level by the arrow:
    // nothing of the menu stays under the time measure.
    run.Keys({"5", "0", "2"});
    ASSERT_TRUE(run.WaitForScreen("mc_boot")) << run.Screen();
    run.Keys({"Right"});
    ASSERT_TRUE(run.WaitForScreen("Time Measure")) << run.Screen();
    EXPECT_EQ(run.Screen().find("mc_boot"), std::string::npos) << run.Screen();

    // Too small: one line asks for 80 x 25; large enough again: all back
    // (keys typed before it is back would be dropped, as under the notice).
    run.Resize(60, 20);
    ASSERT_TRUE(run.WaitForScreen("Please make this terminal at least 80x25 (it is 60x20).")) << run.Screen();
    run.Resize(80, 25);
    ASSERT_TRUE(run.WaitForScreen("Time Measure")) << run.Screen();
    run.Keys({"C-M-m"});
    ASSERT_TRUE(run.WaitForScreen("DEBUG SCREENS - MENU")) << run.Screen();
    EXPECT_EQ(run.Screen().find("Please make"), std::string::npos) << run.Screen();

    // SIGHUP (the terminal went away) ends it in order too.
    kill(run.Pid(), SIGHUP);
    EXPECT_EQ(run.WaitForExit(), "0\n") << run.Screen();
    ExpectNothingLeft(run);
    EXPECT_EQ(run.PrivateRoots(), std::vector<std::string>{}) << "the private root is removed";
    EXPECT_NE(run.Screen().find("The private root"), std::string::npos) << run.Screen();
}

// The microcode's own screens, drawn from what the simulated microcode
// answers in its debug mailbox and its console: the OS tasks, the console
// with a line sent and echoed, a screen whose data the microcode does not
// serve, and the polling stopped once the operator leaves them.
TEST(DebugConsoleUnderTmux, MicrocodeScreensShowTheSimulatedMicrocode)
{
    SKIP_WITHOUT_TMUX();
    AppcoreRun run;
    run.Start();
    ASSERT_TRUE(run.WaitForScreen("Select level :")) << run.Screen();

    // "OAL": the microcode's tasks, its uptime going on.
    run.Keys({"1", "0", "0"});
    ASSERT_TRUE(run.WaitForScreen("tMailbox")) << run.Screen();
    EXPECT_NE(run.Screen().find("tIdle"), std::string::npos) << run.Screen();
    EXPECT_TRUE(run.WaitForScreen("tDataSave")) << run.Screen();
    EXPECT_TRUE(run.WaitForLogs("uCode debug data reading : active")) << run.AllLogs();
    ExpectGrowing(run, "Uptime (Secs):", "Uptime (Secs):");

    // "HAL - Misc": two captures a few seconds apart, the field counter moved.
    run.Keys({"C-M-m"});
    ASSERT_TRUE(run.WaitForScreen("Select level :")) << run.Screen();
    run.Keys({"1", "1", "0"});
    ASSERT_TRUE(run.WaitForScreen(" FIELD ")) << run.Screen();
    ExpectGrowing(run, " FIELD ", " FIELD ");

    // "HAL - Console": Tab opens the command line, Enter sends it, and the
    // microcode's echo comes back in the output (the command line is
    // blanked once the line is sent).
    run.Keys({"C-M-m"});
    ASSERT_TRUE(run.WaitForScreen("Select level :")) << run.Screen();
    run.Keys({"1", "1", "9"});
    ASSERT_TRUE(run.WaitForScreen("HAL - Console")) << run.Screen();
    run.Keys({"Tab"});
    run.Keys({"hello sim"});
    ASSERT_TRUE(run.WaitForScreen("hello sim")) << "typed: " << run.Screen();
    run.Keys({"Enter"});
    ASSERT_TRUE(run.WaitForScreen("Sent Ok")) << run.Screen();
    EXPECT_TRUE(run.WaitForScreen("hello sim")) << "echo: " << run.Screen();
    EXPECT_TRUE(run.WaitForScreen("hello: unknown command (help lists them)")) << run.Screen();
    // The microcode's own answers.
    run.Keys({"version", "Enter"});
    EXPECT_TRUE(run.WaitForScreen("microcode 16.22, system ")) << run.Screen();
    run.Keys({"uptime", "Enter"});
    EXPECT_TRUE(run.WaitForScreen(" fields")) << run.Screen();
    run.Keys({"Tab"});

    // After the console (a screen with no mailbox data), every microcode
    // and gigabit screen still gets its answer, under its title row.
    const struct {
        std::vector<std::string> keys;
        const char* title;
        const char* shows;
    } after[] = {
        {{"1", "0", "0"}, "OAL", "tMailbox"},
        {{"8", "0", "0"}, "Gigabit - Configuration", "Version and Ip Address"},
        {{"1", "1", "8"}, "HAL - COMRAM", "COMRAM contents"},
        {{"1", "2", "1"}, "AVCore - Data Transfers Sched", "Statistics ('r' to reset)"},
    };
    for (const auto& e : after) {
        run.Keys({"C-M-m"});
        ASSERT_TRUE(run.WaitForScreen("Select level :")) << run.Screen();
        run.Keys(e.keys);
        ASSERT_TRUE(run.WaitForScreen(e.title)) << e.title << "\n" << run.Screen();
        EXPECT_TRUE(run.WaitForScreen(e.shows)) << e.title << "\n" << run.Screen();
        EXPECT_EQ(run.Screen().find("WAITING DATAS"), std::string::npos) << e.title << "\n" << run.Screen();
    }

    // On to a screen of the base (the data save groups): the polling stops.
    run.Keys({"C-M-m"});
    ASSERT_TRUE(run.WaitForScreen("Select level :")) << run.Screen();
    run.Keys({"2", "F", "7"});
    ASSERT_TRUE(run.WaitForScreen("dtsvgrp.bin")) << run.Screen();
    EXPECT_TRUE(run.WaitForLogs("uCode debug data reading : inactive")) << run.AllLogs();

    run.Keys({"C-c"});
    EXPECT_EQ(run.WaitForExit(), "0\n") << run.Screen();
    ExpectNothingLeft(run);
}

// The simulated microcode's screens read as those of a healthy idle server:
// a recorder idle and stopped without an error ("1 2 B"); the clip handler
// took the requests the host posted ("2 0 3" and "1 3 3"), none unknown; a
// field counts as missed only when it is really lost ("1 1 0" and the
// console's "fields"), not at every late wake-up of a loaded machine.
TEST(DebugConsoleUnderTmux, MicrocodeScreensReadAsAHealthyIdleServer)
{
    SKIP_WITHOUT_TMUX();
    AppcoreRun run;
    run.Start();
    ASSERT_TRUE(run.WaitForScreen("Select level :")) << run.Screen();
    auto lineWith = [](const std::string& screen, const std::string& label) {
        const std::size_t at = screen.find(label);
        if (at == std::string::npos)
            return std::string();
        const std::size_t start = screen.rfind('\n', at);
        const std::size_t from = start == std::string::npos ? 0 : start + 1;
        return screen.substr(from, screen.find('\n', at) - from);
    };
    auto open = [&](std::vector<std::string> keys, const char* shows) {
        run.Keys({"C-M-m"});
        EXPECT_TRUE(run.WaitForScreen("Select level :")) << run.Screen();
        run.Keys(keys);
        return run.WaitForScreen(shows);
    };

    ASSERT_TRUE(open({"1", "2", "B"}, "Video AFD type")) << run.Screen();
    const std::string recorder = run.Screen();
    for (const char* healthy : {"RP_LGR_IDLE    STOPPED", "Stop requested            No",
                                "Synchro Error Counter    0x00000000", "TC parity error          0\n"}) {
        EXPECT_NE(recorder.find(healthy), std::string::npos) << healthy << "\n" << recorder;
    }
    EXPECT_EQ(recorder.find("ERROR_"), std::string::npos) << recorder;

    ASSERT_TRUE(open({"2", "0", "3"}, "Requests posted ")) << run.Screen();
    const double posted = NumberAfter(run.Screen(), "Requests posted ");
    ASSERT_TRUE(open({"1", "3", "3"}, "Requests processed ")) << run.Screen();
    const std::string clips = run.Screen();
    EXPECT_EQ(NumberAfter(clips, "Requests processed "), posted) << clips;
    EXPECT_EQ(NumberAfter(clips, "# unknown commands "), 0) << clips;
    EXPECT_EQ(NumberAfter(clips, "Number of COMRAM access errors "), 0) << clips;

    ASSERT_TRUE(open({"1", "1", "0"}, " FIELD ")) << run.Screen();
    std::string before, field;
    ASSERT_TRUE(run.WaitForChange(" FIELD ", before, field)) << before;
    const double fields = NumberAfter(field, " FIELD ");
    const double missed = std::atof(field.c_str() + field.rfind(' '));
    EXPECT_GT(fields, 50) << field;
    EXPECT_LE(missed * 100, fields) << "a field missed is a field lost\n" << field;

    ASSERT_TRUE(open({"1", "1", "9"}, "HAL - Console")) << run.Screen();
    run.Keys({"Tab"});
    run.Keys({"fields", "Enter"});
    ASSERT_TRUE(run.WaitForScreen(" missed, late ")) << run.Screen();
    const std::string answer = lineWith(run.Screen(), " missed, late ");
    const double worked = NumberAfter(answer, ", ");
    const double lost = NumberAfter(answer, " worked, ");
    EXPECT_GT(worked, 50) << answer;
    EXPECT_LE(lost * 100, worked) << answer;
    run.Keys({"Tab"});

    run.Keys({"C-c"});
    EXPECT_EQ(run.WaitForExit(), "0\n") << run.Screen();
    ExpectNothingLeft(run);
}

// The hub's own screens on the simulated server: the interrupt figures
// growing with the simulated genlock's fields, the memory page, the
// supervisor's figures fed by the hub's threads, and the remote-access server.
TEST(DebugConsoleUnderTmux, HubScreensShowTheLiveFigures)
{
    SKIP_WITHOUT_TMUX();
    AppcoreRun run;
    run.Start();
    ASSERT_TRUE(run.WaitForScreen("Select level :")) << run.Screen();

    // "Interruptions": the total grows between two captures.
    run.Keys({"1", "F", "0"});
    ASSERT_TRUE(run.WaitForScreen("FESKO Intr Total")) << run.Screen();
    auto total = [](const std::string& line) {
        const std::size_t at = line.find("Intr Total ");
        return at == std::string::npos ? -1LL : std::atoll(line.c_str() + at + 11);
    };
    std::string first, second;
    ASSERT_TRUE(run.WaitForChange("Intr Total", first, second)) << first;
    EXPECT_GT(total(second), total(first)) << first << "\n" << second;
    EXPECT_GT(total(first), 0) << first;
    // The clocked thread at its 40 ms period: its cycles grow, and the sum
    // of the gaps between them (ms) over the gaps makes about 40 ms.
    std::string clocked, clocked2;
    ASSERT_TRUE(run.WaitForChange(" clocked - GapT ", clocked, clocked2)) << run.Screen();
    const double cycles = std::atof(clocked2.c_str());
    EXPECT_GT(cycles, std::atof(clocked.c_str())) << clocked << "\n" << clocked2;
    ASSERT_GT(cycles, 1) << clocked2;
    const double gap = NumberAfter(clocked2, " GapT ") / (cycles - 1);
    EXPECT_GE(gap, 39.0) << clocked2;
    EXPECT_LT(gap, 80.0) << clocked2;
    run.Keys({"+"});
    ASSERT_TRUE(run.WaitForScreen("Memory Info")) << run.Screen();
    EXPECT_TRUE(run.WaitForScreen("User mode uptime")) << run.Screen();

    // The threads, six pages on: the serial and clocked threads run
    // beside the real-time one, and the counts of all three grow.
    run.Keys({"+", "+", "+", "+", "+", "+"});
    ASSERT_TRUE(run.WaitForScreen("WyxThread Info")) << run.Screen();
    for (const char* thread : {"ItRTPrc", "ClkPrc", "DspUart"}) {
        SCOPED_TRACE(thread);
        const std::string name = std::string(thread) + std::string(17 - std::strlen(thread), ' ');
        EXPECT_TRUE(run.WaitForScreen(name + "RUN")) << run.Screen();
        ExpectGrowing(run, std::string(thread) + std::string(10 - std::strlen(thread), ' ') + "Pend", " Count ");
    }

    // "Performance Monitoring": the blanking work's figures are not all 0,
    // and Page Down shows the interrupt steps.
    run.Keys({"C-M-m"});
    ASSERT_TRUE(run.WaitForScreen("Select level :")) << run.Screen();
    run.Keys({"1", "F", "E"});
    ASSERT_TRUE(run.WaitForScreen(" IRQ Blk       (us) :")) << run.Screen();
    EXPECT_TRUE(WaitForRow(run, " IRQ Blk       (us) :", [](const std::string& row) {
        return row.substr(21, 22).find_first_of("123456789") != std::string::npos;
    })) << run.Screen();
    run.Keys({"NPage"});
    ASSERT_TRUE(run.WaitForScreen(" Step       cur avg wor dlt dav dwo")) << run.Screen();
    // The threshold stands on its label's row, the column heads' own.
    EXPECT_TRUE(WaitForRow(run, " Step       cur avg wor dlt dav dwo", [](const std::string& row) {
        return row.find("BrzGlb thresh :") != std::string::npos && row.size() >= 79 &&
               row.substr(76, 3).find_first_not_of("0123456789") == std::string::npos;
    })) << run.Screen();
    run.Keys({"NPage"});
    ASSERT_TRUE(run.WaitForScreen(" Mutex lock durations")) << run.Screen();
    run.Keys({"NPage"});
    ASSERT_TRUE(run.WaitForScreen(" Performance rates (per second)")) << run.Screen();

    // "Morb Monitoring": the server is up.
    run.Keys({"C-M-m"});
    ASSERT_TRUE(run.WaitForScreen("Select level :")) << run.Screen();
    run.Keys({"7", "D", "0"});
    ASSERT_TRUE(run.WaitForScreen("Page 1 - Connection info")) << run.Screen();
    EXPECT_EQ(run.Screen().find("Morb Server is down"), std::string::npos) << run.Screen();
    run.Keys({"NPage"});
    ASSERT_TRUE(run.WaitForScreen("Page 2 - Event info")) << run.Screen();

    // The soak reads the interrupts too late from the run's figures file,
    // not from "Interruptions" (which remembers its threads page now), and
    // only from a file that moved since the sample before (the run rewrites
    // it every second; a sample every 3 s): each sample row has a number.
    const std::string figuresFile = run.root + "/mnt/APPS/data/sim/figures";
    EXPECT_TRUE(WaitForFileText(figuresFile, "too-late ")) << Slurp(figuresFile);
    int status = -1;
    const std::string soak =
        RunProgram({QRV_MORB_SOAK_PATH, "--pid", std::to_string(run.Pid()), "--root", run.root, "--host",
                    "127.0." + std::to_string(run.net) + ".1", "--seconds", "9", "--sample", "3", "--clients", "1",
                    "--answers", run.folder + "/answers.csv"},
                   &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << soak;
    const auto sampled = Sim::Morb::SoakSampleRows(soak);
    for (const Sim::Morb::SoakRow& row : sampled)
        EXPECT_EQ(row.fields[7].find_first_not_of("0123456789"), std::string::npos) << row.line; // TooLate
    EXPECT_GE(sampled.size(), 3u) << soak;

    run.Keys({"C-c"});
    EXPECT_EQ(run.WaitForExit(), "0\n") << run.Screen();
    ExpectNothingLeft(run);
    EXPECT_FALSE(std::filesystem::exists(figuresFile)) << "the figures go with the run";
}

// A healthy simulated server is silent: once the supervisor's start-up
// phase is over, 30 s under four remote controllers (keep-alives and server
// parameters, about 25 requests a second) raise no alarm in the run's logs,
// and the divergence figure of "1 F E" stays 0 (in a build whose fields
// hold on time; the thread checker's build still serves the controllers and
// checks the run for races). An alarm raised while the machine itself held a
// real-time thread (a probe beside the run) is the machine's, rightly raised.
TEST(DebugConsoleUnderTmux, AHealthyServerUnderRemoteControlRaisesNoAlarm)
{
    SKIP_WITHOUT_TMUX();
    // On time means the real-time policy: at normal priority a loaded
    // machine may hold the hub's real-time thread past a field, and the
    // supervisor then rightly says so.
    if (!RealTimeAllowed()) {
        GTEST_SKIP() << "this process may not use SCHED_FIFO (not root, no CAP_SYS_NICE): the hub's and the "
                        "simulated board's real-time threads would run at normal priority";
    }
    AppcoreRun run;
    run.Start();
    ASSERT_TRUE(run.WaitForScreen("Select level :")) << run.Screen();
    // Three resets: the supervisor's own, the hub's start, the end of the
    // start-up phase (700 fields) from which on alarms are raised.
    auto resets = [&] {
        const std::string logs = run.AllLogs();
        int n = 0;
        for (std::size_t at = logs.find("Monitoring Reset"); at != std::string::npos;
             at = logs.find("Monitoring Reset", at + 1))
            ++n;
        return n;
    };
    const auto startUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (resets() < 3 && std::chrono::steady_clock::now() < startUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    ASSERT_GE(resets(), 3) << run.AllLogs();

    const sockaddr_in server = Sim::Morb::Endpoint(("127.0." + std::to_string(run.net) + ".1").c_str(), MORB_TCP_PORT);
    std::atomic<unsigned> answered{0}, failed{0};
    RealTimeLateness machine;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<std::thread> clients;
    for (int c = 0; c < 4; ++c) {
        clients.emplace_back([&, c] {
            Sim::Morb::Client client;
            if (!client.Connect(server, 5000)) {
                ++failed;
                return;
            }
            MORB_CMD answer{};
            for (unsigned k = 0; std::chrono::steady_clock::now() < end; ++k) {
                const bool keepAlive = (k + static_cast<unsigned>(c)) % 2 == 0;
                const std::uint32_t sent = keepAlive ? client.Send(MORB_CMDID_KEEPALIVE)
                                                     : client.Send(MORB_CMDID_SERVERPARAM, {0xFFFFFFFFu});
                if (sent == 0 && client.ReadAnswer(&answer, 5000) == 0)
                    ++answered;
                else
                    ++failed;
                std::this_thread::sleep_for(std::chrono::milliseconds(160));
            }
        });
    }
    for (std::thread& client : clients)
        client.join();
    EXPECT_GT(answered.load(), 400u);
    EXPECT_EQ(failed.load(), 0u);

    const std::string logs = run.AllLogs();
    run.Keys({"C-M-m"});
    ASSERT_TRUE(run.WaitForScreen("Select level :")) << run.Screen();
    run.Keys({"1", "F", "E"});
    ASSERT_TRUE(run.WaitForScreen(" IRQ      div / exc :")) << run.Screen();
    const std::string screen = run.Screen();
    machine.Stop();

    run.Keys({"C-c"});
    EXPECT_EQ(run.WaitForExit(), "0\n") << run.Screen();
    ExpectNothingLeft(run);

    if (!FieldsOnTime)
        return;
    // Every alarm must come with a moment the machine itself held a
    // real-time thread; one without is the server's.
    const auto alarms = StampedAlarms(logs);
    const std::size_t alarm = logs.find("ALARM");
    if (alarm != std::string::npos && alarms.empty()) {
        ADD_FAILURE() << "an alarm without its time: " << logs.substr(alarm, 400);
    }
    std::size_t explained = 0;
    for (const auto& [when, line] : alarms) {
        if (machine.HeldNear(when)) {
            ++explained;
        } else {
            ADD_FAILURE() << "an alarm while the machine kept time (worst lateness of the probe "
                          << machine.WorstMs() << " ms):\n"
                          << line;
        }
    }
    if (explained > 0) {
        std::printf("%zu alarm(s) came while the machine held a real-time thread (worst %.1f ms): the machine's\n",
                    explained, machine.WorstMs());
        return;
    }
    const std::size_t row = screen.find(" IRQ      div / exc :");
    EXPECT_EQ(NumberAfter(screen.substr(row, screen.find('\n', row) - row), "div / exc :"), 0) << screen;
}

// The codec and cache screens, each drawn from the simulated microcode's
// answer (a value of the answer, not only the labels, so never the waiting
// text): codec modules, codec channels, audio codec, cache and channel
// manager (once a whole table has come in chunks).
TEST(DebugConsoleUnderTmux, CodecAndCacheScreensShowTheSimulatedMicrocode)
{
    SKIP_WITHOUT_TMUX();
    AppcoreRun run;
    run.Start();
    ASSERT_TRUE(run.WaitForScreen("Select level :")) << run.Screen();
    struct Entry {
        std::vector<std::string> keys;
        const char* label;
        const char* answer;
    };
    const Entry entries[] = {
        {{"1", "1", "3"}, "Bookmarks", "0808 00/01"},
        {{"1", "1", "4"}, "DPRAM pages (cache)", "disabled"},
        {{"1", "1", "5"}, "ACodec Board Characteristics", "ACODEC_BOARD_OPERATING_MODE_4"},
        {{"1", "2", "0"}, "Characteristics", "macro blocks of 08MB"},
        {{"1", "3", "1"}, "Recorders", "CnlLg   00 01 02 03 04 05 00 01 02 03 04 05"},
    };
    for (const Entry& e : entries) {
        run.Keys({"C-M-m"});
        ASSERT_TRUE(run.WaitForScreen("Select level :")) << run.Screen();
        run.Keys(e.keys);
        ASSERT_TRUE(run.WaitForScreen(e.label)) << e.label << "\n" << run.Screen();
        EXPECT_TRUE(run.WaitForScreen(e.answer)) << e.answer << "\n" << run.Screen();
        EXPECT_EQ(run.Screen().find("WAITING DATAS"), std::string::npos) << run.Screen();
    }
    run.Keys({"C-c"});
    EXPECT_EQ(run.WaitForExit(), "0\n") << run.Screen();
    ExpectNothingLeft(run);
}

// The writers', AV buffer's, audio DSP's, SDTI, statistics, switch and
// gigabit profiling screens of the simulated microcode: each entry shows its
// labels, none "NO SCREEN FOUND", and the SDTI page is put together from its
// two chunks at the poll cadence.
TEST(DebugConsoleUnderTmux, MicrocodeScreensOfWritersSdtiAndStatistics)
{
    SKIP_WITHOUT_TMUX();
    AppcoreRun run;
    run.Start();
    ASSERT_TRUE(run.WaitForScreen("Select level :")) << run.Screen();
    const struct {
        const char* category;
        const char* number;
        const char* shows;
    } entries[] = {
        {"1", "1", "IOs History"},        {"1", "6", "Audio processor debug infos"},
        {"1", "7", "Machine number : 01"}, {"1", "A", "Transfers"},
        {"2", "3", "Opened writers"},     {"2", "4", "Opened writers"},
        {"2", "5", "Opened writers"},     {"2", "6", "Opened writers"},
        {"2", "C", "Time OnAir"},         {"2", "E", "Topology"},
        {"3", "0", "uCode Profilers"},    {"3", "2", "GBE Profiling of BRZX"},
    };
    for (const auto& e : entries) {
        run.Keys({"C-M-m"});
        ASSERT_TRUE(run.WaitForScreen("Select level :")) << run.Screen();
        run.Keys({"1", e.category, e.number});
        EXPECT_TRUE(run.WaitForScreen(e.shows)) << e.category << e.number << ": " << run.Screen();
        EXPECT_EQ(run.Screen().find("NO SCREEN FOUND"), std::string::npos) << run.Screen();
    }
    // "HAL - Switch": the switch as the simulated run has it, or none.
    run.Keys({"C-M-m"});
    ASSERT_TRUE(run.WaitForScreen("Select level :")) << run.Screen();
    run.Keys({"1", "1", "C"});
    EXPECT_TRUE(run.WaitForScreen("R:Refresh data") || run.WaitForScreen("No Switch detected")) << run.Screen();

    run.Keys({"C-c"});
    EXPECT_EQ(run.WaitForExit(), "0\n") << run.Screen();
    ExpectNothingLeft(run);
}

// The player, recorder, reader, priority and audio-video core screens: each
// shows its labels and then what the simulated microcode answers in place of
// the waiting text; PgDn reaches the microcode, which turns the player's page.
TEST(DebugConsoleUnderTmux, MediaAndEngineScreensShowTheSimulatedMicrocode)
{
    SKIP_WITHOUT_TMUX();
    AppcoreRun run;
    run.Start();
    ASSERT_TRUE(run.WaitForScreen("Select level :")) << run.Screen();
    struct Entry {
        std::vector<std::string> keys;
        const char* label;
        const char* answer;
    };
    const Entry entries[] = {
        {{"1", "2", "A"}, "Logical number", "Force Wall Color"},
        {{"1", "2", "B"}, "Logical number", "General parameters"},
        {{"1", "2", "2"}, "READER(i/I to select instance)", "Opened readers: 0000"},
        {{"1", "2", "D"}, "Readers/Writers", "Sensed  420 MB/s (Yes)"},
        {{"1", "4", "0"}, "INST RID", "0000 0000 00001"},
        {{"1", "4", "1"}, "INDEX", "ITEMS    000512 000000 000000"},
        {{"1", "4", "2"}, "TASKS PROCESSING", "FROM_LOCAL_PA  000008"},
    };
    bool first = true;
    for (const Entry& e : entries) {
        if (!first) {
            run.Keys({"C-M-m"});
            ASSERT_TRUE(run.WaitForScreen("Select level :")) << run.Screen();
        }
        first = false;
        run.Keys(e.keys);
        EXPECT_TRUE(run.WaitForScreen(e.answer)) << e.keys[2] << ": " << run.Screen();
        EXPECT_NE(run.Screen().find(e.label), std::string::npos) << e.keys[2] << ": " << run.Screen();
        EXPECT_EQ(run.Screen().find("WAITING DATAS"), std::string::npos) << e.keys[2] << ": " << run.Screen();
        if (e.keys[2] == "A") {
            run.Keys({"NPage"});
            EXPECT_TRUE(run.WaitForScreen("Readers Current - Previous")) << run.Screen();
        }
    }
    run.Keys({"C-c"});
    EXPECT_EQ(run.WaitForExit(), "0\n") << run.Screen();
    ExpectNothingLeft(run);
}

// A server in Tevo mode on the storage unit: the host joins the network
// proxy's server network (the engine started before the hub and run by the
// loop), the hub's storage thread refreshes the storage unit, "HAL - Storage"
// shows the unit's version and partition, "HAL - Tevo" the proxy's servers
// and, a page on, their monitoring figures; Ctrl-C ends the run with no
// process or port left.
TEST(DebugConsoleUnderTmux, StorageUnitAndNetworkProxyInTevoMode)
{
    SKIP_WITHOUT_TMUX();
    AppcoreRun run;
    ASSERT_EQ(WriteTevoStorageRoot(run.root), "");
    run.Start();
    ASSERT_TRUE(run.WaitForScreen("Select level :")) << run.Screen();

    // The proxy's small network, as the engine logs it on its channel.
    EXPECT_TRUE(run.WaitForLogs("appcore: Tevo mode, the server network's discovery started")) << run.AllLogs();
    for (const char* node : {"Id SRV-4242/1", "Id SRV-4243/2", "Id SRV-4250/3"}) {
        EXPECT_TRUE(run.WaitForLogs(std::string("[TEVO] >> Node added ") + node)) << node << "\n" << run.AllLogs();
    }
    EXPECT_TRUE(run.WaitForLogs("[TEVO] >> Node is the new master Id SRV-4243/2")) << run.AllLogs();
    EXPECT_TRUE(run.WaitForLogs("I'm now Slave")) << run.AllLogs();

    // "HAL - Storage": the unit the hub's thread refreshes, its version and
    // its one partition (a tray of four drives and one parity, a spare).
    run.Keys({"1", "1", "2"});
    EXPECT_TRUE(run.WaitForScreen("YQ4 Version 03.12.07.sim")) << run.Screen();
    EXPECT_TRUE(run.WaitForScreen("4 + 1 x  1 ( 8 MB)")) << run.Screen();
    EXPECT_EQ(run.Screen().find("NO SCREEN FOUND"), std::string::npos) << run.Screen();
    // Page Up from the summary wraps to the hardware page: the storage
    // unit's debug words as the simulated microcode answers them for this
    // storage model (idle, its links up without an error), and the unit's
    // own SFPs and temperature.
    run.Keys({"PPage"});
    EXPECT_TRUE(run.WaitForScreen("KJ4 SFP 0 0x00000000 0x00000000 0x00000000 0x0001A2C4 0x00000000 0x00000001"))
        << run.Screen();
    EXPECT_TRUE(run.WaitForScreen(" Pending 0 - Free 64")) << run.Screen();
    EXPECT_TRUE(run.WaitForScreen("YQ4 SFP 0 0x00000000 0x00000000 0x00000000 0x0001A2C4 0x00000000 0x00000001"))
        << run.Screen();
    EXPECT_TRUE(run.WaitForScreen("YQ4 FPGA Temperature (C) :  43.50")) << run.Screen();

    // "HAL - Tevo" in place of the SDTI rows: the proxy's three servers, this
    // one and the master marked; Page Down, their SFPs from the proxy's
    // monitoring record (this server's first port counted 1,200,000 packets).
    run.Keys({"C-M-m"});
    ASSERT_TRUE(run.WaitForScreen("Select level :")) << run.Screen();
    run.Keys({"1", "1", "7"});
    ASSERT_TRUE(run.WaitForScreen("Node info (Discovery is active)")) << run.Screen();
    for (const char* row : {"SRV-4242       10.64.0.42/     10.64.0.42  Me",
                            "SRV-4243       10.64.0.43/     10.64.0.43  Master", "SRV-4250"}) {
        EXPECT_TRUE(run.WaitForScreen(row)) << row << "\n" << run.Screen();
    }
    run.Keys({"NPage"});
    EXPECT_TRUE(run.WaitForScreen("TEVO SFP 0 0x00000000 0x00000000 0x00000000 0x00124F80")) << run.Screen();

    run.Keys({"C-c"});
    EXPECT_EQ(run.WaitForExit(), "0\n") << run.Screen();
    EXPECT_NE(run.AllLogs().find("Shutdown done"), std::string::npos);
    ExpectNothingLeft(run);
}

namespace {

struct Outcome {
    int exitCode = -1;
    std::string output;
};

// Runs appcore with the environment's additions, standard input a new
// pseudo-terminal (or /dev/null), until it ends (bounded).
Outcome RunAppcore(const std::vector<std::string>& args, const std::vector<std::string>& environment, bool terminal,
                   int seconds = 60)
{
    Outcome outcome;
    int master = -1;
    pid_t pid;
    int pipefd[2] = {-1, -1};
    if (terminal) {
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 25;
        pid = forkpty(&master, nullptr, nullptr, &size);
    } else {
        if (pipe(pipefd) != 0) {
            return outcome;
        }
        pid = fork();
    }
    if (pid == 0) {
        if (!terminal) {
            const int null = open("/dev/null", O_RDONLY);
            dup2(null, STDIN_FILENO);
            dup2(pipefd[1], STDOUT_FILENO);
            dup2(pipefd[1], STDERR_FILENO);
            close(pipefd[0]);
            close(pipefd[1]);
        }
        for (const std::string& e : environment) {
            putenv(const_cast<char*>(e.c_str()));
        }
        std::vector<char*> argv = {const_cast<char*>(QRV_APPCORE_PATH)};
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    const int fd = terminal ? master : pipefd[0];
    if (!terminal) {
        close(pipefd[1]);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    bool ended = false;
    char buffer[4096];
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n > 0) {
                outcome.output.append(buffer, static_cast<size_t>(n));
                continue;
            }
        }
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        outcome.output += "[killed: did not end in time]";
    }
    // What is left in the pipe or terminal.
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 50) > 0) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        outcome.output.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome;
}

// The lines of the output that are not empty.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n' || c == '\r') {
            if (!line.empty()) {
                lines.push_back(line);
            }
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace

// Each failure a user can meet: one clear line and its exit code, quickly.
TEST(AppcoreFailures, OneClearLineAndExitCodeEach)
{
    SKIP_WITHOUT_TMUX();
    // A run that holds its root and its board network, and the shared
    // memories and semaphore it made.
    AppcoreRun holder;
    holder.Start();
    ASSERT_TRUE(holder.WaitForScreen("Select level :")) << holder.Screen();
    ASSERT_TRUE(holder.WaitForLogs("  LipSync 0")) << "the first configuration step";
    const std::map<std::string, std::pair<ino_t, off_t>> holderObjects = IpcInodesOf(holder.root);
    for (const char* name : {"ConfigData", "ConfigMetaData", "snmp", "sem.ConfigurationCriticalSection"}) {
        const std::string prefix = HostRoot::PrefixForRoot(holder.root);
        const std::string full = std::string(name).rfind("sem.", 0) == 0 ? "sem." + prefix + (name + 4) : prefix + name;
        EXPECT_EQ(holderObjects.count(full), 1u) << full;
    }
    const std::string held = "QRV_ROOT=" + holder.root;
    const std::string heldNet = "QRV_BOARD_NET=127.0." + std::to_string(holder.net);

    const QrvTest::TempFolder emptyFolder("qrv-it-fail-");
    ASSERT_FALSE(emptyFolder.Path().empty());
    const std::string empty = emptyFolder.Path();
    const std::string emptyRoot = "QRV_ROOT=" + empty + "/root";

    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> environment;
        bool terminal;
        int exitCode;
        std::vector<std::string> words; // the one line names these
    };
    const std::vector<Case> cases = {
        {"no terminal", {"--simulate"}, {emptyRoot}, false, 2, {"standard input is not a terminal"}},
        {"unknown option", {"--simulated"}, {emptyRoot}, true, 2, {"unknown option '--simulated'", "--help"}},
        {"root held by a running run", {"--simulate"}, {held}, true, 1,
         {"the root " + holder.root + " is in use by another run (pid " + std::to_string(holder.Pid()) + ")"}},
        {"stand-in address taken", {"--simulate"}, {emptyRoot, heldNet}, true, 1, {"127.0." + std::to_string(holder.net) + "."}},
        {"real mode without device nodes", {}, {emptyRoot}, true, 1, {empty + "/root/dev/comram0", "--simulate"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto started = std::chrono::steady_clock::now();
        const Outcome outcome = RunAppcore(c.args, c.environment, c.terminal);
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();
        EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.output;
        EXPECT_LT(seconds, 30) << "a failure is said within seconds";
        const std::vector<std::string> lines = Lines(outcome.output);
        EXPECT_EQ(lines.size(), 1u) << outcome.output;
        for (const std::string& word : c.words) {
            EXPECT_NE(lines.empty() ? std::string::npos : lines[0].find(word), std::string::npos) << outcome.output;
        }
        // A failed start leaves no inter-process object behind either.
        const std::vector<std::string> left = IpcObjectsOf(empty + "/root");
        EXPECT_EQ(left, std::vector<std::string>{});
        for (const std::string& name : left) {
            unlink(("/dev/shm/" + name).c_str());
        }
    }
    // The holder runs on, untouched: the refused start removed, made and
    // cut nothing of its objects, and a change committed now reaches it.
    EXPECT_NE(holder.Screen().find("Select level :"), std::string::npos);
    EXPECT_EQ(IpcInodesOf(holder.root), holderObjects);
    EXPECT_TRUE(CommitLipSync(holder.root, 7));
    EXPECT_TRUE(holder.WaitForLogs("  LipSync 7", 30)) << holder.AllLogs();
    // SIGINT from outside ends it in order.
    kill(holder.Pid(), SIGINT);
    EXPECT_EQ(holder.WaitForExit(), "0\n");
}

// The terminal goes away (its window closed) and no SIGHUP reaches appcore:
// its read of the terminal ends, and the run quits in order, as on SIGHUP.
TEST(AppcoreTerminal, AClosedTerminalEndsTheRunInOrderWithoutASighup)
{
    const QrvTest::TempFolder hupFolder("qrv-it-hup-");
    ASSERT_FALSE(hupFolder.Path().empty());
    const std::string folder = hupFolder.Path();
    const std::string root = folder + "/root";
    const int net = FreeBoardNetwork();
    // The child's environment, made before the fork.
    std::vector<std::string> settings = {"QRV_ROOT=" + root, "QRV_BOARD_NET=127.0." + std::to_string(net)};
    std::vector<char*> environment;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "QRV_ROOT=", 9) != 0 && std::strncmp(*e, "QRV_BOARD_NET=", 14) != 0)
            environment.push_back(*e);
    for (std::string& s : settings)
        environment.push_back(s.data());
    environment.push_back(nullptr);
    char program[] = QRV_APPCORE_PATH;
    char simulate[] = "--simulate";
    char* const arguments[] = {program, simulate, nullptr};
    int master = -1;
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A SIGHUP would end it anyway: held back, as when none is sent.
        sigset_t hangUp;
        sigemptyset(&hangUp);
        sigaddset(&hangUp, SIGHUP);
        sigprocmask(SIG_BLOCK, &hangUp, nullptr);
        execve(program, arguments, environment.data());
        _exit(127);
    }
    // The menu on the terminal, then the window goes.
    std::string output;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (output.find("Select level :") == std::string::npos && std::chrono::steady_clock::now() < until) {
        pollfd p{master, POLLIN, 0};
        char buffer[4096];
        if (poll(&p, 1, 100) > 0) {
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            output.append(buffer, static_cast<std::size_t>(n));
        }
    }
    const bool started = output.find("Select level :") != std::string::npos;
    close(master);
    int status = 0;
    const bool ended = WaitUntilEnded(pid, status, 120);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        Jvx::Os::RemoveIpcObjects(HostRoot::PrefixForRoot(root));
    }
    ASSERT_TRUE(started) << output;
    ASSERT_TRUE(ended) << "appcore still runs with its terminal gone";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string logs = RunProgram({"sh", "-c", "cat " + root + "/mnt/APPS/data/log/*.log"});
    EXPECT_NE(logs.find("appcore: quit (the terminal hung up)"), std::string::npos)
        << logs.substr(logs.size() > 4000 ? logs.size() - 4000 : 0);
    // In order: the microcode down, the threads stopped, nothing left.
    EXPECT_EQ(Count(logs, "uCode shutdown done"), 1);
    EXPECT_EQ(Count(logs, "Stop ProcessRT, ProcessClocked and UartManager"), 1);
    EXPECT_EQ(IpcObjectsOf(root), std::vector<std::string>{});
    EXPECT_FALSE(PortTaken("127.0." + std::to_string(net) + ".1", 50000, false));
}

}  // namespace DebugConsoleTmuxTestCases
}  // namespace
