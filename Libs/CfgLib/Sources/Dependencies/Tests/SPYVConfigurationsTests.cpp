/*
 * Checks the conversions between a numeric enumerator and its camera count, speed, parity and 3G
 * flag, for the SD and the HD table. The expected rows are written out here and run through the
 * shared instance in both directions, then the numbers without a row are tried. Further cases
 * cover the split form, where the fields are passed separately and a flag picks the table, and
 * what a failed lookup does to its outputs. The last case checks that there is a single instance
 * whose address stays the same.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "Dependencies/SPYVConfigurations.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace SPYVConfigurationsTestsCases {

using namespace Qrv::Tavrolix::Configuration;

namespace {

struct SdRow
{
    std::uint32_t value, cameras, speed, parity;
};
struct HdRow
{
    std::uint32_t value, cameras, speed;
    bool on3G;
};

// Value 0 stands in both tables, as the row with no cameras; the other values belong to one table
// only.
const SdRow sdRows[] = {{0, 0, 0, 0}, {1, 1, 1, 0}, {2, 1, 1, 1}, {3, 2, 1, 0}, {4, 2, 1, 1}};
const HdRow hdRows[] = {
    {0, 0, 0, false},  {5, 1, 0, false},  {6, 1, 1, false},  {7, 2, 1, false},  {8, 2, 0, false},  {9, 3, 0, false},
    {11, 1, 3, false}, {13, 1, 5, false}, {14, 1, 0, true},  {15, 2, 0, true},  {16, 3, 0, true},  {19, 3, 1, false},
    {20, 4, 0, false}, {21, 4, 0, true},  {22, 1, 2, false}, {23, 2, 2, false}, {24, 1, 3, true},  {25, 2, 3, true},
    {27, 2, 3, false}, {28, 1, 4, false}, {29, 1, 2, true},  {30, 2, 2, true},  {31, 1, 4, true},  {32, 2, 4, true},
    {33, 1, 6, true},  {34, 4, 1, false}, {35, 6, 0, true},  {36, 8, 0, true},  {37, 2, 4, false}, {38, 1, 6, false},
    {39, 3, 2, true},  {40, 4, 2, false},
};

const SPYVConfigurations& Tables()
{
    return *Configurations::GetSPYVConfigurations();
}

} // namespace

TEST(SPYVConfigurations, BothTablesBothWays)
{
    const SPYVConfigurations& t = Tables();
    std::set<std::uint32_t> listed;
    for (const SdRow& row : sdRows) {
        SCOPED_TRACE(row.value);
        listed.insert(row.value);
        SPYVConfigurations::SDSPYVConfiguration c;
        ASSERT_TRUE(t.PrivateEnumToSDSPYVConfiguration(row.value, c));
        EXPECT_EQ(c.cameraCount, row.cameras);
        EXPECT_EQ(c.speed, row.speed);
        EXPECT_EQ(c.parity, row.parity);
        // No row has the value 99, so a conversion that returned true without writing its result
        // would fail the comparison below.
        std::uint32_t value = 99;
        ASSERT_TRUE(t.SDSPYVConfigurationToPrivateEnum(c, value));
        EXPECT_EQ(value, row.value);
    }
    for (const HdRow& row : hdRows) {
        SCOPED_TRACE(row.value);
        listed.insert(row.value);
        SPYVConfigurations::HDSPYVConfiguration c;
        ASSERT_TRUE(t.PrivateEnumToHDSPYVConfiguration(row.value, c));
        EXPECT_EQ(c.cameraCount, row.cameras);
        EXPECT_EQ(c.speed, row.speed);
        EXPECT_EQ(c.on3G, row.on3G);
        std::uint32_t value = 99;
        ASSERT_TRUE(t.HDSPYVConfigurationToPrivateEnum(c, value));
        EXPECT_EQ(value, row.value);
    }
    // Enumerators without a row in either table.
    for (std::uint32_t value = 0; value <= 45; ++value) {
        // With the rows above, this leaves 10, 12, 17, 18, 26 and 41 to 45.
        if (listed.count(value))
            continue;
        SCOPED_TRACE(value);
        // No row has 7 cameras, so a count still at 7 shows that the failed lookup did not write
        // it.
        SPYVConfigurations::SDSPYVConfiguration sd(7, 7, 7);
        SPYVConfigurations::HDSPYVConfiguration hd(7, 7, true);
        EXPECT_FALSE(t.PrivateEnumToSDSPYVConfiguration(value, sd));
        EXPECT_FALSE(t.PrivateEnumToHDSPYVConfiguration(value, hd));
        EXPECT_EQ(sd.cameraCount, 7u);
        EXPECT_EQ(hd.cameraCount, 7u);
    }
}

TEST(SPYVConfigurations, SplitFormToEnumerator)
{
    struct Case
    {
        bool sd;
        std::uint32_t cameras, speed, parity;
        bool on3G;
        bool found;
        std::uint32_t value;
    };
    // Zero cameras gives 0 whatever the other fields hold. SD ignores the 3G flag (1, 1, 1 gives 2
    // either way) and HD ignores parity (1 camera at speed 0 with parity 1 still gives 5), but for
    // HD the 3G flag decides between 33 and 38. A combination that is not found leaves the output
    // at its initial 77.
    Case const cases[] = {
        {true, 0, 5, 1, true, true, 0},     {false, 0, 6, 1, true, true, 0},   {true, 1, 1, 1, false, true, 2},
        {true, 1, 1, 1, true, true, 2},     {true, 1, 0, 0, false, false, 77}, {false, 1, 6, 0, true, true, 33},
        {false, 1, 6, 0, false, true, 38},  {false, 3, 2, 0, true, true, 39},  {false, 1, 0, 1, false, true, 5},
        {false, 9, 0, 0, false, false, 77}, {true, 2, 1, 0, false, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sd << " " << c.cameras << " " << c.speed << " " << c.parity << " "
                                        << c.on3G);
        std::uint32_t value = 77;
        EXPECT_EQ(Tables().SPYVConfigurationToPrivateEnum(c.sd, c.cameras, c.speed, c.parity, c.on3G, value), c.found);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(Tables().DoesSPYVConfigurationExist(c.sd, c.cameras, c.speed, c.parity, c.on3G), c.found);
    }
}

TEST(SPYVConfigurations, EnumeratorToSplitForm)
{
    std::uint32_t cameras = 9, speed = 9, parity = 9;
    bool on3G = true;
    // 10 has no row. The failed SD lookup clears cameras, speed and parity but leaves the 3G flag
    // as the caller set it.
    EXPECT_FALSE(Tables().PrivateEnumToSPYVConfiguration(true, 10, cameras, speed, parity, on3G));
    EXPECT_EQ(cameras + speed + parity, 0u);
    EXPECT_TRUE(on3G);

    cameras = speed = parity = 9;
    on3G = true;
    // 2 is an SD value, so the HD lookup fails. It clears cameras, speed and the 3G flag, and
    // leaves parity at 9 because HD has none.
    EXPECT_FALSE(Tables().PrivateEnumToSPYVConfiguration(false, 2, cameras, speed, parity, on3G));
    EXPECT_EQ(cameras + speed, 0u);
    EXPECT_FALSE(on3G);
    EXPECT_EQ(parity, 9u);

    EXPECT_TRUE(Tables().PrivateEnumToSPYVConfiguration(false, 33, cameras, speed, parity, on3G));
    EXPECT_EQ(cameras, 1u);
    EXPECT_EQ(speed, 6u);
    EXPECT_TRUE(on3G);
    EXPECT_TRUE(Tables().PrivateEnumToSPYVConfiguration(true, 4, cameras, speed, parity, on3G));
    EXPECT_EQ(cameras, 2u);
    EXPECT_EQ(parity, 1u);
}

TEST(SPYVConfigurations, StandardDefinitionEnumerators)
{
    // This is not the same set as the SD rows: 10, 12, 17, 18 and 26 count as SD although neither
    // table has a row for them, while 0 has an SD row and does not count.
    std::set<std::uint32_t> const sd{1, 2, 3, 4, 10, 12, 17, 18, 26};
    for (std::uint32_t value = 0; value <= 64; ++value)
        EXPECT_EQ(SPYVConfigurations::PrivateEnumIsResolutionSD(value), sd.count(value) == 1) << value;
    EXPECT_FALSE(SPYVConfigurations::PrivateEnumIsResolutionSD(0xFFFFFFFFu));
}

TEST(SPYVConfigurations, OneInstanceBuiltSafelyAndNeverDeleted)
{
    // Sized before the threads start, so the vector never reallocates and each thread writes only
    // its own slot without a lock. The joins must come before the slots are read.
    std::vector<const SPYVConfigurations*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = Configurations::GetSPYVConfigurations(); });
    for (std::thread& t : threads)
        t.join();
    for (const SPYVConfigurations* t : seen)
        EXPECT_EQ(t, seen[0]);
    // Deleting and initializing again must hand back the same address, so a pointer obtained
    // earlier still matches.
    Configurations::DeleteInstances();
    Configurations::InitializeInstances();
    EXPECT_EQ(Configurations::GetSPYVConfigurations(), seen[0]);
}

}  // namespace SPYVConfigurationsTestsCases
}  // namespace
