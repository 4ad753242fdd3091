#pragma once
// The command runner of a simulated run: the board stands in for every
// program (module loads, reboot, ...), so nothing of the machine is changed;
// only the thumbnails' ffmpeg pipe, with exactly its argument vector, runs as
// a real process.
#include <CommandRunner.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

class HostCommandRunner : public QrvPlatform::ICommandRunner {
public:
    // `piped` is the one program line let through: every word as given, but
    // the last, which must end as the last word given here.
    HostCommandRunner(QrvPlatform::ICommandRunner& board, QrvPlatform::ICommandRunner& process,
                      std::vector<std::string> piped);

    int Run(const std::vector<std::string>& argv) override;
    bool OpenPipe(const std::vector<std::string>& argv, QrvPlatform::ChildPipe& child) override;
    int ClosePipe(QrvPlatform::ChildPipe& child, unsigned waitMs) override;

    bool IsPipedProgram(const std::vector<std::string>& argv) const;

private:
    QrvPlatform::ICommandRunner& m_board;
    QrvPlatform::ICommandRunner& m_process;
    const std::vector<std::string> m_piped;
    std::mutex m_lock;
    std::set<int> m_processChildren;
};
