#pragma once
// Runs a program from an argument vector, never through a shell, and waits
// for it. One runner is installed per process (the real one by default);
// tests and the simulated run install their own.
#include <string>
#include <vector>

namespace QrvPlatform {

class ICommandRunner {
public:
    virtual ~ICommandRunner() = default;
    // The program's exit status, or a negative value when it could not run
    // (not found, not executable, killed by a signal).
    virtual int Run(const std::vector<std::string>& argv) = 0;
};

// posix_spawnp and waitpid; the program is looked up on PATH.
class ProcessCommandRunner : public ICommandRunner {
public:
    int Run(const std::vector<std::string>& argv) override;
};

// The installed runner. Installing null puts the real one back.
ICommandRunner& CommandRunner();
void InstallCommandRunner(ICommandRunner* runner);

} // namespace QrvPlatform
