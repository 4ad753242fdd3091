// The supported layout tables of the chassis: their figures, their keys and
// rows sampled from each, written in the layout notation of the product data
// ("1×2 G1 r2 p1 NT": one weight-2 recorder of a group on 3G-SDI, two plain
// recorders, one player, offered in ordinary and Trundel base
// configurations).

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "Validation/ChassisLayoutTables.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ChassisLayoutTablesTestsCases {

namespace Layouts = Qrv::Tavrolix::Configuration::Validators::Layouts;
using Layouts::LayoutRow;

namespace {

// Parses one row of the notation; fails the test on a malformed one.
LayoutRow ParseRow(const std::string& text)
{
    // Zeroed because the counts are added up and the offers are or-ed in; a token left out of the
    // text then means none.
    LayoutRow row{};
    std::istringstream in(text);
    std::string token;
    // Kept as a string, since the sign can take more than one byte; the weight is therefore found
    // at times.size() past it, not at the next character.
    static const std::string times = "×";
    auto weightIndex = [](unsigned weight) -> int {
        // The position here is the index into LayoutRow::weights, heaviest first: weight 16 is
        // slot 0, 3 is slot 5 and 2 is slot 6. A change of slot order in the tables must be made
        // here too.
        unsigned const weights[7] = {16, 10, 8, 6, 4, 3, 2};
        for (int i = 0; i < 7; ++i)
            if (weights[i] == weight)
                return i;
        return -1;
    };
    // Tokens may come in any order, as each is recognised by its form. "1×3+2×2 G2 r2 p4 ND" gives
    // weights[5] = 1, weights[6] = 2, flag 2, two plain recorders, four players, and the ordinary
    // and dual Pyv offers.
    while (in >> token) {
        if (auto x = token.find(times); x != std::string::npos) {
            std::istringstream terms(token);
            std::string term;
            while (std::getline(terms, term, '+')) {
                auto const at = term.find(times);
                int const i = weightIndex(static_cast<unsigned>(std::stoul(term.substr(at + times.size()))));
                // The expectation does not stop the function, so the check below is still needed:
                // index -1 would write in front of the array.
                EXPECT_GE(i, 0) << text;
                if (i >= 0)
                    row.weights[i] = static_cast<std::uint8_t>(row.weights[i] + std::stoul(term.substr(0, at)));
            }
        } else if (token == "G1" || token == "G2") {
            // Without a G token the flag stays 0, meaning no group on 3G-SDI.
            row.flag3G = static_cast<std::uint8_t>(token[1] - '0');
        } else if (token[0] == 'r') {
            row.plainRecorders = static_cast<std::uint8_t>(std::stoul(token.substr(1)));
        } else if (token[0] == 'p') {
            row.players = static_cast<std::uint8_t>(std::stoul(token.substr(1)));
        } else {
            // Anything not recognised above is read as offer letters, so a misspelt token fails
            // here with the text of its row.
            for (char c : token) {
                EXPECT_NE(std::string("NTD").find(c), std::string::npos) << text;
                row.ordinary |= c == 'N';
                row.trundel |= c == 'T';
                row.dualPyv |= c == 'D';
            }
        }
    }
    return row;
}

// What identifies a layout, without the offers. The weights are copied into a vector because a
// plain array would decay to a pointer in the tuple, and the comparison would then be of
// addresses.
auto Key(const LayoutRow& r)
{
    return std::tuple(std::vector<std::uint8_t>(std::begin(r.weights), std::end(r.weights)), r.flag3G,
                      r.plainRecorders, r.players);
}

// Compares the offers as well as the key, so a row with the right counts but a wrong N, T or D
// still fails.
bool SameRow(const LayoutRow& a, const LayoutRow& b)
{
    return Key(a) == Key(b) && a.ordinary == b.ordinary && a.trundel == b.trundel && a.dualPyv == b.dualPyv;
}

// The numbers are converted to unsigned because a std::uint8_t would be streamed as a character.
// The row traced in ParseRow prints as "0,0,0,0,0,1,2, flag 2 r2 p4 101", the last digits being
// ordinary, Trundel and dual Pyv.
std::string Describe(const LayoutRow& r)
{
    std::ostringstream out;
    for (int i = 0; i < 7; ++i)
        out << unsigned(r.weights[i]) << ',';
    out << " flag " << unsigned(r.flag3G) << " r" << unsigned(r.plainRecorders) << " p" << unsigned(r.players)
        << ' ' << unsigned(r.ordinary) << unsigned(r.trundel) << unsigned(r.dualPyv);
    return out.str();
}

} // namespace

// Pins the size, decision kind and flag matching of every table and checks each row for
// consistency. Adding or removing a row means updating its table's figure here, the total and, for
// the biggest table, the largest count.
TEST(ChassisLayoutTables, Figures)
{
    struct Expected
    {
        Layouts::TableId id;
        const char* name;
        std::size_t rows;
        Layouts::Decision decision;
    };
    using D = Layouts::Decision;
    Expected const expected[] = {
        {Layouts::Nano4U_SDHD, "Nano4U_SDHD", 14, D::S4},
        {Layouts::Wz34U_SDHD, "Wz34U_SDHD", 54, D::S},
        {Layouts::Wz34U_1080p, "Wz34U_1080p", 20, D::S},
        {Layouts::Wz36U_SDHD, "Wz36U_SDHD", 123, D::D},
        {Layouts::Wz36U_1080p, "Wz36U_1080p", 28, D::D},
        {Layouts::Jq6U_SDHD, "Jq6U_SDHD", 16, D::S4},
        {Layouts::Jq34U_SDHD, "Jq34U_SDHD", 27, D::S},
        {Layouts::Jq34U_1080p, "Jq34U_1080p", 26, D::S},
        {Layouts::Jq34U_UHD, "Jq34U_UHD", 3, D::S},
        {Layouts::Jq36U_SDHD, "Jq36U_SDHD", 50, D::S},
        {Layouts::Jq36U_1080p, "Jq36U_1080p", 44, D::S},
        {Layouts::Jq36U_UHD, "Jq36U_UHD", 7, D::S},
        {Layouts::Wz4K_SDHD, "Wz4K_SDHD", 198, D::D},
        {Layouts::Wz4K_1080p, "Wz4K_1080p", 114, D::D},
        {Layouts::Wz4K_UHD, "Wz4K_UHD", 15, D::D},
        {Layouts::Jq4K_SDHD, "Jq4K_SDHD", 52, D::S},
        {Layouts::Jq4K_UHD, "Jq4K_UHD", 14, D::S},
        {Layouts::WzZub_SDHD, "WzZub_SDHD", 242, D::D},
        {Layouts::WzZub_1080p, "WzZub_1080p", 164, D::D},
        {Layouts::WzZub_1080p_Upscaled_4K, "WzZub_1080p_Upscaled_4K", 21, D::D},
        {Layouts::WzZub_UHD, "WzZub_UHD", 51, D::D},
        {Layouts::JqZub_SDHD, "JqZub_SDHD", 56, D::S},
        {Layouts::JqZub_1080p_Upscaled_4K, "JqZub_1080p_Upscaled_4K", 9, D::S},
        {Layouts::JqZub_UHD, "JqZub_UHD", 27, D::DPrime},
        {Layouts::WzGO_SDHD, "WzGO_SDHD", 50, D::S4},
        {Layouts::WzGO_1080p, "WzGO_1080p", 38, D::D},
        {Layouts::WzGO_UHD, "WzGO_UHD", 14, D::D},
    };
    // A new table fails here until it has an entry in the list above.
    ASSERT_EQ(std::size(expected), std::size_t{Layouts::TableCount});
    ASSERT_EQ(std::size(Layouts::Tables), std::size_t{27});
    std::size_t total = 0, largest = 0;
    for (const Expected& e : expected) {
        // The table is fetched by its id, so the name check also proves that the array follows the
        // order of the enumerators.
        const Layouts::LayoutTable& t = Layouts::Tables[e.id];
        SCOPED_TRACE(e.name);
        EXPECT_STREQ(t.name, e.name);
        EXPECT_EQ(t.count, e.rows);
        EXPECT_EQ(t.decision, e.decision);
        // Only the supported layouts of the Wz-Zub chassis in SD and HD tell
        // the two 3G groups apart.
        EXPECT_EQ(t.flagMatch, e.id == Layouts::WzZub_SDHD ? Layouts::FlagMatch::Exact : Layouts::FlagMatch::ByTruth);
        total += t.count;
        largest = std::max(largest, t.count);

        // Keys must be unique within a table: two rows with the same counts could carry different
        // offers, and the answer would depend on which one is found. The decltype only names the
        // type and does not read row 0.
        std::set<decltype(Key(t.rows[0]))> keys;
        for (std::size_t i = 0; i < t.count; ++i) {
            EXPECT_TRUE(keys.insert(Key(t.rows[i])).second) << "repeated key at row " << i;
            const LayoutRow& r = t.rows[i];
            EXPECT_TRUE(r.ordinary || r.trundel || r.dualPyv) << "row " << i << " is offered nowhere";
            // Flag 2 has a meaning only where flags are compared exactly; tables that match by
            // truth hold 0 or 1.
            EXPECT_LE(r.flag3G, e.id == Layouts::WzZub_SDHD ? 2 : 1) << "row " << i;
        }
    }
    // The sum of the 27 row figures above; the largest, 242, is that of WzZub_SDHD.
    EXPECT_EQ(total, 1477u);
    EXPECT_EQ(largest, 242u);
}

// Compares sampled rows by position, including the first and last of each table. A row inserted or
// dropped in between shifts the later ones, so it shows up here even if the figures were adjusted.
TEST(ChassisLayoutTables, SpotRows)
{
    struct Spot
    {
        Layouts::TableId id;
        std::vector<std::pair<std::size_t, const char*>> rows;
    };
    // Two tables have a fourth sample, for rows where the 3G flag or the dual Pyv offer matters:
    // "1×2 G1 r5 p4 D" in Wz36U_SDHD and "1×3+2×2 G2 r2 p4 ND" in WzZub_SDHD.
    Spot const spots[] = {
        {Layouts::Nano4U_SDHD, {{0, "r4 p1 NT"}, {7, "2×2 r0 p2 N"}, {13, "1×3 r3 p2 NT"}}},
        {Layouts::Wz34U_SDHD, {{0, "r6 p0 T"}, {27, "1×4 G1 r0 p2 NT"}, {53, "r2 p6 NT"}}},
        {Layouts::Wz34U_1080p, {{0, "r6 p0 T"}, {10, "2×3 r0 p2 NT"}, {19, "r0 p6 T"}}},
        {Layouts::Wz36U_SDHD, {{0, "r8 p0 T"}, {61, "r2 p5 NT"}, {113, "1×2 G1 r5 p4 D"}, {122, "r6 p6 NTD"}}},
        {Layouts::Wz36U_1080p, {{0, "r8 p0 T"}, {14, "2×3 r1 p2 NT"}, {27, "r6 p6 NT"}}},
        {Layouts::Jq6U_SDHD, {{0, "r12 p0 T"}, {8, "r6 p1 NT"}, {15, "r2 p5 NT"}}},
        {Layouts::Jq34U_SDHD, {{0, "r1 p0 T"}, {13, "r0 p4 T"}, {26, "r2 p6 NT"}}},
        {Layouts::Jq34U_1080p, {{0, "r1 p0 T"}, {13, "r0 p4 T"}, {25, "r4 p4 NT"}}},
        {Layouts::Jq34U_UHD, {{0, "r2 p0 T"}, {1, "r1 p1 NT"}, {2, "r0 p2 T"}}},
        {Layouts::Jq36U_SDHD, {{0, "r1 p0 T"}, {25, "r1 p5 NT"}, {49, "r6 p6 NT"}}},
        {Layouts::Jq36U_1080p, {{0, "r1 p0 T"}, {22, "r1 p4 NT"}, {43, "r6 p6 NT"}}},
        {Layouts::Jq36U_UHD, {{0, "r2 p0 T"}, {3, "r3 p0 T"}, {6, "r0 p3 T"}}},
        {Layouts::Wz4K_SDHD, {{0, "r1 p0 T"}, {99, "1×3 r1 p3 NT"}, {197, "2×3 r2 p4 ND"}}},
        {Layouts::Wz4K_1080p, {{0, "r1 p0 T"}, {57, "1×6 r0 p2 NT"}, {113, "4×2 r0 p4 ND"}}},
        {Layouts::Wz4K_UHD, {{0, "r1 p0 T"}, {7, "r2 p1 NT"}, {14, "r0 p4 T"}}},
        {Layouts::Jq4K_SDHD, {{0, "r1 p0 T"}, {26, "r0 p6 T"}, {51, "r8 p4 NT"}}},
        {Layouts::Jq4K_UHD, {{0, "r1 p0 T"}, {7, "r2 p1 NT"}, {13, "r0 p4 T"}}},
        {Layouts::WzZub_SDHD,
         {{0, "r1 p0 T"}, {121, "1×8 G1 r0 p1 N"}, {239, "1×3+2×2 G2 r2 p4 ND"}, {241, "6×2 G1 r2 p4 NTD"}}},
        {Layouts::WzZub_1080p, {{0, "r1 p0 T"}, {82, "r9 p0 T"}, {163, "2×4+2×2 r0 p2 NT"}}},
        {Layouts::WzZub_1080p_Upscaled_4K, {{0, "r2 p2 NT"}, {10, "1×6 r2 p2 NT"}, {20, "2×6 r0 p2 NT"}}},
        {Layouts::WzZub_UHD, {{0, "r1 p0 T"}, {25, "1×3 r1 p1 NT"}, {50, "r0 p6 T"}}},
        {Layouts::JqZub_SDHD, {{0, "r1 p0 T"}, {28, "r8 p0 T"}, {55, "r6 p6 NT"}}},
        {Layouts::JqZub_1080p_Upscaled_4K, {{0, "r2 p2 NT"}, {4, "r4 p3 NT"}, {8, "r4 p4 NT"}}},
        {Layouts::JqZub_UHD, {{0, "r1 p0 T"}, {13, "r0 p4 T"}, {26, "r0 p6 T"}}},
        {Layouts::WzGO_SDHD, {{0, "r1 p0 T"}, {25, "1×2 G1 r2 p1 NT"}, {49, "r4 p4 NT"}}},
        {Layouts::WzGO_1080p, {{0, "r1 p0 T"}, {19, "r5 p1 NT"}, {37, "r4 p4 NT"}}},
        {Layouts::WzGO_UHD, {{0, "r1 p0 T"}, {7, "r2 p1 NT"}, {13, "r0 p4 T"}}},
    };
    ASSERT_EQ(std::size(spots), std::size_t{Layouts::TableCount});
    for (const Spot& spot : spots) {
        const Layouts::LayoutTable& t = Layouts::Tables[spot.id];
        for (const auto& [index, text] : spot.rows) {
            // Fatal on purpose: going on would read past the end of the table.
            ASSERT_LT(index, t.count) << t.name;
            LayoutRow const want = ParseRow(text);
            EXPECT_TRUE(SameRow(t.rows[index], want))
                << t.name << " row " << index << ": " << Describe(t.rows[index]) << " want " << text;
        }
    }
}

}  // namespace ChassisLayoutTablesTestsCases
}  // namespace
