#pragma once
// Runs a shell command line as a child process, optionally capturing what it
// prints, and waits for it with a time-out. Every child leads its own process
// group, so a command that overruns is stopped together with its children.
class CScriptLauncher {
public:
    enum ExecuteMode { EXECUTE_VFORK = 0, EXECUTE_POPEN = 1, EXECUTE_POSIX_SPAWN = 2 };

    // Longest command line accepted by the popen and vfork modes; a longer one
    // is refused with -3 (never cut and run).
    static constexpr unsigned kPopenLineMax = 255;
    static constexpr unsigned kVforkLineMax = 511;

    static int Execute(const char* command);
    static int Execute(const char* command, ExecuteMode mode);
    static int Execute(const char* command, unsigned int timeoutMs);
    static int Execute(const char* command, unsigned int timeoutMs, ExecuteMode mode);
    static int Execute(char* output, unsigned int size, const char* command);
    static int Execute(char* output, unsigned int size, const char* command, unsigned int timeoutMs);
    static int Execute(char* output, unsigned int size, const char* command, ExecuteMode mode);
    static int Execute(char* output, unsigned int size, const char* command, unsigned int timeoutMs,
                       ExecuteMode mode);

    static int Execute_popen(char* output, unsigned int size, const char* command, unsigned int timeoutMs);
    static int Execute_vfork(char* output, unsigned int size, const char* command, unsigned int timeoutMs);
    static int Execute_posix_spawn(char* output, unsigned int size, const char* command, unsigned int timeoutMs);

    static bool SetDefaultTimeout(unsigned int timeoutMs);
    static unsigned int GetDefaultTimeout();
    static void SetDefaultExecuteMode(ExecuteMode mode);
    static ExecuteMode GetDefaultExecuteMode();

    // Read and write a decimal number in a file (no shell involved).
    static bool ReadU32FromFile(const char* path, unsigned int* out);
    static bool WriteU32ToFile(const char* path, unsigned int value);

private:
    static unsigned int S_mDefaultTimeout_U32;
    static ExecuteMode S_mDefaultMode_E;
};

// Returns pid when the child was reaped (status stored), -1 when waitpid fails,
// 0 when the time-out passed first.
int WaitForPid(int pid, int* status, unsigned int timeoutMs);
// Sends the signal to the children of pid listed by ps; 0 on success.
int KillSubProcess(int pid, int signal);
// Waits for a child and stops it (and its process group) when it overruns:
// the exit code, -4 after a time-out, -5 when it ended by a signal.
int WaitForProcessCompletion(int pid, unsigned int timeoutMs);
