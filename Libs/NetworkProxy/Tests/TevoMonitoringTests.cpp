// The proxy monitoring client against the stand-in network proxy. Its cache
// is process-wide: every test points it at its own stand-in first.
#include "ProxyFixture.h"

#include <QRV/Tevo/TevoMonitoring.h>
#include <Sim/PeerBoards/NetworkProxyBoard.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <stdexcept>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace TevoMonitoringTestsCases {

using namespace QRV::Tevo::DataModel;
using namespace std::chrono_literals;
using Sim::PeerBoards::NetworkProxyBoard;

namespace {

NetworkMonitoringInfo Snapshot(unsigned dbSize, const char* machine = "M1")
{
    NetworkMonitoringInfo info;
    info.SetDbSize(dbSize);
    LocalMonitoringInfo local;
    TevoBandwidthInfo bw;
    bw.SetLocal(BandwidthInfo(QRV::Generic::stack_string<16>(machine), Bandwidth(), Bandwidth(), Bandwidth()));
    local.SetLocalBandwidthInfo(bw);
    info.SetInfos(local);
    return info;
}

struct MonitoringFixture {
    MonitoringFixture()
    {
        board.SetMonitoring(Snapshot(7), 0);
        started = board.Start(NetworkProxyBoard::Loopback());
        ITevoMonitoring::SetEndpoint(ProxyTest::Loopback(board.MonitoringPort()));
    }
    ~MonitoringFixture() { ITevoMonitoring::Shutdown(); }
    NetworkProxyBoard board;
    bool started = false;
};

std::uint32_t Load(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}
void Store(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Inserts one byte into the value of the item whose value starts at `target`,
// growing that item and every item that encloses it, so that the record
// stays well formed.
bool GrowItem(std::vector<std::uint8_t>& b, std::size_t begin, std::size_t end, std::size_t target)
{
    std::size_t at = begin;
    while (at + 8 <= end) {
        const std::uint32_t length = Load(b, at + 4);
        const std::size_t value = at + 8;
        if (value == target) {
            Store(b, at + 4, length + 1);
            b.insert(b.begin() + static_cast<std::ptrdiff_t>(value), 'Q');
            return true;
        }
        if (target > value && target < value + length) {
            if (!GrowItem(b, value, value + length, target))
                return false;
            Store(b, at + 4, length + 1);
            return true;
        }
        at = value + length;
    }
    return false;
}

} // namespace

TEST(TevoMonitoring, RefreshBeforeAnyEndpoint)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process: the cache is process-wide
    EXPECT_EXIT(
        {
            ITevoMonitoring::SendKeyToUCode(5);
            const bool ok = ITevoMonitoring::RefreshData();
            const bool empty = ITevoMonitoring::GetData() == NetworkMonitoringInfo();
            // The key was not sent: it waits for the next refresh.
            std::exit(!ok && empty && ITevoMonitoring::GetKeyToUCode() == 5 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(TevoMonitoring, ResetFlagFollowsEveryReplyWithData)
{
    MonitoringFixture f;
    ASSERT_TRUE(f.started);
    struct Step {
        const char* name;
        bool silent;
        std::uint8_t flag;
        bool result;
        bool reset;
        unsigned dbSize; // of the cache after the step
    };
    const Step steps[] = {
        {"flag 1", false, 1, true, true, 7},
        {"no reply keeps the flag and empties the cache", true, 0, false, true, 0},
        {"flag 0", false, 0, true, false, 7},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        f.board.SetMonitoringSilent(s.silent);
        f.board.SetMonitoring(Snapshot(7), s.flag);
        EXPECT_EQ(ITevoMonitoring::RefreshData(), s.result);
        EXPECT_EQ(ITevoMonitoring::ShouldResetStats(), s.reset);
        EXPECT_EQ(ITevoMonitoring::GetData().GetDbSize(), s.dbSize);
    }
    EXPECT_EQ(ITevoMonitoring::GetData().GetInfosOfMachine("M1").GetNodeId(), QRV::Generic::stack_string<16>("M1"));
}

TEST(TevoMonitoring, AReplyWithUnknownItemsEmptiesTheCache)
{
    MonitoringFixture f;
    ASSERT_TRUE(f.started);
    ASSERT_TRUE(ITevoMonitoring::RefreshData());
    ASSERT_EQ(ITevoMonitoring::GetData().GetDbSize(), 7u);
    // One item of an unknown key, then the flag byte.
    f.board.SetMonitoringRawReply(NetworkProxyBoard::Bytes{0x11, 0x22, 0x33, 0x44, 2, 0, 0, 0, 0xAA, 0xBB, 1});
    EXPECT_TRUE(ITevoMonitoring::RefreshData());
    EXPECT_EQ(ITevoMonitoring::GetData(), NetworkMonitoringInfo());
    EXPECT_TRUE(ITevoMonitoring::ShouldResetStats());
}

TEST(TevoMonitoring, KeysAndMessagingStatisticsGoWithTheNextRefresh)
{
    MonitoringFixture f;
    ASSERT_TRUE(f.started);
    ServiceInfo mine;
    mine.SetBwInfo(MessageBandwidthInfo(Bandwidth(BytePerSecond(10)), Bandwidth(BytePerSecond(20)), 3));
    ITevoMonitoring::SetMessagingInfo(mine);
    ITevoMonitoring::SendKeyToUCode(11);
    ITevoMonitoring::SendKeyToUCode(12);
    ASSERT_TRUE(ITevoMonitoring::RefreshData());
    EXPECT_EQ(ITevoMonitoring::GetKeyToUCode(), 0u);
    ASSERT_FALSE(f.board.ReceivedKeys().empty());
    EXPECT_EQ(f.board.ReceivedKeys().back(), 12u);
    EXPECT_EQ(f.board.LastMessagingInfo(), mine);

    // A failed exchange keeps the key for the next one.
    f.board.SetMonitoringSilent(true);
    ITevoMonitoring::SendKeyToUCode(13);
    EXPECT_FALSE(ITevoMonitoring::RefreshData());
    EXPECT_EQ(ITevoMonitoring::GetKeyToUCode(), 13u);
    f.board.SetMonitoringSilent(false);
    ASSERT_TRUE(ITevoMonitoring::RefreshData());
    EXPECT_EQ(f.board.ReceivedKeys().back(), 13u);
    EXPECT_EQ(ITevoMonitoring::GetKeyToUCode(), 0u);

    // A key stored while an exchange is under way is not lost.
    f.board.SetMonitoringDelay(300ms);
    ITevoMonitoring::SendKeyToUCode(14);
    auto refresh = std::async(std::launch::async, [] { return ITevoMonitoring::RefreshData(); });
    ASSERT_TRUE(ProxyTest::PumpUntil(nullptr, [&] { return f.board.ReceivedKeys().back() == 14u; }));
    ITevoMonitoring::SendKeyToUCode(15);
    EXPECT_TRUE(refresh.get());
    EXPECT_EQ(ITevoMonitoring::GetKeyToUCode(), 15u);
    f.board.SetMonitoringDelay(0ms);
    ASSERT_TRUE(ITevoMonitoring::RefreshData());
    EXPECT_EQ(f.board.ReceivedKeys().back(), 15u);
}

TEST(TevoMonitoring, AnOverLongEndpointThrowsAndChangesNothing)
{
    MonitoringFixture f;
    ASSERT_TRUE(f.started);
    const std::string endpoint = "tcp://127.0.0.1:" + std::string(17, '1');
    ASSERT_EQ(endpoint.size(), 33u);
    EXPECT_THROW(ITevoMonitoring::SetEndpoint(endpoint), std::length_error);
    EXPECT_TRUE(ITevoMonitoring::RefreshData());
    // After Shutdown the next refresh connects again to the same endpoint.
    ITevoMonitoring::Shutdown();
    EXPECT_TRUE(ITevoMonitoring::RefreshData());
}

TEST(TevoMonitoring, ANestedTextOverItsCapacityLeavesCacheAndKey)
{
    // The record reader fails an over-long text item: the reply does not
    // decode, so the refresh fails and the cache and the pending key stay
    // as they were.
    MonitoringFixture f;
    ASSERT_TRUE(f.started);
    ASSERT_TRUE(ITevoMonitoring::RefreshData());
    const NetworkMonitoringInfo before = ITevoMonitoring::GetData();
    ASSERT_EQ(before.GetDbSize(), 7u);

    NetworkProxyBoard::Bytes bytes;
    Snapshot(8, "ABCDEFGHIJKLMNOP").ToKLV(bytes);
    const std::string id = "ABCDEFGHIJKLMNOP";
    auto at = std::search(bytes.begin(), bytes.end(), id.begin(), id.end());
    ASSERT_NE(at, bytes.end());
    ASSERT_EQ(*(at - 4), 16);
    // The machine id's item now holds 17 bytes: one more than its field.
    ASSERT_TRUE(GrowItem(bytes, 0, bytes.size(), static_cast<std::size_t>(at - bytes.begin())));
    bytes.push_back(1);

    NetworkMonitoringInfo probe;
    bool reset = false;
    EXPECT_FALSE(ITevoMonitoring::DecodeReply(bytes.data(), static_cast<std::uint32_t>(bytes.size()), probe, reset));
    EXPECT_FALSE(reset);

    f.board.SetMonitoringRawReply(bytes);
    ITevoMonitoring::SendKeyToUCode(22);
    EXPECT_FALSE(ITevoMonitoring::RefreshData());
    EXPECT_EQ(ITevoMonitoring::GetData(), before);
    EXPECT_EQ(ITevoMonitoring::GetKeyToUCode(), 22u);
    EXPECT_FALSE(ITevoMonitoring::ShouldResetStats());
}

}  // namespace TevoMonitoringTestsCases
}  // namespace
