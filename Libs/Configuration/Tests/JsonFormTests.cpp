/*
 * Pins down the JSON form of a configuration from both sides: the exact text Serializer writes,
 * and the values, messages and unmatched URIs that come from Deserializer reading a text. A table
 * or a single text drives each test, and expected output is compared as a whole string nearly
 * throughout. The writing tests come first, then a round trip joining both directions, then the
 * faults. A fault in the node being read fails the whole read, while a bad value deeper down is
 * passed over and the read still succeeds.
 */
#include <gtest/gtest.h>

#include "ExchangeFixture.hpp"
#include "Qrv/Configuration/Deserializer.hpp"
#include "Qrv/Configuration/ListParameterNode.hpp"
#include "Qrv/Configuration/Serializer.hpp"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace JsonFormTestsCases {

using namespace Exchange;

namespace {

// GoogleTest builds a new fixture for each test, so values set in one test don't reach the next.
// Members are initialised in declaration order, so factory has to stay above configuration, which
// is made from it.
struct ConfigurationJsonForm : ::testing::Test {
    DocumentFactory factory;
    Configuration configuration = factory.Create();
    Serializer writer;
    Deserializer reader;
};

TEST_F(ConfigurationJsonForm, WritesCompactObjectsInMemberOrder)
{
    // URIs are relative to the root: "/port", without "/cfg". Option 1 adds the "metadata" object
    // at each parameter and 0 leaves it out. The comparison is on raw text, so a reordered member
    // or an added space fails the row.
    struct Case {
        const char* uri;
        int options;
        const char* text;
    } cases[] = {
        {"/port", 0, R"({"type":"Integer","name":"port","value":80})"},
        {"/port", 1,
         R"({"type":"Integer","name":"port","value":80,"metadata":{"visibility":true,"editable":true,)"
         R"("maximum":65535,"minimum":1,"step":1}})"},
        {"/label", 1,
         R"({"type":"String","name":"label","value":"x","metadata":{"visibility":true,"editable":true,"maxlenght":16}})"},
        {"/mode", 1,
         R"({"type":"Enumeration","name":"mode","value":"a","metadata":{"visibility":true,"editable":true,)"
         R"("values":["a","b","c"]}})"},
        {"/video", 0,
         R"({"type":"Union","name":"video","childCount":1,"values":["sdi"],"children":[{"type":"Node","name":"sdi",)"
         R"("children":[{"type":"Integer","name":"port","value":1}]}]})"},
        {"/items", 1,
         R"({"type":"List","name":"items","childCount":1,"metadata":{"visibility":true,"editable":true,"maximum":4,)"
         R"("minimum":0},"children":[{"type":"Node","name":"1","children":[{"type":"String","name":"name",)"
         R"("value":"","metadata":{"visibility":true,"editable":true,"maxlenght":16}},{"type":"Integer",)"
         R"("name":"value","value":0,"metadata":{"visibility":true,"editable":true,"maximum":100,"minimum":0,)"
         R"("step":1}}]}]})"},
    };
    for (const Case& c : cases) {
        const Serializer::Result result = writer.Serialize(configuration, URI(c.uri), c.options);
        EXPECT_TRUE(result.success) << c.uri;
        EXPECT_EQ(result.text, c.text) << c.uri;
    }
}

TEST_F(ConfigurationJsonForm, NotEditableForTheUserIsWrittenSo)
{
    // Editability depends on the user the configuration is made for, so this needs its own
    // factory. Option 1 is needed because "editable" is written only inside the metadata.
    DocumentFactory outsider("guest");
    Configuration other = outsider.Create();
    EXPECT_EQ(writer.Serialize(other, URI("/locked"), 1).text,
              R"({"type":"Integer","name":"locked","value":5,"metadata":{"visibility":true,"editable":false,)"
              R"("maximum":10,"minimum":0,"step":1}})");
}

TEST_F(ConfigurationJsonForm, SkippingDefaults)
{
    // With every value at its default there is nothing to write, and that is a success with empty
    // text. A caller has to look at success, not at the text, to tell this from a failure.
    Serializer::Result all = writer.Serialize(configuration, Serializer::SkipDefaults);
    EXPECT_TRUE(all.success);
    EXPECT_EQ(all.text, "");

    // One changed value brings back just the path leading to it: cfg, items, 1, value. The
    // element's own "name" and the root's other children stay out, but the list still writes its
    // childCount.
    SetInteger(configuration, "/items/1/value", 7);
    EXPECT_EQ(writer.Serialize(configuration, Serializer::SkipDefaults).text,
              R"({"type":"Node","name":"cfg","children":[{"type":"List","name":"items","childCount":1,)"
              R"("children":[{"type":"Node","name":"1","children":[{"type":"Integer","name":"value","value":7}]}]}]})");

    Serializer::Result missing = writer.Serialize(configuration, URI("/nothing"), 0);
    EXPECT_FALSE(missing.success);
    EXPECT_EQ(missing.error, "Could not find node (/nothing)");
}

TEST_F(ConfigurationJsonForm, RoundTripGivesTheSameValues)
{
    SetInteger(configuration, "/port", 8080);
    configuration.GetStringParameter(URI("/label"))->SetValue("a \"quoted\"\\ label");
    // The list starts with one element, so the count has to reach 3 before /items/3/value exists
    // to be set.
    configuration.GetListParameter(URI("/items"))->SetValue(3);
    SetInteger(configuration, "/items/3/value", 42);
    configuration.GetUnionParameter(URI("/video"))->SetValue({"ip"});
    // Both forms must read back: with 1 the text also carries metadata, which the reader has to
    // accept.
    for (int options : {0, 1}) {
        const std::string text = writer.Serialize(configuration, options).text;
        // A new configuration starts from the defaults, so equality with the changed one can only
        // come from the text read.
        Configuration fresh = factory.Create();
        const Deserializer::Result read = reader.Deserialize(text, fresh, true);
        EXPECT_TRUE(read.success) << read.message;
        EXPECT_TRUE(read.unmatched.empty());
        EXPECT_EQ(fresh.Compare(configuration).Size(), 0u) << options;
    }
}

TEST_F(ConfigurationJsonForm, ReadingFaults)
{
    // The first six rows fail at the top node, named /cfg after the target even when the text
    // gives no name. The last two hold faults one level down: the same stray 5 that fails as a
    // child of the root is skipped inside the union.
    struct Case {
        const char* text;
        const char* message;
        bool success;
    } cases[] = {
        {"not json", "Invalid JSON format", false},
        {R"({"name":"cfg"})", "Node /cfg has no type", false},
        {R"({"type":"Tree"})", "Node /cfg has unknown type (Tree)", false},
        {R"({"type":"Integer","value":3})", "Node /cfg has unexpected type (Integer)", false},
        {R"({"type":"Node","children":[5]})", "Inconsistent child format", false},
        {R"({"type":"Node","children":[{"type":"Node"}]})", "Node has no name", false},
        // Faults below the top are skipped.
        {R"({"type":"Node","children":[{"type":"Integer","name":"port","value":"9"},)"
         R"({"type":"Integer","name":"locked","value":9}]})",
         "", true},
        {R"({"type":"Node","children":[{"type":"Union","name":"video","children":[5,{"type":"Node","name":"sdi"}]},)"
         R"({"type":"Boolean","name":"enabled","value":true}]})",
         "", true},
    };
    for (const Case& c : cases) {
        Configuration fresh = factory.Create();
        const Deserializer::Result read = reader.Deserialize(c.text, fresh, false);
        EXPECT_EQ(read.message, c.message) << c.text;
        EXPECT_EQ(read.success, c.success) << c.text;
    }
    // Success alone doesn't show what was skipped, so the values are checked: the string "9"
    // leaves port at 80, and the sibling after it is still read.
    Configuration fresh = factory.Create();
    reader.Deserialize(R"({"type":"Node","children":[{"type":"Integer","name":"port","value":"9"},)"
                       R"({"type":"Integer","name":"locked","value":9}]})",
                       fresh, false);
    EXPECT_EQ(GetInteger(fresh, "/port"), 80);
    EXPECT_EQ(GetInteger(fresh, "/locked"), 9);
}

TEST_F(ConfigurationJsonForm, UnmatchedChildrenAreListed)
{
    const Deserializer::Result read = reader.Deserialize(
        R"({"type":"Node","children":[{"type":"Integer","name":"speed","value":1}]})", configuration, false);
    EXPECT_TRUE(read.success);
    // An ASSERT, because the next line indexes the first entry.
    ASSERT_EQ(read.unmatched.size(), 1u);
    EXPECT_EQ(read.unmatched[0].ToString(), "/cfg/speed");
}

TEST_F(ConfigurationJsonForm, UnionValuesMustBeStrings)
{
    // The union is itself the target here, so its fault is at the top and is reported.
    const Deserializer::Result read =
        reader.Deserialize(R"({"type":"Union","childCount":1,"values":[3]})", URI("/video"), configuration, false);
    EXPECT_FALSE(read.success);
    EXPECT_EQ(read.message, "Union value for/cfg/video is not a string");
}

TEST_F(ConfigurationJsonForm, ListCountsCreateElementsFromTheTemplate)
{
    // The count decides how many elements there are, not the children listed: 3 with two described
    // still makes element 3, with its default value 0.
    const Deserializer::Result read = reader.Deserialize(
        R"({"type":"List","childCount":3,"children":[{"type":"Node","name":"1","children":[)"
        R"({"type":"Integer","name":"value","value":11}]},{"type":"Node","name":"2"}]})",
        URI("/items"), configuration, true);
    EXPECT_TRUE(read.success) << read.message;
    EXPECT_EQ(configuration.GetListParameter(URI("/items"))->GetValue(), 3u);
    EXPECT_EQ(GetInteger(configuration, "/items/1/value"), 11);
    EXPECT_EQ(GetInteger(configuration, "/items/3/value"), 0);
}

// A count from a document outside [0;maximum] could make the forced setter
// build any number of elements: it is refused and the list stays.
TEST_F(ConfigurationJsonForm, ListCountOutOfRangeIsRefused)
{
    // The range is [0;4]. -1 and 5 lie just outside it; 4294967296 is 2^32, which cut to 32 bits
    // would become an acceptable 0; 18446744073709551615 is 2^64-1, which taken as signed would be
    // -1. The check must therefore come before any narrowing.
    for (const char* count : {"-1", "5", "4294967296", "18446744073709551615"}) {
        Configuration fresh = factory.Create();
        const std::string list = std::string(R"({"type":"List","childCount":)") + count + "}";
        const Deserializer::Result top = reader.Deserialize(list, URI("/items"), fresh, false);
        EXPECT_FALSE(top.success) << count;
        EXPECT_NE(top.message.find("/cfg/items"), std::string::npos) << top.message;
        EXPECT_NE(top.message.find("out of range"), std::string::npos) << top.message;
        EXPECT_EQ(fresh.GetListParameter(URI("/items"))->GetValue(), 1u);

        // Below the top it is skipped like any other bad value.
        const std::string named = std::string(R"({"type":"Node","children":[{"type":"List","name":"items",)") +
                                  R"("childCount":)" + count + "}]}";
        EXPECT_TRUE(reader.Deserialize(named, fresh, false).success);
        EXPECT_EQ(fresh.GetListParameter(URI("/items"))->GetValue(), 1u);
    }
}

TEST_F(ConfigurationJsonForm, ReadingIntoAMissingSubtreeFails)
{
    const Deserializer::Result read = reader.Deserialize(R"({"type":"Node"})", URI("/none"), configuration, false);
    EXPECT_FALSE(read.success);
    EXPECT_EQ(read.message, "Could not find node (/none)");
}

} // namespace

}  // namespace JsonFormTestsCases
}  // namespace
