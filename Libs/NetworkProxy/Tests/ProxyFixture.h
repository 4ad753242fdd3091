#pragma once
// Helpers of the network-proxy client tests: a settable steady clock and a
// bounded wait.
#include <QRV/Tevo/Clock.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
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
