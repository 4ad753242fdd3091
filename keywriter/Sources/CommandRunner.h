#pragma once

#include <functional>
#include <string>
#include <vector>

// Runs an external program from an argument vector (never through a shell).
// Standard output and standard error come merged, chunk by chunk, to the
// output handler. The result is the program's exit code, or -1 when it could
// not be started, was killed or did not end in time.
class CommandRunner
{
public:
    using OutputHandler = std::function<void(const std::string& output)>;

    virtual ~CommandRunner() = default;
    virtual int run(const std::vector<std::string>& argv, const OutputHandler& onOutput) = 0;
};

// The real runner: fork and execvp. A program whose output stays silent for
// the silence limit is given the same time again to end, then killed.
class ProcessCommandRunner : public CommandRunner
{
public:
    explicit ProcessCommandRunner(int silenceLimitMs = 30000);
    int run(const std::vector<std::string>& argv, const OutputHandler& onOutput) override;

private:
    int silenceLimitMs;
};
