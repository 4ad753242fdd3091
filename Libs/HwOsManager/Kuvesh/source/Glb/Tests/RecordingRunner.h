#pragma once
// A command runner for the thumbnail tests: it records every argument vector
// and hands out real pipes whose reader behaves as the test says, so write
// errors, broken pipes and restarts are seen without ffmpeg.
#include <CommandRunner.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace HubTest {

class RecordingRunner : public QrvPlatform::ICommandRunner {
public:
    enum class Reader {
        Drain,  // reads everything (and counts it)
        Pauses, // reads in bursts of 32 KB with a pause of 300 ms after each: busy, never stopped
        Stall,  // never reads: the pipe fills up
        Close,  // the read end is gone at once: writes fail with EPIPE
        Exit,   // a real child that exits at once
        Ignore, // a real child that never reads and never ends by itself
        Busy,   // a real child that works (uses the processor) 2 to 3 s without reading, then reads all
        Spin,   // a real child that works without ever reading
    };

    ~RecordingRunner() override
    {
        std::vector<int> pids;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            for (auto& [pid, pipe] : m_pipes)
                pids.push_back(pid);
        }
        for (int pid : pids) {
            QrvPlatform::ChildPipe child{Input(pid), pid};
            ClosePipe(child, 0);
        }
    }

    int Run(const std::vector<std::string>& argv) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_commands.push_back(argv);
        return 0;
    }

    bool OpenPipe(const std::vector<std::string>& argv, QrvPlatform::ChildPipe& child) override
    {
        Reader mode;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_piped.push_back(argv);
            mode = m_next;
        }
        child = QrvPlatform::ChildPipe{};
        if (m_refuse) {
            errno = ENOENT;
            return false;
        }
        if (mode == Reader::Exit || mode == Reader::Ignore || mode == Reader::Busy || mode == Reader::Spin) {
            const std::vector<std::string> program =
                mode == Reader::Exit     ? std::vector<std::string>{"true"}
                : mode == Reader::Ignore ? std::vector<std::string>{"sleep", "60"}
                : mode == Reader::Busy
                    ? std::vector<std::string>{"perl", "-e", "$e = time + 3; 1 while time < $e; 1 while read(STDIN, $b, 65536)"}
                    : std::vector<std::string>{"perl", "-e", "1 while 1"};
            if (!m_real.OpenPipe(program, child))
                return false;
            std::lock_guard<std::mutex> guard(m_lock);
            m_pipes[child.pid] = std::make_unique<Pipe>(Pipe{mode, -1, child.input, {}, nullptr});
            return true;
        }
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
        auto bytes = std::make_shared<std::atomic<unsigned long long>>(0);
        std::thread reader;
        if (mode == Reader::Close) {
            ::close(fds[0]);
            fds[0] = -1;
        } else if (mode == Reader::Drain || mode == Reader::Pauses) {
            const int in = fds[0];
            const bool pauses = mode == Reader::Pauses;
            reader = std::thread([in, bytes, pauses] {
                char buffer[65536];
                const std::size_t burst = pauses ? 32768 : sizeof buffer;
                for (;;) {
                    std::size_t taken = 0;
                    while (taken < burst) {
                        const ssize_t n = ::read(in, buffer, burst - taken);
                        if (n > 0) {
                            taken += static_cast<std::size_t>(n);
                            *bytes += static_cast<unsigned long long>(n);
                        } else if (n == 0 || errno != EINTR) {
                            return;
                        }
                    }
                    if (pauses)
                        std::this_thread::sleep_for(std::chrono::milliseconds(300));
                }
            });
        }
        std::lock_guard<std::mutex> guard(m_lock);
        const int pid = m_nextPid++;
        m_pipes[pid] = std::make_unique<Pipe>(Pipe{mode, fds[0], fds[1], std::move(reader), bytes});
        m_bytes[pid] = bytes;
        child = QrvPlatform::ChildPipe{fds[1], pid};
        return true;
    }

    int ClosePipe(QrvPlatform::ChildPipe& child, unsigned waitMs) override
    {
        std::unique_ptr<Pipe> pipe;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_closeWaits.push_back(waitMs);
            const auto found = m_pipes.find(child.pid);
            if (found != m_pipes.end()) {
                pipe = std::move(found->second);
                m_pipes.erase(found);
            }
        }
        if (pipe == nullptr)
            return ICommandRunner::ClosePipe(child, waitMs);
        if (pipe->mode == Reader::Exit || pipe->mode == Reader::Ignore || pipe->mode == Reader::Busy ||
            pipe->mode == Reader::Spin)
            return m_real.ClosePipe(child, waitMs);
        ::close(child.input);
        child = QrvPlatform::ChildPipe{};
        if (pipe->reader.joinable())
            pipe->reader.join();
        if (pipe->output >= 0)
            ::close(pipe->output);
        return 0;
    }

    // ---- What the test sets and reads.
    void NextReader(Reader mode)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_next = mode;
    }
    void Refuse(bool refuse) { m_refuse = refuse; }
    std::vector<std::vector<std::string>> Piped() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_piped;
    }
    std::vector<std::vector<std::string>> Commands() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_commands;
    }
    std::vector<unsigned> CloseWaits() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_closeWaits;
    }
    std::size_t OpenPipes() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_pipes.size();
    }
    // Bytes a drained pipe has read so far (its reader may still be reading).
    unsigned long long BytesRead(int pid) const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto found = m_bytes.find(pid);
        return found == m_bytes.end() ? 0 : found->second->load();
    }

private:
    struct Pipe {
        Reader mode;
        int output; // the read end this runner holds (-1: none)
        int input;
        std::thread reader;
        std::shared_ptr<std::atomic<unsigned long long>> bytes;
    };
    int Input(int pid)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto found = m_pipes.find(pid);
        return found == m_pipes.end() ? -1 : found->second->input;
    }

    mutable std::mutex m_lock;
    QrvPlatform::ProcessCommandRunner m_real;
    Reader m_next = Reader::Drain;
    std::atomic<bool> m_refuse{false};
    int m_nextPid = 900000;
    std::map<int, std::unique_ptr<Pipe>> m_pipes;
    std::map<int, std::shared_ptr<std::atomic<unsigned long long>>> m_bytes;
    std::vector<std::vector<std::string>> m_piped;
    std::vector<std::vector<std::string>> m_commands;
    std::vector<unsigned> m_closeWaits;
};

} // namespace HubTest
