/*
 * Runs commands, background programs, mounts and the restart through one exchangeable
 * SystemRunner, and reads RAM size, process names and the kernel command line directly. The
 * command and restart methods of SystemTools fetch the runner through CurrentRunner, so one put in
 * by InstallRunner or ScopedRunner takes effect from the next call on. RealSystemRunner forks,
 * switches the child to user 0 if asked, closes inherited descriptors and executes the program. A
 * background start hands back a process id for WaitEndBackgroundCommand, whose timed form needs
 * SIGCHLD blocked by that start in the same thread. RootScope, in contrast, switches the installer
 * process itself.
 */
#include "ZoltLinuxTools/SystemTools.h"

#include "ZoltLinuxTools/InstallerSettings.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/reboot.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <cstring>
#include <fstream>
#include <iostream>
#include <libgen.h>
#include <mutex>
#include <ostream>

namespace Qrv::ZoltLinuxTools {

namespace {

std::mutex& RunnerMutex()
{
    static std::mutex m;
    return m;
}

// Read and replaced only under RunnerMutex. It is never null, as InstallRunner puts a
// RealSystemRunner in place of a null one.
std::shared_ptr<SystemRunner>& RunnerSlot()
{
    static std::shared_ptr<SystemRunner> slot = std::make_shared<RealSystemRunner>();
    return slot;
}

// Child side of a fork: the stop signals (SIGINT, SIGTERM, SIGHUP), which
// the installer takes in a thread of its own, reach the command again.
void UnblockInterrupt()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// Closes every descriptor from `first` on (child side of a fork).
void CloseFrom(int first)
{
    // Fails on a kernel without this call; the loop below then closes the numbers one by one.
    if (::close_range(static_cast<unsigned>(first), ~0U, 0) == 0) {
        return;
    }
    long max = ::sysconf(_SC_OPEN_MAX);
    if (max <= 0) {
        max = 8192;
    }
    // The limit can be huge, and trying that many numbers would hold up the child before its exec.
    if (max > 65536) {
        max = 65536;
    }
    for (int fd = first; fd < max; ++fd) {
        ::close(fd);
    }
}

// The pointers lead into argv's own strings, so argv must outlive the result unchanged. Callers
// build it before the fork, because allocating memory in the child of a threaded process can hang
// on a lock another thread held. {"sh", "-c", "ls"} gives four pointers, the last null as exec
// requires.
std::vector<char*> ArgPointers(const CommandLine& argv)
{
    std::vector<char*> ptrs;
    ptrs.reserve(argv.size() + 1);
    for (const auto& a : argv) {
        ptrs.push_back(const_cast<char*>(a.c_str()));
    }
    ptrs.push_back(nullptr);
    return ptrs;
}

} // namespace

// ---- runner -----------------------------------------------------------------

bool RealSystemRunner::Run(const CommandLine& argv, std::ostream& out, bool asRoot)
{
    ProgramEnd end;
    return RunProgram(argv, out, asRoot, -1, end);
}

// Standard and error output share one pipe and reach `out` in the order written. The result is
// true only for exit status 0. end.known is set only once the child has been waited for, so a
// failed pipe or fork can be told from a command that ran and failed; a program that could not be
// executed shows up as status 127.
bool RealSystemRunner::RunProgram(const CommandLine& argv, std::ostream& out, bool asRoot, int file, ProgramEnd& end)
{
    end = {};
    if (argv.empty()) {
        return false;
    }
    int fds[2];
    // Close-on-exec keeps the pipe out of programs that other threads start meanwhile; the copies
    // made by dup2 on descriptors 1 and 2 do not inherit the flag.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return false;
    }
    auto args = ArgPointers(argv);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0) {
        UnblockInterrupt();
        // Leaves before the exec, so a command meant for root never runs with lesser rights.
        if (asRoot && ::setuid(0) != 0) {
            ::_exit(127);
        }
        ::dup2(fds[1], STDOUT_FILENO);
        ::dup2(fds[1], STDERR_FILENO);
        // Comes after the pipe was copied to 1 and 2, since the pipe's own end may be number 3 and
        // would be overwritten here.
        if (file >= 0) {
            // The file given is the program's descriptor 3, kept open
            // across the exec (dup2 clears close-on-exec; onto itself it
            // does not).
            if (file == 3 ? ::fcntl(3, F_SETFD, 0) != 0 : ::dup2(file, 3) != 3) {
                ::_exit(127);
            }
            CloseFrom(4);
        } else {
            CloseFrom(3);
        }
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    // Read to the end before waiting: a child blocked on a full pipe would never exit. The end
    // comes only when no process holds the write end any more, which is why the parent has closed
    // its own copy.
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n > 0) {
            out.write(buf, n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        break;
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    end.known = true;
    if (WIFEXITED(status)) {
        end.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        end.signal = WTERMSIG(status);
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Fallback for runners without support for a passed file: the file is not used, and `end` keeps
// its defaults.
bool SystemRunner::RunProgram(const CommandLine& argv, std::ostream& out, bool asRoot, int, ProgramEnd& end)
{
    end = {};
    return Run(argv, out, asRoot);
}

bool SystemRunner::RunOnTerminal(const CommandLine& argv, bool asRoot)
{
    const bool ok = Run(argv, std::cout, asRoot);
    std::cout.flush();
    return ok;
}

bool RealSystemRunner::RunOnTerminal(const CommandLine& argv, bool asRoot)
{
    if (argv.empty()) {
        return false;
    }
    auto args = ArgPointers(argv);
    // As with a shell: an interrupt typed on the terminal stops the tool,
    // not the installer waiting for it.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // The old actions are needed twice: the parent returns to them after the wait, and the child
    // before its exec, because an ignored signal would stay ignored in the new program.
    struct sigaction oldInt {};
    struct sigaction oldQuit {};
    ::sigaction(SIGINT, &ignore, &oldInt);
    ::sigaction(SIGQUIT, &ignore, &oldQuit);
    // Unblocked here while ignored, an interrupt of the tool is dropped
    // for the installer instead of waiting for it.
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    sigset_t oldMask;
    ::pthread_sigmask(SIG_UNBLOCK, &interrupt, &oldMask);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::sigaction(SIGINT, &oldInt, nullptr);
        ::sigaction(SIGQUIT, &oldQuit, nullptr);
        UnblockInterrupt();
        if (asRoot && ::setuid(0) != 0) {
            ::_exit(127);
        }
        CloseFrom(3);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    // A failed fork skips the wait but still passes through the restoring calls below. The mask
    // goes back first, while SIGINT is still ignored, so no interrupt slips in between.
    bool waited = pid > 0;
    while (waited && ::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            waited = false;
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    ::sigaction(SIGINT, &oldInt, nullptr);
    ::sigaction(SIGQUIT, &oldQuit, nullptr);
    return waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Returns without waiting; the child remains the caller's to reap. -1 tells only of a failed fork:
// a program that cannot be executed appears later as exit status 1. execve does not search PATH,
// so the first argument must be a path, and the environment is empty.
int RealSystemRunner::Start(const CommandLine& argv, bool asRoot)
{
    auto args = ArgPointers(argv);
    char* const envp[] = {nullptr};
    const pid_t pid = ::fork();
    if (pid != 0) {
        return pid < 0 ? -1 : pid;
    }
    UnblockInterrupt();
    if (asRoot && ::setuid(0) != 0) {
        ::_exit(1);
    }
    CloseFrom(3);
    if (!argv.empty()) {
        ::execve(args[0], args.data(), envp);
    }
    ::_exit(1);
}

int RealSystemRunner::Mount(const std::string& source, const std::string& target, const std::string& type,
                            unsigned long flags)
{
    return ::mount(source.c_str(), target.c_str(), type.c_str(), flags, "") == 0 ? 0 : errno;
}

int RealSystemRunner::Umount(const std::string& target)
{
    return ::umount(target.c_str()) == 0 ? 0 : errno;
}

bool RealSystemRunner::Reboot()
{
    if (::setuid(0) != 0) {
        // Ignored, as the restart itself tells whether rights were missing.
    }
    ::sync();
    // The call does not write out cached data, hence the sync before it. On success it does not
    // return.
    return ::reboot(RB_AUTOBOOT) == 0;
}

// Hands out a shared copy, so a runner replaced during a call lives until that call is over.
std::shared_ptr<SystemRunner> CurrentRunner()
{
    std::lock_guard lock(RunnerMutex());
    return RunnerSlot();
}

std::shared_ptr<SystemRunner> InstallRunner(std::shared_ptr<SystemRunner> runner)
{
    std::lock_guard lock(RunnerMutex());
    auto previous = RunnerSlot();
    RunnerSlot() = runner ? std::move(runner) : std::make_shared<RealSystemRunner>();
    return previous;
}

// Scopes nest: each keeps the runner it displaced, so they must end in reverse order of their
// making.
ScopedRunner::ScopedRunner(std::shared_ptr<SystemRunner> runner) : previous_(InstallRunner(std::move(runner))) {}

ScopedRunner::~ScopedRunner()
{
    InstallRunner(std::move(previous_));
}

// Inside single quotes the shell takes all characters literally except the quote itself, which is
// written by closing, escaping and reopening: it's becomes 'it'\''s'. An empty word becomes '' and
// so remains an argument.
std::string ShellQuote(const std::string& word)
{
    std::string q;
    q.reserve(word.size() + 2);
    q.push_back('\'');
    for (char c : word) {
        if (c == '\'') {
            q += "'\\''";
        } else {
            q.push_back(c);
        }
    }
    q.push_back('\'');
    return q;
}

// ---- root switch ------------------------------------------------------------

RootScope::RootScope()
{
    // Read before the switch, because setuid(0) with effective user 0 overwrites all three ids:
    // 1000/0/0 becomes 0/0/0, and Restore needs the 1000 back.
    uid_t r = 0;
    uid_t e = 0;
    uid_t s = 0;
    ::getresuid(&r, &e, &s);
    ruid_ = r;
    euid_ = e;
    suid_ = s;
    ok_ = ::setuid(0) == 0;
}

namespace {
std::atomic<FailureReporter> failureReporter {nullptr};
} // namespace

void SetFailureReporter(FailureReporter reporter)
{
    failureReporter = reporter;
}

bool RootScope::Restore()
{
    if (!ok_ || restored_) {
        return true;
    }
    // Set before the attempt, so that the destructor neither repeats nor reports a failed restore
    // a second time.
    restored_ = true;
    if (::setresuid(ruid_, euid_, suid_) == 0) {
        return true;
    }
    const std::string text = std::string("Error restoring user right: ") + std::strerror(errno);
    if (FailureReporter report = failureReporter.load()) {
        report(text.c_str());
    }
    return false;
}

RootScope::~RootScope()
{
    Restore();
}

// ---- SystemTools ------------------------------------------------------------

bool SystemTools::ExecuteCommand(const CommandLine& argv, std::ostream& out, bool asRoot)
{
    return CurrentRunner()->Run(argv, out, asRoot);
}

bool SystemTools::ExecuteCommand(const CommandLine& argv, std::ostream& out, bool asRoot, int file, ProgramEnd& end)
{
    return CurrentRunner()->RunProgram(argv, out, asRoot, file, end);
}

bool SystemTools::DryRun()
{
    return CurrentRunner()->DryRun();
}

bool SystemTools::ExecuteShellText(const char* command, std::ostream& out, bool asRoot)
{
    if (command == nullptr) {
        return false;
    }
    return CurrentRunner()->Run({"/bin/sh", "-c", command}, out, asRoot);
}

bool SystemTools::ExecuteOnTerminal(const char* command, bool asRoot)
{
    if (command == nullptr) {
        return false;
    }
    return CurrentRunner()->RunOnTerminal({"/bin/sh", "-c", command}, asRoot);
}

// No shell rules apply: backslashes and single quotes are ordinary characters, and an unclosed
// double quote runs to the end. Two spaces in a row yield an empty argument, so a, two spaces and
// "b c" give three arguments: a, an empty one and b c.
CommandLine SystemTools::SplitCommandLine(const char* command)
{
    CommandLine args;
    if (command == nullptr || *command == '\0') {
        return args;
    }
    args.emplace_back();
    bool quoted = false;
    for (const char* p = command; *p != '\0'; ++p) {
        if (*p == '"') {
            quoted = !quoted;
        } else if (*p == ' ' && !quoted) {
            args.emplace_back();
        } else {
            args.back().push_back(*p);
        }
    }
    return args;
}

int SystemTools::ExecuteBackgroundCommand(const char* command, bool asRoot)
{
    // Blocked before the start, so that the signal of a child ending at once stays pending for the
    // timed wait instead of being discarded.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGCHLD);
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    return CurrentRunner()->Start(SplitCommandLine(command), asRoot);
}

int SystemTools::ExecuteBackgroundCommand(const char* command)
{
    return ExecuteBackgroundCommand(command, false);
}

bool SystemTools::WaitEndBackgroundCommand(int pid, unsigned long& status)
{
    if (pid <= 0) {
        return false;
    }
    siginfo_t info;
    for (;;) {
        std::memset(&info, 0, sizeof info);
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WSTOPPED | WCONTINUED | WNOWAIT) == 0) {
            break;
        }
        if (errno != EINTR) {
            return false;
        }
    }
    if (info.si_pid != pid) {
        return false;
    }
    // The exit status after a normal exit, otherwise the number of the signal that ended, stopped
    // or continued the child.
    status = static_cast<unsigned long>(info.si_status);
    return true;
}

// Alternates between asking for the child's state without waiting and sleeping until SIGCHLD or
// the deadline. False means the time ran out or the child cannot be waited for.
bool SystemTools::WaitEndBackgroundCommand(int pid, unsigned long timeoutMs, unsigned long& status)
{
    if (pid <= 0) {
        return false;
    }
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // 2500 ms becomes 2 s and 500000000 ns.
    const timespec span {static_cast<time_t>(timeoutMs / 1000), static_cast<long>((timeoutMs % 1000) * 1000000)};
    const timespec deadline = AddTimseSpec(now, span);

    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGCHLD);
    for (;;) {
        siginfo_t info;
        for (;;) {
            // With WNOHANG, waitid also succeeds when nothing has changed; the cleared si_pid of 0
            // then differs from pid.
            std::memset(&info, 0, sizeof info);
            if (::waitid(P_PID, static_cast<id_t>(pid), &info,
                         WEXITED | WSTOPPED | WCONTINUED | WNOWAIT | WNOHANG) == 0) {
                break;
            }
            if (errno != EINTR) {
                return false;
            }
        }
        if (info.si_pid == pid) {
            status = static_cast<unsigned long>(info.si_status);
            return true;
        }
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        timespec left {};
        // Past the deadline the wait becomes a mere poll, as it does for a timeout of 0.
        if (!SubTimseSpec(deadline, now, left)) {
            left = timespec {0, 0};
        }
        siginfo_t sig;
        int taken;
        for (;;) {
            std::memset(&sig, 0, sizeof sig);
            taken = ::sigtimedwait(&set, &sig, &left);
            if (taken >= 0 || errno != EINTR) {
                break;
            }
        }
        if (taken < 0) {
            return false;
        }
        // A signal from another child leads round the loop again. Pending SIGCHLDs merge into one,
        // so the waitid at the top also finds this child when its own signal was swallowed.
        if (taken == SIGCHLD && sig.si_pid == pid) {
            status = static_cast<unsigned long>(sig.si_status);
            return true;
        }
    }
}

const char* SystemTools::GetKernelCommandLine()
{
    // Static, so the returned pointer outlives the call; the next successful read changes the text
    // behind it.
    static std::string text;
    std::ifstream in(RootedPath("/proc/cmdline"));
    if (in.is_open()) {
        std::string line;
        std::getline(in, line);
        text = line;
    }
    return text.c_str();
}

int64_t SystemTools::GetRamTotalSize()
{
    struct sysinfo info {};
    if (::sysinfo(&info) != 0) {
        return -1;
    }
    // Widened before multiplying, as the product can exceed 32 bits: 4194304 units of 4096 bytes
    // are 16 GiB.
    return static_cast<int64_t>(static_cast<uint64_t>(info.totalram) * static_cast<uint64_t>(info.mem_unit));
}

int SystemTools::GetProcessList(std::vector<std::string>& names)
{
    const std::string procDir = RootedPath("/proc");
    DIR* dir = ::opendir(procDir.c_str());
    if (dir == nullptr) {
        return 0;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        // Entries that are no processes, such as cpuinfo, have no exe link and drop out when
        // readlink fails, as do kernel threads and processes the user may not inspect.
        const std::string link = procDir + "/" + entry->d_name + "/exe";
        char target[4096] = {};
        // readlink writes no terminating zero; the byte held back from the cleared buffer supplies
        // it.
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0) {
            continue;
        }
        names.emplace_back(::basename(target));
    }
    ::closedir(dir);
    return static_cast<int>(names.size());
}

bool SystemTools::Reboot()
{
    return CurrentRunner()->Reboot();
}

int SystemTools::Reboot(int delay)
{
    // A delay of 5 is split into /sbin/reboot, -d and 5. The full path is needed because Start
    // does not search PATH.
    const std::string command = "/sbin/reboot -d " + std::to_string(delay);
    ::sync();
    return ExecuteBackgroundCommand(command.c_str(), true);
}

// Expects nanoseconds below one second in both values and carries at most one: 1.7 s + 2.6 s gives
// 1300000000 ns, hence 4 s and 300000000 ns.
timespec AddTimseSpec(timespec a, timespec b)
{
    const long nsec = a.tv_nsec + b.tv_nsec;
    timespec r {};
    r.tv_sec = a.tv_sec + b.tv_sec + nsec / 1000000000L;
    r.tv_nsec = nsec % 1000000000L;
    return r;
}

// Borrows a second when needed: 5.2 s - 3.7 s gives 1 s and 500000000 ns. Nanoseconds thus stay
// non-negative and the sign of tv_sec alone tells whether b is later than a; the result is written
// even then.
bool SubTimseSpec(timespec a, timespec b, timespec& result)
{
    if (a.tv_nsec < b.tv_nsec) {
        result.tv_sec = a.tv_sec - b.tv_sec - 1;
        result.tv_nsec = a.tv_nsec - b.tv_nsec + 1000000000L;
    } else {
        result.tv_sec = a.tv_sec - b.tv_sec;
        result.tv_nsec = a.tv_nsec - b.tv_nsec;
    }
    return result.tv_sec >= 0;
}

} // namespace Qrv::ZoltLinuxTools
