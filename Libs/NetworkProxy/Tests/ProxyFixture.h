#pragma once
// Helpers of the network-proxy client tests: a settable steady clock and a
// bounded wait.
#include <QRV/Tevo/Clock.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace ProxyTest {

// A clock that moves only when told to.
class FakeClock {
public:
    FakeClock() : m_now(std::make_shared<std::atomic<std::int64_t>>(1000000000000)) {}
    QRV::Tevo::NowFunction Function() const
    {
        auto now = m_now;
        return [now] { return QRV::Tevo::TimePoint(std::chrono::nanoseconds(now->load())); };
    }
    QRV::Tevo::TimePoint Now() const { return QRV::Tevo::TimePoint(std::chrono::nanoseconds(m_now->load())); }
    void Advance(std::chrono::nanoseconds d) { m_now->fetch_add(d.count()); }

private:
    std::shared_ptr<std::atomic<std::int64_t>> m_now;
};

// Runs `step` until `done` holds, for at most `limit` of real time.
inline bool PumpUntil(const std::function<void()>& step, const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(10000))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (step)
            step();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace ProxyTest

namespace ProxyTest {

// Calls `step` every millisecond on a thread of its own until destroyed.
class Pumper {
public:
    explicit Pumper(std::function<void()> step)
        : m_thread([this, step = std::move(step)] {
              while (!m_stop) {
                  step();
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          })
    {
    }
    ~Pumper()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

inline std::string Loopback(int port) { return "tcp://127.0.0.1:" + std::to_string(port); }

} // namespace ProxyTest
