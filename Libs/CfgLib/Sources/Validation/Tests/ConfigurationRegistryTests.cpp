// The configuration rule registry: its rows and scopes, the selection by
// area, and the first refusal deciding a whole configuration.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>

#include "Qrv/Sim/NetworkConfigurationDaemonRoot.hpp"
#include "Validation/AudioConfigurationValidator.h"
#include "Validation/ChannelsConfigurationValidator.h"
#include "Validation/ChannelsControllersValidator.h"
#include "Validation/ConfigurationValidatorBuilder.h"
#include "Validation/NetworkConfigurationValidator.h"
#include "Validation/SPYVConfigurationValidator.h"
#include "Validation/Tests/ValidationTestSupport.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ConfigurationRegistryTestsCases {

using namespace Qrv::Tavrolix::Configuration::Validation;
using namespace Qrv::Tavrolix::Configuration::Validators;
using namespace ValidationTestSupport;

namespace {

// Expands inclusive ranges into a set of row numbers: {{1, 2}, {4, 7}} becomes 1, 2, 4, 5, 6, 7. A
// single row is written with the same number twice.
std::set<int> Rows(std::initializer_list<std::pair<int, int>> ranges)
{
    std::set<int> rows;
    for (auto [first, last] : ranges)
        for (int r = first; r <= last; ++r)
            rows.insert(r);
    return rows;
}

// Rows (from 1) of the registry that a selection keeps.
std::set<int> Select(const ConfigurationValidatorBuilder& builder, const Uri* uri, bool inScope)
{
    // The builder's own membership test decides, so this shows which rows a created validator
    // should consult. The table is static and counted from 0, hence the added 1.
    std::set<int> rows;
    for (std::size_t i = 0; i < ConfigurationValidatorBuilder::rules.size(); ++i)
        if (builder.IsRuleInSet(ConfigurationValidatorBuilder::rules[i], uri, inScope))
            rows.insert(static_cast<int>(i) + 1);
    return rows;
}

// Compares the scope of a row with the given areas, order included. The row must lie between 1 and
// the table size, since the index is not checked and row 0 would wrap round.
bool HasScope(int row, const std::vector<const char*>& texts)
{
    std::vector<Uri> uris;
    for (const char* text : texts)
        uris.emplace_back(text);
    return ConfigurationValidatorBuilder::rules[static_cast<std::size_t>(row - 1)].scope == Scope(uris);
}

// Gives the rule registered at a row counted from 1, with the same unchecked index as HasScope.
ConfigurationRuleFunction Function(int row)
{
    return ConfigurationValidatorBuilder::rules[static_cast<std::size_t>(row - 1)].rule.function;
}

// Pins the table's size, uniqueness and order. Order matters because the first refusing row
// decides the result, so moving a rule can change the code reported for a configuration that
// breaks several.
TEST(ConfigurationRegistry, RowsInOrder)
{
    ConfigurationValidatorBuilder const builder;
    // An assertion rather than an expectation, because the row lookups further down index up to
    // row 63 and must not run on a shorter table.
    ASSERT_EQ(ConfigurationValidatorBuilder::rules.size(), 63u);
    // The table is shared by all builders; a second one must leave it at 63 rows instead of adding
    // its rules again.
    ConfigurationValidatorBuilder const second;
    EXPECT_EQ(ConfigurationValidatorBuilder::rules.size(), 63u);

    // Collecting the function pointers in a set drops repeats, so 63 distinct entries prove that
    // no rule is registered twice.
    std::set<ConfigurationRuleFunction> distinct;
    for (const ScopedRule& entry : ConfigurationValidatorBuilder::rules)
        distinct.insert(entry.rule.function);
    EXPECT_EQ(distinct.size(), 63u);
    // Built and tested, but not registered: it would refuse stored
    // configurations that load and run today.
    EXPECT_EQ(distinct.count(&AudioConfigurationValidator::ValidateAudioGainsOnReplicatedOutputs), 0u);

    struct Spot
    {
        int row;
        ConfigurationRuleFunction function;
        std::vector<const char*> scope;
    };
    // Sample rows spread over the table. A rule moved from one side of a listed row to the other
    // shifts that row and fails here, even though size and uniqueness still hold.
    for (const Spot& s : std::vector<Spot>{
             {1, &SPYVConfigurationValidator::ValidateSPYVConfigurationExistence,
              {"/production/video", "/production/channels/inputs/spyvrec"}},
             {3, &SPYVConfigurationValidator::ValidateChassisConstraints,
              {"/production/channels/inputs/spyvrec", "/production/video", "/hardware"}},
             {16, &ChannelsConfigurationValidator::ValidateChannelsConfiguration,
              {"/hardware", "/production/video", "/production/channels"}},
             {20, &ChannelsConfigurationValidator::ValidateChannelCount, {"/production/channels"}},
             {23, &NetworkConfigurationValidator::ValidateGigabitIPConfiguration, {"/production/network", "/hardware"}},
             {41, &ChannelsControllersValidator::ValidateChannelControllersAreDefinedOnPorts, {"/production/channels"}},
             {42, &ChannelsControllersValidator::ValidateControllersConfiguration, {"/production/channels"}},
             {45, &ChannelsControllersValidator::ValidateControllersCombinations, {"/production/channels"}},
             {46, &ChannelsConfigurationValidator::ValidateTotalRecorderStorageAllocation,
              {"/production/channels/inputs"}},
             {49, &ChannelsControllersValidator::ValidateAtLeastOnePlayerAndOneRecorderAreControlled,
              {"/production/channels"}},
         }) {
        EXPECT_EQ(Function(s.row), s.function) << "row " << s.row;
        EXPECT_TRUE(HasScope(s.row, s.scope)) << "row " << s.row;
    }
    EXPECT_TRUE(HasScope(63, {"/production/protocol/tally", "/production/channels", "/hardware"}));
    // The same three areas in another order do not match, so a scope has to be registered in
    // exactly the order expected here.
    EXPECT_FALSE(HasScope(63, {"/production/channels", "/production/protocol/tally", "/hardware"}));
}

// Covers both directions of the selection: rows inside an area and rows outside it.
TEST(ConfigurationRegistry, SelectionByArea)
{
    ConfigurationValidatorBuilder const builder;
    // Without an area there is no filter, and every row is kept.
    EXPECT_EQ(Select(builder, nullptr, true), Rows({{1, 63}}));
    struct Case
    {
        const char* uri;
        bool inScope;
        std::set<int> rows;
    };
    // Shared by two cases below, since these rows are both inside /production and outside
    // /hardware. Rows 3, 16, 23 and 63 are missing because their scopes also name /hardware.
    std::set<int> const production = Rows({{1, 2},
                                           {4, 7},
                                           {14, 14},
                                           {17, 21},
                                           {24, 24},
                                           {27, 27},
                                           {30, 35},
                                           {39, 43},
                                           {45, 46},
                                           {49, 49},
                                           {53, 54},
                                           {57, 59},
                                           {61, 62}});
    // A row is inside only if all its areas are: row 1 names video and a channel area, so it is in
    // neither the video nor the channels set but is in /production. Outside
    // /production/channels/inputs, row 20 with the enclosing /production/channels and row 46 with
    // the area itself are dropped, yet rows 1 and 3, which name the deeper spyvrec area, are kept.
    for (const Case& c : std::vector<Case>{
             {"/production/video", true, {34, 35, 39, 53, 61}},
             {"/production/channels", true, {2, 4, 7, 14, 18, 19, 20, 30, 31, 32, 40, 41, 42, 43, 45, 46, 49}},
             {"/production", true, production},
             {"/hardware", false, production},
             {"/production/channels/inputs",
              false,
              Rows({{1, 3}, {5, 6}, {8, 8}, {13, 13}, {15, 15}, {23, 26}, {34, 36}, {39, 39}, {48, 48}, {53, 53},
                    {59, 59}, {61, 61}})},
         }) {
        Uri const uri(c.uri);
        EXPECT_EQ(Select(builder, &uri, c.inScope), c.rows) << c.uri << (c.inScope ? " inside" : " outside");
    }
}

// Every validator the builder creates answers with the first of its rows
// that refuses (12544 or more), passing over lower codes; checked against
// the rules called one by one on random stores.
TEST(ConfigurationRegistry, FirstRefusalDecides)
{
    Qrv::Sim::NetworkConfigurationDaemonRoot daemon("50");
    ConfigurationValidatorBuilder const builder;
    Uri const video("/production/video");
    Uri const channels("/production/channels");
    Uri const hardware("/hardware");
    // Pairs a validator with the selection it was made from. The area is a plain pointer to one of
    // the local Uri objects above, so these must outlive the list; null stands for no area.
    struct Creator
    {
        const char* name;
        std::unique_ptr<ConfigurationValidator> validator;
        const Uri* uri;
        bool inScope;
    };
    std::vector<Creator> creators;
    // The builder hands over a raw pointer that the list entry then owns. In each entry the area
    // and the flag must repeat the call that made the validator, because the expected rows are
    // worked out from them.
    creators.push_back({"all", std::unique_ptr<ConfigurationValidator>(builder.CreateConfigurationRules()), nullptr, true});
    creators.push_back({"in video", std::unique_ptr<ConfigurationValidator>(builder.CreateConfigurationRulesInScope(video)), &video, true});
    creators.push_back({"in channels", std::unique_ptr<ConfigurationValidator>(builder.CreateConfigurationRulesInScope(channels)), &channels, true});
    creators.push_back({"outside hardware", std::unique_ptr<ConfigurationValidator>(builder.CreateConfigurationRulesOutsideScope(hardware)), &hardware, false});

    // A fixed seed gives the same sequence of stores on each run with the same library, so a
    // reported round can be repeated.
    std::mt19937 random(30);
    std::set<int> decidingRows;
    for (int round = 0; round < 40; ++round) {
        CConfigControl s(StoreTestSupport::RandomBlob(random, true), Qrv::Tavrolix::Hardware::ServerHardware(),
                         Qrv::Tavrolix::Configuration::Features());
        std::vector<Result> results;
        // Each rule runs once per store and its result sits at row minus 1, ready for all four
        // validators to be compared against.
        for (const ScopedRule& entry : ConfigurationValidatorBuilder::rules)
            results.push_back(entry.rule.function(s));
        for (const Creator& c : creators) {
            // Stays a default result when no selected row refuses, so the validator must then
            // match that and not hand on a lower code from some row.
            Result expected;
            // The set is walked in ascending order, which is the order of the table, so the first
            // hit is the row that should decide.
            for (int row : Select(builder, c.uri, c.inScope)) {
                if (results[static_cast<std::size_t>(row - 1)].GetCode() >= 12544) {
                    expected = results[static_cast<std::size_t>(row - 1)];
                    decidingRows.insert(row);
                    break;
                }
            }
            Result const actual = c.validator->Validate(s);
            EXPECT_EQ(actual.GetCode(), expected.GetCode()) << c.name << " round " << round;
            // The code alone would not tell apart two rows that refuse with the same one; the
            // blamed parameters are compared as well.
            EXPECT_EQ(actual.GetParameters(), expected.GetParameters()) << c.name << " round " << round;
        }
    }
    // The random stores are refused by more than one row.
    EXPECT_GT(decidingRows.size(), 1u);
}

} // namespace

}  // namespace ConfigurationRegistryTestsCases
}  // namespace
