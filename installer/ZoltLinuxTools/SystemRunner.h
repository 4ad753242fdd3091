// The one way the installer acts on the machine: programs, mounts and the
// restart. SystemTools and the disk tools call the installed runner; the
// real one acts on the system, tests install a recording one.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace Qrv::ZoltLinuxTools {

using CommandLine = std::vector<std::string>;

// How a program ended.
struct ProgramEnd {
    // It ran and was waited for; false when it could not be started, or
    // for a runner that runs nothing for real.
    bool known = false;
    // Its exit status, when it exited.
    int status = -1;
    // The signal that ended it, when one did (0 otherwise).
    int signal = 0;
};

// The path under which a program given a file (RunProgram) reads it.
inline constexpr char kGivenFilePath[] = "/proc/self/fd/3";

class SystemRunner {
public:
    virtual ~SystemRunner() = default;

    // Runs argv[0] (looked up in PATH) with the arguments, its output and
    // error output into `out`; true when it ran and exited with status 0.
    virtual bool Run(const CommandLine& argv, std::ostream& out, bool asRoot) = 0;

    // The same, telling in `end` how the program ended. When `file` is an
    // open descriptor, the program gets that file as its descriptor 3, which
    // it opens as kGivenFilePath: it reads that very file, whatever its name
    // names meanwhile and whatever characters the name holds. By default
    // Run, the end unknown: for runners that run nothing for real.
    virtual bool RunProgram(const CommandLine& argv, std::ostream& out, bool asRoot, int file, ProgramEnd& end);

    // Runs argv[0] on the installer's own terminal (standard input, output
    // and error), for interactive tools; true when it exited with status 0.
    // By default the output of Run goes to standard output.
    virtual bool RunOnTerminal(const CommandLine& argv, bool asRoot);

    // Starts argv[0] (an absolute path, no PATH search, empty environment)
    // in the background; the child's process id, -1 when none was created.
    virtual int Start(const CommandLine& argv, bool asRoot) = 0;

    // mount(2): 0 on success, otherwise the errno value.
    virtual int Mount(const std::string& source, const std::string& target, const std::string& type,
                      unsigned long flags) = 0;

    // umount(2): 0 on success, otherwise the errno value.
    virtual int Umount(const std::string& target) = 0;

    // Restarts the machine at once; false when the kernel refused.
    virtual bool Reboot() = 0;

    // True when nothing is acted on: programs, mounts and the restart are
    // only reported as done.
    virtual bool DryRun() const { return false; }
};

// The runner that acts on the real system.
class RealSystemRunner : public SystemRunner {
public:
    bool Run(const CommandLine& argv, std::ostream& out, bool asRoot) override;
    bool RunProgram(const CommandLine& argv, std::ostream& out, bool asRoot, int file, ProgramEnd& end) override;
    bool RunOnTerminal(const CommandLine& argv, bool asRoot) override;
    int Start(const CommandLine& argv, bool asRoot) override;
    int Mount(const std::string& source, const std::string& target, const std::string& type,
              unsigned long flags) override;
    int Umount(const std::string& target) override;
    bool Reboot() override;
};

// The runner in use; the real one unless another was installed.
std::shared_ptr<SystemRunner> CurrentRunner();

// Installs a runner for the whole process; null restores the real one.
// Returns the runner that was installed before.
std::shared_ptr<SystemRunner> InstallRunner(std::shared_ptr<SystemRunner> runner);

// Installs a runner for the life of the object.
class ScopedRunner {
public:
    explicit ScopedRunner(std::shared_ptr<SystemRunner> runner);
    ~ScopedRunner();
    ScopedRunner(const ScopedRunner&) = delete;
    ScopedRunner& operator=(const ScopedRunner&) = delete;

private:
    std::shared_ptr<SystemRunner> previous_;
};

// Quotes one word for a POSIX shell so that it reaches the program
// unchanged, whatever characters it holds (single quotes, with each
// embedded single quote written as '\'').
std::string ShellQuote(const std::string& word);

} // namespace Qrv::ZoltLinuxTools
