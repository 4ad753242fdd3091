/*
 * Checks how configuration paths are split into names, printed, ordered, joined and cut, and how a
 * sub-URI steps through them. Text is parsed into names first, and the later cases compare whole
 * URIs built that way. Expected failures go through a helper that turns the exception into its
 * message, so a case can compare plain strings. The cases share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "Qrv/Configuration/URI.hpp"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace URITestsCases {

using namespace Qrv::Configuration;

namespace {

// Gives back the message of a std::runtime_error, or an empty string when the action returns
// normally. Exceptions of other types pass through and fail the test.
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

TEST(ConfigurationURI, ParsingSkipsEmptyNames)
{
    // Empty names between slashes vanish, so "//a//b/" has size 2. ".." is an ordinary name and is
    // not resolved, so "/x/../y" has size 3.
    struct Case {
        const char* text;
        const char* printed;
        std::size_t size;
    } cases[] = {
        {"", "", 0},       {"/", "", 0},          {"a/b", "/a/b", 2},      {"/a/b", "/a/b", 2},
        {"//a//b/", "/a/b", 2}, {"/a/[b]", "/a/[b]", 2}, {"/x/../y", "/x/../y", 3},
    };
    for (const Case& c : cases) {
        URI uri(c.text);
        EXPECT_EQ(uri.ToString(), c.printed) << c.text;
        EXPECT_EQ(uri.Size(), c.size) << c.text;
    }
    EXPECT_EQ(URI("a/b"), URI("//a//b/"));
    EXPECT_EQ(URI("/a/[b]").Names()[1].ToString(), "[b]");
}

TEST(ConfigurationURI, BracesAreRefused)
{
    for (const char* text : {"/a/{b}", "/a/b}", "{", "/a/b{c"})
        EXPECT_EQ(ErrorOf([&] { URI uri(text); }), "Braces forbidden in URI") << text;
}

TEST(ConfigurationURI, RootForms)
{
    // An empty name alone gives the root, not a URI holding one empty name.
    EXPECT_EQ(URI(URI::NodeID("")), URI());
    EXPECT_EQ(URI(URI::NodeID("")).ToString(), "");
    EXPECT_EQ(URI(URI::NodeID("x")).ToString(), "/x");
    EXPECT_TRUE(URI().Empty());
}

TEST(ConfigurationURI, NodeIDsAreInterned)
{
    URI::NodeID fromString(std::string("stream"));
    URI::NodeID fromText("stream");
    EXPECT_EQ(fromString, fromText);
    // Compares addresses: equal names must share one stored string, however they were built.
    EXPECT_EQ(&fromString.ToString(), &fromText.ToString());
    EXPECT_NE(URI::NodeID("a"), URI::NodeID("b"));
    // Names compare character by character, not as numbers or without case: 'B' sorts before 'a',
    // and "10" before "2" because '1' is below '2'.
    EXPECT_TRUE(URI::NodeID("B") < URI::NodeID("a"));
    EXPECT_TRUE(URI::NodeID("10") < URI::NodeID("2"));
    EXPECT_TRUE(URI::NodeID("ab") < URI::NodeID("abc"));
    EXPECT_FALSE(URI::NodeID("a") < URI::NodeID("a"));
    EXPECT_TRUE(URI::NodeID("a") <= URI::NodeID("a"));
}

TEST(ConfigurationURI, ParentAndAppend)
{
    EXPECT_EQ(URI("/a").Parent(), URI());
    EXPECT_EQ(URI("/a/b/c").Parent(), URI("/a/b"));
    EXPECT_EQ(ErrorOf([] { URI().Parent(); }), "URI does not have a parent");
    EXPECT_EQ(URI("/a").Append(URI::NodeID("b")), URI("/a/b"));
    // Unlike parsing, appending keeps an empty name, so the size grows from 1 to 2.
    EXPECT_EQ(URI("/a").Append(URI::NodeID("")).Size(), 2u);
    EXPECT_EQ(URI("/a").Append(URI("/b/c")), URI("/a/b/c"));
    EXPECT_EQ(URI("/a").Append(URI("/b/c")).ToString(), "/a/b/c");
    URI uri("/a");
    uri += URI("/b");
    EXPECT_EQ(uri, URI("/a/b"));
}

TEST(ConfigurationURI, PrefixOperations)
{
    EXPECT_EQ(URI("/a/b/c").RelativeURIFrom(URI("/a")), URI("/b/c"));
    // The root is the answer both for a foreign prefix and for an identical URI, so callers cannot
    // tell the two apart by the result.
    EXPECT_EQ(URI("/a/b/c").RelativeURIFrom(URI("/x")), URI());
    EXPECT_EQ(URI("/a/b/c").RelativeURIFrom(URI("/a/b/c")), URI());
    // A count beyond the two names present is cut down to the root instead of throwing.
    EXPECT_EQ(URI("/a/b").WithoutPrefix(5), URI());
    EXPECT_EQ(URI("/a/b").WithoutPrefix(0), URI("/a/b"));
    EXPECT_EQ(URI("/a/b").WithoutPrefix(), URI("/b"));
    EXPECT_EQ(URI().WithoutPrefix(), URI());
    EXPECT_EQ(URI("/a/b/c").CommonPrefix(URI("/a/b/d")), URI("/a/b"));
    EXPECT_EQ(URI("/a/b/c").CommonPrefix(URI()), URI());
    EXPECT_TRUE(URI("/a/b").IsRoot(URI()));
    EXPECT_TRUE(URI("/a/b").IsRoot(URI("/a/b")));
    EXPECT_FALSE(URI("/a").IsRoot(URI("/a/b")));
    EXPECT_FALSE(URI("/a/b").IsRoot(URI("/b")));
    EXPECT_TRUE(URI("/a/b").IsRoot(URI::NodeID("a")));
    EXPECT_FALSE(URI().IsRoot(URI::NodeID("a")));
}

TEST(ConfigurationURI, Ordering)
{
    EXPECT_LT(URI("/a/b"), URI("/a/b/c"));
    EXPECT_LT(URI("/a/B"), URI("/a/a"));
    EXPECT_LT(URI(), URI("/a"));
    EXPECT_FALSE(URI("/a") < URI("/a"));
    EXPECT_GT(URI("/b"), URI("/a/z"));
    EXPECT_LE(URI("/a"), URI("/a"));
    EXPECT_GE(URI("/b"), URI("/a"));
}

TEST(ConfigurationSubURI, WalksTheNames)
{
    URI uri("/a/b");
    SubURI view(uri);
    EXPECT_EQ(view.Root(), URI::NodeID("a"));
    // Stepping returns a new view and leaves this one at "a", which is why the next line can start
    // again from it.
    EXPECT_EQ(view.WithoutPrefix().Root(), URI::NodeID("b"));
    EXPECT_TRUE(view.WithoutPrefix().WithoutPrefix().Empty());

    URI root;
    SubURI empty(root);
    EXPECT_TRUE(empty.Empty());
    EXPECT_EQ(ErrorOf([&] { empty.Root(); }), "SubURI is empty");
    EXPECT_EQ(ErrorOf([&] { empty.WithoutPrefix(); }), "SubURI is empty");
}

}  // namespace URITestsCases
}  // namespace
