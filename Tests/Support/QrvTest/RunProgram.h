#pragma once
// Runs a program by its argument vector (no shell), its output dropped, and
// waits for it: for the tests and fuzz targets that hold the product against
// another reader of the same file (unzip, mtools).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace QrvTest {

// The program's exit status; -1 when it cannot be started, did not exit, or
// ran longer than `seconds` (it is killed then). `environment` entries
// ("NAME=value") come before the process's own.
inline int RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
                      int seconds = 60)
{
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    std::vector<char*> env;
    for (const std::string& e : environment) {
        env.push_back(const_cast<char*>(e.c_str()));
    }
    for (char** e = environ; *e != nullptr; ++e) {
        env.push_back(*e);
    }
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        return -1;
    }
    int status = 0;
    // Polled, at first often (most programs here end within milliseconds),
    // then every 10 ms up to the bound; then killed and reaped.
    long pause = 100;
    for (long waited = 0;; waited += pause, pause = pause < 10000 ? pause * 2 : pause) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (done < 0 && errno != EINTR) {
            return -1;
        }
        if (waited >= seconds * 1000000L) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return -1;
        }
        ::usleep(static_cast<useconds_t>(pause));
    }
}

} // namespace QrvTest
