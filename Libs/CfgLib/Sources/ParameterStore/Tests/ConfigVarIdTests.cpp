// The variable-id import from the variable-id file.

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "Dependencies/Tests/TestRoot.h"
#include "ParameterStore/Config.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ConfigVarIdTestsCases {

namespace {

// What one import left in the configuration. Index 0 of the lists belongs to user 1, and unused
// zero bytes are left out.
struct Imported
{
    unsigned length, uniqueness, format;
    std::array<std::vector<unsigned>, 8> users;
};

class VarIdImport : public TestRoot
{
protected:
    // The directory must exist before Write runs, as an output stream creates the file but not its
    // folders.
    VarIdImport() : TestRoot("mnt/APPS/data/user") {}

    void Write(const std::string& text)
    {
        // Binary mode keeps CR LF and a missing final line feed exactly as the case spells them.
        // Opening the file also empties it, so each call replaces the previous text.
        std::ofstream(root / "mnt/APPS/data/user/varid.ini", std::ios::binary) << text;
    }
    Imported Import()
    {
        // A new configuration for each import, so no value is left over from an earlier file. The
        // net number 7 is what a user line with nothing after its equals sign receives.
        CConfig c;
        c.Set(CFG_PARAM_NET_NUMBER, 7u);
        EXPECT_EQ(c.ImportVarId(), 0);
        Imported result{c.GetIntegerParameterValue(CFG_PARAM_VARID_SIZE),
                        c.GetIntegerParameterValue(CFG_PARAM_VARID_MODE),
                        c.GetIntegerParameterValue(CFG_PARAM_VARID_FORMAT), {}};
        // Relies on the eight user parameters having consecutive identifiers. Each holds up to 29
        // numbers, one per byte, and a zero byte means no entry.
        for (unsigned u = 0; u < 8; ++u) {
            std::uint8_t bytes[29] = {};
            c.GetParamValue(static_cast<CONFIGPARAM>(CFG_PARAM_SUBNET_USER_1 + u), static_cast<void*>(bytes), 29);
            for (std::uint8_t b : bytes)
                if (b != 0)
                    result.users[u].push_back(b);
        }
        return result;
    }
};

// Both ends are included.
std::vector<unsigned> Range(unsigned first, unsigned last)
{
    std::vector<unsigned> v;
    for (unsigned i = first; i <= last; ++i)
        v.push_back(i);
    return v;
}

} // namespace

TEST_F(VarIdImport, MissingFileGivesTheDefaults)
{
    // The import returns 0 even without a file, as Import checks on every call.
    Imported const got = Import();
    EXPECT_EQ(got.length, 32u);
    EXPECT_EQ(got.uniqueness, 1u);
    EXPECT_EQ(got.format, 0u);
    for (const auto& list : got.users)
        EXPECT_TRUE(list.empty());
}

TEST_F(VarIdImport, TheExampleFile)
{
    Write("; variable ids\nUNIQUENESS = GLOBAL\nFORMAT=BINARY\nLENGTH=8\n1=*\n2=3, 4, 12\n3=\n");
    Imported const got = Import();
    EXPECT_EQ(got.uniqueness, 0u);
    EXPECT_EQ(got.format, 1u);
    EXPECT_EQ(got.length, 8u);
    // A star stands for all numbers from 1 to 29, while the empty list of user 3 becomes the net
    // number 7.
    EXPECT_EQ(got.users[0], Range(1, 29));
    EXPECT_EQ(got.users[1], (std::vector<unsigned>{3, 4, 12}));
    EXPECT_EQ(got.users[2], (std::vector<unsigned>{7}));
    for (unsigned u = 3; u < 8; ++u)
        EXPECT_TRUE(got.users[u].empty()) << u;
}

TEST_F(VarIdImport, SingleLines)
{
    struct Case
    {
        std::string text;
        unsigned length, uniqueness, format;
        unsigned user;  // 1-based; 0 for none
        std::vector<unsigned> list;
    };
    // These two lines sit on either side of the length limit: 2 + 297 + 1 = 300 characters lose
    // the final 5, and 299 still deliver it.
    std::string const longLine = "1=" + std::string(297, ' ') + "5";  // 300 characters
    std::string const longestLine = "1=" + std::string(296, ' ') + "5";  // 299 characters
    // Builds 29 numbers and then a thirtieth. The extra 5 is itself a valid number, so it can only
    // be dropped because the 29 places are taken.
    std::string thirty;
    for (unsigned i = 1; i <= 29; ++i)
        thirty += std::to_string(i) + ",";
    thirty += "5";
    // Numbers outside 1 to 29 are skipped one by one, so "0,30,5" leaves 5, and a later line for
    // the same user replaces the earlier one. A line of separators alone gives an empty list, not
    // the 7 of a truly empty one. Lengths other than 8 leave the default 32.
    const Case cases[] = {
        {"LENGTH=16\n", 32, 1, 0, 0, {}},
        {"LENGTH=32\n", 32, 1, 0, 0, {}},
        {"LENGTH=99999999999999999999\n", 32, 1, 0, 0, {}},
        {"4=0,30,5\n", 32, 1, 0, 4, {5}},
        {"9=1\n", 32, 1, 0, 0, {}},
        {"UNIQUENESS\n", 32, 1, 0, 0, {}},
        {"UNIQUENESS=GLOBAL\n;LENGTH=8\n", 32, 0, 0, 0, {}},
        {"   ;LENGTH=8\n", 32, 1, 0, 0, {}},
        {"uniqueness=global\nuniqueness=local\n", 32, 1, 0, 0, {}},
        {"format=binary\nformat=other\n", 32, 1, 1, 0, {}},
        {"1 =  5\n", 32, 1, 0, 1, {5}},
        {"2=7\n2=8\n", 32, 1, 0, 2, {8}},
        {"1=\n", 32, 1, 0, 1, {7}},
        {"1=;,-\n", 32, 1, 0, 1, {}},
        {"1=\t5\n", 32, 1, 0, 1, {5}},
        {"1=99999999999999999999999,6\n", 32, 1, 0, 1, {6}},
        {"1=" + thirty + "\n", 32, 1, 0, 1, Range(1, 29)},
        {longLine + "\n", 32, 1, 0, 1, {}},
        {longestLine + "\n", 32, 1, 0, 1, {5}},
        // Lines ended by CR LF read as those ended by LF.
        {"UNIQUENESS=GLOBAL\r\nFORMAT=BINARY\r\nLENGTH=8\r\n", 8, 0, 1, 0, {}},
        {"1=*\r\n", 32, 1, 0, 1, Range(1, 29)},
        {"1=3,4\r\n", 32, 1, 0, 1, {3, 4}},
        {"1=*", 32, 1, 0, 1, Range(1, 29)},  // no line feed at the end
        {"", 32, 1, 0, 0, {}},
    };
    for (const Case& k : cases) {
        Write(k.text);
        Imported const got = Import();
        EXPECT_EQ(got.length, k.length) << k.text;
        EXPECT_EQ(got.uniqueness, k.uniqueness) << k.text;
        EXPECT_EQ(got.format, k.format) << k.text;
        // All eight users are checked, so a line that also reached a neighbour's list fails; with
        // user 0 every list must be empty.
        for (unsigned u = 1; u <= 8; ++u)
            EXPECT_EQ(got.users[u - 1], u == k.user ? k.list : std::vector<unsigned>{}) << k.text << " user " << u;
    }
}

TEST_F(VarIdImport, RefusedWritesDoNotStopTheImport)
{
    Write("LENGTH=8\n1=*\n");
    Qrv::Tavrolix::Configuration::Data::ConfigData shared;
    CConfig live(Qrv::Tavrolix::Configuration::Data::MakeUndeletableDataPointer(&shared),
                 Qrv::Tavrolix::Hardware::ServerHardware(), Qrv::Tavrolix::Configuration::Features());
    // The external blob refuses each write, yet the import still returns 0. The size stays at the
    // blob's 0, neither the 8 of the file nor the default 32.
    EXPECT_EQ(live.ImportVarId(), 0);
    EXPECT_EQ(live.GetIntegerParameterValue(CFG_PARAM_VARID_SIZE), 0u);
}

}  // namespace ConfigVarIdTestsCases
}  // namespace
