#pragma once
// The toolbox against the simulated board with the microcode's toolbox
// families installed, and a time-stamp counter that moves one millisecond
// per reading for the tests of command deadlines.
#include "MailboxFixture.h"

#include <BrzToolBoxRecords.h>
#include <Sim/MicrocodeToolbox.h>
#include <TscTimer.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace MicrocodeTest {

using Bytes = std::vector<std::uint8_t>;
using ProgressSeries = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Progress reports of the plain-function callbacks, in order.
inline ProgressSeries g_progress;
inline void Record(std::uint32_t done, std::uint32_t total)
{
    g_progress.emplace_back(done, total);
}

// Bytes that differ from their neighbours, from a seed.
inline Bytes Pattern(std::size_t n, std::uint8_t seed = 1)
{
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed + i * 31);
    return bytes;
}

inline void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
        s_pass = nullptr;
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

    // The counting counter, with the microcode's passes placed in the
    // toolbox's waits: from this thread's `from`-th reading of the counter
    // on, each of its readings first runs `pass` (a reading made meanwhile,
    // or by another thread, does not move the counter). What the board does
    // while the toolbox waits is then fixed reading by reading.
    static void UsePassesAtReadings(std::uint64_t from, std::function<void()> pass)
    {
        s_pass = std::move(pass);
        s_passFrom = from;
        s_passThread.store(std::this_thread::get_id());
        s_readings = 0;
        CTscTimer::SetCounter([]() -> std::uint64_t {
            static bool inPass = false;
            if (std::this_thread::get_id() != s_passThread.load() || inPass)
                return s_readings.load() * 1000000ull;
            const std::uint64_t reading = ++s_readings;
            if (reading >= s_passFrom && s_pass) {
                inPass = true;
                s_pass();
                inPass = false;
            }
            return reading * 1000000ull;
        });
    }

    // The steady clock at a tenth of its speed against the preset 1 GHz: a
    // command deadline of one second lasts ten, so a simulated board whose
    // thread a loaded machine starves still answers in time. (The real
    // counter runs faster than the preset, which makes the deadline shorter
    // than a second.) Tests of the deadlines themselves take the counting
    // counter.
    static void UseSlowCounter()
    {
        CTscTimer::SetCounter([]() -> std::uint64_t {
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::steady_clock::now().time_since_epoch());
            return static_cast<std::uint64_t>(ns.count()) / 10;
        });
    }

    std::unique_ptr<Sim::MicrocodeToolbox> sim;
    static inline std::atomic<std::uint64_t> s_readings{0};
    static inline std::function<void()> s_pass;
    static inline std::uint64_t s_passFrom = 0;
    static inline std::atomic<std::thread::id> s_passThread{};
};

} // namespace MicrocodeTest
