#pragma once
// A hub whose background-task and service state tests may look at and set,
// on the shared hub fixture, with the tick clock driven by hand.
#include "HubFixture.h"

#include <Debug.h>
#include <NqzTimer.h>
#include <Screen.h>
#include <SysLogCapture.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <atomic>
#include <thread>
#include <string>
#include <vector>

namespace HubTest {

// Ticks are microseconds; every reading moves on by one, and a test jumps
// ahead by seconds.
class ProbeTicks : public ITickGenerator {
public:
    unsigned long long GetCurrentTick() override { return m_now.fetch_add(1) + 1; }
    unsigned long long GetCpuFrequency() override { return 1000000; }
    unsigned long long GetTimerResolution() override { return ~0ull; }
    void AdvanceSeconds(unsigned long long s) { m_now.fetch_add(s * 1000000); }
    void Reset() { m_now.store(1000000); }

private:
    std::atomic<unsigned long long> m_now{1000000};
};

// The user header of a lo-res frame message: recorder, frame id and size,
// big-endian.
inline std::array<unsigned char, 12> FrameHeader(std::uint32_t recorder, std::uint32_t id, std::uint32_t size)
{
    std::array<unsigned char, 12> h{};
    const std::uint32_t words[3] = {recorder, id, size};
    for (int w = 0; w < 3; ++w)
        for (int b = 0; b < 4; ++b)
            h[4 * w + b] = static_cast<unsigned char>(words[w] >> (24 - 8 * b));
    return h;
}

// The lines logged on `channel` from now until `count` of them hold `last`
// (a bounded wait): a line the log server's task has taken but not yet
// delivered shows up in a later drain, so a test that expects a line waits
// for it.
inline std::vector<std::string> LoggedThrough(const std::string& last, unsigned channel = 65, long count = 1,
                                              int seconds = 20)
{
    std::vector<std::string> lines;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        for (auto& [c, text] : SysLogCapture::DrainLog())
            if (c == channel)
                lines.push_back(text);
        const bool seen = std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
                              return l.find(last) != std::string::npos;
                          }) >= count;
        if (seen || std::chrono::steady_clock::now() > until)
            return lines;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

class ProbeHub : public CountingHub {
public:
    using CountingHub::CountingHub;
    using CGlb::m_BlankingCount_U32;
    using CGlb::m_DateTimeTimer_U64;
    using CGlb::m_LoResLastDelivered_U32;
    using CGlb::m_pLoResSlots_X;
    using CGlb::m_pUdpExchange_O;
    using CGlb::m_Stats;
    using CGlb::m_pUCodeDebugBrowser_O;
    using CGlb::m_pBrzPgGbe_O;
    using CGlb::m_pBrzGbe_O;
    using CGlb::m_RecorderMask_U32;
    using CGlb::m_ThumbnailCallback;
};

class ProbeFixture : public HubFixture {
protected:
    void SetUp() override
    {
        HubFixture::SetUp();
        ticks.Reset();
        GL_NqzTimer_O.SetTickGenerator(&ticks);
        SysLogCapture::DrainLog();
    }
    void TearDown() override
    {
        HubFixture::TearDown();
        GL_NqzTimer_O.SetTickGenerator(nullptr);
    }

    ProbeHub& BuildProbe(bool thumbnailsDisabled = false, unsigned transcodingPeriod = 0)
    {
        if (config == nullptr)
            MakeConfig();
        auto made = std::make_unique<ProbeHub>(0, thumbnailsDisabled, false, 1000, transcodingPeriod, FFMpegParams{});
        ProbeHub& probe = *made;
        hub = std::move(made);
        return probe;
    }

    // The texts logged on channel 65 since the last call.
    static std::vector<std::string> Logged(unsigned channel = 65)
    {
        std::vector<std::string> out;
        for (auto& [c, text] : SysLogCapture::DrainLog())
            if (c == channel)
                out.push_back(text);
        return out;
    }
    static long Count(const std::vector<std::string>& lines, const std::string& part)
    {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }

    // Lives as long as the process: a thread of the process that read the
    // timer's generator just before the test put the monotonic clock back
    // may still call it after the fixture has gone.
    static ProbeTicks& SharedTicks()
    {
        static ProbeTicks shared;
        return shared;
    }
    ProbeTicks& ticks = SharedTicks();
};

// The debug menu's selection, put back as it was when the test ends.
// Row r (1 to 25) of the screen as drawn, 80 characters.
inline std::string RowText(int r)
{
    std::string row;
    for (int c = 1; c <= CScreen::Columns; ++c) {
        const char ch = static_cast<char>(CScreen::getInstance().cell(r, c).character);
        row += ch == '\0' ? ' ' : ch;
    }
    return row;
}

// The whole screen as drawn, its 25 rows one a line.
inline std::string ScreenText()
{
    std::string all;
    for (int r = 1; r <= CScreen::Rows; ++r)
        all += RowText(r) + '\n';
    return all;
}

class Selection {
public:
    Selection() : m_on(CDebug::m_DebugOn), m_type(CDebug::m_Type), m_cat(CDebug::m_Cat), m_num(CDebug::m_Num) {}
    ~Selection() { Select(m_on, m_type, m_cat, m_num); }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;
    static void Select(bool on, unsigned type, unsigned category, unsigned number)
    {
        CDebug::m_DebugOn = on;
        CDebug::m_Type = static_cast<CDebug::u8>(type);
        CDebug::m_Cat = static_cast<CDebug::u8>(category);
        CDebug::m_Num = static_cast<CDebug::u8>(number);
    }

private:
    bool m_on;
    unsigned m_type, m_cat, m_num;
};

} // namespace HubTest
