#pragma once
// The toolbox against the simulated board with the microcode's toolbox
// families installed, and a time-stamp counter that moves one millisecond
// per reading for the tests of command deadlines.
#include "MailboxFixture.h"

#include <BrzToolBoxRecords.h>
#include <Sim/MicrocodeToolbox.h>
#include <TscTimer.h>

#include <atomic>
#include <filesystem>
#include <memory>

namespace MicrocodeTest {

class ToolboxFixture : public MailboxFixture {
protected:
    void SetUp() override
    {
        MailboxFixture::SetUp();
        sim = std::make_unique<Sim::MicrocodeToolbox>(board);
        std::filesystem::create_directories(root + "/mnt/APPS/data/log");
    }
    void TearDown() override
    {
        CTscTimer::SetCounter(nullptr);
        board.Stop();
        sim.reset();
        MailboxFixture::TearDown();
    }

    // Every reading of the counter moves it on by a millisecond (the preset
    // frequency is 1 GHz); Readings() counts them.
    static void UseCountingCounter()
    {
        s_readings = 0;
        CTscTimer::SetCounter([]() -> std::uint64_t { return ++s_readings * 1000000ull; });
    }
    static std::uint64_t Readings() { return s_readings.load(); }

    std::unique_ptr<Sim::MicrocodeToolbox> sim;
    static inline std::atomic<std::uint64_t> s_readings{0};
};

} // namespace MicrocodeTest
