#include "CommandRunner.h"

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>

extern char** environ;

namespace QrvPlatform {

int ProcessCommandRunner::Run(const std::vector<std::string>& argv)
{
    if (argv.empty() || argv.front().empty())
        return -1;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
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
