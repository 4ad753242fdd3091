// Process services of the installer: commands, background programs, the
// kernel command line, RAM size, the process list and the restart.
#pragma once

#include "ZoltLinuxTools/SystemRunner.h"

#include <cstdint>
#include <ctime>
#include <iosfwd>
#include <string>
#include <type_traits>
#include <vector>

namespace Qrv::ZoltLinuxTools {

class SystemTools {
public:
    // A command as an argument vector; output and error output go to `out`.
    static bool ExecuteCommand(const CommandLine& argv, std::ostream& out, bool asRoot = false);
    // The same, telling how it ended, with the open `file` (or -1) given to
    // it as its descriptor 3 (SystemRunner::RunProgram).
    static bool ExecuteCommand(const CommandLine& argv, std::ostream& out, bool asRoot, int file, ProgramEnd& end);

    // A command text for the shell (/bin/sh -c). Every path, name or text of
    // outside origin in it must have gone through ShellQuote. (A template, so
    // that a braced list such as {"halt"} always means an argument vector.)
    template <typename Text, typename = std::enable_if_t<std::is_convertible_v<Text, const char*>>>
    static bool ExecuteCommand(Text command, std::ostream& out, bool asRoot)
    {
        return ExecuteShellText(command, out, asRoot);
    }
    template <typename Text, typename = std::enable_if_t<std::is_convertible_v<Text, const char*>>>
    static bool ExecuteCommand(Text command, std::ostream& out)
    {
        return ExecuteShellText(command, out, false);
    }
    static bool ExecuteShellText(const char* command, std::ostream& out, bool asRoot);
    // True in a dry run: commands only go to a journal, none is run.
    static bool DryRun();
    // Runs a command text on the terminal itself (standard input and output
    // stay the terminal's), for interactive tools.
    static bool ExecuteOnTerminal(const char* command, bool asRoot);

    // Starts a program in the background from a text split into arguments
    // (SplitCommandLine). SIGCHLD stays blocked in the calling thread.
    static int ExecuteBackgroundCommand(const char* command, bool asRoot);
    static int ExecuteBackgroundCommand(const char* command);

    // Waits for the child to exit, stop or continue, without reaping it.
    static bool WaitEndBackgroundCommand(int pid, unsigned long& status);
    static bool WaitEndBackgroundCommand(int pid, unsigned long timeoutMs, unsigned long& status);

    // First line of "/proc/cmdline"; keeps the previous text when unreadable.
    static const char* GetKernelCommandLine();

    // Total RAM in bytes (totalram x mem_unit); -1 on failure.
    static int64_t GetRamTotalSize();

    // Appends the program name of every readable process; the list's size.
    static int GetProcessList(std::vector<std::string>& names);

    // Restarts at once; false when refused.
    static bool Reboot();
    // Starts "/sbin/reboot -d <delay>" as root; the child's process id.
    static int Reboot(int delay);

    // Splits a background command text: spaces outside double quotes start
    // a new argument, double quotes switch quoting and are dropped.
    static CommandLine SplitCommandLine(const char* command);
};

// Switches the process to user 0 for its lifetime and restores the saved
// user ids afterwards.
// Receives the failures the tools cannot return to a caller (the
// installer's log); null: they are dropped.
using FailureReporter = void (*)(const char* text);
void SetFailureReporter(FailureReporter reporter);

class RootScope {
public:
    RootScope();
    // Restores the ids if Restore was not called.
    ~RootScope();
    RootScope(const RootScope&) = delete;
    RootScope& operator=(const RootScope&) = delete;
    bool Ok() const { return ok_; }
    // Puts back exactly the real, effective and saved user ids found at the
    // switch. A failure is reported ("Error restoring user right") and
    // returned; the ids then stay as they are.
    bool Restore();

private:
    bool ok_ = false;
    unsigned ruid_ = 0;
    unsigned euid_ = 0;
    unsigned suid_ = 0;
    bool restored_ = false;
};

timespec AddTimseSpec(timespec a, timespec b);
bool SubTimseSpec(timespec a, timespec b, timespec& result);

} // namespace Qrv::ZoltLinuxTools
