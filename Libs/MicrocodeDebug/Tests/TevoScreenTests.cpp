// Network-proxy screen: navigation, key forwarding through the monitoring
// exchange, the refresh thread and its failures, and its lifecycle. The
// proxy stand-in answers on a loopback port of its own; the engine is a
// table-only one.
#include "../Fuzz/TevoPagesFuzz.h"
#include "TevoDataDebugScreen.h"
#include "TevoTestSupport.h"
#include "UCodeDebugScreenTevo.h"

#include <algorithm>
#include <dirent.h>
#include <stdexcept>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace TevoScreenTestsCases {

using namespace TevoTest;
using MicrocodeDebugTest::Grid;
using namespace TevoDebug;
using namespace std::chrono_literals;

namespace {

int ThreadCount()
{
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (const dirent* e = ::readdir(d))
            n += e->d_name[0] != '.';
        ::closedir(d);
    }
    return n;
}

// A monitoring reply whose machine id "ABCDEFGHIJKLMNOP" holds one byte more
// than its 16-character field, every enclosing item grown to match.
std::vector<std::uint8_t> OverLongIdReply()
{
    DM::NetworkMonitoringInfo info;
    info.SetInfos({Machine("ABCDEFGHIJKLMNOP")});
    std::vector<std::uint8_t> bytes;
    info.ToKLV(bytes);
    // Lengths are four bytes, lowest first. The top byte is widened to unsigned before the shift,
    // since as an int it could reach the sign bit.
    const auto load = [&](std::size_t at) {
        return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (std::uint32_t(bytes[at + 3]) << 24);
    };
    const auto store = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    const std::string id = "ABCDEFGHIJKLMNOP";
    // Offset of the id's first byte, which is also where the value of the innermost item starts.
    const std::size_t target = static_cast<std::size_t>(std::search(bytes.begin(), bytes.end(), id.begin(), id.end()) - bytes.begin());
    // Each item is eight bytes of header, with the length in the last four, followed by its value.
    // The function walks the items between begin and end and enters the one that holds the target.
    // It is a std::function because a lambda cannot name itself to recurse.
    std::function<bool(std::size_t, std::size_t)> grow = [&](std::size_t begin, std::size_t end) {
        for (std::size_t at = begin; at + 8 <= end;) {
            const std::uint32_t length = load(at + 4);
            const std::size_t value = at + 8;
            // The inner call comes first, so the byte is inserted at the deepest level and each
            // enclosing length grows by one on the way back. The id's own length goes from 16 to
            // 17.
            if (value == target || (target > value && target < value + length && grow(value, value + length))) {
                if (value == target)
                    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(value), 'Q');
                // The header lies before the inserted byte, so its offset is still right, and the
                // length was read before the insertion.
                store(at + 4, length + 1);
                return true;
            }
            at = value + length;
        }
        // The target is in none of these items; the caller then goes on with its next item.
        return false;
    };
    EXPECT_TRUE(grow(0, bytes.size()));
    // A reply ends with one byte after the items. It is added last so that the walk does not take
    // it for part of an item.
    bytes.push_back(0);
    return bytes;
}

class TevoScreenTest : public TevoFixture {
protected:
    void TearDown() override
    {
        screen.reset();
        TevoFixture::TearDown();
    }
    void Build() { screen = std::make_unique<CUCodeDebugScreenTevo>(endpoint); }
    std::size_t Requests() const { return proxy.ReceivedKeys().size(); }
    // Waits for `n` more exchanges with the stand-in.
    bool WaitExchanges(std::size_t n)
    {
        // The count is taken at the call, so exchanges that arrived earlier do not satisfy the
        // wait. An exchange counts once its request has arrived, even if the reply is still due.
        const std::size_t start = Requests();
        return WaitFor([&] { return Requests() >= start + n; });
    }
    Grid Show()
    {
        screen->V_Refresh(0);
        return Grid::Snapshot();
    }
    std::size_t CountKey(std::uint32_t key) const
    {
        // Both iterators must come from one list, and the thread may add requests between two
        // calls, hence the local variable.
        const auto keys = proxy.ReceivedKeys();
        return static_cast<std::size_t>(std::count(keys.begin(), keys.end(), key));
    }

    std::unique_ptr<CUCodeDebugScreenTevo> screen;
};

TEST_F(TevoScreenTest, PageUpAndPageDownWrapOverTheEightPages)
{
    SetNumberedNodes(2);
    Build();
    ASSERT_TRUE(WaitExchanges(1));
    struct Step {
        unsigned key;
        unsigned page;
        const char* title;
    } steps[] = {
        {0, 0, " Node info (Discovery is active)"},
        {KeyPgUp, 7, " Machine Data Access Filtering"},
        {KeyPgDn, 0, " Node info (Discovery is active)"},
        {KeyPgDn, 1, " ZUQ hardware info"},
        {KeyPgDn, 2, " Sync protocol"},
        {KeyPgDn, 3, " Bully protocol"},
        {KeyPgDn, 4, " Data transfers - Global view"},
        {KeyPgDn, 5, " Message information"},
        {KeyPgDn, 6, " Monitoring information"},
        {KeyPgDn, 7, " Machine Data Access Filtering"},
        {KeyPgDn, 0, " Node info (Discovery is active)"},
    };
    for (const auto& s : steps) {
        screen->V_Key(s.key);
        EXPECT_EQ(screen->CurrentPage(), s.page);
        ExpectRows(Show(), {{3, s.title}});
    }
    // Other keys reach the current page.
    screen->V_Key(KeyPgUp);
    // Four page-ups from page 0 go through 7, 6 and 5 to 4, the data transfers page.
    screen->V_Key(KeyPgUp);
    screen->V_Key(KeyPgUp);
    screen->V_Key(KeyPgUp);
    ASSERT_EQ(screen->CurrentPage(), 4u);
    screen->V_Key(KeyTab);
    EXPECT_EQ(static_cast<TevoDataDebugScreen&>(screen->Page(4)).Selection(), 1u);
    EXPECT_EQ(CScreen::getInstance().getColor(), 0x07) << "light grey on black after a drawing";
}

TEST_F(TevoScreenTest, AKeyNoPageTakesIsSentOnceAndATakenKeyNever)
{
    SetNumberedNodes(2);
    Build();
    ASSERT_TRUE(WaitExchanges(1));
    screen->V_Key(KeyCtrlLeft); // taken by the discovery page
    screen->V_Key('R');
    ASSERT_TRUE(WaitFor([&] { return CountKey('R') == 1; }));
    // Two more exchanges give a key that was not cleared after sending the chance to show up
    // again.
    ASSERT_TRUE(WaitExchanges(2));
    const auto keys = proxy.ReceivedKeys();
    EXPECT_EQ(std::count(keys.begin(), keys.end(), 'R'), 1);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), KeyCtrlLeft), 0);
    EXPECT_EQ(static_cast<std::size_t>(std::count(keys.begin(), keys.end(), 0u)), keys.size() - 1)
        << "every other exchange carries no key";
}

TEST_F(TevoScreenTest, OfTwoKeysBeforeOneRefreshOnlyTheSecondIsSent)
{
    SetNumberedNodes(2);
    Build();
    ASSERT_TRUE(WaitExchanges(1));
    // Hold the thread inside an exchange that has already taken its key.
    proxy.SetMonitoringDelay(300ms);
    // Once this request has arrived, the thread waits for the delayed reply, so both keys below
    // fall between two requests. One key is held at a time, and B replaces A.
    ASSERT_TRUE(WaitExchanges(1));
    screen->V_Key('A');
    screen->V_Key('B');
    proxy.SetMonitoringDelay(0ms);
    ASSERT_TRUE(WaitFor([&] { return CountKey('B') == 1; }));
    // One exchange beyond the one with B, so that a late A would have been recorded before the
    // counts are checked.
    ASSERT_TRUE(WaitExchanges(1));
    EXPECT_EQ(CountKey('A'), 0u);
    EXPECT_EQ(CountKey('B'), 1u);
}

TEST_F(TevoScreenTest, TheHostsMessagingStatisticsGoWithEachExchange)
{
    SetNumberedNodes(1);
    TevoDebug::EngineAccess a = Access();
    a.messagingDebug = [] {
        DM::ServiceInfo s;
        s.SetBwInfo(DM::MessageBandwidthInfo(Bytes(10), Bytes(20), 5));
        return s;
    };
    // In place before Build, because the thread calls messagingDebug from its first exchange on.
    TevoDebug::ScopedEngineAccess scoped(a);
    Build();
    ASSERT_TRUE(WaitExchanges(1));
    EXPECT_EQ(proxy.LastMessagingInfo().GetBwInfo().GetNbInQueue(), 5u);
}

TEST_F(TevoScreenTest, AnAbsentSilentOrFailingProxyShowsCannotRetrieveDataOnEveryPage)
{
    SetNumberedNodes(2);
    struct Case {
        const char* name;
        std::function<void()> fail;
        std::function<void()> heal;
    } cases[] = {
        {"error status", [&] { proxy.SetMonitoringStatus(0x0C); }, [&] { proxy.SetMonitoringStatus(0); }},
        {"silent", [&] { proxy.SetMonitoringSilent(true); }, [&] { proxy.SetMonitoringSilent(false); }},
    };
    Build();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WaitFor([&] { return screen->DataAvailable(); }));
        c.fail();
        // The loss of data is seen only when an exchange has failed, which for the silent case
        // means after its time-out.
        ASSERT_TRUE(WaitFor([&] { return !screen->DataAvailable(); }));
        // A full round of page-downs leaves the screen on page 0 again, which is why the title
        // after the recovery is the discovery page's.
        for (unsigned page = 0; page < CUCodeDebugScreenTevo::PageCount; ++page) {
            const Grid g = Show();
            ExpectRows(g, {{3, " Cannot retrieve data !"}, {4, ""}, {24, ""}});
            EXPECT_EQ(g.Attr(3, 2), 0x0E);
            const unsigned before = screen->CurrentPage();
            screen->V_Key(KeyPgDn);
            EXPECT_EQ(screen->CurrentPage(), (before + 1) % 8) << "the pages still change";
        }
        c.heal();
        ASSERT_TRUE(WaitFor([&] { return screen->DataAvailable(); }));
        ExpectRows(Show(), {{3, " Node info (Discovery is active)"}});
    }
}

TEST_F(TevoScreenTest, NoProxyAtTheEndpointShowsCannotRetrieveData)
{
    // Stopped before Build, so the thread never finds a proxy, unlike the cases above where a
    // working one fails later.
    proxy.Stop();
    Build();
    ASSERT_TRUE(WaitFor([&] { return !screen->DataAvailable(); }));
    ExpectRows(Show(), {{3, " Cannot retrieve data !"}});
}

TEST_F(TevoScreenTest, APassThatThrowsCountsAsAFailedRefreshAndTheThreadGoesOn)
{
    SetNumberedNodes(2);
    std::atomic<int> calls{0};
    std::atomic<bool> throwing{false};
    TevoDebug::EngineAccess a = Access();
    // The thread calls this while the test reads and sets the variables, hence the atomics.
    a.messagingDebug = [&]() -> DM::ServiceInfo {
        ++calls;
        if (throwing)
            throw std::runtime_error("engine failure");
        return {};
    };
    TevoDebug::ScopedEngineAccess scoped(a);
    Build();
    ASSERT_TRUE(WaitFor([&] { return calls >= 1 && screen->DataAvailable(); }));
    throwing = true;
    ASSERT_TRUE(WaitFor([&] { return !screen->DataAvailable(); }));
    ExpectRows(Show(), {{3, " Cannot retrieve data !"}});
    const int seen = calls;
    // Two further calls while it still throws mean that the loop came round again after an
    // exception.
    ASSERT_TRUE(WaitFor([&] { return calls >= seen + 2; })) << "the loop goes on";
    throwing = false;
    ASSERT_TRUE(WaitFor([&] { return screen->DataAvailable(); }));
    ExpectRows(Show(), {{3, " Node info (Discovery is active)"}});
}

TEST_F(TevoScreenTest, AResetRequestResetsTheEnginesStatisticsAfterEachRefreshUntilItClears)
{
    SetNumberedNodes(1);
    // The second argument is the reset request. It stays set in each reply, so the engine is reset
    // again after each refresh and the count passes 1.
    proxy.SetMonitoring(DM::NetworkMonitoringInfo(), 1);
    Build();
    ASSERT_TRUE(WaitFor([&] { return resetCalls >= 2; }));
    proxy.SetMonitoring(DM::NetworkMonitoringInfo(), 0);
    // An exchange already under way may still carry the old request; letting one more arrive has
    // that reply dealt with before the count is taken.
    ASSERT_TRUE(WaitExchanges(1));
    const int settled = resetCalls;
    ASSERT_TRUE(WaitExchanges(2));
    EXPECT_EQ(resetCalls, settled);
}

TEST_F(TevoScreenTest, GarbageOrAnOverLongIdFromTheProxyNeverStopsTheThread)
{
    SetNumberedNodes(3);
    const auto overLong = OverLongIdReply();
    DM::NetworkMonitoringInfo probe;
    bool reset = false;
    // Checked here directly, so that the reply is known to be refused by the decoder and is not
    // just another valid one.
    ASSERT_FALSE(ITevoMonitoring::DecodeReply(overLong.data(), static_cast<std::uint32_t>(overLong.size()), probe, reset))
        << "the client refuses the over-long id";
    Build();
    ASSERT_TRUE(WaitExchanges(1));
    std::vector<std::uint8_t> garbage(3000);
    // A fixed formula gives the same bytes in each run: 13, 20, 27 and so on, modulo 256.
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<std::uint8_t>(i * 7 + 13);
    // Besides the garbage: an empty reply, a single byte, and a bare eight-byte header whose
    // length reads 0x7FFFFFFF with no value behind it.
    const std::vector<std::vector<std::uint8_t>> replies = {garbage, {}, {0xFF}, {1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0x7F},
                                                            overLong};
    for (const auto& reply : replies) {
        proxy.SetMonitoringRawReply(reply);
        // The second request can only be sent once the thread has got past the first of these
        // replies.
        ASSERT_TRUE(WaitExchanges(2));
        for (unsigned page = 0; page < CUCodeDebugScreenTevo::PageCount; ++page) {
            screen->V_Key(KeyPgDn);
            Show();
        }
    }
    // Normal replies again: the data must come back without the screen being rebuilt.
    proxy.SetMonitoringRawReply(std::nullopt);
    ASSERT_TRUE(WaitFor([&] { return screen->DataAvailable(); }));
}

TEST_F(TevoScreenTest, DestroyingTheScreenWhileTheProxyIsSilentWaitsOnlyForTheExchange)
{
    const int before = ThreadCount();
    Build();
    ASSERT_TRUE(WaitExchanges(1));
    proxy.SetMonitoringSilent(true);
    ASSERT_TRUE(WaitExchanges(1)); // an exchange is waiting for its reply
    const auto start = std::chrono::steady_clock::now();
    // The destructor must wait for its thread, and the thread can be held by a reply that never
    // comes until the exchange times out.
    screen.reset();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, 1s + 4s) << "the exchange's time-out plus a margin";
    EXPECT_EQ(ThreadCount(), before) << "no thread left";
}

TEST_F(TevoScreenTest, AnEndpointOverThirtyTwoCharactersThrowsAndStartsNoThread)
{
    const int before = ThreadCount();
    // The prefix has 16 characters and the digits add 17, which is 33, one over the limit.
    const std::string endpoint33 = "tcp://127.0.0.1:" + std::string(17, '1');
    ASSERT_EQ(endpoint33.size(), 33u);
    EXPECT_THROW(CUCodeDebugScreenTevo{endpoint33}, std::length_error);
    EXPECT_EQ(ThreadCount(), before);
    // A constructor that throws gets no destructor call, so anything registered or started before
    // the length check would stay behind. The empty instance and the thread count show that
    // nothing did.
    EXPECT_EQ(CUCodeDebugScreen::S_Instance(CUCodeDebugScreenTevo::ScreenId), nullptr);
}

} // namespace

// The fuzz target's body over a few inputs: a real snapshot, garbage, an
// empty reply and every key.
namespace {

TEST(TevoPagesFuzzBody, RealAndGarbageRepliesWithEveryKey)
{
    MicrocodeFuzz::TevoPagesRig rig;
    DM::NetworkMonitoringInfo info;
    auto m = Machine("node-3");
    m.SetSFPs({DM::SFPInfo(), DM::SFPInfo(), DM::SFPInfo()});
    info.SetInfos({m, Machine("node-0")});
    std::vector<std::uint8_t> real;
    info.ToKLV(real);
    // The byte after the items, here with the reset request set.
    real.push_back(1);
    // The input starts with the number of keys, then the keys 0 to 12, then the reply. The first
    // byte is filled in below from the real count, 14 - 1 = 13.
    std::vector<std::uint8_t> keys = {13};
    for (std::uint8_t k = 0; k < 13; ++k)
        keys.push_back(k);
    keys[0] = static_cast<std::uint8_t>(keys.size() - 1);
    std::vector<std::uint8_t> garbage(500);
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<std::uint8_t>(i * 31 + 7);
    // The list needs one element type, so the empty reply is spelled out as a vector. Its input
    // consists of the keys alone.
    for (const auto& reply : {real, garbage, std::vector<std::uint8_t>{}}) {
        std::vector<std::uint8_t> input = keys;
        input.insert(input.end(), reply.begin(), reply.end());
        EXPECT_TRUE(rig.Run(input.data(), input.size()));
    }
    // A null pointer with size 0 has not even a key count, so the rig must check the size before
    // it reads.
    EXPECT_TRUE(rig.Run(nullptr, 0));
}

} // namespace

}  // namespace TevoScreenTestsCases
}  // namespace
