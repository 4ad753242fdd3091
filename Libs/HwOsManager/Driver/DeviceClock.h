#pragma once
// The clock of the busy waits (command exchange, management UART) and of the
// board reset's sleeps. The real one is the tick counter; tests install a
// clock that moves on by itself, so a one-second time-out costs nothing.
#include <cstdint>

namespace Qrv::Device {

class IClock {
public:
    virtual ~IClock() = default;
    // Milliseconds of a 32-bit counter that wraps; callers compare differences.
    virtual std::uint32_t NowMs() = 0;
    virtual void SleepMs(unsigned ms) = 0;
};

class TickClock : public IClock {
public:
    std::uint32_t NowMs() override;
    void SleepMs(unsigned ms) override;
};

IClock& Clock();
void InstallClock(IClock* clock);

// Milliseconds from `start` to `now` on the wrapping counter.
inline std::uint32_t ElapsedMs(std::uint32_t start, std::uint32_t now)
{
    return now - start;
}

} // namespace Qrv::Device
