/*
 * Checks validation results and the prioritised sets that collect them, then the user groups,
 * permissions and parameter lookups used around them. In a set, failures come before successes and
 * a lower number is more urgent. The lookup cases register a rule whose body records what it sees,
 * run the tree's validation to trigger it, and compare the records afterwards. Permissions start
 * as granted and change when computed for a group.
 */
#include <gtest/gtest.h>

#include "ConfigurationFixture.hpp"
#include "Qrv/Configuration/PermissionDefinition.hpp"
#include "Qrv/Configuration/UserGroups.hpp"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ValidationResultsTestsCases {

using namespace Fixture;

namespace {

// Builds a failure, since a result made with a message is invalid. Lower priority numbers rank
// first.
PrioritizedValidationResult Failure(const char* message, int priority)
{
    return PrioritizedValidationResult(ValidationResult(message), priority);
}

// Writes a success as a visible marker, because its own message is empty and would be hard to tell
// apart in a failed comparison. The set's iteration order is kept, so tests can check ranking too.
std::vector<std::string> Messages(const ValidationResults& results)
{
    std::vector<std::string> messages;
    for (const auto& result : results)
        messages.push_back(result.IsValid() ? "<success>" : result.GetMessage());
    return messages;
}

} // namespace

TEST(ConfigurationValidationResults, OneFailurePerPriorityFirstOneStays)
{
    ValidationResults results;
    results.Add(Failure("first", 5));
    // A second failure at priority 5 is dropped, not appended or swapped in. The one at priority 3
    // below has a free place and becomes the highest.
    results.Add(Failure("second", 5));
    EXPECT_EQ(Messages(results), std::vector<std::string>{"first"});
    results.Add(Failure("urgent", 3));
    EXPECT_EQ(results.HighestPriorityValidationResult().GetMessage(), "urgent");
    EXPECT_FALSE(results);
    EXPECT_FALSE(results.IsValid());
}

TEST(ConfigurationValidationResults, Successes)
{
    ValidationResults empty;
    // Adding a success leaves the set empty, while constructing a set from one, as below, stores
    // it. Both sets count as valid, so validity does not tell whether a set is empty.
    empty.Add(PrioritizedValidationResult(ValidationResult()));
    EXPECT_TRUE(empty.Empty());
    EXPECT_TRUE(empty);

    ValidationResults direct{PrioritizedValidationResult(ValidationResult())};
    EXPECT_TRUE(direct);
    EXPECT_FALSE(direct.Empty());

    ValidationResults target;
    // Merging filters successes just as adding does, so the one stored in the source does not
    // reach the target.
    target.Merge(std::move(direct));
    EXPECT_TRUE(target.Empty());
}

TEST(ConfigurationValidationResults, OrderAndIteration)
{
    // Starts from a stored success at priority 0 to show that it still ends up last: the failures
    // at 0 and 2 both go ahead of it.
    ValidationResults results{PrioritizedValidationResult(ValidationResult(), 0)};
    results.Merge(ValidationResults(Failure("two", 2)));
    results.Merge(ValidationResults(Failure("zero", 0)));
    EXPECT_EQ(Messages(results), (std::vector<std::string>{"zero", "two", "<success>"}));
    // One failure is enough to make the whole set invalid, even with a success in it.
    EXPECT_FALSE(results);
    std::vector<std::string> reversed;
    for (auto it = results.crbegin(); it != results.crend(); ++it)
        reversed.push_back(it->IsValid() ? "<success>" : it->GetMessage());
    EXPECT_EQ(reversed, (std::vector<std::string>{"<success>", "two", "zero"}));

    // Validity is compared before priority, so a failure at 9 still sorts ahead of a success at 0.
    EXPECT_TRUE(Failure("a", 9) < PrioritizedValidationResult(ValidationResult(), 0));
    EXPECT_TRUE(Failure("a", 1) < Failure("b", 2));
    // With equal priorities neither result is less than the other, and the messages play no part.
    // This is what makes two failures of one priority compete for the same place in a set.
    EXPECT_FALSE(Failure("a", 1) < Failure("b", 1));
    EXPECT_TRUE(Failure("a", 1) <= Failure("b", 1));
}

TEST(ConfigurationValidationResults, EmptySetAnswersTheSharedSuccess)
{
    const ValidationResults empty;
    const PrioritizedValidationResult& highest = empty.HighestPriorityValidationResult();
    EXPECT_TRUE(highest.IsValid());
    EXPECT_EQ(highest.GetMessage(), "");
    EXPECT_TRUE(highest.GetParameters().empty());
    EXPECT_EQ(highest.GetPriority(), 0);
    ValidationResults mutableEmpty;
    // Compares addresses: separate empty sets, const or not, must hand out the same shared success
    // object.
    EXPECT_EQ(&mutableEmpty.HighestPriorityValidationResult(), &highest);
}

TEST(ConfigurationValidationResult, Constructors)
{
    ValidationResult success;
    EXPECT_TRUE(success.IsValid());
    ValidationResult plain("bad");
    EXPECT_FALSE(plain.IsValid());
    EXPECT_TRUE(plain.GetParameters().empty());
    ValidationResult uris("bad", std::vector<URI>{URI("/a"), URI("/b")});
    EXPECT_EQ(uris.GetParameters().size(), 2u);

    auto tree = MakeTree(1, 1);
    const Parameter& a = At<IntegerParameterNode>(*tree, "/multiviewers/layout");
    const Parameter& b = At<BooleanParameterNode>(*tree, "/multiviewers/enabled");
    const Parameter& c = At<EnumerationParameterNode>(*tree, "/liveip/transport");
    // The parameters have three different types and are passed as references to their common base.
    // The result records their absolute URIs in the order given, not sorted.
    ValidationResult three("bad", std::vector<std::reference_wrapper<const Parameter>>{a, b, c});
    EXPECT_EQ(Texts(three.GetParameters()),
              (std::vector<std::string>{"/cfg/multiviewers/layout", "/cfg/multiviewers/enabled", "/cfg/liveip/transport"}));
}

TEST(ConfigurationUserGroups, LastListingWins)
{
    // "bob" is listed in two groups and the later listing decides. A user in no group gets
    // "unknown" rather than an error.
    UserGroups groups({{"admin", {"alice", "bob"}}, {"legacy_conversion", {"bob"}}});
    EXPECT_EQ(groups.GetGroup("alice"), "admin");
    EXPECT_EQ(groups.GetGroup("bob"), "legacy_conversion");
    EXPECT_EQ(groups.GetGroup("carol"), "unknown");
    EXPECT_EQ(UserGroups().GetGroup("alice"), "unknown");
}

TEST(ConfigurationPermissionDefinition, AllowAndDeny)
{
    // Allow grants the listed groups and Deny grants the others. Names match by exact case, so
    // "Admin" is not "admin". A type outside the enumeration, here 7, behaves like Deny.
    struct Case {
        PermissionDefinition::Type type;
        const char* group;
        bool granted;
    } cases[] = {
        {PermissionDefinition::Allow, "admin", true},
        {PermissionDefinition::Allow, "legacy_conversion", true},
        {PermissionDefinition::Allow, "operator", false},
        {PermissionDefinition::Allow, "Admin", false},
        {PermissionDefinition::Deny, "admin", false},
        {PermissionDefinition::Deny, "operator", true},
        {static_cast<PermissionDefinition::Type>(7), "operator", true},
        {static_cast<PermissionDefinition::Type>(7), "admin", false},
    };
    for (const Case& c : cases) {
        PermissionDefinition definition(c.type, {"admin", "legacy_conversion"});
        EXPECT_TRUE(definition.GetPermission()->IsGranted()) << "granted until computed";
        definition.Compute(c.group);
        EXPECT_EQ(definition.GetPermission()->IsGranted(), c.granted) << c.group;
    }

    // A copy shares the permission: computing one changes every parameter.
    PermissionDefinition definition(PermissionDefinition::Allow, {"admin"});
    PermissionDefinition copy(definition);
    // The flag gets its permission from the first definition, but the computation below runs on
    // the copy. Since "operator" is not in the allowed list, the flag loses its permission and
    // refuses the new value.
    BooleanParameterNode flag(URI::NodeID("f"), false, definition.GetPermission());
    copy.Compute("operator");
    EXPECT_FALSE(flag.IsPermissionGranted());
    EXPECT_FALSE(flag.SetValue(true));
}

TEST(ConfigurationInvolvedParameters, AliasLookups)
{
    auto tree = MakeTree(2, 2);
    // The records live outside the rule because it runs once for each of the two outputs. Three
    // caught errors per run make the six expected below.
    std::vector<std::string> failures;
    std::vector<std::size_t> sizes;
    std::vector<std::string> aggregated;
    AddInterRule(
        *tree, {{"/channels/outs/{l}/name", "name"}},
        {{"/channels/outs/{l}/audio/streams/[n]/channelcount", "counts"}, {"/liveip/transport", "transport"}},
        [&](const InvolvedParameters& involved) {
            // An alias that stands for several parameters cannot be read through the single
            // lookup. The error is caught inside the rule so that the remaining lookups still run.
            failures.push_back(ErrorOf([&] { involved.GetDependorParameter("counts"); }));
            failures.push_back(ErrorOf([&] { involved.GetDependorParameter("nothing"); }));
            failures.push_back(ErrorOf([&] { involved.GetDependentParameter("nothing"); }));
            EXPECT_EQ(involved.GetDependentParameter("name").AsString().GetValue(), "out");
            // With a single dependent alias the name can be left out.
            EXPECT_EQ(involved.GetDependentParameter().AsString().GetValue(), "out");
            EXPECT_EQ(involved.GetDependorParameter("transport").AsEnumeration().GetValue(), "udp");
            // The sizes count aliases, not matched parameters: "name" gives 1, and "counts" with
            // "transport" gives 2, although "counts" alone covers two streams.
            sizes.push_back(involved.GetAggregatedDependentParameterSize());
            sizes.push_back(involved.GetAggregatedDependorParameterSize());
            for (auto it = involved.GetAggregatedDependorParameterCBegin("counts");
                 it != involved.GetAggregatedDependorParameterCEnd("counts"); it++)
                aggregated.push_back(std::to_string(it->AsInteger().GetValue()));
            // An unknown alias gives an empty range here, whereas the single lookups above throw
            // for it.
            EXPECT_EQ(involved.GetAggregatedDependorParameterCBegin("nothing"),
                      involved.GetAggregatedDependorParameterCEnd("nothing"));
            EXPECT_EQ(involved.GetInstantiatedTemplatedNode("n"), "");
            ValidationResult result("counts", involved.GetAggregatedDependorParameterCBegin("counts"),
                                    involved.GetAggregatedDependorParameterCEnd("counts"));
            EXPECT_EQ(result.GetParameters().size(), 2u);
            return ValidationResult();
        },
        0);
    EXPECT_TRUE(tree->ValidateInterParameterRules());
    // Stops the test on a wrong count, because the lines below index into the list.
    ASSERT_EQ(failures.size(), 6u);
    EXPECT_EQ(failures[0], "AggregatedDependorParameterAlias [accessible via GetAggregatedDependorParameter]");
    EXPECT_EQ(failures[1], "Unknown parameter alias");
    EXPECT_EQ(failures[2], "Unknown parameter alias");
    EXPECT_EQ(sizes, (std::vector<std::size_t>{1, 2, 1, 2}));
    EXPECT_EQ(aggregated, (std::vector<std::string>{"2", "2", "2", "2"}));
}

TEST(ConfigurationInvolvedParameters, AggregatedDependentAlias)
{
    auto tree = MakeTree(1, 2);
    std::string failure;
    AddInterRule(*tree, {{"/channels/outs/1/audio/streams/[n]/enabled", "enabled"}}, {},
                 [&](const InvolvedParameters& involved) {
                     // The dependent side is aggregated this time, so both the named and the
                     // unnamed lookup have to fail, each with its own message.
                     failure = ErrorOf([&] { involved.GetDependentParameter("enabled"); });
                     EXPECT_EQ(ErrorOf([&] { involved.GetDependentParameter(); }), "Aggregated alias");
                     return ValidationResult();
                 },
                 0);
    tree->ValidateInterParameterRules();
    // Also shows that the rule ran: the text would still be empty otherwise.
    EXPECT_EQ(failure, "AggregatedDependentParameterAlias [accessible via GetAggregatedDependentParameter]");
}

}  // namespace ValidationResultsTestsCases
}  // namespace
