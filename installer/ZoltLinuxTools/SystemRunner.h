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

class SystemRunner {
public:
    virtual ~SystemRunner() = default;

    // Runs argv[0] (looked up in PATH) with the arguments, its output and
    // error output into `out`; true when it ran and exited with status 0.
    virtual bool Run(const CommandLine& argv, std::ostream& out, bool asRoot) = 0;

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
