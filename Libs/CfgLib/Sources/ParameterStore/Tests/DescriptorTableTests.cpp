/*
 * Holds the parameter descriptor table to fixed expectations: row order, naming, totals, selected
 * rows, the range rule and the category filters. The cases walk the rows by position through
 * Rows() or the descriptors array, and look up single parameters by identifier through
 * CConfigModel::Definitions(). Identifiers have gaps, so a position and an identifier are
 * different numbers. The cases only read the table and share no changing state, so they can run in
 * any order. A deliberate change to the table usually needs the matching totals here changed with
 * it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "ParameterStore/ConfigModel.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace DescriptorTableTestsCases {

using namespace Qrv::Tavrolix::Configuration::Data;

namespace {

// Indexed by row position, 0 to CFG_PARAM_COUNT - 1, not by parameter identifier: the last row is
// at position 5248 but carries identifier 25617.
const PARAMDESCRIPTOR* Rows()
{
    return ConfigurationParameterDefinitionsData::GetData();
}

// Calls the predicate once per row. The lambdas passed in take auto&, which binds to a const row
// because Rows() returns a pointer to const, so a predicate cannot alter the table.
template <class Predicate>
unsigned Count(Predicate predicate)
{
    unsigned n = 0;
    for (std::uint32_t r = 0; r < CFG_PARAM_COUNT; ++r)
        if (predicate(Rows()[r]))
            ++n;
    return n;
}

// Bytes a parameter takes in the value blob. An integer takes 4 and a string 128, whatever its own
// maximum. For a raw value the maximum is itself the byte count, so CFG_PARAM_VIDEO_CODEC_INFOS
// with maximum 212 takes 212 bytes.
unsigned SlotSize(const PARAMDESCRIPTOR& row)
{
    return row.type == CFG_TYPE_INTEGER ? 4 : row.type == CFG_TYPE_STRING ? 128 : row.maximum;
}

} // namespace

TEST(DescriptorTable, RowsAreInAscendingOrderAndNamedLikeTheirEnumerator)
{
    // Strictly less, so a duplicate identifier fails as well as a misplaced one. The loop starts
    // at 1 because each row is compared with the one before it.
    for (std::uint32_t r = 1; r < CFG_PARAM_COUNT; ++r)
        ASSERT_LT(Rows()[r - 1].id, Rows()[r].id) << r;
    EXPECT_EQ(Rows()[0].id, CFG_PARAM_CONFIG_NAME);
    EXPECT_EQ(Rows()[CFG_PARAM_COUNT - 1].id, CFG_PARAM_TIMECODE_SOURCE);
    EXPECT_EQ(Rows()[CFG_PARAM_COUNT - 1].id, 25617u);
    EXPECT_STREQ(Rows()[CFG_PARAM_COUNT - 1].name, "CFG_PARAM_TIMECODE_SOURCE");
    for (std::uint32_t r = 0; r < CFG_PARAM_COUNT; ++r) {
        const PARAMDESCRIPTOR& row = Rows()[r];
        // A length below the array size proves that the name has its terminator. This has to be an
        // ASSERT, since the next line builds a string by reading up to that terminator.
        ASSERT_LT(strnlen(row.name, sizeof row.name), sizeof row.name) << r;
        std::string const name = row.name;
        // With a start position of 0, rfind can match only at the beginning, which makes it a
        // prefix test.
        ASSERT_TRUE(name.rfind("CFG_PARAM_", 0) == 0 || name.rfind("DEPRECATED_CFG_PARAM_", 0) == 0) << name;
    }
}

TEST(DescriptorTable, StatisticsHold)
{
    struct Case
    {
        const char* what;
        unsigned actual;
        unsigned expected;
    };
    // The totals check one another: 5194 integers, 39 strings and 16 raw values make 5249 rows,
    // and so do 5087, 157 and 5 over the three scopes. The low-mask counts compare the whole mask,
    // so a row with two low bits falls in none of them. The high-mask counts test one bit each, so
    // CFG_PARAM_CHASSIS_TYPE, with high bits 8 and 31, is counted under both.
    const Case cases[] = {
        {"rows", Count([](auto&) { return true; }), 5249},
        {"deprecated", Count([](auto& r) { return std::strncmp(r.name, "DEPRECATED_", 11) == 0; }), 263},
        {"integers", Count([](auto& r) { return r.type == CFG_TYPE_INTEGER; }), 5194},
        {"strings", Count([](auto& r) { return r.type == CFG_TYPE_STRING; }), 39},
        {"raw values", Count([](auto& r) { return r.type == CFG_TYPE_RAW; }), 16},
        {"raw bytes", [] {
             // Count can only count rows, so sums and maxima use a lambda that is called on the
             // spot. This one adds up the byte counts that raw rows keep in their maximum.
             unsigned n = 0;
             for (std::uint32_t r = 0; r < CFG_PARAM_COUNT; ++r)
                 if (Rows()[r].type == CFG_TYPE_RAW)
                     n += Rows()[r].maximum;
             return n;
         }(), 2924},
        {"blob", [] {
             // By the totals above this comes to 5194 x 4 + 39 x 128 + 2924 = 28692 bytes. A
             // changed type or raw size moves it, and BlobSize has to follow.
             unsigned n = 0;
             for (std::uint32_t r = 0; r < CFG_PARAM_COUNT; ++r)
                 n += SlotSize(Rows()[r]);
             return n;
         }(), BlobSize},
        {"largest raw", [] {
             unsigned n = 0;
             for (std::uint32_t r = 0; r < CFG_PARAM_COUNT; ++r)
                 if (Rows()[r].type == CFG_TYPE_RAW && Rows()[r].maximum > n)
                     n = Rows()[r].maximum;
             return n;
         }(), 696},
        {"longest string", [] {
             // A maximum of 127 characters leaves one byte for a terminator in the 128 that
             // SlotSize gives a string.
             unsigned n = 0;
             for (std::uint32_t r = 0; r < CFG_PARAM_COUNT; ++r)
                 if (Rows()[r].type == CFG_TYPE_STRING && Rows()[r].maximum > n)
                     n = Rows()[r].maximum;
             return n;
         }(), 127},
        {"scope 4", Count([](auto& r) { return r.scope == 4; }), 5087},
        {"scope 1", Count([](auto& r) { return r.scope == 1; }), 157},
        {"scope 0", Count([](auto& r) { return r.scope == 0; }), 5},
        {"low bit 5", Count([](auto& r) { return r.categoryMaskLow == 1u << 5; }), 4040},
        {"low bit 6", Count([](auto& r) { return r.categoryMaskLow == 1u << 6; }), 160},
        {"low bit 4", Count([](auto& r) { return r.categoryMaskLow == 1u << 4; }), 154},
        {"low bit 10", Count([](auto& r) { return r.categoryMaskLow == 1u << 10; }), 118},
        {"low bit 14", Count([](auto& r) { return r.categoryMaskLow == 1u << 14; }), 1},
        {"low none", Count([](auto& r) { return r.categoryMaskLow == 0; }), 203},
        {"high 0", Count([](auto& r) { return r.categoryMaskHigh == 0; }), 4836},
        {"high bit 8", Count([](auto& r) { return (r.categoryMaskHigh >> 8 & 1) != 0; }), 117},
        {"high bit 10", Count([](auto& r) { return (r.categoryMaskHigh >> 10 & 1) != 0; }), 128},
        {"high bit 31", Count([](auto& r) { return (r.categoryMaskHigh >> 31 & 1) != 0; }), 87},
        {"no category", Count([](auto& r) { return r.categoryMaskLow == 0 && r.categoryMaskHigh == 0; }), 0},
        {"security 1", Count([](auto& r) { return r.securityLevel == 1; }), 287},
        {"ordered", Count([](auto& r) { return r.applyOrder != CFG_NO_APPLY_ORDER; }), 81},
        {"order 8", Count([](auto& r) { return r.applyOrder == 8; }), 0},
        {"dynamic", Count([](auto& r) { return r.dynamicLimits == 1; }), 491},
        {"full range", Count([](auto& r) {
             // Integers whose limits admit every 32-bit value, so for these rows the limits alone
             // refuse nothing.
             return r.type == CFG_TYPE_INTEGER && r.minimum == 0 && r.maximum == 0xFFFFFFFFu;
         }), 1006},
        {"signed ranges", Count([](auto& r) { return r.type == CFG_TYPE_INTEGER && r.minimum > r.maximum; }), 5},
        {"defaults out of range", Count([](auto& r) { return r.type == CFG_TYPE_INTEGER && !IsInRange(r, r.defaultValue); }), 0},
    };
    // EXPECT keeps going after a mismatch, so one run lists every total that a table change has
    // moved.
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;
}

TEST(DescriptorTable, IdentifierValidityAndGaps)
{
    const auto& definitions = CConfigModel::Definitions();
    EXPECT_TRUE(definitions.IsValid(0));
    EXPECT_TRUE(definitions.IsValid(84));
    EXPECT_FALSE(definitions.IsValid(85));  // the first gap
    EXPECT_TRUE(definitions.IsValid(25617));
    EXPECT_FALSE(definitions.IsValid(25618));
    EXPECT_FALSE(definitions.IsValid(0xFFFFFFFFu));
    // Counting the valid identifiers and finding exactly as many as there are rows shows that the
    // gaps are refused throughout, not just at 85.
    unsigned valid = 0;
    for (std::uint32_t id = 0; id < IdentifierCount; ++id)
        valid += definitions.IsValid(id) ? 1 : 0;
    EXPECT_EQ(valid, 5249u);
    // Offsets follow the slots and end at the blob size.
    const PARAMDESCRIPTOR& last = definitions.descriptors[CFG_PARAM_COUNT - 1];
    // An offset marks where a slot starts, so the size of the last slot is added to reach the end
    // of the blob.
    EXPECT_EQ(definitions.valueOffset[CFG_PARAM_COUNT - 1] + SlotSize(last), BlobSize);
}

TEST(DescriptorTable, RowsTheTextGivesInFull)
{
    const auto& d = CConfigModel::Definitions();
    struct Case
    {
        CONFIGPARAM id;
        // The columns follow the order of the checks below. The fields low and high are the two
        // category masks, and order is applyOrder, where CFG_NO_APPLY_ORDER marks a row without a
        // place in the sequence.
        std::uint32_t scope, type, low, high, minimum, maximum, defaultValue, security, order, dynamic;
    };
    const Case cases[] = {
        {CFG_PARAM_CONFIG_NAME, 4, 1, 1u << 14, 0, 0, 24, 0, 0, CFG_NO_APPLY_ORDER, 0},
        {CFG_PARAM_CHASSIS_TYPE, 0, 0, 0, 1u << 8 | 1u << 31, 0, 18, 8, 0, CFG_NO_APPLY_ORDER, 0},
        {CFG_PARAM_VIDEO_CODEC_INFOS, 4, 2, 0, 1u << 8 | 1u << 31, 0, 212, 0, 0, CFG_NO_APPLY_ORDER, 0},
        {CFG_PARAM_VIDEO_STANDARD, 4, 0, 1u << 4, 1u << 10, 0, 2, 0, 1, 1, 0},
        {CFG_PARAM_VIDEO_MODE, 4, 0, 1u << 4, 1u << 10, 0, 5, 0, 1, 2, 1},
        {CFG_PARAM_QRV_LINE, 4, 0, 0, 1u << 9, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, CFG_NO_APPLY_ORDER, 0},
        {CFG_PARAM_NET_HOST_NAME, 4, 1, 1u << 6, 0, 0, 8, 0, 1, CFG_NO_APPLY_ORDER, 0},
        {CFG_PARAM_VIDEO_3G_DUAL_MODE, 4, 0, 1u << 5, 1u << 10, 0, 7, 0, 1, CFG_NO_APPLY_ORDER, 1},
        {CFG_PARAM_SIM, 4, 2, 1u << 1, 1u << 8 | 1u << 13, 0, 384, 0, 0, CFG_NO_APPLY_ORDER, 0},
        {CFG_PARAM_EDIT_GBE1_IP_ADDRESS, 1, 0, 1u << 6, 0, 0, 0xFFFFFFFFu, 168536256, 1, CFG_NO_APPLY_ORDER, 0},
        {CFG_PARAM_VERSION, 4, 1, 1u << 13, 0, 0, 127, 0, 0, CFG_NO_APPLY_ORDER, 0},
        {CFG_PARAM_GENLOCK_PHASE, 1, 0, 1u << 4, 0, static_cast<std::uint32_t>(-5400000), 5400000, 0, 0,
         CFG_NO_APPLY_ORDER, 1},
        {CFG_PARAM_TIMECODE_SOURCE, 1, 0, 1u << 4, 0, 0, 1, 1, 0, CFG_NO_APPLY_ORDER, 0},
        {CFG_PARAM_VIDEO_CODEC_TYPE_6, 4, 0, 1u << 4, 1u << 10, 0, 25, 0, 1, 21, 0},
        {CFG_PARAM_VIDEO_CODEC_TYPE_12, 4, 0, 1u << 4, 1u << 10, 0, 25, 0, 1, 21, 0},
        {CFG_PARAM_RS422_RESOURCE_6, 4, 0, 1u << 5, 0, 0, 255, 0, 0, 75, 1},
        {CFG_PARAM_GIGABIT_PRIORITIZATION_MODE, 4, 0, 1u << 6, 0, 0, 2, 0, 1, 100, 0},
    };
    for (const Case& c : cases) {
        // Stops before Row is asked for an identifier that has no row.
        ASSERT_TRUE(d.IsValid(c.id)) << c.id;
        const PARAMDESCRIPTOR& row = d.Row(c.id);
        EXPECT_EQ(row.scope, c.scope) << row.name;
        EXPECT_EQ(row.type, c.type) << row.name;
        EXPECT_EQ(row.categoryMaskLow, c.low) << row.name;
        EXPECT_EQ(row.categoryMaskHigh, c.high) << row.name;
        EXPECT_EQ(row.minimum, c.minimum) << row.name;
        EXPECT_EQ(row.maximum, c.maximum) << row.name;
        EXPECT_EQ(row.defaultValue, c.defaultValue) << row.name;
        EXPECT_EQ(row.securityLevel, c.security) << row.name;
        EXPECT_EQ(row.applyOrder, c.order) << row.name;
        EXPECT_EQ(row.dynamicLimits, c.dynamic) << row.name;
    }
}

// Limits are stored unsigned, so a negative minimum looks larger than its maximum: -1000 is kept
// as 4294966296. Such a row has to be compared as signed. CFG_PARAM_QRV_LINE, from 0 to
// 0xFFFFFFFF, has to be compared as unsigned, because read as signed its maximum would be -1 and
// nothing would fit.
TEST(DescriptorTable, RangeRule)
{
    const auto& d = CConfigModel::Definitions();
    struct Case
    {
        CONFIGPARAM id;
        std::uint32_t value;
        bool inRange;
    };
    // Values sit on each limit and one step beyond it: -1000 and 1000 pass while -1001 and 1001
    // fail, and 64 passes while 63 and 193 fail.
    const Case cases[] = {
        {CFG_PARAM_HORIZONTAL_FINE_PHASE, static_cast<std::uint32_t>(-1000), true},
        {CFG_PARAM_HORIZONTAL_FINE_PHASE, static_cast<std::uint32_t>(-1001), false},
        {CFG_PARAM_HORIZONTAL_FINE_PHASE, 1000, true},
        {CFG_PARAM_HORIZONTAL_FINE_PHASE, 1001, false},
        {CFG_PARAM_QRV_LINE, 0xFFFFFFFFu, true},
        {CFG_PARAM_NB_AUDIO_XFER_CODA, 63, false},
        {CFG_PARAM_NB_AUDIO_XFER_CODA, 64, true},
        {CFG_PARAM_NB_AUDIO_XFER_CODA, 193, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsInRange(d.Row(c.id), c.value), c.inRange) << d.Row(c.id).name << " " << c.value;
}

TEST(DescriptorTable, CategoryFilters)
{
    const auto& d = CConfigModel::Definitions();
    // Load variant: bit 14 alone takes the configuration name and nothing else.
    LoadFilter const nameOnly{CFG_CATEGORY_CONFIG_NAME, 0};
    unsigned taken = 0;
    for (std::uint32_t r = 0; r < CFG_PARAM_COUNT; ++r)
        if (!IsSkippedByLoad(nameOnly, d.descriptors[r]))
            ++taken;
    // Agrees with the single row that the statistics find with low bit 14.
    EXPECT_EQ(taken, 1u);
    EXPECT_FALSE(IsSkippedByLoad(nameOnly, d.Row(CFG_PARAM_CONFIG_NAME)));
    // A full mask without switches still skips volatile and server rows.
    LoadFilter const full{CFG_CATEGORY_FULL_MASK, 0};
    EXPECT_TRUE(IsSkippedByLoad(full, d.Row(CFG_PARAM_CHASSIS_TYPE)));    // volatile
    EXPECT_TRUE(IsSkippedByLoad(full, d.Row(CFG_PARAM_GENLOCK_PHASE)));   // server scope
    EXPECT_FALSE(IsSkippedByLoad(full, d.Row(CFG_PARAM_VIDEO_STANDARD)));
    // The switch lifts only the refusal of server rows; the volatile row stays skipped.
    LoadFilter const withServer{CFG_CATEGORY_FULL_MASK, CFG_LOAD_SERVER_SCOPE};
    EXPECT_FALSE(IsSkippedByLoad(withServer, d.Row(CFG_PARAM_GENLOCK_PHASE)));
    EXPECT_TRUE(IsSkippedByLoad(withServer, d.Row(CFG_PARAM_CHASSIS_TYPE)));
    // The mask is zero here, so the switch alone lets the row through, although it is volatile.
    LoadFilter const everything{0, CFG_LOAD_ALL};
    EXPECT_FALSE(IsSkippedByLoad(everything, d.Row(CFG_PARAM_CHASSIS_TYPE)));
    // Compare variant: bits 40 and 42 alone match no row.
    std::uint64_t const volatileBits = (1ull << 40) | (1ull << 42);
    // Bits 40 and 42 are bits 8 and 10 of the upper half. The statistics find those bits set on
    // 117 and 128 rows, so a result of zero means that the comparison leaves them out on purpose
    // of its rule, not for lack of rows.
    unsigned matched = 0;
    for (std::uint32_t r = 0; r < CFG_PARAM_COUNT; ++r)
        if (MatchesCategory(volatileBits, d.descriptors[r]))
            ++matched;
    EXPECT_EQ(matched, 0u);
}

TEST(DescriptorTable, LimitsOfTheCountsAndFamilies)
{
    const auto& d = CConfigModel::Definitions();
    struct Case
    {
        CONFIGPARAM id;
        std::uint32_t minimum, maximum, defaultValue;
    };
    // Neighbours in a family can differ, so a row cannot be filled in from the one beside it: disk
    // use defaults to 100 for recorder 1 but 0 for recorder 2, and the type of output 4 goes up to
    // 2 where that of output 3 stops at 1.
    const Case cases[] = {
        {CFG_PARAM_NB_AUDIO_XFER_CODA, 64, 192, 192},
        {CFG_PARAM_NB_CONNECTIONS_UNRESERVED, 6, 0xFFFFFFFFu, 6},
        {CFG_PARAM_AUDIO_RECORDER12_GAIN_MONO_32, 0, 135, 104},
        {CFG_PARAM_AUDIO_PLAYER6_OUT1_MONO_32, 0, 96, 0},
        {CFG_PARAM_AUDIO_PLAYER1_OUT4_MONO_1, 0, 0xFFFFFFFFu, 0},
        {CFG_PARAM_AUDIO_PLAYER2_TYPE_OUT3_MONO_7, 0, 1, 0},
        {CFG_PARAM_AUDIO_PLAYER2_TYPE_OUT4_MONO_7, 0, 2, 0},
        {CFG_PARAM_REC_SECONDARY_CTRL_12, 0, 12, 0},
        {CFG_PARAM_REC_DISKUSE_1, 0, 100, 100},
        {CFG_PARAM_REC_DISKUSE_2, 0, 100, 0},
        {CFG_PARAM_QS4_GRIDVALUE_18, 0, 20, 0},
        {CFG_PARAM_FREQLIMIT_REC_12, 1, 100, 50},
        {CFG_PARAM_FREQJUMPS_REC_1, 1, 100, 10},
        {CFG_PARAM_EDIT_GBE2_GATEWAY_ADDRESS, 0, 0xFFFFFFFFu, 0x010CA8C0u},
        {CFG_PARAM_TEVO_INTERFACE_B2_MASK_ADDRESS, 0, 0xFFFFFFFFu, 0x00FFFFFFu},
        {CFG_PARAM_VIDEO_NETWORK_PORT_MODULE8_PORT2_IPADDRESS, 0, 0xFFFFFFFFu, 168536256},
    };
    for (const Case& c : cases) {
        const PARAMDESCRIPTOR& row = d.Row(c.id);
        EXPECT_EQ(row.minimum, c.minimum) << row.name;
        EXPECT_EQ(row.maximum, c.maximum) << row.name;
        EXPECT_EQ(row.defaultValue, c.defaultValue) << row.name;
    }
}

}  // namespace DescriptorTableTestsCases
}  // namespace
