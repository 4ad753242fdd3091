/*
 * Checks how integer, boolean, string and enumeration parameters accept, refuse, force, reset,
 * copy and clone their values, and which messages they give when they refuse. The tests share no
 * state: each builds its own nodes, either bare or in a tree from the fixture, so they can run in
 * any order. Where a dependency or a rule matters, it is registered on the tree first, then a
 * parameter it reads is changed and the effect is read back from the dependent one. Nodes are
 * looked up by a path without the root's name, while the URIs they report include it. Error texts
 * are compared in full, so a change of wording in the library shows up here.
 */
#include <gtest/gtest.h>

#include <typeinfo>

#include "ConfigurationFixture.hpp"
#include "Qrv/Configuration/Permission.hpp"
#include "Qrv/Configuration/PermissionDefinition.hpp"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ParameterTestsCases {

using namespace Fixture;

namespace {

// Gives a permission that refuses: it is computed for "operator", which the Allow list {"admin"}
// does not contain. The definition is local, and the shared pointer keeps the permission alive
// after it is gone.
std::shared_ptr<const Permission> Refused()
{
    PermissionDefinition definition(PermissionDefinition::Allow, {"admin"});
    definition.Compute("operator");
    return definition.GetPermission();
}

} // namespace

// The constructor takes the default, the minimum, the maximum and then an optional step, which is
// 1 when left out. A range of one value, such as [5;5], is allowed.
TEST(ConfigurationIntegerParameter, Construction)
{
    IntegerParameterNode single(URI::NodeID("n"), 5, 5, 5);
    EXPECT_EQ(single.GetValue(), 5);
    EXPECT_EQ(single.GetStaticMetadata().step, 1);
    // The default 50 lies outside [10;0] as well, so the message shows that the empty range is
    // detected before the default is looked at.
    EXPECT_EQ(ErrorOf([] { IntegerParameterNode(URI::NodeID("n"), 50, 10, 0); }), "At least one value shall be valid");
    EXPECT_EQ(ErrorOf([] { IntegerParameterNode(URI::NodeID("n"), 11, 0, 10); }), "Default value not in bounds");
    // ErrorOf gives an empty text when nothing is thrown, so this line expects 29 in [25;30] to
    // construct normally.
    EXPECT_EQ(ErrorOf([] { IntegerParameterNode(URI::NodeID("n"), 29, 25, 30); }), "");
    // The step is kept as given and the default need not fit it: counted from -5 in steps of 7,
    // the range holds -5 and 2, yet the default 0 is accepted.
    EXPECT_EQ(IntegerParameterNode(URI::NodeID("n"), 0, -5, 5, 7).GetMetadata().GetValueMetadata().step, 7);
}

TEST(ConfigurationIntegerParameter, RangeMessages)
{
    struct Case {
        int minimum, maximum, value;
        const char* message;
    } cases[] = {
        {0, 10, 12, "Value (12) is out of range [0;10]"},
        {0, 100, -1, "Value (-1) is out of range [0;100]"},
        {5, 5, 6, "Value (6) is out of range [5;5]"},
        {-20, -10, -21, "Value (-21) is out of range [-20;-10]"},
        {0, 10, 10, ""},
    };
    // An empty message marks a value that must be accepted. The last case sets 10 in [0;10], which
    // shows that the upper bound belongs to the range.
    for (const Case& c : cases) {
        Node root(URI::NodeID("r"));
        // The minimum is passed twice, as default and as lower bound, so a refused value can be
        // recognised below by the parameter still holding its minimum.
        root.AddChild(std::make_unique<IntegerParameterNode>(URI::NodeID("n"), c.minimum, c.minimum, c.maximum), false);
        auto& parameter = At<IntegerParameterNode>(root, "/n");
        SetValueResult result = parameter.SetValue(c.value);
        EXPECT_EQ(result.ErrorMessage(), c.message);
        // Validating a candidate value gives the same text as setting it, so a caller can ask
        // beforehand without changing the parameter.
        EXPECT_EQ(parameter.Validate(c.value).HighestPriorityValidationResult().GetMessage(), c.message);
        if (*c.message != '\0') {
            EXPECT_EQ(parameter.GetValue(), c.minimum) << "a refused value is not stored";
            EXPECT_EQ(result.GetValidationResults().HighestPriorityValidationResult().GetParameters(),
                      std::vector<URI>{URI("/r/n")});
        }
    }
}

// Setting the value already held succeeds but reports no impacted parameters, even with a reset
// and a metadata dependency registered on it.
TEST(ConfigurationIntegerParameter, SameValueAppliesNothing)
{
    auto tree = MakeTree(1, 1);
    int calls = 0;
    AddReset(*tree, "/multiviewers/enabled", {{"/multiviewers/layout", "layout"}}, ResetDependency::Always);
    AddMetadata<IntegerValueMetadata>(*tree, "/channels/outs/1/audio/streams/1/channelcount",
                                      {{"/multiviewers/layout", "layout"}}, [&](const InvolvedParameters&) {
                                          ++calls;
                                          return IntegerValueMetadata{2, 1, 16, 1};
                                      });
    auto& layout = At<IntegerParameterNode>(*tree, "/multiviewers/layout");
    // The fixture starts the layout at 4, so this sets what is already there. The 5 further down
    // is the first real change.
    SetValueResult same = layout.SetValue(4);
    EXPECT_TRUE(same);
    EXPECT_TRUE(same.GetImpactedParameters().Empty());
    EXPECT_EQ(same.ErrorMessage(), "");
    SetValueResult changed = layout.SetValue(5);
    // The impacted parameters come sorted by URI, not by kind of dependency or order of
    // registration: the channel count, a metadata dependent, precedes the reset dependent because
    // "channels" sorts before "multiviewers".
    EXPECT_EQ(Texts(changed.GetImpactedParameters()),
              (std::vector<std::string>{"/cfg/channels/outs/1/audio/streams/1/channelcount", "/cfg/multiviewers/enabled"}));
    EXPECT_EQ(calls, 0) << "impacted metadata is reported, not computed";
}

// Covers both ways a parameter stops being editable, a refusing permission and a visibility that
// hides it. Setting and resetting fail with the same message in both cases.
TEST(ConfigurationParameter, NotEditableWhenHiddenOrRefused)
{
    Node root(URI::NodeID("r"));
    root.AddChild(std::make_unique<IntegerParameterNode>(URI::NodeID("i"), 1, 0, 9, 1, Refused()), false);
    root.AddChild(std::make_unique<BooleanParameterNode>(URI::NodeID("b"), false, Refused()), false);
    root.AddChild(std::make_unique<StringParameterNode>(URI::NodeID("s"), "x", 4, Refused()), false);
    root.AddChild(std::make_unique<EnumerationParameterNode>(URI::NodeID("e"), std::vector<std::string>{"A", "B"},
                                                             std::string("A"), Refused()),
                  false);
    root.AddChild(std::make_unique<BooleanParameterNode>(URI::NodeID("free"), false), false);
    std::vector<SetValueResult> results;
    results.push_back(At<IntegerParameterNode>(root, "/i").SetValue(2));
    results.push_back(At<BooleanParameterNode>(root, "/b").SetValue(true));
    results.push_back(At<StringParameterNode>(root, "/s").SetValue("y"));
    results.push_back(At<EnumerationParameterNode>(root, "/e").SetValue("B"));
    // The first set was refused, so the value is still the default 1 and this reset would change
    // nothing. It fails all the same, so editability is checked before the value is compared.
    results.push_back(At<IntegerParameterNode>(root, "/i").ResetValue());
    for (const SetValueResult& result : results) {
        EXPECT_FALSE(result);
        EXPECT_EQ(result.ErrorMessage(), "Parameter value is not editable");
        EXPECT_EQ(result.GetValidationResults().HighestPriorityValidationResult().GetPriority(), 0);
    }
    EXPECT_EQ(results[0].GetValidationResults().HighestPriorityValidationResult().GetParameters(),
              std::vector<URI>{URI("/r/i")});
    EXPECT_EQ(At<IntegerParameterNode>(root, "/i").GetValue(), 1);
    EXPECT_FALSE(At<IntegerParameterNode>(root, "/i").GetMetadata().IsEditable());
    EXPECT_FALSE(At<IntegerParameterNode>(root, "/i").IsPermissionGranted());
    EXPECT_TRUE(At<BooleanParameterNode>(root, "/free").IsPermissionGranted());
    // A null permission means no restriction: the same node reports its permission as granted.
    EXPECT_EQ(At<BooleanParameterNode>(root, "/free").GetPermission(), nullptr);

    // Forcing ignores editability.
    At<IntegerParameterNode>(root, "/i").ForceValue(7, true);
    EXPECT_EQ(At<IntegerParameterNode>(root, "/i").GetValue(), 7);

    // Hidden by a visibility dependency.
    auto tree = MakeTree(1, 1);
    // The first list names the parameters shown or hidden, the second the ones the function reads.
    // The flag starts as false, so the layout is hidden from here on.
    AddVisibility(*tree, {{"/multiviewers/layout", "layout"}}, {{"/multiviewers/enabled", "enabled"}},
                  [](const InvolvedParameters& involved) {
                      return Visibility(involved.GetDependorParameter("enabled").AsBoolean().GetValue());
                  });
    auto& layout = At<IntegerParameterNode>(*tree, "/multiviewers/layout");
    EXPECT_FALSE(layout.GetMetadata().IsVisible());
    EXPECT_EQ(layout.SetValue(5).ErrorMessage(), "Parameter value is not editable");
    EXPECT_EQ(layout.ResetValue().ErrorMessage(), "Parameter value is not editable");
    // Turning the flag on is enough to make the layout editable again; nothing has to be refreshed
    // between this line and the next set.
    At<BooleanParameterNode>(*tree, "/multiviewers/enabled").SetValue(true);
    EXPECT_TRUE(layout.SetValue(5));
}

// The second argument of ForceValue decides whether dependencies run. The range check is skipped
// whatever it is.
TEST(ConfigurationParameter, ForceValueAppliesDependenciesOnlyWhenAsked)
{
    auto tree = MakeTree(1, 1);
    AddReset(*tree, "/multiviewers/layout", {{"/liveip/transport", "transport"}}, ResetDependency::Always);
    auto& layout = At<IntegerParameterNode>(*tree, "/multiviewers/layout");
    auto& transport = At<EnumerationParameterNode>(*tree, "/liveip/transport");
    layout.ForceValue(99, false);
    EXPECT_EQ(layout.GetValue(), 99) << "forcing skips the range check";
    // The transport does change here, but with false its reset of the layout is not run, so the
    // layout keeps 99.
    transport.ForceValue("rtp", false);
    EXPECT_EQ(layout.GetValue(), 99);
    // This must differ from "rtp", the value now held, because forcing an unchanged value starts
    // no cascade. With true the reset runs and brings the layout from 99 back to its default 4.
    transport.ForceValue("srt", true);
    EXPECT_EQ(layout.GetValue(), 4);
    layout.ForceValue(8, false);
    layout.ForceResetValue(false);
    EXPECT_EQ(layout.GetValue(), 4);
}

// The nodes are held as const Parameter references, so both the kind queries and the typed views
// are exercised through the base type.
TEST(ConfigurationParameter, KindsAndViews)
{
    auto tree = MakeTree(1, 1);
    const Parameter& integer = At<IntegerParameterNode>(*tree, "/multiviewers/layout");
    const Parameter& text = At<StringParameterNode>(*tree, "/channels/outs/1/name");
    const Parameter& enumeration = At<EnumerationParameterNode>(*tree, "/liveip/transport");
    const Parameter& flag = At<BooleanParameterNode>(*tree, "/multiviewers/enabled");
    EXPECT_TRUE(integer.IsInteger());
    EXPECT_FALSE(integer.IsString());
    EXPECT_EQ(integer.AsInteger().GetValue(), 4);
    EXPECT_EQ(text.AsString().GetValue(), "out");
    EXPECT_EQ(enumeration.AsEnumeration().GetValue(), "udp");
    EXPECT_FALSE(flag.AsBoolean().GetValue());
    // A view of the wrong kind throws instead of converting. Strings and enumerations both hold
    // text, yet neither can be viewed as the other, as this line and the next show.
    EXPECT_THROW(text.AsEnumeration(), std::bad_cast);
    EXPECT_THROW(enumeration.AsString(), std::bad_cast);
    EXPECT_THROW(integer.AsBoolean(), std::bad_cast);
    EXPECT_THROW(flag.AsList(), std::bad_cast);
    EXPECT_THROW(flag.AsUnion(), std::bad_cast);
    EXPECT_FALSE(flag.IsList());
}

// Comparison looks at kind and value, not at which node it is: the layout and a channel count at
// another URI are equal once both hold 4.
TEST(ConfigurationParameter, ComparisonAndCopy)
{
    auto tree = MakeTree(1, 1);
    auto& a = At<IntegerParameterNode>(*tree, "/multiviewers/layout");
    auto& b = At<IntegerParameterNode>(*tree, "/channels/outs/1/audio/streams/1/channelcount");
    auto& flag = At<BooleanParameterNode>(*tree, "/multiviewers/enabled");
    // Null and a parameter of another kind compare as unequal rather than failing, so callers need
    // not test for them first.
    EXPECT_FALSE(a.IsParameterValueEqual(nullptr));
    EXPECT_FALSE(a.IsParameterValueEqual(&flag));
    EXPECT_FALSE(a.IsParameterValueEqual(&b));
    b.SetValue(4);
    EXPECT_TRUE(a.IsParameterValueEqual(&b));
    // Copying from another kind leaves the value alone. The later copy from the count uses 3
    // rather than 4, as otherwise it could not be told from a copy that did nothing.
    a.CopyParameterValue(&flag);
    EXPECT_EQ(a.GetValue(), 4);
    b.SetValue(3);
    a.CopyParameterValue(&b);
    EXPECT_EQ(a.GetValue(), 3);

    // Equal values, different children.
    IntegerParameterNode left(URI::NodeID("p"), 1, 0, 9);
    IntegerParameterNode right(URI::NodeID("p"), 1, 0, 9);
    EXPECT_TRUE(left.AreTreesEqual(&right));
    // AreTreesEqual covers children too, so one extra plain node makes the two differ although
    // both still hold the value 1.
    right.AddChild(std::make_unique<Node>(URI::NodeID("extra")), false);
    EXPECT_FALSE(left.AreTreesEqual(&right));
}

TEST(ConfigurationParameter, MetadataDependencyOfAnAncestorApplies)
{
    auto tree = MakeTree(2, 1);
    // Anchored at /channels/outs, two levels above each dependent.
    AddMetadata<IntegerValueMetadata>(
        *tree, "/channels/outs/{l}/audio/streams/{n}/channelcount", {{"/channels/outs/{l}/name", "name"}},
        [](const InvolvedParameters& involved) {
            // The length of the output's name becomes the maximum: "out" gives [1;3] and, later,
            // "longname" gives [1;8]. The same {l} in both paths ties each stream to the name of
            // its own output.
            const int limit = static_cast<int>(involved.GetDependorParameter("name").AsString().GetValue().size());
            return IntegerValueMetadata{1, 1, limit, 1};
        });
    auto& count = At<IntegerParameterNode>(*tree, "/channels/outs/1/audio/streams/1/channelcount");
    EXPECT_EQ(count.GetMetadata().GetValueMetadata().maximum, 3);
    EXPECT_EQ(count.SetValue(4).ErrorMessage(), "Value (4) is out of range [1;3]");
    // Forcing stores 12 although the effective maximum is 3. Validate() without an argument then
    // checks the stored value, so it reports what the force let through.
    count.ForceValue(12, false);
    EXPECT_EQ(count.GetValue(), 12);
    EXPECT_EQ(count.Validate().HighestPriorityValidationResult().GetMessage(), "Value (12) is out of range [1;3]");
    At<StringParameterNode>(*tree, "/channels/outs/1/name").SetValue("longname");
    EXPECT_EQ(count.GetMetadata().GetValueMetadata().maximum, 8);
    // An unrelated branch keeps its static metadata.
    EXPECT_EQ(At<IntegerParameterNode>(*tree, "/multiviewers/layout").GetMetadata().GetValueMetadata().maximum, 16);
}

// Resetting takes the default from the metadata dependency, here 6, not the static 4 the layout
// was built with.
TEST(ConfigurationParameter, ResetUsesTheEffectiveDefault)
{
    auto tree = MakeTree(1, 1);
    int dynamicDefault = 6;
    AddMetadata<IntegerValueMetadata>(*tree, "/multiviewers/layout", {{"/multiviewers/enabled", "enabled"}},
                                      [&](const InvolvedParameters&) {
                                          return IntegerValueMetadata{dynamicDefault, 1, 10, 1};
                                      });
    auto& layout = At<IntegerParameterNode>(*tree, "/multiviewers/layout");
    EXPECT_TRUE(layout.ResetValue());
    EXPECT_EQ(layout.GetValue(), 6);
    EXPECT_TRUE(layout.IsDefaultValue());
    dynamicDefault = 11;
    // ResetValue checks the default like any other value, so 11 is refused against [1;10] and 6
    // stays. ForceResetValue skips that check and stores 11.
    EXPECT_EQ(layout.ResetValue().ErrorMessage(), "Value (11) is out of range [1;10]");
    layout.ForceResetValue(false);
    EXPECT_EQ(layout.GetValue(), 11);
}

// Rules carry a priority, the last argument of AddRule. Validation keeps one failure per priority,
// and string and integer parameters differ in whether a set consults the rules.
TEST(ConfigurationParameter, ValidationRules)
{
    auto tree = MakeTree(1, 1);
    // The rule names another URI on purpose: the reported failure must carry the layout's own URI
    // instead.
    auto refuseOdd = [](const InvolvedParameters&, const int& value) {
        return value % 2 != 0 ? ValidationResult("odd", std::vector<URI>{URI("/elsewhere")}) : ValidationResult();
    };
    AddRule<int>(*tree, "/multiviewers/layout", {}, refuseOdd, 2);
    // Same priority 2 as the rule before it, and 9 breaks both by being odd and above 8. The rule
    // added first wins, so "odd" is reported and "big" is not.
    AddRule<int>(*tree, "/multiviewers/layout", {}, [](const InvolvedParameters&, const int& value) {
        return value > 8 ? ValidationResult("big") : ValidationResult();
    }, 2);
    AddRule<std::string>(*tree, "/channels/outs/{l}/name", {},
                         [](const InvolvedParameters&, const std::string& value) {
                             return value == "bad" ? ValidationResult("no bad names") : ValidationResult();
                         },
                         1);
    auto& layout = At<IntegerParameterNode>(*tree, "/multiviewers/layout");
    // The integer set does not consult the rules; validation reports them.
    EXPECT_TRUE(layout.SetValue(9));
    ValidationResults results = layout.Validate();
    ASSERT_FALSE(results);
    EXPECT_EQ(std::distance(results.begin(), results.end()), 1) << "one failure per priority, the first found";
    EXPECT_EQ(results.HighestPriorityValidationResult().GetMessage(), "odd");
    EXPECT_EQ(results.HighestPriorityValidationResult().GetPriority(), 2);
    EXPECT_EQ(results.HighestPriorityValidationResult().GetParameters(),
              std::vector<URI>{URI("/cfg/multiviewers/layout")});
    // Checks the candidate 6, which is even and not above 8, while the stored value is still the
    // failing 9.
    EXPECT_TRUE(layout.Validate(6));
    EXPECT_TRUE(layout.IsParameterDependencyOwner());

    // The string set runs the rules and refuses.
    auto& name = At<StringParameterNode>(*tree, "/channels/outs/1/name");
    SetValueResult refused = name.SetValue("bad");
    EXPECT_EQ(refused.ErrorMessage(), "no bad names");
    EXPECT_EQ(name.GetValue(), "out");
}

// The length is checked before the format function, both when a value is set and when the node is
// constructed. The limit itself is allowed: 8 characters fit in 8.
TEST(ConfigurationStringParameter, ChecksAndMessages)
{
    Node root(URI::NodeID("r"));
    root.AddChild(std::make_unique<StringParameterNode>(URI::NodeID("s"), "", 8), false);
    root.AddChild(std::make_unique<StringParameterNode>(URI::NodeID("digits"), "1", 4,
                                                        [](const std::string& text) {
                                                            return text.find_first_not_of("0123456789") ==
                                                                   std::string::npos;
                                                        }),
                  false);
    auto& s = At<StringParameterNode>(root, "/s");
    EXPECT_TRUE(s.SetValue("12345678"));
    EXPECT_EQ(s.SetValue("123456789").ErrorMessage(), "Value length (9) exceeds maximum length (8)");
    EXPECT_EQ(s.GetValue(), "12345678");
    EXPECT_TRUE(s.SetValue(""));
    EXPECT_TRUE(s.IsDefaultValue());
    auto& digits = At<StringParameterNode>(root, "/digits");
    // "12a" has 3 characters and passes the limit of 4, so the format function is what refuses it.
    // "12345" is the reverse: all digits but too long.
    EXPECT_EQ(digits.SetValue("12a").ErrorMessage(), "Bad format");
    EXPECT_EQ(digits.SetValue("12345").ErrorMessage(), "Value length (5) exceeds maximum length (4)");
    EXPECT_EQ(digits.GetValue(), "1");
    // This text breaks both rules, with 10 characters and no digits, and validation names the
    // length.
    digits.ForceValue("not digits", false);
    EXPECT_EQ(digits.Validate().HighestPriorityValidationResult().GetMessage(), "Value length (10) exceeds maximum length (4)");

    // A maximum length of 0 is refused by itself, even though the empty default would fit in it.
    EXPECT_EQ(ErrorOf([] { StringParameterNode(URI::NodeID("s"), "", 0); }), "Invalid maximum length");
    EXPECT_EQ(ErrorOf([] { StringParameterNode(URI::NodeID("s"), "toolong", 3); }), "Default value is not valid");
    int formatCalls = 0;
    EXPECT_EQ(ErrorOf([&] {
                  StringParameterNode(URI::NodeID("s"), "toolong", 3, [&](const std::string&) {
                      ++formatCalls;
                      return true;
                  });
              }),
              "Default value is not valid");
    // "toolong" has 7 characters against a limit of 3, so construction fails on the length and the
    // format function is not called at all.
    EXPECT_EQ(formatCalls, 0);
    EXPECT_EQ(ErrorOf([] { StringParameterNode(URI::NodeID("s"), "x", 3, [](const std::string&) { return false; }); }),
              "Default value is not valid");
}

TEST(ConfigurationEnumerationParameter, MetadataConstruction)
{
    EXPECT_EQ(ErrorOf([] { EnumerationValueMetadata({"A", "B"}, "C", {}); }), "Default value shall be a known value");
    EXPECT_EQ(ErrorOf([] { EnumerationValueMetadata({"A", "A"}, "A", {}); }), "Values shall not contain duplicates");
    EXPECT_EQ(ErrorOf([] { EnumerationParameterNode(URI::NodeID("e"), {"A"}, "B"); }),
              "Default value shall be a known value");

    // Without display texts each known value is its own text, and an unknown one gives an empty
    // text.
    EnumerationValueMetadata plain({"A", "B"}, "A", {});
    EXPECT_EQ(plain.DisplayText("A"), "A");
    EXPECT_EQ(plain.DisplayText("B"), "B");
    EXPECT_EQ(plain.DisplayText("Z"), "");

    // Once display texts are given, the fallback to the value itself is gone: "b" has no entry and
    // gives an empty text. The entry for "z" is kept although "z" is not among the values.
    EnumerationValueMetadata partial({"b", "a"}, "a", {{"a", "Alpha"}, {"z", "Zulu"}});
    EXPECT_EQ(partial.GetValues(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(partial.DisplayText("a"), "Alpha");
    EXPECT_EQ(partial.DisplayText("b"), "");
    EXPECT_EQ(partial.DisplayText("z"), "Zulu");
    EnumerationValueMetadata copy(partial);
    EXPECT_EQ(copy.GetDisplayTexts().begin()->first, "a");
    EXPECT_EQ(copy.GetDefaultValue(), "a");

    // Among a few values or many, a value twice is told wherever the two are;
    // distinct values are kept in their order, each its own text.
    for (std::size_t count : {2u, 3u, 16u, 17u, 40u}) {
        std::vector<std::string> values;
        // Counts down, giving "v3", "v2", "v1" for 3, so the values are not in sorted order and a
        // constructor that sorted them would fail the comparison.
        for (std::size_t i = count; i > 0; --i)
            values.push_back("v" + std::to_string(i));
        const EnumerationValueMetadata distinct(std::vector<std::string>(values), std::string(values.back()), {});
        EXPECT_EQ(distinct.GetValues(), values) << count;
        for (const std::string& value : values)
            EXPECT_EQ(distinct.DisplayText(value), value) << count;
        for (const auto& [first, second] : std::vector<std::pair<std::size_t, std::size_t>>{
                 {0, 1}, {0, count - 1}, {count - 2, count - 1}, {count / 2, count - 1}}) {
            // For a count of 2 the last pair is {1, 1}, which is one position and no duplicate, so
            // it is skipped.
            if (first >= second)
                continue;
            std::vector<std::string> twice = values;
            // Overwrites the second position with the first. The default passed below is that same
            // value, so it is known and the duplicate is the one thing wrong.
            twice[second] = twice[first];
            EXPECT_EQ(ErrorOf([&] { EnumerationValueMetadata(std::move(twice), std::string(values[first]), {}); }),
                      "Values shall not contain duplicates")
                << count << ": " << first << " and " << second;
        }
    }
}

TEST(ConfigurationEnumerationParameter, KnownValuesOnly)
{
    auto tree = MakeTree(1, 1);
    auto& transport = At<EnumerationParameterNode>(*tree, "/liveip/transport");
    EXPECT_EQ(transport.SetValue("ABC").ErrorMessage(), "Value (ABC) in unknown");
    EXPECT_TRUE(transport.SetValue("srt"));
    // Unlike an integer, an enumeration does not take an unknown value even when forced: the call
    // has no effect and "srt" stays.
    transport.ForceValue("quic", false);
    EXPECT_EQ(transport.GetValue(), "srt");

    auto other = MakeTree(1, 1);
    auto narrowed = MakeTree(1, 1);
    // A metadata dependency widens the accepted values of one tree.
    AddMetadata<EnumerationValueMetadata>(*narrowed, "/liveip/transport", {{"/multiviewers/enabled", "e"}},
                                          [](const InvolvedParameters&) {
                                              return EnumerationValueMetadata({"udp", "quic"}, "quic", {});
                                          });
    auto& wide = At<EnumerationParameterNode>(*narrowed, "/liveip/transport");
    EXPECT_TRUE(wide.SetValue("quic"));
    // The dependency's list replaces the static one instead of adding to it, so "srt", accepted on
    // the plain tree above, is unknown here.
    EXPECT_EQ(wide.SetValue("srt").ErrorMessage(), "Value (srt) in unknown");
    // Copying a value outside the static list changes nothing.
    At<EnumerationParameterNode>(*other, "/liveip/transport").CopyParameterValue(&wide);
    EXPECT_EQ(At<EnumerationParameterNode>(*other, "/liveip/transport").GetValue(), "udp");
    // The effective default outside the static values is not forced.
    wide.ForceValue("udp", false);
    wide.ForceResetValue(false);
    EXPECT_EQ(wide.GetValue(), "udp");
    // The ordinary reset goes by the effective list, which contains "quic", so it stores the
    // default that the forced reset did not.
    EXPECT_TRUE(wide.ResetValue());
    EXPECT_EQ(wide.GetValue(), "quic");
}

TEST(ConfigurationBooleanParameter, AcceptsBothValues)
{
    BooleanParameterNode flag(URI::NodeID("f"), false);
    EXPECT_TRUE(flag.SetValue(true));
    EXPECT_TRUE(flag.GetValue());
    EXPECT_TRUE(flag.SetValue(false));
    // The flag is already false, so this second set succeeds with nothing impacted, as for the
    // other kinds.
    SetValueResult same = flag.SetValue(false);
    EXPECT_TRUE(same);
    EXPECT_TRUE(same.GetImpactedParameters().Empty());
    EXPECT_TRUE(BooleanParameterNode::IsValid(true));
    EXPECT_TRUE(flag.Validate());
}

TEST(ConfigurationParameter, CloneKeepsKindValueAndPermission)
{
    auto permission = Refused();
    Node root(URI::NodeID("r"));
    root.AddChild(std::make_unique<StringParameterNode>(URI::NodeID("s"), "abc", 8, permission), false);
    // The permission refuses edits, so the value has to be forced. "xyz" differs from the default
    // "abc", which shows that the clone takes the current value and not the default.
    At<StringParameterNode>(root, "/s").ForceValue("xyz", false);
    // Cloned without a parent, the copy is a root of its own, and the URIs below it still start
    // with "/r".
    std::unique_ptr<Node> copy = root.clone(nullptr);
    auto& cloned = At<StringParameterNode>(*copy, "/s");
    EXPECT_EQ(cloned.GetValue(), "xyz");
    // Compares the pointers: the clone shares the same permission object instead of holding an
    // equal copy.
    EXPECT_EQ(cloned.GetPermission(), permission);
    EXPECT_EQ(cloned.GetStaticMetadata().maximumLength, 8u);
    EXPECT_EQ(cloned.AbsoluteURI(), URI("/r/s"));
}

}  // namespace ParameterTestsCases
}  // namespace
