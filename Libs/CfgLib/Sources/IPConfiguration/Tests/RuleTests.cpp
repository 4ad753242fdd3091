/*
 * Checks the validation rules of an IP streaming configuration by putting a fresh tree into a
 * chosen state and comparing the failure it reports with the expected one. Most checks are table
 * rows: a setup function edits the tree, then RunCases compares the message and parameter paths of
 * the highest-priority failure. A row with an empty message and no paths expects a valid tree.
 * Rows share no state, so a setup must establish everything it needs beyond the defaults,
 * including values that keep other rules quiet. The last test instead builds its tree from a
 * factory with extra rules and dependencies plugged in.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "IPConfiguration/ExternalValidation.h"
#include "Qrv/Configuration/ConfigurationBuilder.hpp"
#include "Qrv/Configuration/InvolvedParameters.hpp"
#include "TreeFixture.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace RuleTestsCases {

using namespace Tree;

namespace {

using Setup = std::function<void(Cfg&)>;

// Both prefixes end in a slash, so a row appends the stream number and the parameter, as in
// kIn1Audio + "2/channelcount".
const std::string kIn1Audio = "/channels/ins/1/audio/streams/";
const std::string kOut1Audio = "/channels/outs/1/audio/streams/";

// One table row. The name is printed when an expectation fails, so it should identify the row by
// itself.
struct Case {
    const char* name;
    Setup setup;
    std::string message;           // empty: valid
    // Compared as a whole vector, so the order of the paths matters as well as their content.
    std::vector<std::string> uris; // of the highest-priority failure, without the root
};

// Strips the root so the tables can use the same short paths as the setters:
// "/production/liveip/transport" becomes "/liveip/transport". A path without that prefix is kept
// as it is.
std::vector<std::string> Relative(const std::vector<std::string>& uris)
{
    // rfind with position 0 can match only at the start, which makes it a prefix test. The 11
    // passed to substr is the length of "/production" and must change together with that text.
    std::vector<std::string> relative;
    for (const std::string& uri : uris)
        relative.push_back(uri.rfind("/production", 0) == 0 ? uri.substr(11) : uri);
    return relative;
}

void Enable(Cfg& c, const std::string& uri)
{
    SetBool(c, uri, true);
}

// Runs the rows in order. The EXPECT macros record a mismatch and carry on, so one bad row does
// not hide the results of those after it.
void RunCases(const std::vector<Case>& cases)
{
    for (const Case& test : cases) {
        // Building the tree inside the loop keeps the edits of one row from leaking into the next.
        Cfg c = Build();
        test.setup(c);
        // Only the first failure is looked at. A row whose setup breaks two rules therefore tests
        // their priority, and a lower-ranked failure goes unnoticed here.
        const Failed failed = FirstFailure(c);
        EXPECT_EQ(failed.message, test.message) << test.name;
        EXPECT_EQ(Relative(failed.uris), test.uris) << test.name;
    }
}

// Outputs 1 to 3 with their program and monitoring streams on port C of
// module 1, the first `enabled` of them enabled (output 1 program, output 1
// monitoring, output 2 program, ...).
Setup PlayersOnOnePort(int enabled, const char* resolution, const char* format, bool yond)
{
    // The setup runs later, from RunCases, when the parameters of this function are gone, so they
    // are captured by value. For the two strings that copies just the pointer, so callers must
    // pass text that outlives the table, such as literals.
    return [=](Cfg& c) {
        SetEnum(c, "/video/resolution", resolution);
        SetEnum(c, "/liveip/format", format);
        SetBool(c, "/hardware/yondzub/enabled", yond);
        // The list is sized before the loop addresses the streams of outputs 2 and 3.
        SetList(c, "/channels/outs", 3);
        const char* streams[] = {"/channels/outs/1/video/regular/streams/1/", "/channels/outs/1/monitoring/regular/streams/1/",
                                 "/channels/outs/2/video/regular/streams/1/", "/channels/outs/2/monitoring/regular/streams/1/",
                                 "/channels/outs/3/video/regular/streams/1/"};
        // All five streams are put on the port, whatever `enabled` is. With 3, output 1 program,
        // output 1 monitoring and output 2 program are on, while the other two sit on the same
        // port disabled, so the valid row also shows that disabled streams are not counted.
        for (int i = 0; i < 5; ++i) {
            SetEnum(c, std::string(streams[i]) + "physicalports", "1");
            // Writes false as well as true, so the number of enabled streams does not depend on
            // the defaults.
            SetBool(c, std::string(streams[i]) + "enabled", i < enabled);
        }
    };
}

// The ports named for the first `count` streams of PlayersOnOnePort:
// program ports first, then monitoring ports.
std::vector<std::string> PlayerPorts(int count)
{
    // Even indexes are program streams and odd ones monitoring, and i / 2 + 1 gives the output
    // number. For a count of 5, indexes 0, 2 and 4 give program ports of outputs 1, 2 and 3, then
    // 1 and 3 give monitoring ports of outputs 1 and 2.
    std::vector<std::string> ports;
    for (int i = 0; i < count; i += 2)
        ports.push_back("/channels/outs/" + std::to_string(i / 2 + 1) + "/video/regular/streams/1/physicalports");
    for (int i = 1; i < count; i += 2)
        ports.push_back("/channels/outs/" + std::to_string(i / 2 + 1) + "/monitoring/regular/streams/1/physicalports");
    return ports;
}

// Turns 2022-7 on. The switch moves no primary port: the second multiviewer
// input, on port D by its number and with an enabled copy, is put on port C.
void Replicate(Cfg& c)
{
    SetBool(c, "/liveip/redundancies", true);
    // Without this line the rule that wants primaries on port C would fail in the rows that expect
    // a valid tree.
    SetEnum(c, "/multiviewers/ins/2/video/regular/streams/1/physicalports", "1");
}

} // namespace

// Several rows raise the mono count to 16 first. The default maximum is 4, and one enabled input
// stream at its default channel count already exceeds it, which would hide the rule under test.
TEST(IPConfigurationRules, AudioRules)
{
    const std::vector<Case> cases = {
        {"8 mono in all passes",
         [](Cfg& c) {
             SetEnum(c, "/video/monocountperchannel", "8");
             // The enabled streams add up to 2 + 2 + 4 = 8, exactly the maximum. The fourth has 16
             // channels but is not enabled here, so it must not count.
             const int counts[] = {2, 2, 4, 16};
             for (int j = 1; j <= 4; ++j)
                 SetInt(c, kIn1Audio + std::to_string(j) + "/channelcount", counts[j - 1]);
             for (int j = 1; j <= 3; ++j)
                 Enable(c, kIn1Audio + std::to_string(j) + "/enabled");
         },
         "", {}},
        {"more than 8 mono",
         [](Cfg& c) {
             SetEnum(c, "/video/monocountperchannel", "8");
             // Now all four are enabled: 2 + 2 + 4 + 2 = 10, above 8. The failure names the count
             // of each contributing stream, not just the one that crossed the limit.
             const int counts[] = {2, 2, 4, 2};
             for (int j = 1; j <= 4; ++j) {
                 SetInt(c, kIn1Audio + std::to_string(j) + "/channelcount", counts[j - 1]);
                 Enable(c, kIn1Audio + std::to_string(j) + "/enabled");
             }
         },
         "Too many mono per channel (max: 8 for all channels)",
         {kIn1Audio + "1/channelcount", kIn1Audio + "2/channelcount", kIn1Audio + "3/channelcount",
          kIn1Audio + "4/channelcount"}},
        {"AES67 on 2022-6",
         [](Cfg& c) {
             // Leaves room for the enabled stream, so that the transport rule is the one reported.
             SetEnum(c, "/video/monocountperchannel", "16");
             SetEnum(c, "/liveip/transport", "2022-6");
             Enable(c, kOut1Audio + "1/enabled");
         },
         "AES-67 are not available with 2022-6 protocol", {kOut1Audio + "1/enabled"}},
        {"2022-6 without audio passes", [](Cfg& c) { SetEnum(c, "/liveip/transport", "2022-6"); }, "", {}},
        {"odd 2110-31 tracks on a disabled stream",
         [](Cfg& c) {
             // The stream is never enabled in this row, yet its 3 tracks are rejected: the parity
             // rule looks at the audio type and count alone. The next row keeps the default type
             // with the same count and is valid.
             SetEnum(c, kIn1Audio + "2/audiotype", "31");
             SetInt(c, kIn1Audio + "2/channelcount", 3);
         },
         "In ST 2110-31 the number of audio tracks must be an even number", {kIn1Audio + "2/channelcount"}},
        {"odd 2110-30 tracks pass", [](Cfg& c) { SetInt(c, kIn1Audio + "2/channelcount", 3); }, "", {}},
        {"monitoring an inactive stream",
         [](Cfg& c) { Enable(c, "/channels/ins/1/audiomonitoring/streams/2/enabled"); },
         "Audio monitoring cannot be activated for inactive audio input streams.",
         {"/channels/ins/1/audiomonitoring/streams/2/enabled"}},
        {"monitoring an active stream",
         [](Cfg& c) {
             // The monitoring stream is paired with the audio stream of the same number, so audio
             // stream 1 is enabled along with monitoring stream 1. The maximum of 16 keeps the
             // mono rule quiet.
             SetEnum(c, "/video/monocountperchannel", "16");
             Enable(c, kIn1Audio + "1/enabled");
             Enable(c, "/channels/ins/1/audiomonitoring/streams/1/enabled");
         },
         "", {}},
        {"enabled input streams after a gap",
         [](Cfg& c) {
             // Streams 1 and 3 leave a gap at 2. The failure names stream 3, the one after the
             // gap, and not the missing stream.
             SetEnum(c, "/video/monocountperchannel", "16");
             Enable(c, kIn1Audio + "1/enabled");
             Enable(c, kIn1Audio + "3/enabled");
         },
         "Enabled AES-67 must contiguous at first place", {kIn1Audio + "3/enabled"}},
        {"second output stream only",
         [](Cfg& c) {
             // A gap at the very start counts too: stream 2 is enabled without stream 1.
             SetEnum(c, "/video/monocountperchannel", "16");
             Enable(c, kOut1Audio + "2/enabled");
         },
         "Enabled AES-67 must contiguous at first place", {kOut1Audio + "2/enabled"}},
        {"output copies after a gap",
         [](Cfg& c) {
             // Copies have their own sequence, here 1 and 4. This row enables no primary and does
             // not turn on "/liveip/redundancies", so the order of the copies is checked
             // independently of both.
             SetEnum(c, "/video/monocountperchannel", "16");
             Enable(c, kOut1Audio + "1/redundancies/1/enabled");
             Enable(c, kOut1Audio + "4/redundancies/1/enabled");
         },
         "Enabled AES-67 must contiguous at first place", {kOut1Audio + "4/redundancies/1/enabled"}},
        {"leading enabled streams pass",
         [](Cfg& c) {
             SetEnum(c, "/video/monocountperchannel", "16");
             Enable(c, kIn1Audio + "1/enabled");
             Enable(c, kIn1Audio + "2/enabled");
         },
         "", {}},
        {"ancillary on 2022-8",
         [](Cfg& c) {
             // Despite its spelling, "2110-50" is the value the rows use for 2022-8, and rules
             // limited to ST 2110 reject it.
             SetEnum(c, "/liveip/transport", "2110-50");
             Enable(c, "/channels/ins/1/ancillary/streams/2/enabled");
         },
         "Ancillary are only available with 2110 protocol", {"/channels/ins/1/ancillary/streams/2/enabled"}},
        {"16 tracks with 1 ms packets",
         [](Cfg& c) {
             // Stream 1 gets a count that fits, so the failure must name stream 2 alone. Neither
             // stream is enabled by the row, so the rule applies to the configured count itself.
             SetInt(c, kOut1Audio + "1/channelcount", 2);
             SetInt(c, kOut1Audio + "2/channelcount", 16);
         },
         "16 mono tracks are only supported with a packet time of 125us", {kOut1Audio + "2/channelcount"}},
        {"16 tracks with 125 us packets",
         [](Cfg& c) {
             // Same 16 tracks as in the row above; only the packet time differs, and that makes
             // the tree valid.
             SetEnum(c, "/liveip/aes67/packettime", "125");
             SetInt(c, kOut1Audio + "2/channelcount", 16);
         },
         "", {}},
        {"bad output count first",
         [](Cfg& c) {
             // Breaks two rules at once to pin their order. The 16 tracks would fail on packet
             // time, but the count of 3 is not a permitted output value and is reported first. On
             // an input, 3 is accepted, as an earlier row shows.
             SetInt(c, kOut1Audio + "1/channelcount", 3);
             SetInt(c, kOut1Audio + "2/channelcount", 16);
         },
         "Invalid value", {kOut1Audio + "1/channelcount"}},
        {"single stream on 2022-8",
         [](Cfg& c) {
             // The transport is named as the culprit, not the format, although both settings are
             // needed to trigger the rule. The next row keeps the default transport and passes.
             SetEnum(c, "/liveip/transport", "2110-50");
             SetEnum(c, "/liveip/format", "SingleStream");
         },
         "UHD-4K on single stream only available in ST 2110", {"/liveip/transport"}},
        {"single stream on 2110", [](Cfg& c) { SetEnum(c, "/liveip/format", "SingleStream"); }, "", {}},
    };
    RunCases(cases);
}

// Uses Messages instead of the table because the number of results is the point, and FirstFailure
// could not show a duplicate.
TEST(IPConfigurationRules, TwoChannelsOverTheMaximumGiveOneResult)
{
    Cfg c = Build();
    SetList(c, "/channels/ins", 2);
    for (const char* channel : {"/channels/ins/1/audio/streams/1/enabled", "/channels/ins/2/audio/streams/1/enabled"})
        Enable(c, channel);
    // Both channels exceed the default maximum of 4, but comparing the full vector allows exactly
    // one entry, so a rule that reported once per channel would fail here.
    EXPECT_EQ(Messages(c), std::vector<std::string>{"Too many mono per channel (max: 4 for all channels)"});
}

TEST(IPConfigurationRules, BandwidthRules)
{
    // The rows sit on both sides of each limit. For players at 1080p, 3 streams fit on a port and
    // 4 do not; with the switch, 4 fit and 5 do not. At 1080i, 5 fit without it. Program and
    // monitoring streams of a player share one total.
    const std::vector<Case> cases = {
        {"3 player streams on one port", PlayersOnOnePort(3, "1080p", "Unknown", false), "", {}},
        {"4 player streams on one port", PlayersOnOnePort(4, "1080p", "Unknown", false),
         "Too many streams on the same SFP port", PlayerPorts(4)},
        {"4 player streams with the switch", PlayersOnOnePort(4, "1080p", "Unknown", true), "", {}},
        {"5 player streams with the switch", PlayersOnOnePort(5, "1080p", "Unknown", true),
         "Too many streams on the same SFP port", PlayerPorts(5)},
        {"2 single-stream players", PlayersOnOnePort(2, "1080p", "SingleStream", false),
         "In UHD-4K the monitoring of the PGM cannot be on the same SFP", PlayerPorts(2)},
        {"5 player streams at 1080i", PlayersOnOnePort(5, "1080i", "Unknown", false), "", {}},
        {"4 multiviewer outputs on one port",
         [](Cfg& c) {
             // The outputs count only while the multiviewer itself is enabled; a later row repeats
             // this setup without that line and is valid. Four outputs at 1080p exceed the port
             // just as four player streams do.
             SetBool(c, "/multiviewers/enabled", true);
             SetEnum(c, "/multiviewers/resolution", "1080p");
             for (int i = 1; i <= 4; ++i) {
                 const std::string stream = "/multiviewers/outs/" + std::to_string(i) + "/video/regular/streams/1/";
                 SetEnum(c, stream + "physicalports", "1");
                 Enable(c, stream + "enabled");
             }
         },
         "Too many streams on the same SFP port",
         {"/multiviewers/outs/1/video/regular/streams/1/physicalports",
          "/multiviewers/outs/2/video/regular/streams/1/physicalports",
          "/multiviewers/outs/3/video/regular/streams/1/physicalports",
          "/multiviewers/outs/4/video/regular/streams/1/physicalports"}},
        {"7 multiviewer outputs with copies",
         [](Cfg& c) {
             SetBool(c, "/multiviewers/enabled", true);
             SetEnum(c, "/multiviewers/resolution", "1080p");
             SetBool(c, "/liveip/redundancies", true);
             // Four primaries plus three copies make 7, one above the limit of 6. The fourth copy
             // is left out to land just past it. The failure lists all primaries before the
             // copies.
             for (int i = 1; i <= 4; ++i) {
                 const std::string stream = "/multiviewers/outs/" + std::to_string(i) + "/video/regular/streams/1/";
                 Enable(c, stream + "enabled");
                 if (i < 4)
                     Enable(c, stream + "redundancies/1/enabled");
             }
         },
         "The number of multiviewer output streams cannot exceed 6. Please deactivate some outputs",
         {"/multiviewers/outs/1/video/regular/streams/1/enabled", "/multiviewers/outs/2/video/regular/streams/1/enabled",
          "/multiviewers/outs/3/video/regular/streams/1/enabled", "/multiviewers/outs/4/video/regular/streams/1/enabled",
          "/multiviewers/outs/1/video/regular/streams/1/redundancies/1/enabled",
          "/multiviewers/outs/2/video/regular/streams/1/redundancies/1/enabled",
          "/multiviewers/outs/3/video/regular/streams/1/redundancies/1/enabled"}},
        {"multiviewer disabled",
         [](Cfg& c) {
             // The resolution, ports and enabled outputs match the failing row with 4 outputs,
             // leaving the multiviewer switch as the single difference.
             SetEnum(c, "/multiviewers/resolution", "1080p");
             for (int i = 1; i <= 4; ++i) {
                 const std::string stream = "/multiviewers/outs/" + std::to_string(i) + "/video/regular/streams/1/";
                 SetEnum(c, stream + "physicalports", "1");
                 Enable(c, stream + "enabled");
             }
         },
         "", {}},
        {"6 recorders at 1080i",
         [](Cfg& c) {
             // The video streams are not enabled explicitly, since inputs have them on by default;
             // the next row has to turn one off. Six at 1080i is one too many.
             SetEnum(c, "/video/resolution", "1080i");
             SetList(c, "/channels/ins", 6);
             for (int i = 1; i <= 6; ++i)
                 SetEnum(c, "/channels/ins/" + std::to_string(i) + "/video/regular/streams/1/physicalports", "1");
         },
         "Too many streams on the same SFP port",
         {"/channels/ins/1/video/regular/streams/1/physicalports", "/channels/ins/2/video/regular/streams/1/physicalports",
          "/channels/ins/3/video/regular/streams/1/physicalports", "/channels/ins/4/video/regular/streams/1/physicalports",
          "/channels/ins/5/video/regular/streams/1/physicalports",
          "/channels/ins/6/video/regular/streams/1/physicalports"}},
        {"5 recorders at 1080i",
         [](Cfg& c) {
             SetEnum(c, "/video/resolution", "1080i");
             SetList(c, "/channels/ins", 6);
             for (int i = 1; i <= 6; ++i)
                 SetEnum(c, "/channels/ins/" + std::to_string(i) + "/video/regular/streams/1/physicalports", "1");
             // Input 6 stays on the port but is disabled, which brings the count from 6 to 5 and
             // back within the limit.
             SetBool(c, "/channels/ins/6/video/regular/streams/1/enabled", false);
         },
         "", {}},
        {"recorder monitoring overloaded alone",
         [](Cfg& c) {
             // Video and monitoring of recorders are totalled separately. Here 3 video and 4
             // monitoring streams share one port, and only the monitoring ones are reported.
             SetEnum(c, "/video/resolution", "1080p");
             SetList(c, "/channels/ins", 4);
             for (int i = 1; i <= 4; ++i) {
                 const std::string in = "/channels/ins/" + std::to_string(i);
                 SetEnum(c, in + "/video/regular/streams/1/physicalports", "1");
                 SetEnum(c, in + "/monitoring/regular/streams/1/physicalports", "1");
                 Enable(c, in + "/monitoring/regular/streams/1/enabled");
             }
             // Keeps video at 3, within the 1080p limit, so that the monitoring total is the one
             // that overflows.
             SetBool(c, "/channels/ins/4/video/regular/streams/1/enabled", false);
         },
         "Too many streams on the same SFP port",
         {"/channels/ins/1/monitoring/regular/streams/1/physicalports",
          "/channels/ins/2/monitoring/regular/streams/1/physicalports",
          "/channels/ins/3/monitoring/regular/streams/1/physicalports",
          "/channels/ins/4/monitoring/regular/streams/1/physicalports"}},
        {"recorders with the switch",
         [](Cfg& c) {
             // The same six streams that overflow a port at 1080i above are accepted once the
             // switch is on.
             SetEnum(c, "/video/resolution", "1080i");
             SetBool(c, "/hardware/yondzub/enabled", true);
             SetList(c, "/channels/ins", 6);
             for (int i = 1; i <= 6; ++i)
                 SetEnum(c, "/channels/ins/" + std::to_string(i) + "/video/regular/streams/1/physicalports", "1");
         },
         "", {}},
    };
    RunCases(cases);
}

// Rows call Replicate to start from a valid 2022-7 setup and then change what they test. Port "1"
// is SFP C and "2" is SFP D.
TEST(IPConfigurationRules, ReplicationRules)
{
    const std::vector<Case> cases = {
        {"2022-7 on 2022-8",
         [](Cfg& c) {
             Replicate(c);
             SetEnum(c, "/liveip/transport", "2110-50");
         },
         "2022-7 is only available with ST 2110", {"/liveip/redundancies"}},
        {"2022-7 at 1080p HD", [](Cfg& c) {
             Replicate(c);
             SetEnum(c, "/video/resolution", "1080p");
         }, "", {}},
        {"2022-7 in UHD without the switch",
         [](Cfg& c) {
             // The resolution is what matters: 2022-7 passes at 1080p in the row above, fails in
             // UHD here, and passes again in the next row once the switch is enabled.
             Replicate(c);
             SetEnum(c, "/video/resolution", "UHD-4K");
         },
         "2022-7 only supported in UHD-4K with Yond-Zub IP Aggregator", {"/liveip/redundancies"}},
        {"2022-7 in UHD with the switch",
         [](Cfg& c) {
             Replicate(c);
             SetBool(c, "/hardware/yondzub/enabled", true);
             SetEnum(c, "/video/resolution", "UHD-4K");
         },
         "", {}},
        {"copy on the primary's port",
         [](Cfg& c) {
             // The primary is already on port C, so moving its copy to "1" makes the two collide.
             // Both paths are reported, primary first.
             Replicate(c);
             SetEnum(c, "/channels/outs/1/video/regular/streams/1/redundancies/1/physicalports", "1");
         },
         "Primary and secondary streams have to be defined on different SFP interfaces",
         {"/channels/outs/1/video/regular/streams/1/physicalports",
          "/channels/outs/1/video/regular/streams/1/redundancies/1/physicalports"}},
        {"only the first stream is compared",
         [](Cfg& c) {
             // Moves the copy of the second audio stream to port "1". The same move on a first
             // stream fails in the row above; here the tree stays valid.
             Replicate(c);
             SetEnum(c, kOut1Audio + "2/redundancies/1/physicalports", "1");
         },
         "", {}},
        {"input audio primary on port D with an enabled copy",
         [](Cfg& c) {
             // The copy of the input stream is enabled by default, so it needs no line of its own.
             // The failure names just the primary's port.
             SetEnum(c, "/video/monocountperchannel", "16");
             Replicate(c);
             Enable(c, kIn1Audio + "1/enabled");
             SetEnum(c, kIn1Audio + "1/physicalports", "2");
         },
         "When working in ST 2022-7, primary streams have to be defined on the SFP C interface and secondary "
         "streams on the SFP D interface.",
         {kIn1Audio + "1/physicalports"}},
        {"input audio primary on port D with a disabled copy",
         [](Cfg& c) {
             SetEnum(c, "/video/monocountperchannel", "16");
             Replicate(c);
             Enable(c, kIn1Audio + "1/enabled");
             SetEnum(c, kIn1Audio + "1/physicalports", "2");
             // This is the one difference from the row above: with its copy off, a stream may have
             // its primary on port D.
             SetBool(c, kIn1Audio + "1/redundancies/1/enabled", false);
         },
         "", {}},
        {"no output channel",
         [](Cfg& c) {
             // With an empty output list there is no first stream to compare, and the rules must
             // cope with that and report nothing.
             SetList(c, "/channels/outs", 0);
             Replicate(c);
         },
         "", {}},
        {"multiviewer input on port D",
         [](Cfg& c) {
             // Replicate has already put input 2 on port C, so input 1 is the sole offender. The
             // multiviewer is not enabled here, yet its input is still checked; for its outputs
             // the next two rows show the opposite.
             Replicate(c);
             SetEnum(c, "/multiviewers/ins/1/video/regular/streams/1/physicalports", "2");
         },
         "When working in ST 2022-7, primary streams have to be defined on the SFP C interface and secondary "
         "streams on the SFP D interface.",
         {"/multiviewers/ins/1/video/regular/streams/1/physicalports"}},
        {"multiviewer output on port D, multiviewer disabled",
         [](Cfg& c) {
             Replicate(c);
             const std::string stream = "/multiviewers/outs/2/video/regular/streams/1/";
             SetEnum(c, stream + "physicalports", "2");
             Enable(c, stream + "redundancies/1/enabled");
         },
         "", {}},
        {"multiviewer output on port D",
         [](Cfg& c) {
             Replicate(c);
             // Enabling the multiviewer is the only change from the row above, and it turns the
             // same port choice into a failure.
             SetBool(c, "/multiviewers/enabled", true);
             const std::string stream = "/multiviewers/outs/2/video/regular/streams/1/";
             SetEnum(c, stream + "physicalports", "2");
             Enable(c, stream + "redundancies/1/enabled");
         },
         "When working in ST 2022-7, primary streams have to be defined on the SFP C interface and secondary "
         "streams on the SFP D interface.",
         {"/multiviewers/outs/2/video/regular/streams/1/physicalports"}},
        {"ports ignored without 2022-7",
         [](Cfg& c) {
             // Sets up a copy on its primary's port and a primary on port D, both rejected in
             // earlier rows. Replicate is not called, so neither rule applies.
             SetEnum(c, "/channels/outs/1/video/regular/streams/1/redundancies/1/physicalports", "1");
             SetEnum(c, "/multiviewers/ins/1/video/regular/streams/1/physicalports", "2");
         },
         "", {}},
    };
    RunCases(cases);
}

namespace {

// Rules and dependencies from outside the tree, as the bridge adds them.
class External : public ::Qrv::Tavrolix::Configuration::ExternalValidation {
public:
    // The rule reads its parameter through the alias "lldp", which must match the name paired with
    // the path. A default-constructed result means valid; otherwise the result carries a message
    // and a reference to the offending parameter.
    void CreateExternalValidation(::Qrv::Configuration::ConfigurationBuilder& builder) const override
    {
        builder.AddInterParameterValidationRule({{"/liveip/lldp", "lldp"}}, {}, [](const auto& involved) {
            const auto& lldp = involved.GetDependentParameter("lldp");
            return lldp.AsBoolean().GetValue() ? ::Qrv::Configuration::ValidationResult()
                                               : ::Qrv::Configuration::ValidationResult("LLDP is required",
                                                                                        {std::cref(lldp)});
        });
    }
    void CreateExternalDependencies(::Qrv::Configuration::ConfigurationBuilder& builder) const override
    {
        // Makes the metadata of "cleanstop" the negation of "igmp": false while IGMP is enabled,
        // true while it is not. The alias given with the path is again the key used in the lookup.
        builder.AddBooleanValueMetadataDependency("/liveip/igmp/cleanstop", {{"/liveip/igmp/enabled", "igmp"}},
                                                  [](const auto& involved) {
                                                      return ::Qrv::Configuration::BooleanValueMetadata{
                                                          !involved.GetDependorParameter("igmp").AsBoolean().GetValue()};
                                                  });
    }
};

} // namespace

TEST(IPConfigurationRules, ExternalRulesComeFirstAndExternalDependenciesApply)
{
    // Goes through the factory instead of Build, because the external rules and dependencies have
    // to be supplied before the tree is created.
    Cfg c = Factory("tavrolix", std::make_shared<External>(), {}).Create();
    // Read before any edit, so the value can come only from creation. It is false because IGMP
    // starts enabled and the dependency negates it.
    EXPECT_FALSE(Bool(c, "/liveip/igmp/cleanstop")) << "built with the external default";
    // Breaks one of the tree's own rules while LLDP is still off, so two failures compete and the
    // external one must win.
    SetEnum(c, "/liveip/transport", "2110-50");
    SetEnum(c, "/liveip/format", "SingleStream");
    EXPECT_EQ(FirstFailure(c).message, "LLDP is required");
    // Satisfying the external rule uncovers the transport failure that was waiting behind it.
    SetBool(c, "/liveip/lldp", true);
    EXPECT_EQ(FirstFailure(c).message, "UHD-4K on single stream only available in ST 2110");
    // A default tree from a plain factory is valid although nothing turned LLDP on, which shows
    // that the requirement belongs to the External object and does not carry over to other
    // factories.
    EXPECT_TRUE(Factory("tavrolix").Create().Validate().IsValid()) << "a factory without them";
}

}  // namespace RuleTestsCases
}  // namespace
