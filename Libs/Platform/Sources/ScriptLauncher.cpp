/*
 * Runs a shell command in its own process group, captures its output if the caller gives a buffer,
 * and waits for it under a time limit. The Execute overloads fill in defaults and end in one
 * switch over three ways to start the shell: two read pipes while the child runs, the vfork one
 * reads a temporary file after the wait. Each passes the pid to WaitForProcessCompletion, which
 * returns the exit status (0 to 255) or, after a time-out, sends SIGTERM and then SIGKILL.
 * Negative results are failures reported by this code. Stopping a process can run ps through
 * Execute again, so waits nest.
 */
#include "ScriptLauncher.h"

#include "NqzTimer.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

// Read at each call by the overloads that take no time-out or no mode, so a change applies from
// the next call on.
unsigned int CScriptLauncher::S_mDefaultTimeout_U32 = 120000;
CScriptLauncher::ExecuteMode CScriptLauncher::S_mDefaultMode_E = CScriptLauncher::EXECUTE_POPEN;

namespace {

int WaitForProcessCompletionImpl(int pid, unsigned int timeoutMs, bool listChildren);

// Captured output: appended while room is left, the rest read and dropped so
// that the child never blocks on a full pipe.
struct Capture {
    char* buffer;
    unsigned int size;
    // Bytes stored, without the terminator; stays at most size - 1.
    unsigned int used = 0;

    Capture(char* b, unsigned int s) : buffer(b), size(s)
    {
        // Terminated at once, so the caller finds an empty string even when the child cannot be
        // started.
        if (Active())
            buffer[0] = '\0';
    }
    bool Active() const { return buffer != nullptr && size != 0; }
    void Append(const char* data, std::size_t n)
    {
        if (!Active())
            return;
        // One byte is kept for the terminator. With size 8 and 5 bytes used, room is 2: of a
        // 4-byte chunk 2 are copied, used becomes 7 and the terminator goes to buffer[7].
        const unsigned int room = size - 1 - used;
        const unsigned int take = n < room ? static_cast<unsigned int>(n) : room;
        std::memcpy(buffer + used, data, take);
        used += take;
        buffer[used] = '\0';
    }
};

// Reads both pipes until the child closes them or the deadline passes.
void Drain(int fds[], int count, Capture& capture, unsigned long long startTick, unsigned int timeoutMs)
{
    // Counted from startTick, which the callers take before the spawn, so the time to start the
    // child is part of the budget.
    const unsigned long long budget = GL_NqzTimer_O.TimeToTick(timeoutMs, 1000);
    int open = count;
    while (open > 0) {
        const unsigned long long elapsed = GL_NqzTimer_O.Elapsed(startTick, GL_NqzTimer_O.GetCurrentTick());
        if (elapsed >= budget)
            break;
        // Rounded up by one: a rest below a millisecond would otherwise make poll return at once
        // with a time-out of 0.
        const unsigned long long leftMs = GL_NqzTimer_O.TickToTime(budget - elapsed, 1000) + 1;
        pollfd p[2];
        // A pipe already closed has the descriptor -1 here, which poll skips.
        for (int i = 0; i < count; ++i)
            p[i] = pollfd{fds[i], POLLIN, 0};
        const int n = ::poll(p, static_cast<nfds_t>(count), leftMs > 1000000 ? 1000000 : static_cast<int>(leftMs));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (int i = 0; i < count; ++i) {
            // A hang-up can be reported with data still in the pipe, so it leads to a read as
            // well; the end is taken only from a read of 0 or an error.
            if (fds[i] < 0 || !(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char chunk[128];
            const ssize_t r = ::read(fds[i], chunk, sizeof chunk);
            if (r > 0) {
                capture.Append(chunk, static_cast<std::size_t>(r));
            } else if (r == 0 || errno != EINTR) {
                ::close(fds[i]);
                // Written into the caller's array, which tells the caller which descriptors it
                // still has to close.
                fds[i] = -1;
                --open;
            }
        }
    }
}

// Ties the two spawn objects to a scope, so that they are destroyed on each way out of Spawn.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
};

// Starts "sh -c line" in a new process group, its standard output on outFd and
// standard error on errFd (-1: /dev/null for both when capture is off).
int Spawn(const char* line, int outFd, int errFd, int closeA, int closeB, bool inheritScheduler, pid_t& pid)
{
    SpawnSetup s;
    short flags = POSIX_SPAWN_SETPGROUP;
    // Group 0 means a new group with the child's own pid as its number; the kill of -pid after a
    // time-out relies on that.
    posix_spawnattr_setpgroup(&s.attr, 0);
    if (inheritScheduler) {
        int policy;
        sched_param param{};
        if (pthread_getschedparam(pthread_self(), &policy, &param) == 0) {
            flags |= POSIX_SPAWN_SETSCHEDULER;
            posix_spawnattr_setschedpolicy(&s.attr, policy);
            posix_spawnattr_setschedparam(&s.attr, &param);
        }
    }
    posix_spawnattr_setflags(&s.attr, flags);
    // The file actions run in the child in the order they are added: the parent's pipe ends go
    // first, then the streams are set, then the originals are closed.
    if (closeA >= 0)
        posix_spawn_file_actions_addclose(&s.actions, closeA);
    if (closeB >= 0)
        posix_spawn_file_actions_addclose(&s.actions, closeB);
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&s.actions, outFd, 1);
    else
        posix_spawn_file_actions_addopen(&s.actions, 1, "/dev/null", O_WRONLY, 0);
    if (errFd >= 0)
        posix_spawn_file_actions_adddup2(&s.actions, errFd, 2);
    else if (outFd < 0)
        posix_spawn_file_actions_addopen(&s.actions, 2, "/dev/null", O_WRONLY, 0);
    if (outFd >= 0)
        posix_spawn_file_actions_addclose(&s.actions, outFd);
    // The popen mode passes one descriptor for both streams, and it has already been closed above.
    if (errFd >= 0 && errFd != outFd)
        posix_spawn_file_actions_addclose(&s.actions, errFd);
    // The shell inherits nothing of this process but its standard streams.
    posix_spawn_file_actions_addclosefrom_np(&s.actions, 3);
    char sh[] = "sh", dashC[] = "-c";
    // argv takes pointers to non-const characters, so the shell gets a copy of the line.
    std::string copy(line);
    char* argv[] = {sh, dashC, copy.data(), nullptr};
    // The result is 0 or an error number, not -1 with errno, so callers compare it with 0.
    return posix_spawnp(&pid, "sh", &s.actions, &s.attr, argv, environ);
}

// Close-on-exec from the start: a child that another thread starts meanwhile would otherwise keep
// a write end open, and Drain would not see the end of the output.
bool MakePipe(int fds[2]) { return ::pipe2(fds, O_CLOEXEC) == 0; }

// vfork and execve "/bin/sh -c line" in a new process group, standard output on
// outFd when it is not -1. Kept apart so that no caller variable lives across vfork.
__attribute__((noinline)) pid_t VforkShell(char* line, int outFd)
{
    char sh[] = "/bin/sh", dashC[] = "-c";
    char* argv[] = {sh, dashC, line, nullptr};
    // The child borrows this process's memory while the calling thread stands still until execve
    // or _exit. So the arguments are built beforehand and the child does little more than make
    // system calls.
    const pid_t pid = vfork();
    if (pid == 0) {
        // Done before execve, so the group exists by the time the parent goes on and may have to
        // signal it.
        setpgid(0, 0);
        if (outFd >= 0)
            dup2(outFd, 1);
        // Nothing of this process but the standard streams.
        close_range(3, ~0U, 0);
        execve("/bin/sh", argv, environ);
        // _exit leaves out the exit handlers and stream flushing, which would act on the parent's
        // memory. The parent sees status 255.
        _exit(-1);
    }
    return pid;
}

} // namespace

// ---------------------------------------------------------------- settings

bool CScriptLauncher::SetDefaultTimeout(unsigned int timeoutMs)
{
    S_mDefaultTimeout_U32 = timeoutMs;
    return true;
}
unsigned int CScriptLauncher::GetDefaultTimeout() { return S_mDefaultTimeout_U32; }
void CScriptLauncher::SetDefaultExecuteMode(ExecuteMode mode) { S_mDefaultMode_E = mode; }
CScriptLauncher::ExecuteMode CScriptLauncher::GetDefaultExecuteMode() { return S_mDefaultMode_E; }

// ---------------------------------------------------------------- dispatch

int CScriptLauncher::Execute(const char* command) { return Execute(nullptr, 0, command, S_mDefaultTimeout_U32, S_mDefaultMode_E); }
// Without an output buffer null and 0 are passed on, which turns the capture off.
int CScriptLauncher::Execute(const char* command, ExecuteMode mode) { return Execute(nullptr, 0, command, S_mDefaultTimeout_U32, mode); }
int CScriptLauncher::Execute(const char* command, unsigned int timeoutMs) { return Execute(nullptr, 0, command, timeoutMs, S_mDefaultMode_E); }
int CScriptLauncher::Execute(const char* command, unsigned int timeoutMs, ExecuteMode mode) { return Execute(nullptr, 0, command, timeoutMs, mode); }
int CScriptLauncher::Execute(char* output, unsigned int size, const char* command) { return Execute(output, size, command, S_mDefaultTimeout_U32, S_mDefaultMode_E); }
int CScriptLauncher::Execute(char* output, unsigned int size, const char* command, unsigned int timeoutMs) { return Execute(output, size, command, timeoutMs, S_mDefaultMode_E); }
int CScriptLauncher::Execute(char* output, unsigned int size, const char* command, ExecuteMode mode) { return Execute(output, size, command, S_mDefaultTimeout_U32, mode); }

int CScriptLauncher::Execute(char* output, unsigned int size, const char* command, unsigned int timeoutMs,
                             ExecuteMode mode)
{
    switch (mode) {
    case EXECUTE_VFORK: return Execute_vfork(output, size, command, timeoutMs);
    case EXECUTE_POPEN: return Execute_popen(output, size, command, timeoutMs);
    case EXECUTE_POSIX_SPAWN: return Execute_posix_spawn(output, size, command, timeoutMs);
    }
    // Reached by a mode value outside the three enumerators.
    return -3;
}

// ---------------------------------------------------------------- popen mode

// Standard error joined to standard output (for the whole command line). Unlike the C library's popen, the
// child runs in its own process group and the time-out is honoured.
int CScriptLauncher::Execute_popen(char* output, unsigned int size, const char* command, unsigned int timeoutMs)
{
    // Refused before Capture is made, so on -3 the caller's buffer is left untouched.
    if (command == nullptr)
        return -3;
    const std::string line = std::string(command) + " 2>&1";
    // The limit covers the five added characters too, so the command itself may have kPopenLineMax
    // - 5.
    if (line.size() > kPopenLineMax)
        return -3;
    Capture capture(output, size);
    int fds[2] = {-1, -1};
    // Without a capture both descriptors stay -1, and Spawn sends the two streams to /dev/null.
    if (capture.Active() && !MakePipe(fds))
        return -2;
    pid_t pid = -1;
    const unsigned long long start = GL_NqzTimer_O.GetCurrentTick();
    const int rc = Spawn(line.c_str(), fds[1], fds[1], fds[0], -1, false, pid);
    // The parent's copy of the write end has to go before Drain, or the pipe would never report
    // its end.
    if (fds[1] >= 0)
        ::close(fds[1]);
    if (rc != 0) {
        if (fds[0] >= 0)
            ::close(fds[0]);
        return -2;
    }
    if (fds[0] >= 0) {
        int readFds[1] = {fds[0]};
        Drain(readFds, 1, capture, start, timeoutMs);
        // Still open only when Drain stopped early. A child that goes on writing then gets SIGPIPE
        // or a write error instead of blocking on a full pipe.
        if (readFds[0] >= 0)
            ::close(readFds[0]);
    }
    // The wait has a time-out of its own: with 1000 ms, a silent child can take 1000 ms in Drain
    // and another 1000 ms here before SIGTERM.
    return WaitForProcessCompletion(pid, timeoutMs);
}

// ---------------------------------------------------------------- vfork mode

// Standard output only goes to a temporary file that is read back afterwards.
int CScriptLauncher::Execute_vfork(char* output, unsigned int size, const char* command, unsigned int timeoutMs)
{
    if (command == nullptr)
        return -3;
    if (std::strlen(command) > kVforkLineMax)
        return -3;
    Capture capture(output, size);
    char tempName[] = "/tmp/OutXXXXXX";
    int tempFd = -1;
    // Stays -1 without a capture or when no file can be made; the command then runs all the same,
    // with this process's standard output.
    if (capture.Active())
        tempFd = ::mkostemp(tempName, O_CLOEXEC);

    // The child must not inherit a real-time policy.
    int policy;
    sched_param param{};
    if (pthread_getschedparam(pthread_self(), &policy, &param) == 0)
        pthread_setschedparam(pthread_self(), policy | SCHED_RESET_ON_FORK, &param);

    std::string copy(command);
    const pid_t pid = VforkShell(copy.data(), tempFd);
    if (pid < 0) {
        if (tempFd >= 0) {
            ::close(tempFd);
            ::unlink(tempName);
        }
        return -2;
    }
    // Doubled without wrapping: 120000 gives 240000, while 0x80000000 would wrap to 0 and gives
    // 0xFFFFFFFF instead.
    const unsigned int doubled = timeoutMs > 0x7FFFFFFFu ? 0xFFFFFFFFu : 2 * timeoutMs;
    const int result = WaitForProcessCompletion(pid, doubled);
    if (tempFd >= 0) {
        // The child wrote through a duplicate of this descriptor, which shares its file position,
        // so reading has to start over from the beginning.
        if (::lseek(tempFd, 0, SEEK_SET) == 0) {
            // size is not 0 here, since a temporary file is made only for an active capture.
            // Output past size - 1 bytes is lost with the file.
            const ssize_t n = ::read(tempFd, output, size - 1);
            output[n > 0 ? n : 0] = '\0';
        }
        ::close(tempFd);
        ::unlink(tempName);
    }
    return result;
}

// ---------------------------------------------------------------- posix_spawn mode

int CScriptLauncher::Execute_posix_spawn(char* output, unsigned int size, const char* command,
                                         unsigned int timeoutMs)
{
    if (command == nullptr)
        return -3;
    Capture capture(output, size);
    // Made even without a capture: the output is then read and dropped rather than sent to
    // /dev/null.
    int out[2], err[2];
    if (!MakePipe(out))
        return -1;
    if (!MakePipe(err)) {
        ::close(out[0]);
        ::close(out[1]);
        return -1;
    }
    pid_t pid = -1;
    const unsigned long long start = GL_NqzTimer_O.GetCurrentTick();
    // Two separate write ends, and the calling thread's scheduling policy and priority are handed
    // to the child.
    const int rc = Spawn(command, out[1], err[1], out[0], err[0], true, pid);
    ::close(out[1]);
    ::close(err[1]);
    if (rc != 0) {
        ::close(out[0]);
        ::close(err[0]);
        return -2;
    }
    int readFds[2] = {out[0], err[0]};
    // Both streams go to one buffer in the order they are read, in pieces of up to 128 bytes, so
    // their lines can mix.
    Drain(readFds, 2, capture, start, timeoutMs);
    const int result = WaitForProcessCompletion(pid, timeoutMs);
    // Closed only after the wait, unlike in the popen mode, so a late write by the child still
    // finds a reader.
    for (int fd : readFds)
        if (fd >= 0)
            ::close(fd);
    return result;
}

// ---------------------------------------------------------------- file helpers

bool CScriptLauncher::ReadU32FromFile(const char* path, unsigned int* out)
{
    if (path == nullptr || out == nullptr)
        return false;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Zeroed, and read one byte short of its size, so strtol finds a terminator. An empty file or
    // text without a number gives 0 and still counts as success.
    char text[256] = {};
    ssize_t n;
    do {
        n = ::read(fd, text, sizeof text - 1);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n < 0)
        return false;
    *out = static_cast<unsigned int>(std::strtol(text, nullptr, 10));
    return true;
}

bool CScriptLauncher::WriteU32ToFile(const char* path, unsigned int value)
{
    if (path == nullptr)
        return false;
    char text[16];
    // Written as signed: 4294967295 becomes "-1", which ReadU32FromFile turns back into
    // 4294967295. The longest text, "-2147483648" and a newline, takes 12 characters.
    const int len = std::snprintf(text, sizeof text, "%d\n", static_cast<int>(value));
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    int done = 0;
    while (done < len) {
        const ssize_t w = ::write(fd, text + done, static_cast<std::size_t>(len - done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            break;
        done += static_cast<int>(w);
    }
    // close comes first in the condition, so the descriptor is released even after a short write.
    return ::close(fd) == 0 && done == len;
}

// ---------------------------------------------------------------- waiting

int WaitForPid(int pid, int* status, unsigned int timeoutMs)
{
    // Returns pid once the child is reaped, 0 on a time-out and -1 when waitpid fails; the callers
    // tell these three apart.
    int local = 0;
    if (status == nullptr)
        status = &local;
    const unsigned long long start = GL_NqzTimer_O.GetCurrentTick();
    for (;;) {
        // Polled, as waitpid has no time-out of its own. It comes before the time check, so the
        // child is looked at at least once.
        const int r = ::waitpid(pid, status, WNOHANG);
        if (r == pid || r == -1)
            return r;
        if (GL_NqzTimer_O.IsTimeElapsed(start, GL_NqzTimer_O.TimeToTick(timeoutMs, 1000)))
            return 0;
        // Two milliseconds between looks; a signal that cuts the sleep short only brings the next
        // look forward.
        timespec ts{0, 2000000};
        nanosleep(&ts, nullptr);
    }
}

// Signals the direct children of pid, found by reading parent and child numbers from ps. A line
// "812 815" with pid 812 signals 815. Only lines that fit into the 255 characters of listing are
// seen, and a ps that fails is returned as the result with nobody signalled.
int KillSubProcess(int pid, int signal)
{
    char listing[256];
    // Listing in posix_spawn mode, waited for without a further listing.
    const int rc = CScriptLauncher::Execute(listing, sizeof listing, "ps -o ppid,pid", 1000,
                                            CScriptLauncher::GetDefaultExecuteMode());
    if (rc != 0)
        return rc;
    int result = 0;
    char* save = nullptr;
    for (char* line = strtok_r(listing, "\n", &save); line; line = strtok_r(nullptr, "\n", &save)) {
        char* end = nullptr;
        const long parent = std::strtol(line, &end, 10);
        // The heading line has no number and is skipped here, as are the children of other
        // processes.
        if (end == line || parent != pid)
            continue;
        char* end2 = nullptr;
        const long child = std::strtol(end, &end2, 10);
        if (end2 == end || child == pid || child <= 0)
            continue;
        // Stays 0 while each kill succeeds and becomes -1 once one fails.
        result |= ::kill(static_cast<pid_t>(child), signal);
    }
    return result;
}

namespace {
// Counts the nested waits of this thread: 1 for a command, 2 for the ps run while stopping it.
// Being per thread, a wait elsewhere does not turn the listing off.
thread_local int t_listingDepth = 0;

int WaitForProcessCompletionImpl(int pid, unsigned int timeoutMs, bool listChildren)
{
    int status = 0;
    int r = WaitForPid(pid, &status, timeoutMs);
    if (r == pid) {
        if (WIFEXITED(status))
            return WEXITSTATUS(status);
        // Ended by a signal that was not sent from here, so there is no exit status to return.
        return -5;
    }
    // After a time-out the child is ours and alive, and leads its own process
    // group: stop the whole group. A pid that is not our child gets no group signal.
    const bool ownGroup = r == 0 && ::getpgid(pid) == pid;
    // SIGTERM first, with a full timeoutMs to end in, and SIGKILL only if the process is still
    // there. Both ways return -4, even when the process then exits normally.
    for (int sig : {SIGTERM, SIGKILL}) {
        // The children go before their parent: once it has died they belong to another process,
        // and ps no longer lists them under pid. This also reaches a child that has moved to a
        // group of its own.
        if (listChildren)
            KillSubProcess(pid, sig);
        if (ownGroup)
            ::kill(-pid, sig);
        ::kill(pid, sig);
        r = WaitForPid(pid, &status, timeoutMs);
        if (r == pid || r == -1)
            return -4;
    }
    return -4;
}
} // namespace

int WaitForProcessCompletion(int pid, unsigned int timeoutMs)
{
    // The ps listing is itself a child: it never lists again when it overruns.
    ++t_listingDepth;
    // Only the outermost wait may list children, which keeps a hanging ps from starting another
    // ps.
    const int result = WaitForProcessCompletionImpl(pid, timeoutMs, t_listingDepth == 1);
    --t_listingDepth;
    return result;
}
