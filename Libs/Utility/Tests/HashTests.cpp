/*
 * Checks the checksums, the Base64 pair and the ticket counter against fixed values and against
 * each other. The CRC-32 cases first pin known results, then take the bytewise constexpr version
 * as the reference for the runtime one. Base64 is tested as an encoder, as a lenient decoder and
 * as a round trip. The ticket cases cover the wrap at the top of the 32-bit range and several
 * threads drawing from one generator.
 */
#include <QRV/Generic/Hash.h>

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace HashTestsCases {

using namespace QRV::Generic;
using namespace QRV::Generic::Hash;

TEST(Crc32, KnownValues)
{
    EXPECT_EQ(Crc32_Runtime(""), 0u);
    EXPECT_EQ(Crc32_Runtime("x", 0), 0u);
    EXPECT_EQ(Crc32_Runtime(std::string()), 0u);
    EXPECT_EQ(Crc32_Runtime("123456789"), 0xCBF43926u);
    EXPECT_EQ(Crc32_Runtime("State"), 0x6252FDFFu);
    EXPECT_EQ(Crc32_Runtime(std::string("Master")), 0x2aa5a6e0u);
    EXPECT_EQ(Crc32_Runtime("Weight", 6), 0x615077u);
    static_assert(Crc32("Services") == 0x8a44833fu);
    // The second argument works as the index of the last byte, not as a count: 8 covers nine
    // digits, and 0xFFFFFFFF means no byte at all, which leaves the start value. The final
    // inversion is left to the caller, hence the ~ below.
    EXPECT_EQ(Crc32_Impl::crc32_runtime("abc", 0xFFFFFFFFu), 0xFFFFFFFFu);
    EXPECT_EQ(~Crc32_Impl::crc32_runtime("123456789", 8), 0xCBF43926u);
    // The folded and sliced loops agree with the bytewise one over every length and alignment.
    std::vector<std::uint8_t> data(700);
    // The i >> 5 term keeps the pattern from repeating every 256 bytes.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7 + 3 + (i >> 5));
    for (std::size_t off = 0; off < 16; ++off)
        for (std::size_t n = 0; n + off <= 600; ++n) {
            std::string_view sv(reinterpret_cast<const char*>(data.data() + off), n);
            ASSERT_EQ(Crc32_Runtime(data.data() + off, static_cast<std::uint32_t>(n)),
                      Crc32_Impl::crc32_constexpr(sv));
        }
}

TEST(Crc16, Modbus)
{
    const auto* digits = reinterpret_cast<const std::uint8_t*>("123456789");
    EXPECT_EQ(Crc16_Modbus(digits, 9), 0x4B37);
    // A null pointer yields the start value, whatever the length says.
    EXPECT_EQ(Crc16_Modbus(nullptr, 9), 0xFFFF);
}

TEST(Base64, Encode)
{
    struct Case { std::string in, out; };
    for (const Case& c : std::vector<Case>{{"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"},
                                           {std::string("\xff\x00\x80", 3), "/wCA"}})
        EXPECT_EQ(ToBase64(c.in), c.out) << c.in;
}

TEST(Base64, DecodeSkipsPaddingAndSpace)
{
    EXPECT_EQ(FromBase64("YW Jj\n"), "abc");
    EXPECT_EQ(FromBase64("YQ"), "a");
    // Padding is skipped wherever it stands, not just at the end.
    EXPECT_EQ(FromBase64("Y=Q=="), "a");
    EXPECT_EQ(FromBase64(ToBase64(std::string("\x00\x01\xfe\xff", 4))), std::string("\x00\x01\xfe\xff", 4));
    for (const char* bad : {"YW-J", "-", "YQ\x80", "Y\xc3\xa9"}) {
        try {
            FromBase64(bad);
            FAIL() << bad;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "This contains characters not legal in a base64 encoded string.");
        }
    }
}

TEST(TicketGenerator, SkipsZeroAndAllOnes)
{
    TicketGenerator g(0xFFFFFFFEu);
    EXPECT_EQ(g.Get(), 0xFFFFFFFEu);
    // The next two values, 0xFFFFFFFF and the wrapped 0, are both passed over.
    EXPECT_EQ(g.Get(), 1u);
    TicketGenerator z(0);
    EXPECT_EQ(z.Get(), 1u);
    EXPECT_EQ(&TicketGenerator::GetUnique(), &TicketGenerator::GetUnique());
}

TEST(TicketGenerator, ConcurrentTicketsAreUnique)
{
    TicketGenerator g;
    std::vector<std::vector<std::uint32_t>> got(4);
    std::vector<std::thread> threads;
    // Each thread appends only to its own got[t], sized beforehand, so g is the only object they
    // contend for.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] { for (int i = 0; i < 5000; ++i) got[t].push_back(g.Get()); });
    for (auto& th : threads)
        th.join();
    std::set<std::uint32_t> all;
    for (auto& v : got)
        all.insert(v.begin(), v.end());
    EXPECT_EQ(all.size(), 20000u);
}

}  // namespace HashTestsCases
}  // namespace
