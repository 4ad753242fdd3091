/*
 * Checks the parameter catalogue from three sides: the built-in rows as a whole, chosen single
 * rows, and input that has no row. Further tests cover the life of the shared instance and the
 * rule for repeated keys. The fixture deletes the shared instance after each of its tests, so the
 * next one builds the catalogue anew. The tests of AddParameter work on a local catalogue of a
 * derived class instead, so their extra rows never reach the shared instance.
 */
#include "Dependencies/UnkownParameterException.h"
#include "ParameterDescriptions/ParameterDescriptionRows.h"
#include "ParameterDescriptions/ParameterDescriptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace Qrv::Tavrolix::Configuration {
namespace {

// Repeats the text that ParameterDescriptions.cpp puts into its exceptions. That constant is local
// to its file, so the two must be changed together.
constexpr const char* kSourceFile = "Libs/CfgLib/Sources/ParameterDescriptions";

class ParameterDescriptionsTest : public ::testing::Test
{
protected:
    // Runs after a failed test too, so no instance is carried into the next test.
    void TearDown() override { ParameterDescriptions::DeleteInstance(); }

    // Builds the instance on first use. The reference ends with DeleteInstance(), so a test that
    // deletes the instance must fetch it again.
    static const ParameterDescriptions& Catalogue() { return *ParameterDescriptions::GetInstance(); }
};

// ---------------------------------------------------------------------------
// The rows as a whole, read back through the lookups.

TEST_F(ParameterDescriptionsTest, AggregateInvariants)
{
    const ParameterDescriptions& catalogue = Catalogue();

    int idsWithRow = 0;
    // Runs one number past the last row, 25617, so a stray row at 25618 would raise the count. The
    // numbers are sparse: 1043 of the 25619 tried have a row.
    for (std::int32_t id = 0; id <= 25618; ++id) {
        if (catalogue.ContainsParameterID(id)) {
            ++idsWithRow;
        }
    }
    EXPECT_EQ(idsWithRow, 1043);
    EXPECT_TRUE(catalogue.ContainsParameterID(0));
    EXPECT_TRUE(catalogue.ContainsParameterID(25617));

    const auto rows = GetParameterDescriptionRows();
    // Equal to the count of numbers found by the scan above, so no row was dropped from the number
    // index for repeating a number.
    ASSERT_EQ(rows.size(), 1043u);

    std::set<std::int32_t> ids;
    std::set<std::string> uris;
    std::map<std::int32_t, int> kinds;
    std::map<std::string, int> enumRows;
    std::vector<std::string> withoutLeadingSlash;
    for (const ParameterDescriptionRow& row : rows) {
        SCOPED_TRACE(row.uri);
        const std::string uri = row.uri;
        // insert() reports false for a value already present. The catalogue itself drops a
        // repeated key silently, so repeats have to be looked for in the rows.
        EXPECT_TRUE(ids.insert(row.id).second) << "id " << row.id << " twice";
        EXPECT_TRUE(uris.insert(uri).second) << "URI twice";
        EXPECT_GE(row.id, 0);
        EXPECT_LE(row.id, 25617);
        EXPECT_FALSE(uri.empty());
        EXPECT_NE(uri.back(), '/');
        if (uri.front() != '/') {
            withoutLeadingSlash.push_back(uri);
        }

        // Both indexes lead back to the row.
        EXPECT_EQ(catalogue.UriToInteger(uri), row.id);
        EXPECT_EQ(catalogue.IntegerToUri(row.id), uri);
        const std::int32_t kind = catalogue.GetParameterKind(uri);
        const std::string& enumType = catalogue.GetEnumType(uri);
        ++kinds[kind];
        // Comparing the two conditions covers both directions: an enumeration without a type name
        // fails, and so does a type name on any other kind.
        EXPECT_EQ(kind == ParameterDescriptions::KindEnumeration, !enumType.empty());
        if (!enumType.empty()) {
            ++enumRows[enumType];
        }
    }
    // The comparison alone would accept equal neighbours; together with the check for repeated
    // numbers above, it proves a strictly ascending order.
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(),
                               [](const auto& a, const auto& b) { return a.id < b.id; }));

    // The four counts add up to the total: 25 + 482 + 345 + 191 = 1043. A new row must raise one
    // of them along with the totals above.
    EXPECT_EQ(kinds, (std::map<std::int32_t, int>{{0, 25}, {1, 482}, {2, 345}, {3, 191}}));
    // The size is checked before the lookups below, because operator[] on a map inserts a missing
    // key and would change it.
    EXPECT_EQ(enumRows.size(), 109u);
    EXPECT_EQ(enumRows["QsGridvalueChannel"], 76);
    EXPECT_EQ(enumRows["Ctrl"], 36);
    // The vector comparison depends on order. The URIs were collected while walking the rows, so
    // they are listed here by ascending number, with offset at 25595 and advance at 25598.
    EXPECT_EQ(withoutLeadingSlash, (std::vector<std::string>{"video/genlock/offset", "video/genlock/enabled",
                                                             "video/genlock/leapsecond",
                                                             "video/genlock/advance"}));
}

// ---------------------------------------------------------------------------
// Single rows, chosen where the tables are easiest to get wrong.

struct SpotRow
{
    std::int32_t id;
    const char* uri;
    std::int32_t kind;
    // Filled only where kind is 2, the code of an enumeration; empty text elsewhere.
    const char* enumType;
};

// Each entry states a row in full and is looked up in both directions. For example, 27 must give
// /chassis, and /chassis must give 27, kind 2 and ChassisType. The kinds are the codes of
// ParameterDescriptions: 0 text, 1 integer, 2 enumeration, 3 boolean.
const SpotRow kSpotRows[] = {
    // Top of the tree, first and last row.
    {0, "/name", 0, ""},
    {27, "/chassis", 2, "ChassisType"},
    {18394, "/version", 0, ""},
    {25617, "/video/timecode/source", 1, ""},
    // Neighbouring names that must stay apart.
    {58, "/video/genlock", 2, "PhaseType"},
    {22958, "/video/genlockinput", 2, "GenlockInput"},
    {22959, "/video/genlockphase", 1, ""},
    // Without a leading slash.
    {25595, "video/genlock/offset", 2, "UtcOffset"},
    {25597, "video/genlock/leapsecond", 1, ""},
    {25598, "video/genlock/advance", 3, ""},
    // First member of a store block; a single parameter beside the blocks.
    {73, "/video/codecs/intra/bitrate", 1, ""},
    {25298, "/video/codecs/proxy/bitrate", 1, ""},
    {22543, "/protocol/tally/recorders/12/umdoverwriteenabled", 3, ""},
    // Channels: a row that is also a parent, counts of two kinds.
    {7522, "/channels/inputs/12/vitc/lines", 1, ""},
    {6501, "/channels/inputs/10/name", 0, ""},
    {1179, "/channels/inputs/spyvrec", 2, "SpyvRec"},
    {18189, "/channels/inputs/sdautosense", 3, ""},
    {22962, "/channels/audio/madi/inputs/count", 2, "AudioMadiInputCount"},
    {25323, "/channels/shvformat", 2, "UhdShvFormat"},
    {1505, "/channels/outputs/6/controllers/secondary/controller", 2, "Ctrl"},
    {7316, "/channels/outputs/6/vitc/sd/lines", 1, ""},
    // GPI, with the spellings of the store.
    {6603, "/gpi/outputs/8/pulse", 1, ""},
    {6595, "/gpi/tll", 1, ""},
    {6594, "/gpi/wexontally/guarband", 1, ""},
    // IP streams: whole-URI matching of names that share a beginning.
    {23393, "/channels/inputs/1/network/sourceaddressfilter", 1, ""},
    {23293, "/channels/inputs/1/network/sourceaddressfilterenabled", 3, ""},
    {25204, "/channels/inputs/12/network/physicalports", 1, ""},
    {23693, "/channels/outputs/1/network/sourceport", 1, ""},
    // Monitoring: adjoining multiviewer blocks, shared types.
    {22854, "/monitoring/multiviewer/3/audiomonitoring/tracks", 2, "QsAudiomonitoringleftright"},
    {22855, "/monitoring/multiviewer/4/gridlayout", 2, "QsGridlayout"},
    {18092, "/monitoring/multiviewer/2/gridvalues/10", 2, "QsGridvalueChannel"},
    {9335, "/monitoring/multiviewer/1/audiomonitoring/source", 2, "QsGridvalueChannel"},
    {18076, "/monitoring/j3/recorder/format", 2, "MonitoringJ3"},
    // Operation: literal segment, node that is a row, shared type.
    {5128, "/operation/protection/pages/TODO_SPLIT_PER_PAGE", 1, ""},
    {5239, "/operation/push/receivepages/TODO_SPLIT_PER_PAGE", 1, ""},
    {18391, "/operation/specialeffects/doram", 2, "DoramMode"},
    {6708, "/operation/specialeffects/doram/ipaddress", 1, ""},
    {18052, "/operation/clips/copymovecodec", 2, "TargetCodec"},
    {5135, "/operation/keywords/filename", 0, ""},
    // Operator profiles: step 114, letters in store names, the lone loop button.
    {22111, "/operation/operators/2/clips/markcuepoint", 2, "CuePointMode"},
    {22224, "/operation/operators/2/qrvcontroller/recallcliptoggle", 3, ""},
    {22336, "/operation/operators/2/clips/automakeclip/12", 3, ""},
    {22737, "/operation/qrvcontroller/loopbutton", 2, "LoopButtonBehavior"},
    {17150, "/operation/arkuvane/protocol", 2, "HxqProtocol"},
    // Network: step 3 triples, two running numbers, misspelt type.
    {18068, "/network/gbe/physicalinterface", 2, "GigabitPhicalInterface"},
    {8621, "/network/gbe/2/subnetmask", 1, ""},
    {22991, "/network/video/modules/4/ports/2/defaultgateway", 1, ""},
    {25299, "/network/video/modules/5/ports/1/ipaddress", 1, ""},
    {25445, "/network/tevo/interface/b/2/defaultgateway", 1, ""},
    {25494, "/network/dhcp/modules/8/ports/2/defaultgateway", 1, ""},
    {25604, "/network/dhcp/qsfp/modules/1/ports/2/defaultgateway", 1, ""},
    {25433, "/network/dns/searchdomain", 0, ""},
    {25611, "/network/module/nat", 3, ""},
};

TEST_F(ParameterDescriptionsTest, SpotRows)
{
    const ParameterDescriptions& catalogue = Catalogue();
    for (const SpotRow& row : kSpotRows) {
        SCOPED_TRACE(row.uri);
        EXPECT_EQ(catalogue.UriToInteger(row.uri), row.id);
        EXPECT_EQ(catalogue.IntegerToUri(row.id), row.uri);
        EXPECT_EQ(catalogue.GetParameterKind(row.uri), row.kind);
        // One side is a std::string, so the characters are compared and not the two pointers.
        EXPECT_EQ(catalogue.GetEnumType(row.uri), row.enumType);

        // The position exposes the key and the whole description at once. The single-value lookups
        // above read the same entry, so both ways must agree.
        const auto position = catalogue.FindDescription(row.uri);
        EXPECT_EQ(position->first, row.uri);
        EXPECT_EQ(position->second.id, row.id);
        EXPECT_EQ(position->second.kind, row.kind);
        EXPECT_EQ(position->second.enumType, row.enumType);
    }
}

TEST_F(ParameterDescriptionsTest, GetEnumTypeReturnsTheStoredText)
{
    const ParameterDescriptions& catalogue = Catalogue();
    const std::string& first = catalogue.GetEnumType("/operation/push/codec");
    const std::string& second = catalogue.GetEnumType("/operation/push/codec");
    // The addresses are compared, not the texts. A lookup that returned a copy would give two
    // temporaries with different addresses and fail here, though the texts were equal.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(&first, &catalogue.FindDescription("/operation/push/codec")->second.enumType);
    EXPECT_EQ(catalogue.IntegerToUri(18051), "/operation/push/codec");
}

// ---------------------------------------------------------------------------
// Bad input: false from the tests, the exception from the other lookups.

void ExpectUnknown(const UnkownParameterException& e, const char* message, std::int32_t line)
{
    EXPECT_EQ(e.GetTypeName(), "UnkownParameterException");
    EXPECT_EQ(e.GetMessage(), message);
    EXPECT_EQ(e.GetFile(), kSourceFile);
    // The caller passes a fixed number, 80 for a lookup by number and 59 for one by URI. It is not
    // the place of the throw statement, so moving code in the catalogue must not change it.
    EXPECT_EQ(e.GetLine(), line);
}

TEST_F(ParameterDescriptionsTest, NumbersWithoutRow)
{
    // Covers both ends of the integer range, the neighbours of the first and last row, and gaps
    // between groups of rows. A number that later receives a row has to leave this list.
    const std::int32_t kIds[] = {
        -1, INT32_MIN, 25618, 25619, INT32_MAX,
        1,                                   // a store parameter without a row
        74, 17352, 22438, 22544,             // block members after the first
        1184, 2700, 1306, 1800, 1805, 7211,  // between channel families
        5500, 6192, 6299,                    // between GPI families
        52, 9253, 9334, 9337, 22771,         // monitoring gaps
        5017, 5242, 5243, 5261, 6697, 6707,  // operation gaps
        22009, 22106, 22123, 22220, 22237, 22324,
        18055, 18071, 23005, 23699, 25205,
    };
    const ParameterDescriptions& catalogue = Catalogue();
    for (std::int32_t id : kIds) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(catalogue.ContainsParameterID(id));

        // Preset to a known text to show that a failed lookup leaves the caller's string
        // untouched.
        std::string uri = "unchanged";
        EXPECT_FALSE(catalogue.TryIntegerToUri(id, uri));
        EXPECT_EQ(uri, "unchanged");

        try {
            (void)catalogue.IntegerToUri(id);
            // Reached only when the lookup returned normally. ADD_FAILURE records the failure and
            // lets the loop go on with the next number, whereas FAIL would leave the test.
            ADD_FAILURE() << "no exception";
        } catch (const UnkownParameterException& e) {
            ExpectUnknown(e, "Invalid parameter ID!", 80);
        }
    }
}

TEST_F(ParameterDescriptionsTest, UrisWithoutRow)
{
    // Mostly near misses of real rows: other case, added spaces or slashes, a leading zero, an
    // index out of range, or a parent that has no row of its own. The elements are std::string
    // because one holds a zero byte: /chassis has 8 characters, and the length of 9 keeps the zero
    // after it, which a plain C string would lose.
    const std::string kUris[] = {
        "",
        "/",
        "/chassis/",
        "chassis",
        "/Chassis",
        "/CHASSIS",
        " /chassis",
        "/chassis ",
        "//chassis",
        std::string("/chassis\0", 9),
        "/video/genlock/offset",      // stored without the leading slash
        "/video/timecode/source/",
        "/channels/inputs/010/name",
        "/channels/inputs/13/vitc/lines",
        "/channels/inputs/0/vitc/lines",
        "/channels/outputs/1/vitc/lines",
        "/channels/outputs/1/vitc/sd",
        "/channels/inputs/operators/2/count",
        "/channels/inputs/spyvrec/second/parity",
        "/channels/inputs/1/network/sourceport",
        "/monitoring/inputs/1/network/sourceaddressfilter",
        "/gpi/wexontally/",
        "/gpi/ttl",
        "/gpi/wexontally/guardband",
        "/gpi",
        "/monitoring/multiviewer/1/gridvalues/19",
        "/monitoring/multiviewer/5/sdrconversion",
        "/monitoring/multiviewer/3/audiomonitoring",
        "/operation/protection/pages",
        "/operation/protection/pages/1",
        "/operation/specialeffects/doram/",
        "/operation/operators/3/clips/markcuepoint",
        "/network",
        "/network/modules/nat",
        "/network/gbe/connections/total/count",
        "/network/gbe/connections/lowres/count",
        "/network/qsfp/modules/2/ports/1/ipaddress",
        "/network/tevo/interface/c/1/ipaddress",
        "\xff\xfe",
        std::string(100000, '/'),
    };
    const ParameterDescriptions& catalogue = Catalogue();
    for (const std::string& uri : kUris) {
        // Shortened because the last entry is 100000 slashes long, which would flood the output of
        // a failure.
        SCOPED_TRACE(uri.substr(0, 64));
        EXPECT_FALSE(catalogue.ContainsParameterUri(uri));

        int thrown = 0;
        // Runs one lookup and counts it when the expected exception arrives. An exception of an
        // unrelated type is not caught here and ends the test as a failure.
        const auto expectThrow = [&](auto&& lookup) {
            try {
                lookup();
                ADD_FAILURE() << "no exception";
            } catch (const UnkownParameterException& e) {
                ExpectUnknown(e, "Invalid parameter uri!", 59);
                ++thrown;
            }
        };
        expectThrow([&] { (void)catalogue.FindDescription(uri); });
        expectThrow([&] { (void)catalogue.UriToInteger(uri); });
        expectThrow([&] { (void)catalogue.GetParameterKind(uri); });
        expectThrow([&] { (void)catalogue.GetEnumType(uri); });
        // Four lookups, four exceptions: this shows that none of them returned a value for the
        // unknown URI.
        EXPECT_EQ(thrown, 4);
    }
}

TEST_F(ParameterDescriptionsTest, ExceptionIsAConfigurationException)
{
    try {
        (void)Catalogue().UriToInteger("/nothing");
        // FAIL leaves the test at once, so the second half runs only if the first lookup threw.
        FAIL() << "no exception";
    } catch (const ConfigurationException& e) {
        // Although caught as the base class, the exception still reports the derived type's name.
        EXPECT_EQ(e.GetTypeName(), "UnkownParameterException");
        EXPECT_EQ(e.GetLine(), 59);
    }
    try {
        (void)Catalogue().IntegerToUri(-5);
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        // The exception is caught by reference, so it keeps its real type and the cast can find
        // it. Caught by value, it would be cut down to std::exception and the cast would give
        // null.
        EXPECT_NE(dynamic_cast<const UnkownParameterException*>(&e), nullptr);
    }

    // Built directly, the base class reports its own name, in contrast to the derived exception
    // above.
    const ConfigurationException base("message", "file", 7);
    EXPECT_EQ(base.GetTypeName(), "ConfigurationException");
    EXPECT_EQ(base.GetMessage(), "message");
    EXPECT_EQ(base.GetFile(), "file");
    EXPECT_EQ(base.GetLine(), 7);
}

// ---------------------------------------------------------------------------
// Life cycle.

TEST_F(ParameterDescriptionsTest, OneInstanceUntilDeleted)
{
    ParameterDescriptions* first = ParameterDescriptions::GetInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ParameterDescriptions::GetInstance(), first);

    ParameterDescriptions::DeleteInstance();
    ParameterDescriptions::DeleteInstance();  // nothing left to delete

    // The new pointer is not compared with the first, because the allocator may hand out the same
    // address again. The lookups below show instead that the rebuilt catalogue is filled.
    ParameterDescriptions* second = ParameterDescriptions::GetInstance();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(ParameterDescriptions::GetInstance(), second);
    EXPECT_EQ(second->UriToInteger("/chassis"), 27);
    EXPECT_EQ(second->IntegerToUri(25617), "/video/timecode/source");
    EXPECT_EQ(second->GetEnumType("/chassis"), "ChassisType");
}

TEST_F(ParameterDescriptionsTest, DeleteWithoutInstanceDoesNothing)
{
    // Earlier tests of this fixture have deleted their instance, so both calls meet a null
    // pointer. The lookup afterwards shows that they do not hinder a later build.
    ParameterDescriptions::DeleteInstance();
    ParameterDescriptions::DeleteInstance();
    EXPECT_EQ(ParameterDescriptions::GetInstance()->UriToInteger("/name"), 0);
}

TEST_F(ParameterDescriptionsTest, FirstUseFromManyThreadsBuildsOneInstance)
{
    for (int round = 0; round < 5; ++round) {
        // Without this, later rounds would find the instance of the first round and no thread
        // would race to build it.
        ParameterDescriptions::DeleteInstance();
        constexpr int kThreads = 8;
        // Both vectors have their full size before the threads start. Each thread writes only its
        // own element and nothing is reallocated, so the threads need no lock between them.
        std::vector<ParameterDescriptions*> seen(kThreads, nullptr);
        std::vector<std::int32_t> answers(kThreads, -1);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // The index is captured by value because the loop changes it while the threads run;
            // the vectors are captured by reference so that the results reach the test.
            threads.emplace_back([&seen, &answers, t] {
                seen[t] = ParameterDescriptions::GetInstance();
                answers[t] = seen[t]->UriToInteger("/gpi/tll");
            });
        }
        for (std::thread& thread : threads) {
            // Joining first makes the threads' writes visible here and ends their use of the
            // catalogue before the next round deletes it.
            thread.join();
        }
        for (int t = 0; t < kThreads; ++t) {
            EXPECT_EQ(seen[t], seen[0]);
            // The answer was looked up straight after GetInstance(), so a thread that received a
            // catalogue still being filled could miss this row.
            EXPECT_EQ(answers[t], 6595);
        }
    }
}

// ---------------------------------------------------------------------------
// Adding rows: each index keeps the first row for its key.

class CatalogueWithExtraRows : public ParameterDescriptions
{
public:
    using ParameterDescriptions::AddParameter;
};

// A plain TEST without the fixture: the catalogue is a local object, filled with the built-in rows
// by the protected base constructor and destroyed at the end of the test.
TEST(ParameterDescriptionsAddParameter, RepeatedUriKeepsFirstDescription)
{
    CatalogueWithExtraRows catalogue;
    // The URI is taken but the number is new, so the URI index keeps the old description and the
    // number index gains an entry. Afterwards both 27 and 30000 lead to /chassis, while /chassis
    // leads back to 27 only.
    catalogue.AddParameter("/chassis", {30000, ParameterDescriptions::KindInteger, ""});

    EXPECT_EQ(catalogue.UriToInteger("/chassis"), 27);
    EXPECT_EQ(catalogue.GetParameterKind("/chassis"), ParameterDescriptions::KindEnumeration);
    EXPECT_EQ(catalogue.GetEnumType("/chassis"), "ChassisType");
    EXPECT_EQ(catalogue.IntegerToUri(30000), "/chassis");
    EXPECT_EQ(catalogue.IntegerToUri(27), "/chassis");
}

TEST(ParameterDescriptionsAddParameter, RepeatedNumberKeepsFirstUri)
{
    CatalogueWithExtraRows catalogue;
    // The reverse case: the number is taken but the URI is new. Going from /chassis/type to its
    // number and back therefore ends at /chassis, while the new URI keeps its own kind and empty
    // type name.
    catalogue.AddParameter("/chassis/type", {27, ParameterDescriptions::KindBoolean, ""});

    EXPECT_EQ(catalogue.IntegerToUri(27), "/chassis");
    EXPECT_EQ(catalogue.UriToInteger("/chassis/type"), 27);
    EXPECT_EQ(catalogue.GetParameterKind("/chassis/type"), ParameterDescriptions::KindBoolean);
    EXPECT_EQ(catalogue.GetEnumType("/chassis/type"), "");
    EXPECT_EQ(catalogue.GetEnumType("/chassis"), "ChassisType");
}

} // namespace
} // namespace Qrv::Tavrolix::Configuration
