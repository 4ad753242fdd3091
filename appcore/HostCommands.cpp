/*
 * Shares commands out between two runners. A pipe whose words match the one allowed program line
 * opens on the process runner; other pipes, and plain runs, go to the board. The pids of process
 * pipes are kept in a locked set, so that closing a pipe reaches the runner that opened it.
 */
#include "HostCommands.h"

HostCommandRunner::HostCommandRunner(QrvPlatform::ICommandRunner& board, QrvPlatform::ICommandRunner& process,
                                     std::vector<std::string> piped)
    : m_board(board), m_process(process), m_piped(std::move(piped))
{
}

bool HostCommandRunner::IsPipedProgram(const std::vector<std::string>& argv) const
{
    // An empty list matches nothing, and leaving here keeps back() below off an empty vector.
    if (m_piped.empty() || argv.size() != m_piped.size())
        return false;
    for (std::size_t i = 0; i + 1 < argv.size(); ++i)
        if (argv[i] != m_piped[i])
            return false;
    const std::string& last = argv.back();
    const std::string& tail = m_piped.back();
    // The size test must come first: for a shorter word the unsigned subtraction would wrap round
    // and compare() would throw.
    return last.size() >= tail.size() && last.compare(last.size() - tail.size(), tail.size(), tail) == 0;
}

int HostCommandRunner::Run(const std::vector<std::string>& argv)
{
    return m_board.Run(argv);
}

bool HostCommandRunner::OpenPipe(const std::vector<std::string>& argv, QrvPlatform::ChildPipe& child)
{
    if (!IsPipedProgram(argv))
        return m_board.OpenPipe(argv, child);
    if (!m_process.OpenPipe(argv, child))
        return false;
    std::lock_guard<std::mutex> guard(m_lock);
    m_processChildren.insert(child.pid);
    return true;
}

int HostCommandRunner::ClosePipe(QrvPlatform::ChildPipe& child, unsigned waitMs)
{
    bool process = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Erasing also forgets the pid, so a later child given the same number is not taken for
        // this one.
        process = m_processChildren.erase(child.pid) != 0;
    }
    return process ? m_process.ClosePipe(child, waitMs) : m_board.ClosePipe(child, waitMs);
}
