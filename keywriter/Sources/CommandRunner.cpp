/*
 * Runs a program in a forked child, passes its output on as it arrives and returns its exit code.
 * One pipe carries both output streams; a second one only reports a failed exec. The parent first
 * waits for the exec to succeed or fail, then reads output until it ends or stays silent too long,
 * and last waits for the child.
 */
#include "CommandRunner.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

ProcessCommandRunner::ProcessCommandRunner(int silenceLimitMs_) : silenceLimitMs(silenceLimitMs_) {}

namespace {

// Waits for the child up to limitMs; -1 when it did not end (it is then killed).
int waitForExit(pid_t pid, int limitMs)
{
    // The steady clock keeps the deadline right when the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        // A child ended by a signal has no exit code, so it gives -1.
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0 && errno != EINTR)
            return -1;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

int ProcessCommandRunner::run(const std::vector<std::string>& argv, const OutputHandler& onOutput)
{
    if (argv.empty() || argv[0].empty())
        return -1;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // execvp finds the end of the arguments by this null. The pointers lead into argv's own
    // strings, which outlive the call.
    args.push_back(nullptr);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    // A second pipe tells the parent whether execvp failed.
    int execFds[2];
    if (::pipe2(execFds, O_CLOEXEC) != 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return -1;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        for (int fd : {pipeFds[0], pipeFds[1], execFds[0], execFds[1]})
            ::close(fd);
        return -1;
    }
    if (pid == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::dup2(pipeFds[1], STDERR_FILENO);
        // A program that reads its input gets the end of file at once instead of waiting for a
        // user.
        const int devNull = ::open("/dev/null", O_RDONLY);
        if (devNull >= 0)
            ::dup2(devNull, STDIN_FILENO);
        // The program inherits nothing but its standard streams; the exec
        // pipe stays open until the exec (then it closes).
        ::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
        ::execvp(args[0], args.data());
        // Saved at once, before another call can change errno.
        const int err = errno;
        ssize_t ignored = ::write(execFds[1], &err, sizeof err);
        (void)ignored;
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    ::close(execFds[1]);
    int execError = 0;
    // Blocks until the exec is decided: success closes the child's write end and gives 0 bytes,
    // failure delivers the errno. The parent's own write end must be closed before, or the read
    // would never end.
    const ssize_t got = ::read(execFds[0], &execError, sizeof execError);
    ::close(execFds[0]);
    if (got == static_cast<ssize_t>(sizeof execError)) {
        ::close(pipeFds[0]);
        // The child has no program to run; it is waited for so that no zombie stays.
        int status = 0;
        ::waitpid(pid, &status, 0);
        return -1;
    }

    char buffer[4096];
    for (;;) {
        pollfd pfd{pipeFds[0], POLLIN, 0};
        // The limit starts anew at each wait, so a program that keeps printing may run for any
        // time. With 30000 ms, one that is silent from the start is killed after about 60 seconds:
        // 30 here and 30 in waitForExit.
        const int ready = ::poll(&pfd, 1, silenceLimitMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break; // silent for too long
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // end of output
        // A chunk holds up to 4096 bytes and may end in the middle of a line.
        if (onOutput)
            onOutput(std::string(buffer, static_cast<size_t>(n)));
    }
    ::close(pipeFds[0]);
    return waitForExit(pid, silenceLimitMs);
}
