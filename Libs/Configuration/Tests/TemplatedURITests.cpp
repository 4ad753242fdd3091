/*
 * Checks, through GoogleTest, how URIs with {name} and [name] placeholders are parsed, bound,
 * compared and moved, and how the sorted LightMap keeps its keys. Many cases build a TemplatedURI
 * from text, bind it, and compare it with one parsed from the expected text, so parsing serves as
 * the reference for binding. The table-driven cases also query both objects, because equality
 * alone need not show that data kept beside the names is right. The cases share no state, so they
 * can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "Qrv/Configuration/LightMap.hpp"
#include "Qrv/Configuration/TemplatedURI.hpp"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace TemplatedURITestsCases {

using namespace Qrv::Configuration;

namespace {

// Returns the message of the std::runtime_error that the action throws, so a case can check which
// error arose and not just that one did. Exceptions of other types are not caught here and reach
// GoogleTest, which fails the case.
std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

} // namespace

TEST(ConfigurationTemplatedURI, ClassifiesPlaceholders)
{
    TemplatedURI generic("/a/{i}/b");
    EXPECT_TRUE(generic.HasTemplatedNode());
    EXPECT_TRUE(generic.HasTemplatedNode("i"));
    EXPECT_TRUE(generic.HasGenericTemplatedNode("i"));
    EXPECT_FALSE(generic.HasExpendableTemplatedNode());
    EXPECT_EQ(generic.GetTemplatedNodeType("i"), TemplatedURI::Generic);

    TemplatedURI expendable("/a/[i]/b");
    EXPECT_TRUE(expendable.HasExpendableTemplatedNode("i"));
    EXPECT_FALSE(expendable.HasGenericTemplatedNode());
    EXPECT_EQ(expendable.GetTemplatedNodeType("i"), TemplatedURI::Expendable);

    TemplatedURI plain("/a/b");
    EXPECT_FALSE(plain.HasTemplatedNode());
    // Asking for the type of an absent name is not an error; it yields 0.
    EXPECT_EQ(plain.GetTemplatedNodeType("x"), 0);
    EXPECT_EQ(TemplatedURI(URI("/a/b")), plain);
    // Empty nodes vanish in parsing: doubled and trailing slashes add none, so both texts have
    // just the nodes a and {i}.
    EXPECT_EQ(TemplatedURI("//a//{i}/"), TemplatedURI("/a/{i}"));
}

TEST(ConfigurationTemplatedURI, RefusesMalformedNames)
{
    // The texts cover an empty name, a bracket left open, one never opened, a pair of mixed kinds,
    // and a stray bracket at the end or in the middle of a node. The text is streamed so that a
    // failure tells which one it was.
    for (const char* text : {"/a/{}/b", "/a/{i/b", "/a/x}/b", "/a/[i", "/a/b[", "/a/[]", "/a/{i]", "/a/b]c"})
        EXPECT_EQ(ErrorOf([&] { TemplatedURI t(text); }), "Invalid templated node syntax") << text;
}

TEST(ConfigurationTemplatedURI, FirstTemplatedNode)
{
    // The URI returned is the part before the first placeholder, without the placeholder itself.
    // One at the very front therefore leaves an empty URI, as with /{i}/b below.
    EXPECT_EQ(TemplatedURI("/a/{i}/b/{j}").GetFirstTemplatedNodeURI(), URI("/a"));
    EXPECT_EQ(TemplatedURI("/a/{i}/b/{j}").GetFirstTemplatedNode(), "i");
    EXPECT_EQ(TemplatedURI("/{i}/b").GetFirstTemplatedNodeURI(), URI());
    EXPECT_EQ(ErrorOf([] { TemplatedURI("/a/b").GetFirstTemplatedNodeURI(); }), "Not a templated URI");
    EXPECT_EQ(ErrorOf([] { TemplatedURI("/a/b").GetFirstTemplatedNode(); }), "Not a templated URI");
}

TEST(ConfigurationTemplatedURI, Instantiation)
{
    TemplatedURI twice("/a/{i}/b/{i}");
    // One call binds one placeholder, the first of that name, and returns a new object. The later
    // {i} stays, and twice itself is unchanged, so the next lines can start from it again.
    EXPECT_EQ(twice.Instantiate("i", "3"), TemplatedURI("/a/3/b/{i}"));
    EXPECT_TRUE(twice.Instantiate("i", "3").HasGenericTemplatedNode("i"));
    EXPECT_EQ(twice.Instantiate("j", "3"), twice);

    TemplatedURI expendable("/a/[k]/b");
    // Without a name, the value goes to the placeholder that is there. The overload without
    // arguments, used below, binds nothing: it gives the plain URI and throws while a placeholder
    // is left.
    TemplatedURI bound = expendable.Instantiate("3");
    EXPECT_EQ(bound, TemplatedURI("/a/3/b"));
    EXPECT_FALSE(bound.HasTemplatedNode());
    EXPECT_EQ(bound.Instantiate(), URI("/a/3/b"));
    EXPECT_EQ(ErrorOf([&] { expendable.Instantiate(); }), "Invalid operation");
    EXPECT_EQ(ErrorOf([] { TemplatedURI("/a").Instantiate("3"); }), "Not a templated URI");

    // The second placeholder keeps its own kind once the first is bound.
    TemplatedURI mixed("/x/{l}/y/[n]");
    TemplatedURI rest = mixed.Instantiate("l", "1");
    EXPECT_TRUE(rest.HasExpendableTemplatedNode("n"));
    // Binding l moves the first placeholder from index 1 to index 3, so the part before it now
    // takes in the bound value: x, 1, y.
    EXPECT_EQ(rest.GetFirstTemplatedNodeURI(), URI("/x/1/y"));
}

// A URI bound in place, or copied bound, answers every query as the same
// URI written out does.
TEST(ConfigurationTemplatedURI, BoundURIsAnswerAsWrittenOnes)
{
    // One binding: name is set to value in templated, and written is the text the result must
    // match.
    struct Case {
        const char* templated;
        const char* name;
        const char* value;
        const char* written;
    };
    // The rows cover a repeated name, where just the first is bound, both kinds of placeholder,
    // and names that are absent, which leave the URI as it was. In the last row the value itself
    // reads as a placeholder, so the bound URI is templated again, now by j.
    const Case cases[] = {
        {"/a/{i}/b/{j}", "i", "3", "/a/3/b/{j}"}, {"/a/{i}/b/{j}", "j", "x", "/a/{i}/b/x"},
        {"/a/{i}/b/{i}", "i", "3", "/a/3/b/{i}"}, {"/a/[i]/b/{i}", "i", "0", "/a/0/b/{i}"},
        {"/a/{i}/b/[k]", "k", "7", "/a/{i}/b/7"}, {"/a/{i}", "i", "10", "/a/10"},
        {"/a/{i}", "j", "1", "/a/{i}"},           {"/a/b", "i", "1", "/a/b"},
        {"/{i}", "i", "{j}", "/{j}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.templated) + " " + c.name + "=" + c.value);
        const TemplatedURI written(c.written);
        TemplatedURI bound(c.templated);
        bound.Bind(c.name, URI::NodeID(c.value));
        // The two elements take different paths: one was changed in place and then copied into
        // this list, the other was returned by InstantiateAs from a fresh object.
        for (const TemplatedURI& uri : {bound, TemplatedURI(c.templated).InstantiateAs(c.name, c.value)}) {
            EXPECT_EQ(uri, written);
            EXPECT_EQ(uri.HasTemplatedNode(), written.HasTemplatedNode());
            EXPECT_EQ(uri.HasGenericTemplatedNode(), written.HasGenericTemplatedNode());
            EXPECT_EQ(uri.HasExpendableTemplatedNode(), written.HasExpendableTemplatedNode());
            for (const char* name : {"i", "j", "k"}) {
                EXPECT_EQ(uri.HasTemplatedNode(name), written.HasTemplatedNode(name)) << name;
                EXPECT_EQ(uri.HasGenericTemplatedNode(name), written.HasGenericTemplatedNode(name)) << name;
                EXPECT_EQ(uri.HasExpendableTemplatedNode(name), written.HasExpendableTemplatedNode(name)) << name;
                EXPECT_EQ(uri.GetTemplatedNodeType(name), written.GetTemplatedNodeType(name)) << name;
            }
            // The calls are split because each side throws in the other's state: the
            // first-placeholder queries need a placeholder, and Instantiate needs none left.
            if (written.HasTemplatedNode()) {
                EXPECT_EQ(uri.GetFirstTemplatedNode(), written.GetFirstTemplatedNode());
                EXPECT_EQ(uri.GetFirstTemplatedNodeURI(), written.GetFirstTemplatedNodeURI());
            } else {
                EXPECT_EQ(uri.Instantiate(), URI(c.written));
            }
        }
    }
}

// BindGeneric binds as Bind does where HasGenericTemplatedNode says there is
// such a placeholder, and leaves the URI as it is elsewhere.
TEST(ConfigurationTemplatedURI, BindGenericIsBindWhereAGenericOneIs)
{
    // In /a/[i]/b/{i} a generic i exists, but the expendable one comes first. Bind takes the first
    // of that name whatever its kind, so BindGeneric must give /a/7/b/{i} too. With /a/[i] alone
    // it must change nothing. The {ii} text checks that names are compared whole.
    const char* const uris[] = {"/a/{i}/b/{j}", "/a/{i}/b/{i}", "/a/[i]/b/{i}", "/a/[i]", "/a/{i}/b/[k]",
                                "/a/b",         "/{i}",         "/[i]/{j}/{i}", "/{ii}/{i}", ""};
    for (const char* text : uris) {
        for (const char* name : {"i", "j", "k"}) {
            SCOPED_TRACE(std::string(text) + " " + name);
            const TemplatedURI written(text);
            TemplatedURI expected(written);
            // This flag both decides whether Bind is applied to the reference and is the result
            // BindGeneric must return.
            const bool generic = written.HasGenericTemplatedNode(name);
            if (generic)
                expected.Bind(name, URI::NodeID("7"));
            TemplatedURI bound(written);
            EXPECT_EQ(bound.BindGeneric(name, URI::NodeID("7")), generic);
            EXPECT_EQ(bound, expected);
            EXPECT_EQ(bound.HasTemplatedNode(), expected.HasTemplatedNode());
            EXPECT_EQ(bound.HasGenericTemplatedNode(), expected.HasGenericTemplatedNode());
        }
    }
}

// The first placeholder's place, kept with the URI, is where a look at its
// names finds it: as made, and after each binding of a sequence.
TEST(ConfigurationTemplatedURI, FirstPlaceholderIsWhereTheNamesHaveIt)
{
    // Works out the expected index afresh from the names. Without a placeholder it is the number
    // of names: 2 for /a/b, 0 for an empty URI.
    auto scanned = [](const TemplatedURI& uri) {
        const auto& names = uri.Names();
        return static_cast<std::size_t>(std::find_if(names.begin(), names.end(), TemplatedURI::IsPlaceholder) -
                                        names.begin());
    };
    struct Step {
        bool generic; // BindGeneric, else Bind
        const char* name;
        const char* value;
    };
    struct Case {
        const char* uri;
        std::vector<Step> steps;
    };
    // The steps move the index in different ways. In /a/{i}/b/{j}, binding j first leaves it at 1,
    // and binding i then takes it to 4, the end. Binding i to {k} keeps it at 0, since the new
    // value is a placeholder as well. The unknown name z must not move it.
    const Case cases[] = {
        {"/a/{i}/b/{j}", {{false, "i", "3"}, {false, "j", "4"}}},
        {"/a/{i}/b/{j}", {{false, "j", "4"}, {false, "i", "3"}}},
        {"/a/{i}/b/{i}", {{false, "i", "3"}, {false, "i", "5"}}},
        {"/a/[i]/b/{i}", {{true, "i", "1"}, {true, "i", "2"}, {false, "i", "3"}}},
        {"/[i]/{j}/{i}", {{true, "i", "1"}, {false, "j", "x"}, {false, "i", "2"}}},
        {"/{i}/{j}", {{false, "i", "{k}"}, {false, "k", "1"}, {false, "j", "2"}}},
        {"/{i}/{j}", {{false, "z", "1"}, {true, "z", "1"}, {false, "i", "[j]"}, {true, "j", "1"}}},
        {"/a/b", {{false, "i", "1"}}},
        {"", {{false, "i", "1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        TemplatedURI uri(c.uri);
        EXPECT_EQ(uri.FirstPlaceholder(), scanned(uri));
        // Building from a list of names has to find the index too, not just parsing text.
        EXPECT_EQ(TemplatedURI(uri.Names()).FirstPlaceholder(), scanned(uri));
        for (const Step& step : c.steps) {
            SCOPED_TRACE(std::string(step.name) + "=" + step.value);
            if (step.generic)
                uri.BindGeneric(step.name, URI::NodeID(step.value));
            else
                uri.Bind(step.name, URI::NodeID(step.value));
            EXPECT_EQ(uri.FirstPlaceholder(), scanned(uri));
            const TemplatedURI copied(uri);
            EXPECT_EQ(copied.FirstPlaceholder(), scanned(uri));
            // The name was just bound, so this either changes nothing or binds a second
            // placeholder of that name, as in /a/{i}/b/{i}. The copy's index must be right in both
            // cases.
            EXPECT_EQ(uri.InstantiateAs(step.name, URI::NodeID("9")).FirstPlaceholder(),
                      scanned(uri.InstantiateAs(step.name, URI::NodeID("9"))));
        }
        TemplatedURI moved(std::move(uri));
        EXPECT_EQ(moved.FirstPlaceholder(), scanned(moved));
        // The index has to be reset along with the names: a moved-from URI has no names, and a
        // stale index would point past their end.
        EXPECT_EQ(uri.FirstPlaceholder(), 0u);
        if (!moved.HasTemplatedNode()) {
            moved.TakeInstantiated();
            EXPECT_EQ(moved.FirstPlaceholder(), 0u);
        }
    }
}

// URIs, with placeholders or not, are ordered as their names are,
// lexicographically.
TEST(ConfigurationTemplatedURI, OrderIsTheNamesLexicographicOrder)
{
    // Names compare as text, not as numbers, so /10 comes before /2, and B before b. A URI that is
    // the beginning of another comes before it.
    const char* const texts[] = {"",       "/a",       "/a/b",     "/a/b/c", "/a/c",   "/b",      "/a/B",
                                 "/1",     "/10",      "/2",       "/1/0",   "/10/1",  "/a/{i}",  "/a/[i]",
                                 "/a/{i}/b", "/a/{ii}", "/ab",     "/a/b/c/d/e", "/a/b/c/d/f"};
    // Every ordered pair is tried, including a text with itself, where less-than must be false.
    for (const char* a : texts) {
        for (const char* b : texts) {
            SCOPED_TRACE(std::string(a) + " " + b);
            const TemplatedURI left(a);
            const TemplatedURI right(b);
            const bool expected = std::lexicographical_compare(left.Names().begin(), left.Names().end(),
                                                               right.Names().begin(), right.Names().end());
            EXPECT_EQ(left < right, expected);
            if (!left.HasTemplatedNode() && !right.HasTemplatedNode()) {
                EXPECT_EQ(URI(a) < URI(b), expected);
            }
        }
    }
}

TEST(ConfigurationTemplatedURI, MovedFromIsEmpty)
{
    TemplatedURI from("/a/{i}/[k]");
    TemplatedURI to(std::move(from));
    EXPECT_EQ(to, TemplatedURI("/a/{i}/[k]"));
    EXPECT_TRUE(to.HasTemplatedNode());
    // The standard library promises only a valid but unspecified state for its own moved-from
    // types. This class is held to more: the source equals a default-made URI and can be queried
    // and assigned again.
    EXPECT_EQ(from, TemplatedURI());
    EXPECT_FALSE(from.HasTemplatedNode());
    from = std::move(to);
    EXPECT_EQ(from.GetFirstTemplatedNode(), "i");
    EXPECT_FALSE(to.HasTemplatedNode());
    TemplatedURI plain("/a/b");
    // TakeInstantiated moves the names out, so the source is left empty, unlike after Instantiate.
    EXPECT_EQ(plain.TakeInstantiated(), URI("/a/b"));
    EXPECT_EQ(plain, TemplatedURI());
}

TEST(ConfigurationTemplatedURI, InstanceTest)
{
    TemplatedURI templated("/a/{i}/b");
    // A placeholder stands for exactly one node with any text, while the other nodes must be equal
    // and the lengths must match, so /a/7 is too short.
    EXPECT_TRUE(templated.IsInstantiatedURI(URI("/a/7/b")));
    EXPECT_TRUE(templated.IsInstantiatedURI(URI("/a/x/b")));
    EXPECT_FALSE(templated.IsInstantiatedURI(URI("/a/7/c")));
    EXPECT_FALSE(templated.IsInstantiatedURI(URI("/a/7")));
    EXPECT_TRUE(TemplatedURI("").IsInstantiatedURI(URI()));
    EXPECT_FALSE(TemplatedURI("").IsInstantiatedURI(URI("/a")));
}

TEST(ConfigurationTemplatedURI, PrefixesAndOrder)
{
    // The common prefix stops at the first placeholder even where both sides have the same one, so
    // the shared {i} is left out.
    EXPECT_EQ(TemplatedURI("/a/b/{i}/c").CommonPrefix(TemplatedURI("/a/b/{i}/d")), TemplatedURI("/a/b"));
    EXPECT_EQ(TemplatedURI("/{i}/a").CommonPrefix(TemplatedURI("/{i}/b")), TemplatedURI());
    EXPECT_EQ(TemplatedURI("/a/b").CommonPrefix(TemplatedURI("/a/b")), TemplatedURI("/a/b"));
    EXPECT_EQ(TemplatedURI("").CommonPrefix(TemplatedURI("/a")), TemplatedURI());
    EXPECT_EQ(TemplatedURI("/channels/outs/{l}/x").RelativeURIFrom(URI("/channels/outs")), TemplatedURI("/{l}/x"));
    // Removing leading nodes shifts the placeholder, which must still be found by name and kind in
    // the shorter URI.
    EXPECT_TRUE(TemplatedURI("/channels/outs/{l}").RelativeURIFrom(URI("/channels")).HasGenericTemplatedNode("l"));
    EXPECT_TRUE(TemplatedURI("/a/{i}").IsRoot(URI("/a")));
    EXPECT_LT(TemplatedURI("/a/b"), TemplatedURI("/a/b/c"));
    // The bracket characters take part in the comparison, and [ comes before { in ASCII.
    EXPECT_LT(TemplatedURI("/a/[k]"), TemplatedURI("/a/{k}"));

    LightMap<TemplatedURI, std::string> map;
    map[TemplatedURI("/b")] = "b";
    map[TemplatedURI("/a/{i}")] = "a";
    EXPECT_EQ(map.begin()->second, "a");
}

TEST(ConfigurationLightMap, SortedInsertionAndLookup)
{
    LightMap<std::string, int> map;
    map["b"] = 2;
    map["a"] = 1;
    map["C"] = 3;
    std::vector<std::string> keys;
    for (const auto& item : map)
        keys.push_back(item.first);
    EXPECT_EQ(keys, (std::vector<std::string>{"C", "a", "b"}));
    // Reading an absent key through the index operator inserts it with a value of 0, which is why
    // the size is 4 next.
    EXPECT_EQ(map["d"], 0);
    EXPECT_EQ(map.size(), 4u);
    map["a"] = 7;
    EXPECT_EQ(map.size(), 4u);
    EXPECT_EQ(map.find("a")->second, 7);
    EXPECT_EQ(map.find("zz"), map.end());

    LightMap<std::string, int> fromMap(std::map<std::string, int>{{"y", 2}, {"x", 1}});
    EXPECT_EQ(fromMap.begin()->first, "x");
}

// The map made from items at once is the one inserting them in turn makes:
// the same keys in the same order, the last value of equal keys.
TEST(ConfigurationLightMap, FromItemsIsInsertingInTurn)
{
    using Items = std::vector<std::pair<std::string, int>>;
    // Equal keys appear both side by side and apart. For b=1, a=2, b=3, a=4, b=5 the result must
    // be a=4, b=5, so sorting may not lose the order in which equal keys arrived.
    std::vector<Items> cases = {
        {},
        {{"a", 1}},
        {{"a", 1}, {"b", 2}, {"c", 3}},
        {{"c", 3}, {"b", 2}, {"a", 1}},
        {{"a", 1}, {"a", 2}},
        {{"b", 1}, {"a", 2}, {"b", 3}, {"a", 4}, {"b", 5}},
        {{"1", 1}, {"10", 2}, {"2", 3}, {"{n}", 4}, {"10", 5}},
        {{"x", 1}, {"y", 2}, {"x", 3}, {"z", 4}, {"y", 5}, {"w", 6}},
        {{"k", 1}, {"k", 2}, {"k", 3}, {"a", 4}},
    };
    // More items than are moved back one by one: sorted another way.
    Items many;
    // Since 7 and 23 share no factor, the first 23 items have distinct keys and the other 17
    // repeat some of them. Key 0 comes at i = 0 and i = 23, so it must end with 23.
    for (int i = 0; i < 40; ++i)
        many.emplace_back(std::to_string((i * 7) % 23), i);
    cases.push_back(many);
    for (const Items& items : cases) {
        LightMap<std::string, int> inserted;
        for (const auto& [key, value] : items)
            inserted[key] = value;
        Items copy = items;
        const LightMap<std::string, int> made = LightMap<std::string, int>::FromItems(std::move(copy));
        EXPECT_TRUE(made == inserted) << "case of " << items.size() << " items";
        EXPECT_EQ(made.size(), inserted.size());
    }
}

}  // namespace TemplatedURITestsCases
}  // namespace
