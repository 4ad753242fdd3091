/*
 * Checks what happens to dependent parameters when a configuration parameter is written. A
 * recording configuration logs the resets and validations asked of it, so a test can compare their
 * order as well as the ParameterUpdate that comes back. One group runs the walk over small
 * hand-made rows, a second checks how an update is written to a serializer, and the last pins
 * figures and selected rows of the real table. That table is one shared instance, which the last
 * test deletes and rebuilds, so no pointer or reference to it may be carried from one test to the
 * next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Dependencies/ConfigurationDependencies.h"
#include "ParameterStore/ConfigModel.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace DependencyEngineTestsCases {

using namespace Qrv::Tavrolix::Configuration;
using Policy = ResetValuePolicy;

namespace {

// Records resets and validations in order; validation codes are set per id.
class RecordingConfiguration : public IConfiguration
{
public:
    // Logs a whole word and the URI, where the overload by id logs "R" and the number. A walk that
    // went through URIs would therefore fail the log comparison.
    CONFIGRETURNCODE ResetValue(const std::string& uri) override
    {
        log.push_back("reset " + uri);
        return 0;
    }
    CONFIGRETURNCODE ResetValue(int id) override
    {
        // Thrown before anything is recorded, so the id that fails appears neither in log nor in
        // resets.
        if (id == throwOnReset)
            throw std::bad_alloc();
        log.push_back("R" + std::to_string(id));
        resets.push_back(id);
        return 0;
    }
    Validation::Result Validate(const std::string& uri) const override
    {
        log.push_back("validate " + uri);
        return Validation::Result();
    }
    Validation::Result Validate(int id) const override
    {
        log.push_back("V" + std::to_string(id));
        // Looked up with find because the method is const and operator[] would insert. An id
        // without an entry validates with code 0.
        auto const it = codes.find(id);
        return Validation::Result(it == codes.end() ? 0 : it->second, ParameterIdentifiers());
    }

    std::map<int, std::int32_t> codes;
    // No test uses the id -1, so by default nothing throws.
    int throwOnReset = -1;
    // Mutable because the const Validate methods write to it too. Resets and validations share one
    // list so that their relative order can be checked.
    mutable std::vector<std::string> log;
    // Ids reset by number, in call order and with repeats, for tests that don't care about
    // validations.
    std::vector<int> resets;
};

// The real table plus rows of test sources, far above every parameter id.
class TestTable : public ConfigurationDependencies
{
public:
    struct Row
    {
        // The parameter whose writing starts the walk. Two rows may name the same source, which is
        // how the duplicate Add case is built.
        int source;
        // The policy is a plain int so that a row can also carry values outside the enumeration,
        // such as 7 and -1.
        std::vector<std::tuple<int, bool, int>> edges;  // dependent, alwaysReported, policy
    };
    // Gathers the edges of a row in one block and then adds the block under its source. Repeated
    // dependents or sources are passed on as they come, since the cases check that the first one
    // stays.
    explicit TestTable(const std::vector<Row>& rows)
    {
        for (const Row& row : rows) {
            ParameterDependencies d;
            for (const auto& [dependent, reported, policy] : row.edges)
                d.AddDependency(dependent, ParameterDependency(reported, static_cast<Policy::Enum>(policy)));
            Add(row.source, d);
        }
    }
};

// Consecutive ids, so the order by id is the order of the letters. In the expected calls B reads
// as 100001, C as 100002 and D as 100003.
constexpr int A = 100000, B = 100001, C = 100002, D = 100003;

// Lets a test write a list inside EXPECT_EQ: the preprocessor splits macro arguments at commas
// within bare braces, but not at those within the parentheses of a call.
std::vector<int> Ids(std::initializer_list<int> ids)
{
    return ids;
}

} // namespace

// Each case builds its own table and configuration, writes one parameter and compares the listed
// dependents and the exact sequence of calls.
TEST(DependencyEngine, WalkEdgeCases)
{
    struct Case
    {
        const char* name;
        std::vector<TestTable::Row> rows;
        std::map<int, std::int32_t> codes;
        // Whether the source itself was reset rather than set. This decides IfSourceReset edges at
        // the first level; below a dependent that was reset, they apply in either case.
        bool sourceReset;
        // Expected dependents in the order of the walk, which goes depth first: with A leading to
        // B and C, and both leading to D, the list is B, D, C.
        std::vector<int> listed;
        // Expected log entries, "V" for a validation and "R" for a reset. D on two paths is listed
        // once but reset twice.
        std::vector<std::string> calls;
    };
    // A dependent is listed if its edge is always reported or if it was reset. Under IfInvalid it
    // is validated first: code 12543 still passes as a warning and leaves it alone, while 12544 is
    // an error and causes the reset. Siblings go by id, not by the order in the row, so B is reset
    // before C is validated even where the row names C first. A source listing itself under Never
    // ends at once, because the walk descends only from a dependent that was reset.
    Case const cases[] = {
        {"not a source", {{A, {{B, true, Policy::Always}}}}, {}, false, {}, {}},
        {"Never, reported", {{A, {{B, true, Policy::Never}}}}, {}, false, {B}, {}},
        {"Never, not reported", {{A, {{B, false, Policy::Never}}}}, {}, false, {}, {}},
        {"IfInvalid, valid, reported", {{A, {{B, true, Policy::IfInvalid}}}}, {{B, 0}}, false, {B}, {"V100001"}},
        {"IfInvalid, success with warning", {{A, {{B, false, Policy::IfInvalid}}}}, {{B, 1}}, false, {}, {"V100001"}},
        {"IfInvalid, last warning", {{A, {{B, false, Policy::IfInvalid}}}}, {{B, 12543}}, false, {}, {"V100001"}},
        {"IfInvalid, error",
         {{A, {{B, false, Policy::IfInvalid}}}},
         {{B, 12544}},
         false,
         {B},
         {"V100001", "R100001"}},
        {"IfSourceReset under set", {{A, {{B, true, Policy::IfSourceReset}}}}, {}, false, {B}, {}},
        {"IfSourceReset under set, not reported", {{A, {{B, false, Policy::IfSourceReset}}}}, {}, false, {}, {}},
        {"IfSourceReset under reset", {{A, {{B, false, Policy::IfSourceReset}}}}, {}, true, {B}, {"R100001"}},
        {"IfSourceReset below a reset dependent",
         {{A, {{B, true, Policy::Always}}}, {B, {{C, false, Policy::IfSourceReset}}}},
         {},
         false,
         {B, C},
         {"R100001", "R100002"}},
        {"unknown policy behaves as Never", {{A, {{B, false, 7}, {C, true, -1}}}}, {}, true, {C}, {}},
        {"same dependent on two paths",
         {{A, {{B, true, Policy::Always}, {C, true, Policy::Always}}},
          {B, {{D, true, Policy::Always}}},
          {C, {{D, true, Policy::Always}}}},
         {},
         false,
         {B, D, C},
         {"R100001", "R100003", "R100002", "R100003"}},
        {"validation after the lower sibling's reset",
         {{A, {{C, true, Policy::IfInvalid}, {B, true, Policy::Always}}}},
         {},
         false,
         {B, C},
         {"R100001", "V100002"}},
        {"source listing itself", {{A, {{A, true, Policy::Never}, {B, true, Policy::Never}}}}, {}, false, {A, B}, {}},
        {"duplicate Add: the first stays",
         {{A, {{B, true, Policy::Never}}}, {A, {{C, true, Policy::Always}}}},
         {},
         false,
         {B},
         {}},
        {"duplicate AddDependency: the first stays",
         {{A, {{B, true, Policy::Never}, {B, true, Policy::Always}}}},
         {},
         false,
         {B},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestTable const table(c.rows);
        RecordingConfiguration configuration;
        configuration.codes = c.codes;
        // The first case writes D, which has no row there, so its result must be empty although A
        // has an edge. The name is turned into a std::string because comparing two char pointers
        // would compare addresses.
        int const written = std::string(c.name) == "not a source" ? D : A;
        ParameterUpdate const update = table.ApplyDependencies(configuration, written, c.sourceReset);
        EXPECT_EQ(update.GetUpdatedParameter(), written);
        EXPECT_EQ(update.GetDependentParameters(), c.listed);
        EXPECT_EQ(configuration.log, c.calls);
    }
}

// The exception passes through the walk uncaught, and what was done before it stays done.
TEST(DependencyEngine, ExceptionOfTheConfigurationLeavesTheWalk)
{
    TestTable const table({{A, {{B, true, Policy::Always}, {C, true, Policy::Always}, {D, true, Policy::Always}}}});
    RecordingConfiguration configuration;
    configuration.throwOnReset = C;
    // The update is made here and passed in, so that its partial contents can still be looked at
    // after the throw.
    ParameterUpdate update(A);
    EXPECT_THROW(table.ApplyDependencies(configuration, update, A, false), std::bad_alloc);
    EXPECT_EQ(configuration.resets, Ids({B}));
    // C is listed although its reset failed, which shows that a dependent is entered in the update
    // before it is reset. D is never reached.
    EXPECT_EQ(update.GetDependentParameters(), Ids({B, C}));
}

// A repeated id keeps the place of its first appearance: 3, 1, 3, 2, 1 becomes 3, 1, 2.
TEST(DependencyEngine, UpdateListsEachDependentOnce)
{
    ParameterUpdate update(5);
    for (int id : {3, 1, 3, 2, 1})
        update.AddDependentParameter(id);
    EXPECT_EQ(update.GetDependentParameters(), Ids({3, 1, 2}));
}

namespace {

// Turns each serializer call into one line of text, so a test can compare the whole sequence,
// including where the array begins and ends.
class RecordingSerializer : public ISerializer
{
public:
    void BeginArray(const std::string& key) override { calls.push_back("begin " + key); }
    void EndArray() override { calls.push_back("end"); }
    void WriteValue(const std::string& key, const std::string& value) override
    {
        calls.push_back("value " + key + "=" + value);
    }
    void WriteArrayValue(const std::string& value) override { calls.push_back("item " + value); }

    std::vector<std::string> calls;
};

} // namespace

// Ids are written as their URIs, with the updated parameter first and the dependents in the order
// they were added.
TEST(ParameterUpdateSerialize, WritesTheUpdatedParameterThenTheArray)
{
    ParameterUpdate update(CFG_PARAM_VIDEO_MODE);
    update.AddDependentParameter(CFG_PARAM_VIDEO_FX_DURATION);
    update.AddDependentParameter(CFG_PARAM_QS_GRIDVALUE_13);
    RecordingSerializer serializer;
    update.Serialize(serializer);
    EXPECT_EQ(serializer.calls, (std::vector<std::string>{
                                    "value UpdatedParameter=/video/resolution",
                                    "begin DependentParameters",
                                    "item /operation/playlist/video/effectduration",
                                    "item /monitoring/multiviewer/1/gridvalues/13",
                                    "end",
                                }));

    // Without dependents the array is still begun and ended, so a reader finds the key in both
    // cases.
    RecordingSerializer empty;
    ParameterUpdate(CFG_PARAM_VIDEO_MODE).Serialize(empty);
    EXPECT_EQ(empty.calls, (std::vector<std::string>{"value UpdatedParameter=/video/resolution",
                                                     "begin DependentParameters", "end"}));
}

// The id 999999 has no URI. The exception comes when that item's turn arrives: the item before it
// is already written, the one after it is not, and the array is left without its end.
TEST(ParameterUpdateSerialize, IdWithoutUriRaisesAfterTheEarlierItems)
{
    ParameterUpdate update(CFG_PARAM_VIDEO_MODE);
    update.AddDependentParameter(CFG_PARAM_VIDEO_FX_DURATION);
    update.AddDependentParameter(999999);
    update.AddDependentParameter(CFG_PARAM_QS_GRIDVALUE_13);
    RecordingSerializer serializer;
    EXPECT_THROW(update.Serialize(serializer), UnkownParameterException);
    EXPECT_EQ(serializer.calls, (std::vector<std::string>{
                                    "value UpdatedParameter=/video/resolution",
                                    "begin DependentParameters",
                                    "item /operation/playlist/video/effectduration",
                                }));

    // The URI of the updated parameter is looked up before the first write, so here the serializer
    // receives nothing at all.
    RecordingSerializer first;
    EXPECT_THROW(ParameterUpdate(999999).Serialize(first), UnkownParameterException);
    EXPECT_TRUE(first.calls.empty());
}

// ---- The table -----------------------------------------------------------------

TEST(DependencyTable, Figures)
{
    // Walks the whole real table once to gather the totals compared below. Any row added to or
    // removed from the table changes these numbers, and they must be updated with it.
    const auto& sources = ConfigurationDependencies::GetInstance()->GetDependencies();
    std::size_t edges = 0, largest = 0;
    std::set<int> dependents;
    std::map<int, int> policies;
    for (const auto& [source, block] : sources) {
        EXPECT_TRUE(CConfigModel::Definitions().IsValid(static_cast<std::uint32_t>(source))) << source;
        const auto& map = block.GetDependentParameters();
        edges += map.size();
        largest = std::max(largest, map.size());
        for (const auto& [dependent, edge] : map) {
            // A set, because many sources share dependents: 2233 edges lead to 378 different
            // parameters.
            dependents.insert(dependent);
            ++policies[edge.policy];
            EXPECT_TRUE(edge.alwaysReported) << source << " -> " << dependent;
            EXPECT_TRUE(CConfigModel::Definitions().IsValid(static_cast<std::uint32_t>(dependent))) << dependent;
            // What the walk relies on to stop: a reset never leads further.
            if (edge.policy != Policy::Never) {
                // A dependent that can be reset must not be a source itself. This bounds the walk
                // to one level and rules out cycles through the real table.
                EXPECT_EQ(sources.count(dependent), 0u) << source << " -> " << dependent;
            }
        }
    }
    EXPECT_EQ(sources.size(), 86u);
    EXPECT_EQ(edges, 2233u);
    EXPECT_EQ(dependents.size(), 378u);
    EXPECT_EQ(largest, 154u);
    // The three counts add up to the 2233 edges (2095 + 92 + 46), so no edge of the real table
    // uses IfSourceReset.
    EXPECT_EQ(policies, (std::map<int, int>{{Policy::Never, 2095}, {Policy::Always, 92}, {Policy::IfInvalid, 46}}));
    EXPECT_EQ(sources.at(CFG_PARAM_VIDEO_STANDARD).GetDependentParameters().size(), 58u);
    EXPECT_EQ(sources.at(CFG_PARAM_VIDEO_MODE).GetDependentParameters().size(), 48u);
    // This is the row with the largest count, 154, found above.
    EXPECT_EQ(sources.at(CFG_PARAM_NB_RECORDER).GetDependentParameters().size(), 154u);
}

// Follows one write through the real table: 48 dependents are listed, but just nine of them are
// reset or validated.
TEST(DependencyTable, VideoModeWorkedExample)
{
    RecordingConfiguration configuration;
    // A code above the error limit of 12544 makes this one parameter, id 7113, invalid. The others
    // validate with 0.
    configuration.codes[CFG_PARAM_SD_VITC_TC_PGM_3] = 12600;
    ParameterUpdate const update =
        ConfigurationDependencies::ApplyDependenciesWhenSet(configuration, CFG_PARAM_VIDEO_MODE);
    const std::vector<int>& listed = update.GetDependentParameters();
    ASSERT_EQ(listed.size(), 48u);
    // The list is sorted because siblings are visited by id and no reset here leads to a deeper
    // level that could interleave other ids.
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
    EXPECT_EQ(std::vector<int>(listed.begin(), listed.begin() + 8), Ids({48, 50, 51, 56, 58, 60, 73, 273}));
    EXPECT_EQ(listed.back(), 25327);
    // 73 and 1179 are reset without being asked for validity, while 873 and 7111 to 7116 are
    // validated first. Only 7113 fails, so its reset follows its own validation and comes before
    // that of 7114.
    EXPECT_EQ(configuration.log, (std::vector<std::string>{"R73", "V873", "R1179", "V7111", "V7112", "V7113",
                                                            "R7113", "V7114", "V7115", "V7116"}));
}

// Compares the number of listed dependents and the exact resets for selected sources. Validations
// are not compared here.
TEST(DependencyTable, RowsOfTheTable)
{
    struct Case
    {
        int written;
        std::map<int, std::int32_t> codes;
        std::size_t listed;
        std::vector<int> resets;
    };
    // The expected resets must be in id order, which is why the private recording parameter stands
    // ahead of 3000 to 3011.
    std::vector<int> diskShares, recTypes{CFG_PARAM_SPYV_REC_PRIVATE};
    for (int id = 2900; id <= 2911; ++id)
        diskShares.push_back(id);
    for (int id = 3000; id <= 3011; ++id)
        recTypes.push_back(id);
    // The third case differs from the second by one invalid port: the port is then reset, yet the
    // count stays 8, because in the real table an edge is reported whether or not it causes a
    // reset.
    Case const cases[] = {
        {CFG_PARAM_NB_RECORDER, {}, 154, diskShares},
        {CFG_PARAM_PLAY_CTRL_3, {}, 8, {}},
        {CFG_PARAM_PLAY_CTRL_3, {{CFG_PARAM_PLAY_PORT_3, 15107}}, 8, {CFG_PARAM_PLAY_PORT_3}},
        {CFG_PARAM_SPYV_REC_CAMERA_COUNT, {}, 18, recTypes},
        {CFG_PARAM_SPYV_REC_PARITY, {}, 18, recTypes},
        {CFG_PARAM_REC_DISKUSE_1, {}, 0, {}},
        {CFG_PARAM_RS422_RESOURCE_3, {}, 72, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        RecordingConfiguration configuration;
        configuration.codes = c.codes;
        ParameterUpdate const update = ConfigurationDependencies::ApplyDependenciesWhenSet(configuration, c.written);
        EXPECT_EQ(update.GetDependentParameters().size(), c.listed);
        EXPECT_EQ(configuration.resets, c.resets);
    }

    RecordingConfiguration configuration;
    EXPECT_EQ(ConfigurationDependencies::ApplyDependenciesWhenSet(configuration, CFG_PARAM_PLAY_CTRL_3)
                  .GetDependentParameters(),
              Ids({1300, 1301, 1302, 1303, 1304, 1305, 1402, 1502}));
}

// Dropping the instance first makes the threads below compete for building it, whatever earlier
// tests have already used.
TEST(DependencyTable, FirstUseIsSafeAndDeleteRebuilds)
{
    ConfigurationDependencies::DeleteInstance();
    // Sized before the threads start, so each thread writes its own element and no lock is needed.
    std::vector<ConfigurationDependencies*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = ConfigurationDependencies::GetInstance(); });
    for (std::thread& t : threads)
        t.join();
    for (ConfigurationDependencies* table : seen)
        EXPECT_EQ(table, seen[0]);
    EXPECT_EQ(seen[0]->GetDependencies().size(), 86u);
    // The pointers in seen dangle from here on. Deleting requires that no other thread is using
    // the table.
    ConfigurationDependencies::DeleteInstance();
    EXPECT_EQ(ConfigurationDependencies::GetInstance()->GetDependencies().size(), 86u);
}

}  // namespace DependencyEngineTestsCases
}  // namespace
