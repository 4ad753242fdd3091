#pragma once
// Runs a program from an argument vector, never through a shell, and waits
// for it. One runner is installed per process (the real one by default);
// tests and the simulated run install their own.
#include <string>
#include <vector>

namespace QrvPlatform {

// A program started with a pipe to its standard input: the write end (close
// on exec, non-blocking) and the child, which leads a process group of its
// own. Empty when nothing runs.
struct ChildPipe {
    int input = -1;
    int pid = -1;
    bool Open() const { return input >= 0; }
};

class ICommandRunner {
public:
    virtual ~ICommandRunner() = default;
    // The program's exit status, or a negative value when it could not run
    // (not found, not executable, killed by a signal).
    virtual int Run(const std::vector<std::string>& argv) = 0;
    // Starts the program with its standard input on a pipe and its standard
    // output and error on /dev/null, and does not wait for it. False (with
    // errno set) when it could not start; this default refuses every program.
    virtual bool OpenPipe(const std::vector<std::string>& argv, ChildPipe& child);
    // Closes the child's input and waits for it at most `waitMs`; a child
    // still running then is killed with its process group and reaped. The
    // child's exit status, or a negative value (killed, not reaped, nothing
    // open). The pipe is empty afterwards in every case.
    virtual int ClosePipe(ChildPipe& child, unsigned waitMs);
};

// posix_spawnp and waitpid; the program is looked up on PATH. The child
// inherits no descriptor but its standard input, output and error.
class ProcessCommandRunner : public ICommandRunner {
public:
    int Run(const std::vector<std::string>& argv) override;
    bool OpenPipe(const std::vector<std::string>& argv, ChildPipe& child) override;
    int ClosePipe(ChildPipe& child, unsigned waitMs) override;
};

// The installed runner. Installing null puts the real one back.
ICommandRunner& CommandRunner();
void InstallCommandRunner(ICommandRunner* runner);

} // namespace QrvPlatform
