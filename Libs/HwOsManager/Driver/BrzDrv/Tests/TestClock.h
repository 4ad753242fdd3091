#pragma once
// A tick clock that moves on by itself: every reading of the tick counter
// advances it by a step, so the modules' waits of seconds run in a few
// passes. Installed on the process's tick timer for the life of the object.
#include <NqzTimer.h>

#include <atomic>

namespace MicrocodeTest {

class SteppingTicks : public ITickGenerator {
public:
    // Ticks are microseconds.
    explicit SteppingTicks(unsigned long long stepUs) : m_step(stepUs) { GL_NqzTimer_O.SetTickGenerator(this); }
    ~SteppingTicks() { GL_NqzTimer_O.SetTickGenerator(nullptr); }
    SteppingTicks(const SteppingTicks&) = delete;
    SteppingTicks& operator=(const SteppingTicks&) = delete;

    unsigned long long GetCurrentTick() override { return m_now.fetch_add(m_step) + m_step; }
    unsigned long long GetCpuFrequency() override { return 1000000; }
    unsigned long long GetTimerResolution() override { return ~0ull; }
    // The time reached, without moving it.
    unsigned long long NowUs() const { return m_now.load(); }
    void SetStep(unsigned long long stepUs) { m_step = stepUs; }

private:
    std::atomic<unsigned long long> m_now{1000000};
    std::atomic<unsigned long long> m_step;
};

} // namespace MicrocodeTest
