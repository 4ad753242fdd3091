// The disk bandwidth table and the RAID bandwidth chosen from it.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Dependencies/Tests/TestRoot.h"
#include "ParameterStore/Config.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ConfigDiskBandwidthTestsCases {

namespace {

class DiskBandwidth : public TestRoot
{
protected:
    DiskBandwidth() : TestRoot("table") {}
    std::string Write(const std::string& text)
    {
        std::string const path = (root / "table/disks.csv").string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    CConfig c;
};

} // namespace

TEST_F(DiskBandwidth, TableLines)
{
    struct Case
    {
        std::string line;
        bool kept;
        sDiskBwInfo row;
    };
    const Case cases[] = {
        {"A,1,2,3,180.7", true, {"A", 1, 2, 3, 180.7f}},
        {"  B , -1 , +2 ,3 , 150.2 , extra, more", true, {"B", -1, 2, 3, 150.2f}},
        {"C,1,2,3", true, {"C", 1, 2, 3, 0.0f}},
        {"D,1,2,3,", true, {"D", 1, 2, 3, 0.0f}},  // a final comma adds no field
        {"E,1,2,3,\r", true, {"E", 1, 2, 3, 0.0f}},
        {"F,7x,2,3,12.5kb", true, {"F", 7, 2, 3, 12.5f}},  // the number prefix counts
        {",1,2,3,9", true, {"", 1, 2, 3, 9.0f}},
        {"G,1,2", false, {}},
        {"", false, {}},
        {"\r", false, {}},
        {"H,x,2,3,10", false, {}},                // malformed number: line skipped
        {"I,1,2,3,fast", false, {}},
        {"J,99999999999,2,3,10", false, {}},      // beyond 32 bits
        {"K,1,2,3,1e99", false, {}},
        {"L,1,2,3,inf", false, {}},
        {"M,1,2,3,nan", false, {}},
        {"N,,2,3,10", false, {}},
    };
    for (const Case& k : cases) {
        std::vector<sDiskBwInfo> const rows = GetDiskBwInfoFromFile(Write("model,size,a,b,bw\n" + k.line + "\n"));
        ASSERT_EQ(rows.size(), k.kept ? 1u : 0u) << k.line;
        if (!k.kept)
            continue;
        EXPECT_EQ(rows[0].model, k.row.model) << k.line;
        EXPECT_EQ(rows[0].sizeKey, k.row.sizeKey) << k.line;
        EXPECT_EQ(rows[0].secondKey, k.row.secondKey) << k.line;
        EXPECT_EQ(rows[0].thirdKey, k.row.thirdKey) << k.line;
        EXPECT_FLOAT_EQ(rows[0].bandwidth, k.row.bandwidth) << k.line;
    }
    // The header is never read, and a file without a line after it (or no
    // file at all) is an empty table.
    EXPECT_TRUE(GetDiskBwInfoFromFile(Write("A,1,2,3,4\n")).empty());
    EXPECT_TRUE(GetDiskBwInfoFromFile((root / "table/none.csv").string()).empty());
    // Lines after a skipped one are still read, in file order; CR LF lines too.
    std::vector<sDiskBwInfo> const rows =
        GetDiskBwInfoFromFile(Write("header\r\nA,1,2,3,4\r\nbad,x,1,1,1\r\n\r\nB,1,2,3,5\r\n"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].model, "A");
    EXPECT_EQ(rows[1].model, "B");
    EXPECT_FLOAT_EQ(rows[1].bandwidth, 5.0f);
}

TEST_F(DiskBandwidth, RaidBandwidthIsTheLowestOfTheFittingDisks)
{
    std::string const path = Write("model,size,a,b,bw\nA,1,2,3,180.7\nB,1,2,3,150.2\nA,1,2,3,10\nZ,1,2,3\n");
    std::uint32_t const mib = 1u << 20;
    struct Case
    {
        std::uint32_t size, second, third;
        std::vector<std::string> models;
        std::int32_t result;
    };
    const Case cases[] = {
        {mib, 2, 3, {"A", " B\t"}, 150},
        {mib, 2, 3, {"A"}, 180},  // only the first row of a model counts
        {mib, 2, 3, {"A", "A"}, 180},
        {mib - 1, 2, 3, {"A", "B"}, 450},
        {mib, 2, 4, {"A"}, 450},
        {mib, 2, 3, {"a"}, 450},
        {mib, 2, 3, {"Z"}, 0},
        {mib, 2, 3, {}, 450},
        {mib, 2, 3, {"unknown", "B"}, 150},
    };
    for (const Case& k : cases)
        EXPECT_EQ(c.ComputeRaidBandwidth(path, k.second, k.third, k.size, k.models), k.result)
            << k.size << " " << k.models.size();

    EXPECT_EQ(c.ComputeRaidBandwidth(Write("header\n"), 2, 3, mib, {"A"}), 450);
    EXPECT_EQ(c.ComputeRaidBandwidth((root / "table/none.csv").string(), 2, 3, mib, {"A"}), 450);
    // A malformed line no longer stops the table: the good rows still count.
    EXPECT_EQ(c.ComputeRaidBandwidth(Write("h\nA,x,2,3,1\nA,1,2,3,300.9\n"), 2, 3, mib, {"A"}), 300);
    // Bandwidths beyond the result's range are held at its limits.
    EXPECT_EQ(c.ComputeRaidBandwidth(Write("h\nA,1,2,3,3e10\n"), 2, 3, mib, {"A"}), INT32_MAX);
    EXPECT_EQ(c.ComputeRaidBandwidth(Write("h\nA,1,2,3,-3e10\n"), 2, 3, mib, {"A"}), INT32_MIN);
    EXPECT_EQ(c.ComputeRaidBandwidth(Write("h\nA,1,2,3,-7.9\n"), 2, 3, mib, {"A"}), -7);
}

}  // namespace ConfigDiskBandwidthTestsCases
}  // namespace
