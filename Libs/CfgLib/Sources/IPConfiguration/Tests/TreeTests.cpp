/*
 * Pins down the tree that the factory builds: its default values, bounds, leaf names, display
 * texts and the edit rights of each user. Most cases compare the tree with a literal table, so a
 * wanted change to the tree has to be made in the table as well. The helpers that ask whether a
 * value is accepted leave the tree alone, whereas selecting an alternative or setting a count
 * reshapes it, and URIs must then be read in that new shape. No configuration is shared between
 * cases.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "IPConfiguration/Helpers.h"
#include "Qrv/Configuration/EnumerationParameterNode.hpp"
#include "Qrv/Configuration/Node.hpp"
#include "Qrv/Configuration/ParameterNode.hpp"
#include "TreeFixture.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace TreeTestsCases {

using namespace Tree;
using ::Qrv::Configuration::SubURI;

namespace {

// The URI is taken below the root, so it starts with /channels and not with /production. The
// answer is null when nothing stands at that path, which Children relies on.
const ::Qrv::Configuration::Node* NodeAt(const Cfg& c, const std::string& uri)
{
    const URI path(uri);
    return c.GetRoot()->GetChild(SubURI(path));
}

// A missing node gives an empty list instead of a crash, so a comparison with the expected names
// fails and prints the URI. The names are sorted so that the order inside the tree does not
// matter.
std::vector<std::string> Children(const Cfg& c, const std::string& uri)
{
    std::vector<std::string> names;
    const auto* node = NodeAt(c, uri);
    if (node == nullptr)
        return names;
    for (const auto& name : node->ChildrenName())
        names.push_back(name.ToString());
    std::sort(names.begin(), names.end());
    return names;
}

// Takes its argument by value, so a shared list such as kReceived stays as it is.
std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// Whether the parameter accepts the value, without changing it.
bool AcceptsInt(const Cfg& c, const std::string& uri, int value)
{
    // A list and a number are different node types, so the getter is chosen by the type found at
    // the URI. For a list the value is cast to unsigned, so a negative one would be tested as a
    // very large count.
    const int type = c.GetParameterType(URI(uri));
    if (type == Cfg::List)
        return c.GetListParameter(URI(uri))->ValidateValue(static_cast<unsigned>(value)).IsValid();
    return c.GetIntegerParameter(URI(uri))->ValidateValue(value).IsValid();
}

bool AcceptsString(const Cfg& c, const std::string& uri, const std::string& value)
{
    return c.GetStringParameter(URI(uri))->ValidateValue(value).IsValid();
}

// The leaves shared by the received streams. The order is free, because every use sorts a copy
// before comparing.
const std::vector<std::string> kReceived = {"name",       "enabled",
                                            "destinationaddress",
                                            "sourceaddress", "destinationport",
                                            "sourceport", "physicalports",
                                            "sourceaddressfilterenabled", "sourceportfilterenabled", "module"};

// The result is sorted again, so it can be compared directly or passed to another With that adds
// more names.
std::vector<std::string> With(std::vector<std::string> names, std::initializer_list<const char*> more)
{
    for (const char* name : more)
        names.emplace_back(name);
    return Sorted(std::move(names));
}

} // namespace

TEST(IPConfigurationTree, NewConfigurationHoldsTheDefaultCountsAndValues)
{
    Cfg c = Build();
    EXPECT_EQ(c.Name(), "production");
    EXPECT_EQ(List(c, "/channels/ins"), 1u);
    EXPECT_EQ(List(c, "/channels/outs"), 1u);
    EXPECT_EQ(List(c, "/multiviewers/outs"), 4u);
    EXPECT_EQ(List(c, "/multiviewers/ins"), 2u);
    EXPECT_EQ(List(c, "/livetotape/outs"), 1u);
    EXPECT_EQ(List(c, "/video/spyv"), 2u);
    // Elements are counted from 1, so this is the last of the two entries just checked.
    EXPECT_EQ(Int(c, "/video/spyv/2/speed"), 2);
    EXPECT_EQ(String(c, "/configHeader/version"), "0.0.0");
    EXPECT_EQ(Enum(c, "/video/resolution"), "720p");
    EXPECT_EQ(Enum(c, "/liveip/transport"), "2110-20");
    EXPECT_EQ(Enum(c, "/liveip/ptp/profile"), "INTEROP_AES_SMPTE");
    EXPECT_EQ(Int(c, "/liveip/aes67/rtppayloadid"), 97);
    EXPECT_EQ(Int(c, "/hardware/yondzub/qsfpSecondaryModule"), 30);
    // Value and text name different things here: code that compares values has to look for
    // 2110-50, although ST 2022-8 is what is displayed.
    EXPECT_EQ(EnumMetadata(c, "/liveip/transport").DisplayText("2110-50"), "ST 2022-8");
    EXPECT_EQ(EnumMetadata(c, "/liveip/format").DisplayText("SingleStream"), "UHD-4K in Single stream");
    // An untouched configuration must pass every validation rule. On failure the message of the
    // highest-priority failure is printed.
    EXPECT_TRUE(c.Validate().IsValid()) << FirstFailure(c).message;
}

// The display text of every value of every enumeration of the tree: at the
// root only the live IP format and transport carry texts (every other one the
// empty text, given explicitly); the stream sets' port, content and audio
// type carry theirs, the ports' named after their module by the SFP
// dependencies.
TEST(IPConfigurationTree, DisplayTextsOfEveryEnumeration)
{
    using Texts = std::map<std::string, std::string>;
    // Keyed by the full URI below the root, for enumerations that occur once. Empty texts are
    // listed too, because the whole map of values is compared: a value added to or dropped from
    // the tree fails as well as a changed text.
    const std::map<std::string, Texts> byUri = {
        {"/video/monocountperchannel", {{"4", ""}, {"8", ""}, {"16", ""}}},
        {"/video/rate", {{"50", ""}, {"59.94", ""}}},
        {"/video/resolution", {{"sd", ""}, {"720p", ""}, {"1080i", ""}, {"1080p", ""}, {"UHD-4K", ""}}},
        {"/video/uhdformat", {{"2SI", ""}, {"SDQS", ""}}},
        {"/multiviewers/resolution", {{"720p", ""}, {"1080i", ""}, {"1080p", ""}}},
        {"/liveip/format",
         {{"Quad-HD", "UHD-4K in Quad-HD"}, {"SingleStream", "UHD-4K in Single stream"}, {"Unknown", "Unknown"}}},
        {"/liveip/transport", {{"2022-6", "ST 2022-6"}, {"2110-50", "ST 2022-8"}, {"2110-20", "ST 2110"}}},
        {"/liveip/aes67/packettime", {{"1000", ""}, {"125", ""}}},
        {"/liveip/ptp/profile",
         {{"IEEE_1588_2008", ""}, {"AES67_2015", ""}, {"SMPTE_2059", ""}, {"INTEROP_DEFAULT_AES_SMPTE", ""},
          {"INTEROP_AES_SMPTE", ""}}},
    };
    // Keyed by leaf name alone, for enumerations that repeat under many streams and must be the
    // same in each.
    const std::map<std::string, Texts> byLeaf = {
        {"content", {{"334M", "334M"}, {"timecode", "Timecode"}, {"both", "Both"}}},
        {"audiotype", {{"30", "ST 2110-30"}, {"31", "ST 2110-31"}}},
    };
    const Cfg c = Build("tavrolix", 3);
    std::set<std::string> seen;
    // A stack in place of recursion. The order of the visit does not matter, since the results are
    // gathered in a set, and the raw pointers hold because the configuration is const and stays
    // alive.
    std::vector<const ::Qrv::Configuration::Node*> pending = {c.GetRoot()};
    while (!pending.empty()) {
        const ::Qrv::Configuration::Node* node = pending.back();
        pending.pop_back();
        // Children are queued before the type check, because the continue below would otherwise
        // cut off everything under a node that is not an enumeration.
        for (const auto& child : node->GetChildren())
            pending.push_back(child.second.get());
        const auto* enumeration = dynamic_cast<const ::Qrv::Configuration::EnumerationParameterNode*>(node);
        if (enumeration == nullptr)
            continue;
        // The tree's URI, below its root node "production".
        const std::string uri = node->AbsoluteURI().ToString().substr(std::string("/production").size());
        const std::string leaf = node->GetName().ToString();
        const auto values = enumeration->GetMetadata().GetValueMetadata();
        Texts texts;
        for (const std::string& value : values.GetValues())
            texts[value] = values.DisplayText(value);
        if (leaf == "physicalports") {
            seen.insert(leaf);
            // The check below treats whatever is not "1" as the second port, so there must be
            // exactly two values for it to mean something.
            ASSERT_EQ(texts.size(), 2u) << uri;
            for (const auto& [value, text] : texts) {
                // Only the ending is pinned: value 1 must end in -C and the other value in -D. The
                // module name in front is free, but it may not be missing.
                const std::string side = value == "1" ? "-C" : "-D";
                // The size is tested first because a text of fewer than two characters would make
                // size() - 2 wrap round, and compare would throw.
                EXPECT_TRUE(text.size() > 2 && text.compare(text.size() - 2, 2, side) == 0) << uri << " " << value
                                                                                             << ": " << text;
            }
            continue;
        }
        const auto atUri = byUri.find(uri);
        const auto atLeaf = byLeaf.find(leaf);
        // This must be an ASSERT: the comparison below reads through one of the two iterators, and
        // with neither found it would read past the end of a map. It also makes a newly added
        // enumeration fail until the tables know it.
        ASSERT_TRUE(atUri != byUri.end() || atLeaf != byLeaf.end()) << "an enumeration this test does not know: " << uri;
        // Records the key that matched, the full URI before the leaf name, so the loops at the end
        // can tell which table entries were met.
        seen.insert(atUri != byUri.end() ? uri : leaf);
        EXPECT_EQ(texts, atUri != byUri.end() ? atUri->second : atLeaf->second) << uri;
    }
    // The other direction: a table entry that no node matched fails too, so a renamed or removed
    // enumeration cannot leave a dead entry behind.
    for (const auto& entry : byUri)
        EXPECT_EQ(seen.count(entry.first), 1u) << entry.first;
    for (const char* leaf : {"content", "audiotype", "physicalports"})
        EXPECT_EQ(seen.count(leaf), 1u) << leaf;
}

TEST(IPConfigurationTree, BoundsOfCountsAndNumbers)
{
    // The accepted values are mostly the two ends of the range and the refused ones the values
    // just outside. One accepted value with both neighbours refused, as 2 against 1 and 3 for
    // /video/spyv, means a fixed count. The channel lists have no refused value below 0, since an
    // unsigned count cannot express one.
    struct Case {
        const char* uri;
        std::vector<int> accepted;
        std::vector<int> refused;
    };
    const Case cases[] = {
        {"/channels/ins", {0, 12}, {13}},
        {"/channels/outs", {0, 6}, {7}},
        {"/multiviewers/outs", {0, 4}, {5}},
        {"/multiviewers/ins", {0, 2}, {3}},
        {"/livetotape/outs", {0, 6}, {7}},
        {"/video/spyv", {2}, {1, 3}},
        {"/video/spyv/1/count", {0, 8}, {-1, 9}},
        {"/video/spyv/1/speed", {2, 16}, {1, 17}},
        {"/liveip/2110-20/rtppayloadid", {96, 127}, {95, 128}},
        {"/liveip/2110-40/rtppayloadid", {96, 127}, {95, 128}},
        {"/liveip/ptp/domain", {0, 255}, {-1, 256}},
        {"/liveip/ptp/mastermodule", {0, 3}, {4}},
        {"/liveip/igmp/cleanstoptimeout", {0, 300}, {301}},
        {"/hardware/yondzub/qsfpPrimaryModule", {25, 30}, {24, 31}},
        {"/channels/ins/1/video/regular/streams/1/destinationport", {0, 65535}, {-1, 65536}},
        {"/channels/ins/1/video/regular/streams/1/module", {1, 8}, {0, 9}},
        {"/channels/ins/1/video/regular/streams", {1}, {0, 2}},
        {"/channels/ins/1/video/regular/streams/1/redundancies", {1}, {0, 2}},
        {"/channels/ins/1/audio/streams", {4}, {3, 5}},
        {"/channels/ins/1/audio/streams/1/channelcount", {1, 16}, {0, 17}},
        {"/channels/ins/1/audiomonitoring/streams/1/channelcount", {1, 16}, {17}},
        {"/channels/outs/1/audio/streams/1/channelcount", {2, 16}, {1, 17}},
        {"/channels/outs/1/video/regular/streams/1/ptpoffset", {-100000, 100000}, {-100001, 100001}},
    };
    // One configuration serves all cases because validating changes nothing. The URIs use the
    // first channel, which the default counts provide.
    Cfg c = Build();
    for (const Case& test : cases) {
        for (int value : test.accepted)
            EXPECT_TRUE(AcceptsInt(c, test.uri, value)) << test.uri << " " << value;
        for (int value : test.refused)
            EXPECT_FALSE(AcceptsInt(c, test.uri, value)) << test.uri << " " << value;
    }
}

TEST(IPConfigurationTree, LengthsAndAddressChecksOfStreamTexts)
{
    Cfg c = Build();
    // Each length is tried at the limit or one past it: a name of 24 characters passes and one of
    // 25 fails, channel groups pass at 50 and fail at 51.
    const std::string stream = "/channels/ins/1/video/regular/streams/1/";
    EXPECT_TRUE(AcceptsString(c, stream + "name", std::string(24, 'n')));
    EXPECT_FALSE(AcceptsString(c, stream + "name", std::string(25, 'n')));
    EXPECT_FALSE(AcceptsString(c, "/channels/outs/1/ancillary/streams/1/name", std::string(25, 'n')));
    EXPECT_TRUE(AcceptsString(c, "/channels/ins/1/audio/streams/1/channelgroups", std::string(50, 'g')));
    EXPECT_FALSE(AcceptsString(c, "/channels/ins/1/audio/streams/1/channelgroups", std::string(51, 'g')));
    EXPECT_FALSE(AcceptsString(c, "/configHeader/version", std::string(13, '1')));
    // An empty source is allowed, and the form is checked loosely. Too few or too many numbers, or
    // a number above 255, are still refused.
    for (const char* text : {"", "10.0.0.1", "1..2.3.4", "1x.2.3.4"})
        EXPECT_TRUE(AcceptsString(c, stream + "sourceaddress", text)) << text;
    for (const char* text : {"10.0.0", "10.0.0.256", "1.2.3.4.5"})
        EXPECT_FALSE(AcceptsString(c, stream + "sourceaddress", text)) << text;
    // Unlike the source, the destination may not be empty.
    EXPECT_FALSE(AcceptsString(c, stream + "destinationaddress", ""));
    EXPECT_TRUE(AcceptsString(c, stream + "destinationaddress", "239.0.0.1"));
}

TEST(IPConfigurationTree, LeavesOfEachStreamSet)
{
    struct Case {
        const char* stream;
        std::vector<std::string> leaves;
    };
    // The copy of a received video stream has exactly these leaves; the sets below add to them or
    // are spelled out where the stream is sent.
    const auto received = Sorted(kReceived);
    const auto audio = With(kReceived, {"channelgroups", "channelcount", "startaudiotrack", "endaudiotrack",
                                        "audiotype", "visibility"});
    const auto outVideo = Sorted({"name", "enabled", "destinationaddress", "destinationport", "sourceport",
                                  "physicalports", "ptpoffset", "module"});
    const auto outAudio = Sorted({"name", "enabled", "destinationaddress", "destinationport", "sourceport",
                                  "physicalports", "channelgroups", "channelcount", "startaudiotrack",
                                  "endaudiotrack", "ptpoffset", "senderlabel", "module", "audiotype",
                                  "visibility"});
    // Has a status leaf next to enabled, which the audio monitoring rule compares with it. It has
    // neither ptpoffset nor senderlabel, which the output audio set holds.
    const auto monitoring = Sorted({"name", "enabled", "status", "destinationaddress", "destinationport",
                                    "sourceport", "physicalports", "channelgroups", "channelcount",
                                    "startaudiotrack", "endaudiotrack", "module", "audiotype", "visibility"});
    const auto inAncillary = With(kReceived, {"content"});
    const auto outAncillary = Sorted({"name", "enabled", "destinationaddress", "destinationport", "sourceport",
                                      "content", "physicalports", "module"});
    // A stream that has a redundant copy shows one child more, the redundancies list. The copy
    // itself must not have it, so the entries ending in redundancies/1 use the plain sets.
    auto withCopy = [](std::vector<std::string> leaves) { return With(std::move(leaves), {"redundancies"}); };
    // Two exceptions to note: mbbenabled belongs to the main video stream and not to its copy, and
    // the live to tape outputs carry the received sets with no redundancies. Several entries use
    // the last element of a list, such as audio stream 4, so the end of the default counts is
    // covered as well.
    const Case cases[] = {
        {"/channels/ins/1/video/regular/streams/1", withCopy(With(kReceived, {"mbbenabled"}))},
        {"/channels/ins/1/video/regular/streams/1/redundancies/1", received},
        {"/channels/ins/1/audio/streams/4", withCopy(audio)},
        {"/channels/ins/1/audio/streams/4/redundancies/1", audio},
        {"/channels/ins/1/monitoring/regular/streams/1", withCopy(outVideo)},
        {"/channels/ins/1/ancillary/streams/2", withCopy(inAncillary)},
        {"/channels/ins/1/audiomonitoring/streams/4", withCopy(monitoring)},
        {"/channels/outs/1/video/regular/streams/1", withCopy(outVideo)},
        {"/channels/outs/1/audio/streams/1", withCopy(outAudio)},
        {"/channels/outs/1/ancillary/streams/1/redundancies/1", outAncillary},
        {"/multiviewers/ins/2/video/regular/streams/1/redundancies/1", received},
        {"/multiviewers/outs/4/video/regular/streams/1", withCopy(outVideo)},
        {"/livetotape/outs/1/video/regular/streams/1", received},
        {"/livetotape/outs/1/audio/streams/4", audio},
    };
    Cfg c = Build();
    for (const Case& test : cases)
        EXPECT_EQ(Children(c, test.stream), test.leaves) << test.stream;
    EXPECT_EQ(Children(c, "/channels/ins/1"), Sorted({"video", "audio", "monitoring", "ancillary", "audiomonitoring"}));
    // The video node is a union, so only the alternative selected by default shows as a child.
    EXPECT_EQ(Children(c, "/channels/ins/1/video"), Sorted({"regular"}));
    EXPECT_TRUE(Bool(c, "/channels/ins/1/video/regular/streams/1/enabled"));
    EXPECT_TRUE(Bool(c, "/channels/ins/1/video/regular/streams/1/redundancies/1/enabled"));
    // The defaults differ by place: channel video and its copy start enabled, while mbbenabled and
    // the live to tape stream start off.
    EXPECT_FALSE(Bool(c, "/channels/ins/1/video/regular/streams/1/mbbenabled"));
    EXPECT_FALSE(Bool(c, "/livetotape/outs/1/video/regular/streams/1/enabled"));
    EXPECT_EQ(Enum(c, "/channels/outs/1/ancillary/streams/1/content"), "both");
    EXPECT_EQ(String(c, "/channels/outs/1/audio/streams/1/senderlabel"), "PGM-Audio");
}

TEST(IPConfigurationTree, VideoAlternativesAndTheirStreamCounts)
{
    struct Case {
        const char* alternative;
        // The number of streams present right after the selection, which in these cases equals the
        // minimum.
        unsigned count;
        int minimum;
        int maximum;
    };
    const Case cases[] = {{"regular", 1, 1, 1}, {"quad", 4, 4, 4}, {"regularspyv", 2, 2, 16}, {"quadspyv", 8, 8, 24}};
    // The same configuration goes through all the alternatives in turn, so each selection also has
    // to clear away the one before it.
    Cfg c = Build();
    for (const Case& test : cases) {
        // Has to come before any read of the streams, because their URI exists only while this
        // alternative is selected.
        Select(c, "/channels/ins/1/video", test.alternative);
        const std::string streams = std::string("/channels/ins/1/video/") + test.alternative + "/streams";
        EXPECT_EQ(Children(c, "/channels/ins/1/video"), std::vector<std::string>{test.alternative});
        EXPECT_EQ(List(c, streams), test.count) << test.alternative;
        EXPECT_TRUE(AcceptsInt(c, streams, test.maximum));
        // For regularspyv 16 streams pass and 17 are refused; the line below refuses 1, one less
        // than its minimum of 2.
        EXPECT_FALSE(AcceptsInt(c, streams, test.maximum + 1));
        EXPECT_FALSE(AcceptsInt(c, streams, test.minimum - 1));
    }
    // The other unions offer fewer alternatives: a multiviewer input refuses regularspyv and a
    // channel output refuses quadspyv.
    EXPECT_FALSE(c.GetUnionParameter(URI("/multiviewers/ins/1/video"))->ValidateValue({"regularspyv"}).IsValid());
    EXPECT_FALSE(c.GetUnionParameter(URI("/channels/outs/1/video"))->ValidateValue({"quadspyv"}).IsValid());
}

TEST(IPConfigurationTree, SetupPermissionPerUserGroup)
{
    struct Case {
        const char* user;
        // Whether this user may edit the guarded parameters. The open ones must be editable for
        // each user in the table.
        bool setup;
    };
    const Case users[] = {
        {"tvqsetup_converter", true}, {"configuration_updater", true}, {"tvqsetup_launcher", true},
        {"tvqsetup_importer", true},  {"legacy_shared_configuration", true}, {"admin_tests", true},
        {"command_line_option", true}, {"tavrolix", true},           {"watcher", false},
        {"console_ui", false},        {"tests", false},              {"cfgweb", false},
        {"nmos", false},              {"vga_validation", false},     {"tvqboot", false},
    };
    const char* guarded[] = {"/video/resolution", "/video/spyv/1/speed", "/channels/ins", "/channels/ins/1/video",
                             "/channels/outs/1/monitoring", "/multiviewers/resolution", "/hardware/yondzub/enabled",
                             "/livetotape/outs"};
    // A guard does not pass down the tree: the streams below /channels/ins/1/video stay open
    // although the union above them is guarded. Nor does it cover siblings: /multiviewers/enabled
    // is open while the resolution beside it is not.
    const char* open[] = {"/liveip/ptp/domain", "/multiviewers/enabled", "/liveip/transport",
                          "/channels/ins/1/video/regular/streams/1/destinationport",
                          "/channels/ins/1/video/regular/streams"};
    for (const Case& test : users) {
        // The user is given when the configuration is built, so each user needs a new one.
        Cfg c = Build(test.user);
        for (const char* uri : guarded)
            EXPECT_EQ(c.IsEditable(URI(uri)), test.setup) << test.user << " " << uri;
        for (const char* uri : open)
            EXPECT_TRUE(c.IsEditable(URI(uri))) << test.user << " " << uri;
    }
}

TEST(IPConfigurationTree, AChannelAddedLaterIsGuardedLikeTheFirst)
{
    Cfg c = Build("tavrolix");
    // The second channel comes into being after the build, so its guards cannot stem from a single
    // pass over the tree made by the factory.
    SetList(c, "/channels/ins", 2);
    // Use only with the URI of an existing parameter, because the cast result is used directly.
    // The permissions are compared as objects, not by what they allow.
    auto permissionOf = [&](const std::string& uri) {
        return dynamic_cast<const ::Qrv::Configuration::ParameterNode*>(NodeAt(c, uri))->GetPermission();
    };
    // Without this the comparisons below would also hold between two missing permissions and prove
    // nothing.
    ASSERT_NE(permissionOf("/channels/ins/1/video"), nullptr);
    EXPECT_EQ(permissionOf("/channels/ins/2/video"), permissionOf("/channels/ins/1/video"));
    EXPECT_EQ(permissionOf("/channels/ins/2/monitoring"), permissionOf("/channels/ins/1/video"));
    // An open parameter has no permission at all, in an added channel as in the first.
    EXPECT_EQ(permissionOf("/channels/ins/2/audio/streams"), nullptr);
}

TEST(IPConfigurationTree, UnknownUsersBuildNothing)
{
    // Names must match exactly: "Watcher" fails although "watcher" is known, and "admin" fails
    // although "admin_tests" is known. The name of the configuration is not a user either.
    for (const char* user : {"production", "", "Watcher", "admin"}) {
        try {
            Build(user);
            ADD_FAILURE() << "built for " << user;
        } catch (const std::runtime_error& error) {
            // The text is compared exactly, so rewording the message breaks this case. An
            // exception of another type is not caught here and fails the test.
            EXPECT_STREQ(error.what(), "Unknown user") << user;
        }
    }
}

TEST(IPConfigurationTree, SourceAddressCheck)
{
    // Calls the format helper directly, with no tree. A blank or a plus in front passes, and so do
    // letters after the digits, as in 1x, while a part without a digit, such as x, fails unless it
    // is empty. The number 2147483648 is one more than a 32-bit int can hold, so a value too large
    // to parse must be refused and not wrap into the range.
    struct Case {
        const char* text;
        bool accepted;
    };
    // Lenient on purpose: stored documents hold such texts.
    const Case cases[] = {
        {"", true},          {"192.168.0.1", true}, {"10.0.0.1", true},   {"0.0.0.0", true},
        {"...", true},       {"1..2.3.4", true},    {"1.2.3.4.", true},   {"1x.2.3.4", true},
        {" 1.2.3.4", true},  {"+1.2.3.4", true},    {"1.2.3", false},     {"1.2.3.4.5", false},
        {"256.1.1.1", false}, {"-1.2.3.4", false},  {"a.b.c.d", false},   {"1.2.3.x", false},
        {"99999999999.1.1.1", false}, {"2147483648.1.1.1", false},
    };
    for (const Case& test : cases)
        EXPECT_EQ(::Qrv::Tavrolix::Configuration::Helpers::IPv4OrEmptyValidationFormat(test.text), test.accepted)
            << '"' << test.text << '"';
}

}  // namespace TreeTestsCases
}  // namespace
