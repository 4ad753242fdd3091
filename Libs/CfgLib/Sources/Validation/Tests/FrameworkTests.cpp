/*
 * Exercises the validation framework from the bottom up: paths split into segments, scopes built
 * from paths, validators that walk rules, and the builders that select registered rules by scope.
 * Small stub rules return fixed codes, and those for single parameters also log their runs in the
 * shared vector calls, so a case has to clear it before checking which rules ran. The builder case
 * works on static registries, which it saves, empties and puts back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Dependencies/ConfigurationException.h"
#include "ParameterStore/ConfigControl.h"
#include "Validation/ConfigurationValidatorBuilder.h"
#include "Validation/ParameterValidatorBuilder.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace FrameworkTestsCases {

using namespace Qrv::Tavrolix::Configuration;
using namespace Qrv::Tavrolix::Configuration::Validation;

namespace {

// Returns the segments by value, because the Uri is a temporary that is gone when the function
// returns.
std::vector<std::string> SegmentsOf(const char* text)
{
    return Uri(text).Segments();
}

// Rules record which of them ran.
std::vector<int> calls;

// Code 1 is low but not zero, which is enough to stop a parameter validator before RuleTwo gets
// its turn.
RuleCode RuleOne(const CConfigControl&, unsigned int)
{
    calls.push_back(1);
    return 1;
}
RuleCode RuleTwo(const CConfigControl&, unsigned int)
{
    calls.push_back(2);
    return 12600;
}
// Logs 100 plus the position, so an array rule cannot be mistaken for RuleOne or RuleTwo and the
// log shows which element was asked for: 103 means position 3.
RuleCode ArrayRule(const CConfigControl&, unsigned int position, unsigned int value)
{
    calls.push_back(100 + static_cast<int>(position));
    return value == 0 ? 0 : 15107;
}
// 12543 is the highest code that a configuration validator passes over; Error below returns 12544,
// the lowest that stops it.
Result Warning(const CConfigControl&)
{
    return Result(12543, ParameterIdentifiers(CFG_PARAM_NB_USER));
}
Result Error(const CConfigControl&)
{
    return Result(12544, ParameterIdentifiers(CFG_PARAM_NB_PLAYER));
}
// Carries a parameter although its code is passed over, so the test can check that the final
// result drops it.
Result Success(const CConfigControl&)
{
    return Result(1, ParameterIdentifiers(CFG_PARAM_NB_RECORDER));
}
// A negative code must count as low. The low 16 bits of -5 read as unsigned are 65531, so a
// comparison on those bits would wrongly treat it as an error.
Result Negative(const CConfigControl&)
{
    return Result(-5, ParameterIdentifiers(CFG_PARAM_NB_RECORDER));
}

} // namespace

// The leading slash yields an empty first segment, while a trailing slash adds none. Hence "/" has
// one empty segment and the empty text has no segments, which is why the two compare unequal.
TEST(Uri, ParsesIntoLowerCaseSegments)
{
    EXPECT_EQ(SegmentsOf("/production/channels/inputs"),
              (std::vector<std::string>{"", "production", "channels", "inputs"}));
    EXPECT_EQ(SegmentsOf("/Production/Video/"), (std::vector<std::string>{"", "production", "video"}));
    EXPECT_EQ(SegmentsOf("/"), (std::vector<std::string>{""}));
    EXPECT_TRUE(SegmentsOf("").empty());
    EXPECT_TRUE(Uri("/PRODUCTION/video/") == Uri("/production/video"));
    EXPECT_FALSE(Uri("") == Uri("/"));
}

TEST(Uri, RefusesMalformedTexts)
{
    // The texts cover a missing leading slash, a doubled slash alone and inside a path, and a
    // space before the first slash.
    for (const char* text : {"production", "//", "/a//b", " /a"}) {
        try {
            Uri const uri{std::string(text)};
            // Reached only if the constructor did not throw. ADD_FAILURE does not end the test, so
            // the remaining texts are still tried.
            ADD_FAILURE() << text;
        } catch (const ConfigurationException& e) {
            EXPECT_EQ(e.GetMessage(), "Invalid URI format") << text;
            EXPECT_EQ(e.GetTypeName(), "ConfigurationException");
        }
    }
}

TEST(Uri, StartsWithComparesWholeSegments)
{
    Uri const channels("/production/channels");
    Uri const inputs("/production/channels/inputs");
    EXPECT_FALSE(channels.StartsWith(inputs));
    EXPECT_TRUE(inputs.StartsWith(channels));
    // "/" is the single empty segment that every absolute path begins with, and the empty path
    // below has nothing to compare, so both are prefixes.
    EXPECT_TRUE(inputs.StartsWith(Uri("/")));
    EXPECT_TRUE(inputs.StartsWith(Uri("")));
    // As plain text this path does begin with the other; it fails because channelsx and channels
    // differ as whole segments.
    EXPECT_FALSE(Uri("/production/channelsx").StartsWith(channels));
}

// IsInScope asks whether at least one area of the scope contains the path; IsScopeIn asks whether
// the path contains all areas of the scope. "/production" fails the second test because
// "/hardware" lies outside it.
TEST(Scope, InAndOut)
{
    Scope const scope(std::vector<Uri>{Uri("/production/video"), Uri("/hardware")});
    EXPECT_TRUE(scope.IsInScope(Uri("/hardware/boards")));
    EXPECT_FALSE(scope.IsInScope(Uri("/production")));
    EXPECT_FALSE(scope.IsScopeIn(Uri("/production")));
    EXPECT_TRUE(scope.IsScopeIn(Uri("/")));
    Scope const empty(std::vector<Uri>{});
    // With no areas, nothing can contain the path, whereas the demand on all areas holds
    // trivially.
    EXPECT_FALSE(empty.IsInScope(Uri("/")));
    EXPECT_TRUE(empty.IsScopeIn(Uri("/production")));
    EXPECT_TRUE(scope == Scope(std::vector<Uri>{Uri("/production/video"), Uri("/hardware")}));
}

TEST(ParameterValidator, ArrayRulesWinAndTheFirstNonZeroCodeStops)
{
    CConfigControl const store;
    std::unordered_map<int, ParameterRules> rules;
    rules[CFG_PARAM_NB_USER].AddRule(ParameterRule{&RuleOne, CFG_PARAM_NB_USER, ParameterIdentifiers(CFG_PARAM_NB_USER)});
    rules[CFG_PARAM_NB_USER].AddRule(ParameterRule{&RuleTwo, CFG_PARAM_NB_USER, ParameterIdentifiers(CFG_PARAM_NB_USER)});
    // A parameter rule on an identifier that an array rule covers is hidden.
    rules[CFG_PARAM_RS422_RESOURCE_4].AddRule(
        ParameterRule{&RuleTwo, CFG_PARAM_RS422_RESOURCE_4, ParameterIdentifiers(CFG_PARAM_RS422_RESOURCE_4)});
    ParameterIdentifiers run;
    for (unsigned id = CFG_PARAM_RS422_RESOURCE_1; id <= CFG_PARAM_RS422_RESOURCE_6; ++id)
        run.Add(static_cast<CONFIGPARAM>(id));
    // One rule set is shared by all six identifiers, so a lookup by any of them finds the same
    // rule; the position is the identifier's distance from the start of the run.
    auto arrays = std::make_shared<ParameterArrayRules>();
    arrays->AddRule(ParameterArrayRule{CFG_PARAM_RS422_RESOURCE_1, CFG_PARAM_RS422_RESOURCE_6, &ArrayRule, run});
    std::unordered_map<int, std::shared_ptr<ParameterArrayRules>> arrayRules;
    for (unsigned id = CFG_PARAM_RS422_RESOURCE_1; id <= CFG_PARAM_RS422_RESOURCE_6; ++id)
        arrayRules[static_cast<int>(id)] = arrays;
    ParameterValidator const validator(rules, arrayRules);

    calls.clear();
    Result r = validator.Validate(store, CFG_PARAM_NB_USER, 3);
    EXPECT_EQ(r.GetCode(), 1);  // a code below 12544 still stops the walk
    EXPECT_EQ(calls, std::vector<int>{1});
    EXPECT_EQ(r.GetParameters().identifiers, std::vector<CONFIGPARAM>{CFG_PARAM_NB_USER});

    calls.clear();
    // The fourth identifier is position 3, hence 103 in the log. The absence of 2 shows that the
    // hidden parameter rule did not run, and only the identifier asked for is blamed, not the
    // whole run.
    r = validator.Validate(store, CFG_PARAM_RS422_RESOURCE_4, 5);
    EXPECT_EQ(r.GetCode(), 15107);
    EXPECT_EQ(calls, std::vector<int>{103});
    EXPECT_EQ(r.GetParameters().identifiers, std::vector<CONFIGPARAM>{CFG_PARAM_RS422_RESOURCE_4});

    calls.clear();
    // The array rule accepts 0, and the hidden rule still does not step in; it would have returned
    // 12600.
    r = validator.Validate(store, CFG_PARAM_RS422_RESOURCE_4, 0);
    EXPECT_EQ(r.GetCode(), 0);
    EXPECT_TRUE(r.GetParameters().Empty());

    // An identifier without any rule passes whatever its value.
    r = validator.Validate(store, CFG_PARAM_NB_PLAYER, 99);
    EXPECT_EQ(r.GetCode(), 0);
    EXPECT_TRUE(r.GetParameters().Empty());
}

TEST(ConfigurationValidator, PassesOverCodesUpTo12543)
{
    CConfigControl const store;
    struct Case
    {
        std::vector<Rule> rules;
        std::int32_t code;
        std::vector<CONFIGPARAM> blamed;
    };
    // Every row ends in either the first code of at least 12544 with its parameters or a plain 0
    // that blames nothing, even when a passed-over rule had named parameters.
    const Case cases[] = {
        {{{&Warning}, {&Error}}, 12544, {CFG_PARAM_NB_PLAYER}},
        {{{&Success}, {&Warning}}, 0, {}},
        {{{&Negative}, {&Error}, {&Warning}}, 12544, {CFG_PARAM_NB_PLAYER}},
        {{}, 0, {}},
    };
    for (const Case& c : cases) {
        Result const r = ConfigurationValidator(c.rules).Validate(store);
        EXPECT_EQ(r.GetCode(), c.code);
        EXPECT_EQ(r.GetParameters().identifiers, c.blamed);
    }
}

TEST(ValidatorBuilders, RegistriesSelectByScope)
{
    ParameterValidatorBuilder const parameters;
    ConfigurationValidatorBuilder const configurations;
    // Pins the number of registered configuration rules, so adding or removing a registration
    // means changing this figure.
    EXPECT_EQ(ConfigurationValidatorBuilder::rules.size(), 63u);
    // The registration below works on an empty parameter registry, put back
    // as it was at the end.
    auto const savedRules = ParameterValidatorBuilder::rules;
    auto const savedArrayRules = ParameterValidatorBuilder::arrayRules;
    // The registries are static, hence shared with everything else in the process; the copies
    // above are what allows them to be emptied here.
    ParameterValidatorBuilder::rules.clear();
    ParameterValidatorBuilder::arrayRules.clear();

    ScopedRule const video(Scope(Uri("/production/video")), Rule{&Error});
    ScopedRule const videoAndHardware(Scope(std::vector<Uri>{Uri("/production/video"), Uri("/hardware")}), Rule{&Error});
    Uri const production("/production");
    Uri const inputs("/production/channels/inputs");
    ScopedRule const channels(Scope(Uri("/production/channels")), Rule{&Error});
    // A null area selects the rule regardless of its scope. With an area, the flag decides how
    // much of the scope must lie inside it: true asks for all of it, false for at least one part.
    EXPECT_TRUE(configurations.IsRuleInSet(video, nullptr, true));
    EXPECT_TRUE(configurations.IsRuleInSet(video, &production, true));
    EXPECT_TRUE(configurations.IsRuleInSet(video, &production, false));
    EXPECT_FALSE(configurations.IsRuleInSet(videoAndHardware, &production, true));
    EXPECT_TRUE(configurations.IsRuleInSet(videoAndHardware, &production, false));
    // This scope is wider than the area asked about, so no part of it lies inside and both flag
    // values leave the rule out.
    EXPECT_FALSE(configurations.IsRuleInSet(channels, &inputs, true));
    EXPECT_FALSE(configurations.IsRuleInSet(channels, &inputs, false));

    // A registered array rule reaches every identifier of its run; a reversed
    // run registers nothing.
    ParameterValidatorBuilder::AddArrayRule(CFG_PARAM_RS422_RESOURCE_1, CFG_PARAM_RS422_RESOURCE_6, &ArrayRule,
                                            Uri("/production/channels/rs422"));
    ParameterValidatorBuilder::AddArrayRule(CFG_PARAM_RS422_RESOURCE_6, CFG_PARAM_RS422_RESOURCE_1, &ArrayRule,
                                            Uri("/production"));
    ParameterValidatorBuilder::AddRule(CFG_PARAM_NB_USER, &RuleTwo, Uri("/production"));
    ASSERT_EQ(ParameterValidatorBuilder::arrayRules.size(), 1u);
    CConfigControl const store;
    std::unique_ptr<ParameterValidator> const all(parameters.CreateParameterValidator());
    calls.clear();
    EXPECT_EQ(all->Validate(store, CFG_PARAM_RS422_RESOURCE_6, 1).GetCode(), 15107);
    EXPECT_EQ(calls, std::vector<int>{105});
    EXPECT_EQ(all->Validate(store, CFG_PARAM_NB_USER, 1).GetCode(), 12600);
    // The array rule's scope, /production/channels/rs422, is narrower than the area and does not
    // hold it, so the rule is kept. The scope /production does hold the area, so RuleTwo is left
    // out and the code is 0.
    std::unique_ptr<ParameterValidator> const outside(
        parameters.CreateParameterValidatorOutsideScope(Uri("/production/channels")));
    // Outside an area: every rule whose scope does not hold that area.
    EXPECT_EQ(outside->Validate(store, CFG_PARAM_RS422_RESOURCE_6, 1).GetCode(), 15107);
    EXPECT_EQ(outside->Validate(store, CFG_PARAM_NB_USER, 1).GetCode(), 0);
    // Here a rule's scope must lie within the area: rs422 does, while /production is wider and
    // drops out. The array rule is thus selected both inside and outside the same area.
    std::unique_ptr<ParameterValidator> const inside(
        parameters.CreateParameterValidatorInScope(Uri("/production/channels")));
    EXPECT_EQ(inside->Validate(store, CFG_PARAM_RS422_RESOURCE_6, 1).GetCode(), 15107);
    EXPECT_EQ(inside->Validate(store, CFG_PARAM_NB_USER, 1).GetCode(), 0);
    ParameterValidatorBuilder::arrayRules = savedArrayRules;
    ParameterValidatorBuilder::rules = savedRules;
}

TEST(Result, CallersTestTheLow16Bits)
{
    // The full code is 65536 + 12544 = 78080; its low 16 bits are 12544, and that reduced value
    // makes it an error.
    Result const r(0x10000 + 12544, ParameterIdentifiers());
    EXPECT_EQ(r.GetReturnCode(), 12544);
    EXPECT_TRUE(r.IsError());
    EXPECT_FALSE(Result().IsError());
    EXPECT_EQ(Result().GetCode(), 0);
}

}  // namespace FrameworkTestsCases
}  // namespace
