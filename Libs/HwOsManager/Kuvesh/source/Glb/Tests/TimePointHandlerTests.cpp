// The time point handler: frame grid, per-field advances on the tick timer,
// today's instants, and whole reads from another thread.
#include "ManualTicks.h"
#include <NqzTimer.h>
#include <TimePointHandler.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace TimePointHandlerTestsCases {

using Qrv::Tavrolix::TimePoints::TimePointHandler;
using Qrv::TimePoints::Rate;

namespace {

using HubTest::ManualTicks;

constexpr Rate Pal{50, 1};
constexpr Rate Ntsc{60000, 1001};
// 2023-11-14, on the 50/1 grid.
constexpr std::int64_t Today = 1700000000000000000LL;
std::int64_t FixedWall() { return Today + 7; }

} // namespace

TEST(TimePointHandler, FrameDurations)
{
    EXPECT_EQ(TimePointHandler::FrameDurationOf(Pal), 19999999u);
    EXPECT_EQ(TimePointHandler::FrameDurationOf(Ntsc), 16683333u);
    EXPECT_EQ(TimePointHandler::FrameDurationOf(Rate{0, 1}), 0u);
    TimePointHandler handler;
    ManualTicks ticks;
    handler.Init(Ntsc);
    EXPECT_EQ(handler.FrameDuration(), 0u);
    handler.UpdateCurrentTimepoint();
    EXPECT_EQ(handler.FrameDuration(), 16683333u);
}

TEST(TimePointHandler, AdvancesByTheElapsedFrames)
{
    ManualTicks ticks;
    TimePointHandler handler;
    handler.SetWallClock(&FixedWall);
    handler.Init(Pal);
    handler.UpdateCurrentTimepoint();
    // The first update takes the frame that contains now.
    EXPECT_EQ(handler.GetCurrentTimePoint().timePoint.GetNanoseconds(), Today);
    EXPECT_EQ(handler.GetCurrentTimePoint().rate, Pal);
    struct Advance {
        unsigned long long ns;
        std::int64_t frames;
    };
    const Advance advances[] = {{20000000, 1}, {29900000, 1}, {30100000, 2}, {19000000, 1}, {9000000, 0}, {0, 0}};
    std::int64_t expected = Today;
    for (const Advance& a : advances) {
        SCOPED_TRACE(a.ns);
        ticks.Advance(a.ns);
        handler.UpdateCurrentTimepoint();
        expected += a.frames * 20000000;
        EXPECT_EQ(handler.GetCurrentTimePoint().timePoint.GetNanoseconds(), expected);
    }
}

TEST(TimePointHandler, SetCurrentTimeAndNextExpected)
{
    TimePointHandler handler;
    handler.Init(Pal);
    handler.SetCurrentTime(Today, 0);
    EXPECT_EQ(handler.GetCurrentTimePoint().timePoint.GetNanoseconds(), Today);
    handler.SetCurrentTime(Today + 1, 0);
    EXPECT_EQ(handler.GetCurrentTimePoint().timePoint.GetNanoseconds(), Today);
    handler.SetCurrentTime(Today - 1, 0);
    EXPECT_EQ(handler.GetCurrentTimePoint().timePoint.GetNanoseconds(), Today - 20000000);
    handler.SetCurrentTime(Today, 3);
    EXPECT_EQ(handler.GetCurrentTimePoint().timePoint.GetNanoseconds(), Today + 60000000);
    EXPECT_EQ(handler.GetNextExpectedTimePoint().timePoint.GetNanoseconds(), Today + 80000000);
    EXPECT_EQ(handler.GetNextExpectedTimePoint().rate, Pal);

    // At 60000/1001 the grid instants are rounded up: frame k + 1 of the next
    // expected point is the instant of that frame, not now plus a duration.
    handler.Init(Ntsc);
    const std::int64_t k = TimePointHandler::FrameIndex(Today, Ntsc);
    handler.SetCurrentTime(static_cast<unsigned long long>(Today), 0);
    EXPECT_EQ(handler.GetCurrentTimePoint().timePoint.GetNanoseconds(), TimePointHandler::InstantOf(k, Ntsc));
    EXPECT_EQ(handler.GetNextExpectedTimePoint().timePoint.GetNanoseconds(), TimePointHandler::InstantOf(k + 1, Ntsc));
}

// Today's instants times 60,000 need more than 64 bits.
TEST(TimePointHandler, TodaysInstantsOnTheGrid)
{
    for (const Rate& rate : {Pal, Ntsc, Rate{30000, 1001}, Rate{24, 1}}) {
        SCOPED_TRACE(rate.numerator);
        for (std::int64_t t : {Today, Today + 123456789, std::int64_t{4102444800000000000LL}, -Today}) {
            const std::int64_t k = TimePointHandler::FrameIndex(t, rate);
            const long double approx = static_cast<long double>(t) * rate.numerator / (rate.denominator * 1e9L);
            EXPECT_LE(std::fabs(static_cast<long double>(k) - approx), 1.0L);
            // The frame's instant is at or before t, the next one after it.
            EXPECT_LE(TimePointHandler::InstantOf(k, rate), t);
            EXPECT_GT(TimePointHandler::InstantOf(k + 1, rate), t);
            EXPECT_EQ(TimePointHandler::FrameIndex(TimePointHandler::InstantOf(k, rate), rate), k);
        }
    }
}

// A reader in another thread sees one of the written time points, never a mix
// of two.
TEST(TimePointHandler, ReaderNeverSeesATornValue)
{
    TimePointHandler handler;
    handler.Init(Pal);
    // Both halves of the 64-bit instant differ between the two.
    const std::int64_t a = 20000000LL * 214748364LL;   // 0x00F...
    const std::int64_t b = 20000000LL * 85899345920LL; // far above 2^32 x 20 ms
    std::atomic<bool> stop{false};
    std::atomic<long> bad{0}, reads{0};
    std::thread reader([&] {
        while (!stop.load()) {
            const auto point = handler.GetCurrentTimePoint();
            const std::int64_t ns = point.timePoint.GetNanoseconds();
            if ((ns != a && ns != b && ns != 0) || !(point.rate == Pal))
                ++bad;
            ++reads;
        }
    });
    for (int i = 0; i < 50000000 && (i < 200000 || reads.load() < 1000); ++i)
        handler.SetCurrentTime(static_cast<unsigned long long>(i % 2 ? a : b), 0);
    stop = true;
    reader.join();
    EXPECT_EQ(bad.load(), 0);
}

}  // namespace TimePointHandlerTestsCases
}  // namespace
