#pragma once
// A tick clock in nanoseconds that moves only when the test says so,
// installed on the process's tick timer for the life of the object.
#include <NqzTimer.h>

#include <atomic>

namespace HubTest {

class ManualTicks : public ITickGenerator {
public:
    ManualTicks() { GL_NqzTimer_O.SetTickGenerator(this); }
    ~ManualTicks() { GL_NqzTimer_O.SetTickGenerator(nullptr); }
    ManualTicks(const ManualTicks&) = delete;
    ManualTicks& operator=(const ManualTicks&) = delete;

    unsigned long long GetCurrentTick() override { return m_now.load(); }
    unsigned long long GetCpuFrequency() override { return 1000000000ULL; }
    unsigned long long GetTimerResolution() override { return ~0ULL; }
    void Advance(unsigned long long ns) { m_now += ns; }
    void AdvanceSeconds(unsigned long long s) { m_now += s * 1000000000ULL; }

private:
    std::atomic<unsigned long long> m_now{5000000000ULL};
};

} // namespace HubTest
