#include "CommandRunner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

extern char** environ;

namespace QrvPlatform {

namespace {

// Spawn attributes and file actions, released on every way out. The child
// keeps its standard input, output and error and closes every other
// descriptor before exec (close_range in the child): it never holds a
// socket, pipe or file of this process, whatever flags they were opened with.
class SpawnSetup {
public:
    SpawnSetup()
    {
        m_ok = posix_spawnattr_init(&m_attr) == 0;
        m_ok = posix_spawn_file_actions_init(&m_actions) == 0 && m_ok;
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&m_actions);
        posix_spawnattr_destroy(&m_attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    // The last file action: after the standard streams are in place.
    bool CloseTheRest() { return posix_spawn_file_actions_addclosefrom_np(&m_actions, STDERR_FILENO + 1) == 0; }
    bool m_ok;
    posix_spawnattr_t m_attr;
    posix_spawn_file_actions_t m_actions;
};

} // namespace

int ProcessCommandRunner::Run(const std::vector<std::string>& argv)
{
    if (argv.empty() || argv.front().empty())
        return -1;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    SpawnSetup setup;
    if (!setup.m_ok || !setup.CloseTheRest())
        return -1;
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &setup.m_actions, nullptr, args.data(), environ) != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (!WIFEXITED(status))
        return -1;
    // The child could not exec the program (spawn implementations that
    // report it through the exit status).
    return WEXITSTATUS(status);
}

bool ICommandRunner::OpenPipe(const std::vector<std::string>&, ChildPipe& child)
{
    child = ChildPipe{};
    errno = ENOSYS;
    return false;
}

int ICommandRunner::ClosePipe(ChildPipe& child, unsigned)
{
    if (child.input >= 0)
        ::close(child.input);
    child = ChildPipe{};
    return -1;
}

namespace {

long long NowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

} // namespace

bool ProcessCommandRunner::OpenPipe(const std::vector<std::string>& argv, ChildPipe& child)
{
    child = ChildPipe{};
    if (argv.empty() || argv.front().empty()) {
        errno = EINVAL;
        return false;
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // Both ends close on exec: no other child ever holds this pipe open.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    SpawnSetup setup;
    // The child's signals start at their defaults (this process ignores
    // SIGPIPE) and it leads a group of its own, so it can be killed whole.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    bool ok = setup.m_ok && posix_spawnattr_setsigdefault(&setup.m_attr, &defaults) == 0 &&
              posix_spawnattr_setpgroup(&setup.m_attr, 0) == 0 &&
              posix_spawnattr_setflags(&setup.m_attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP) == 0 &&
              posix_spawn_file_actions_adddup2(&setup.m_actions, fds[0], STDIN_FILENO) == 0 &&
              posix_spawn_file_actions_addopen(&setup.m_actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0) == 0 &&
              posix_spawn_file_actions_adddup2(&setup.m_actions, STDOUT_FILENO, STDERR_FILENO) == 0 &&
              setup.CloseTheRest();
    pid_t pid = -1;
    int error = ok ? posix_spawnp(&pid, args[0], &setup.m_actions, &setup.m_attr, args.data(), environ) : EINVAL;
    ::close(fds[0]);
    if (error != 0) {
        ::close(fds[1]);
        errno = error;
        return false;
    }
    const int flags = fcntl(fds[1], F_GETFL);
    if (flags < 0 || fcntl(fds[1], F_SETFL, flags | O_NONBLOCK) != 0) {
        error = errno;
        child = ChildPipe{fds[1], pid};
        ClosePipe(child, 0);
        errno = error;
        return false;
    }
    child = ChildPipe{fds[1], pid};
    return true;
}

int ProcessCommandRunner::ClosePipe(ChildPipe& child, unsigned waitMs)
{
    const ChildPipe was = child;
    child = ChildPipe{};
    if (was.input >= 0)
        ::close(was.input);
    if (was.pid <= 0)
        return -1;
    int status = 0;
    const long long deadline = NowMs() + waitMs;
    for (;;) {
        const pid_t done = waitpid(was.pid, &status, WNOHANG);
        if (done == was.pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0 && errno != EINTR)
            return -1; // not ours any more
        if (NowMs() >= deadline)
            break;
        const timespec pause{0, 5 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    // Still running: the child and whatever it started go.
    ::kill(-was.pid, SIGKILL);
    ::kill(was.pid, SIGKILL);
    while (waitpid(was.pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return -1;
}

namespace {
ProcessCommandRunner g_real;
std::atomic<ICommandRunner*> g_installed{nullptr};
} // namespace

ICommandRunner& CommandRunner()
{
    ICommandRunner* r = g_installed.load();
    return r != nullptr ? *r : g_real;
}

void InstallCommandRunner(ICommandRunner* runner)
{
    g_installed.store(runner);
}

} // namespace QrvPlatform
