#pragma once
// A pseudo-terminal pair for screen tests: the screen opens the slave by its
// name, a drain thread collects everything written to it from the master.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

class Pty {
public:
    Pty()
    {
        char name[128] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
            ADD_FAILURE() << "openpty failed";
            return;
        }
        slaveName = name;
        drain = std::thread([this] { Drain(); });
    }
    ~Pty()
    {
        stop = true;
        if (drain.joinable()) {
            drain.join();
        }
        if (master >= 0) {
            close(master);
        }
        if (slave >= 0) {
            close(slave);
        }
    }

    // Everything written since the last call, once the output has been idle
    // for a while (bounded). A marker written to the same terminal first
    // comes out behind whatever was written before this call, however long
    // the terminal layer takes to pass it on to the master.
    std::string Take(int idleMs = 60, int maxMs = 3000)
    {
        const auto start = std::chrono::steady_clock::now();
        static const std::string marker = "\x1b]pty-fixture-mark\x07";
        if (slave >= 0 && write(slave, marker.data(), marker.size()) == static_cast<ssize_t>(marker.size())) {
            for (;;) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    const std::size_t at = collected.find(marker);
                    if (at != std::string::npos) {
                        collected.erase(at, marker.size());
                        break;
                    }
                }
                if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(maxMs))
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        std::size_t last = Size();
        auto lastChange = start;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const auto now = std::chrono::steady_clock::now();
            const std::size_t size = Size();
            if (size != last) {
                last = size;
                lastChange = now;
            }
            if (now - lastChange >= std::chrono::milliseconds(idleMs) ||
                now - start >= std::chrono::milliseconds(maxMs)) {
                break;
            }
        }
        std::lock_guard<std::mutex> lock(mutex);
        std::string out;
        out.swap(collected);
        return out;
    }

    // The terminal goes away as when its window closes: the master end is
    // closed (the drain stops first).
    void HangUp()
    {
        stop = true;
        if (drain.joinable()) {
            drain.join();
        }
        if (master >= 0) {
            close(master);
            master = -1;
        }
    }

    void Type(const std::string& bytes)
    {
        ssize_t n = write(master, bytes.data(), bytes.size());
        EXPECT_EQ(n, static_cast<ssize_t>(bytes.size()));
    }

    termios SlaveSettings() const
    {
        termios t{};
        tcgetattr(slave, &t);
        return t;
    }

    int master = -1;
    int slave = -1;
    std::string slaveName;

private:
    std::size_t Size()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return collected.size();
    }
    void Drain()
    {
        char buffer[4096];
        while (!stop) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 20) > 0 && (p.revents & POLLIN) != 0) {
                const ssize_t n = read(master, buffer, sizeof buffer);
                if (n > 0) {
                    std::lock_guard<std::mutex> lock(mutex);
                    collected.append(buffer, static_cast<std::size_t>(n));
                }
            }
        }
    }

    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::string collected;
    std::thread drain;
};

// Waits (bounded) until the condition holds.
template <class F>
bool WaitFor(F condition, int maxMs = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
