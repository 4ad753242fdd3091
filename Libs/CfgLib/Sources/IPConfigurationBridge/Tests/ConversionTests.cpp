// The conversion of a line into a tree of the factory: line-wide settings,
// new-channel marks, outputs and inputs.

#include <climits>

#include "BridgeFixture.h"
#include "IPConfigurationBridge/IPConfigurationBridge.h"
#include "ParameterStore/ChannelsAssignmentHelpers.h"
#include "Qrv/Configuration/Node.hpp"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ConversionTestsCases {

using namespace BridgeTest;
using namespace Tree;
using Bridge = Qrv::Tavrolix::Configuration::IPConfigurationBridge;
using Qrv::Tavrolix::Configuration::CommonData;
using Assignment = Qrv::Tavrolix::Configuration::Helpers::ChannelsAssignment;

namespace {

// Baseline values of a line; tests override just the fields they are about. Resolution 2 gives
// "1080i", and the modules 29 and 30 are read back in LineWideSettings.
CommonData::Values Counts(unsigned players, unsigned recorders)
{
    CommonData::Values v;
    v.nbPlayer = players;
    v.nbRecorder = recorders;
    v.nbMono = 2;
    v.resolution = 2;
    v.qsfpPrimaryModule = 29;
    v.qsfpSecondaryModule = 30;
    return v;
}

// One store and one tree that stay together through a test. Calling Convert again works on the
// same tree, which is how the tests see what a second conversion keeps and what it resets.
struct Line
{
    std::unique_ptr<CConfigControl> store = MakeStore();
    Cfg tree = Build("configuration_updater");
    void Convert(const CommonData::Values& v) { Bridge::Convert(CommonData(v), tree, *store); }
};

const std::string Port = "/physicalports";
// Valid just while the output has the regular layout; quad outputs keep their streams under
// another path.
std::string OutVideo(unsigned n)
{
    return "channels/outs/" + std::to_string(n) + "/video/regular/streams/1";
}
std::string InVideo(unsigned n)
{
    return "channels/ins/" + std::to_string(n) + "/video/regular/streams/1";
}

// Moves a port away from its default; true when it is still away.
void Move(Cfg& tree, const std::string& uri)
{
    (void)tree.Reset(URI(uri));
    // The reset before this line makes the value read here the default. A default of "1" becomes
    // "2" and any other becomes "1", so the result differs whatever the default is.
    SetEnum(tree, uri, Enum(tree, uri) == "1" ? "2" : "1");
}
// True when the port differs from the default that the tree gives it now, which may not be the
// default it had when Move ran.
bool Moved(Cfg& tree, const std::string& uri)
{
    const std::string value = Enum(tree, uri);
    // The default is worked out on a copy, because resetting the tree itself would wipe out the
    // moved value that the test is about.
    Cfg probe = tree.clone();
    (void)probe.Reset(URI(uri));
    return Enum(probe, uri) != value;
}

} // namespace

TEST(ConvertVersion, Texts)
{
    struct Case
    {
        const char* text;
        int major, minor, patch;
    };
    // The rows fix the lenient parsing: text after the digits is dropped ("3-beta" gives 3),
    // leading spaces and signs are accepted, a part without digits gives 0, a fourth part is
    // ignored, and a number too large stops at INT_MAX while the parts after it are still read.
    const Case cases[] = {
        {"0.0.2", 0, 0, 2},   {"", 0, 0, 0},         {"1", 1, 0, 0},          {"10.2", 10, 2, 0},
        {"0.1.x", 0, 1, 0},   {"0.0.3-beta", 0, 0, 3}, {" -1.+2.3", -1, 2, 3}, {"99999999999.1", INT_MAX, 1, 0},
        {"a.b.c.d", 0, 0, 0}, {"...", 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Starting from 7, a value that appears in no row, exposes an output that the function
        // fails to write.
        int major = 7, minor = 7, patch = 7;
        Bridge::ConvertStringVersion(c.text, major, minor, patch);
        EXPECT_EQ(major, c.major) << c.text;
        EXPECT_EQ(minor, c.minor) << c.text;
        EXPECT_EQ(patch, c.patch) << c.text;
    }
}

TEST(ConvertVersion, SpeedFactors)
{
    // The index is the legacy speed and the entry its factor: 0 gives 2, 3 gives 6 and 6 gives 16.
    // The last two entries stand for speeds 7 and 8, beyond the known ones, which fall back to 2.
    const int expected[] = {2, 3, 4, 6, 8, 10, 16, 2, 2};
    for (unsigned speed = 0; speed < 9; ++speed)
        EXPECT_EQ(Bridge::ConvertSPYVSpeedLegacyToInt(speed), expected[speed]) << speed;
    // The largest unsigned value must take the same fallback instead of being used as an index.
    EXPECT_EQ(Bridge::ConvertSPYVSpeedLegacyToInt(~0u), 2);
}

TEST(Convert, LineWideSettings)
{
    struct Case
    {
        unsigned mono, standard, mode, uhd, mv;
        const char *monocount, *rate, *resolution, *format, *mvResolution, *uhdformat;
    };
    // Each row changes several settings at once. Mono values 2, 5 and 6 all end as "4", while 3
    // gives "8" and 4 gives "16". The format is "Unknown" below UHD; in mode 4 it follows the UHD
    // value, 0 giving "Quad-HD" and 2 "SingleStream". Row four has multiviewer value 0 and so
    // still expects the "1080p" of row three.
    const Case cases[] = {
        {3, 1, 2, 0, 1, "8", "59.94", "1080i", "Unknown", "720p", "2SI"},
        {4, 0, 3, 1, 2, "16", "50", "1080p", "Unknown", "1080i", "SDQS"},
        {2, 2, 4, 0, 3, "4", "50", "UHD-4K", "Quad-HD", "1080p", "2SI"},
        {6, 0, 4, 2, 0, "4", "50", "UHD-4K", "SingleStream", "1080p", "2SI"},
        {5, 0, 1, 0, 1, "4", "50", "720p", "Unknown", "720p", "2SI"},
    };
    Line line; // one tree: the multiviewer resolution of 0 keeps the last one
    for (const Case& c : cases) {
        auto v = Counts(1, 1);
        v.nbMono = c.mono;
        v.videoStandard = c.standard;
        v.resolution = c.mode;
        v.uhdFormat = c.uhd;
        v.resolutionMV = c.mv;
        v.nbSPYV = 1;
        // Legacy speed 3 is stored in the tree as its factor, hence the 6 expected below.
        v.spyvSpeed = 3;
        line.Convert(v);
        EXPECT_EQ(Enum(line.tree, "video/monocountperchannel"), c.monocount) << c.mono;
        EXPECT_EQ(Enum(line.tree, "video/rate"), c.rate);
        EXPECT_EQ(Enum(line.tree, "video/resolution"), c.resolution);
        EXPECT_EQ(Enum(line.tree, "liveip/format"), c.format) << c.mode;
        EXPECT_EQ(Enum(line.tree, "multiviewers/resolution"), c.mvResolution);
        EXPECT_EQ(Enum(line.tree, "video/uhdformat"), c.uhdformat);
        EXPECT_EQ(Int(line.tree, "video/spyv/1/speed"), 6);
        EXPECT_EQ(Int(line.tree, "video/spyv/1/count"), 1);
        EXPECT_EQ(Int(line.tree, "hardware/yondzub/qsfpPrimaryModule"), 29);
        EXPECT_EQ(Int(line.tree, "hardware/yondzub/qsfpSecondaryModule"), 30);
    }
}

// Resolution 3 normally gives the regular layout and the format "Unknown". Here the store's
// upscaling setting alone must turn both into their quad forms.
TEST(Convert, UpscaledPlayersMakeTheFormatQuad)
{
    Line line;
    Put(*line.store, {{CFG_PARAM_VIDEO_MODE, 3}, {CFG_PARAM_VIDEO_PLAYER_RESOLUTION, 0}});
    // Checks the precondition first; without upscaling in the store the expectations below would
    // say nothing about it.
    ASSERT_TRUE(line.store->IsUpscalingPlayerUHD4KOn1080PConfig());
    auto v = Counts(1, 0);
    v.resolution = 3;
    line.Convert(v);
    EXPECT_EQ(Enum(line.tree, "liveip/format"), "Quad-HD");
    EXPECT_EQ(Kind(line.tree, "channels/outs/1/video"), "quad");
}

TEST(Convert, NoPlayers)
{
    Line line;
    line.Convert(Counts(0, 0));
    EXPECT_EQ(List(line.tree, "channels/outs"), 0u);
    EXPECT_EQ(List(line.tree, "livetotape/outs"), 0u);
    EXPECT_EQ(List(line.tree, "channels/ins"), 0u);
}

// A port that the user has changed must survive when channels are added or removed around it.
TEST(Convert, OnlyNewChannelsGetTheirPortsReset)
{
    Line line;
    // This conversion creates the channels, so the ports can be moved away from their defaults
    // afterwards.
    line.Convert(Counts(2, 2));
    for (unsigned n = 1; n <= 2; ++n) {
        Move(line.tree, OutVideo(n) + Port);
        Move(line.tree, InVideo(n) + Port);
    }
    // Two outputs and one input are new. The checks below look at channels 1 and 2, which existed
    // before and must keep their moved ports.
    line.Convert(Counts(4, 3));
    for (unsigned n = 1; n <= 2; ++n) {
        EXPECT_TRUE(Moved(line.tree, OutVideo(n) + Port)) << n;
        EXPECT_TRUE(Moved(line.tree, InVideo(n) + Port)) << n;
    }
    // Shrinking marks nothing.
    Move(line.tree, OutVideo(3) + Port);
    // Going from four outputs to three removes the last one; output 3 remains and keeps its moved
    // port.
    line.Convert(Counts(3, 3));
    EXPECT_TRUE(Moved(line.tree, OutVideo(3) + Port));
    EXPECT_EQ(List(line.tree, "channels/outs"), 3u);
}

TEST(Convert, SwitchChangeMarksEveryChannel)
{
    Line line;
    line.Convert(Counts(2, 2));
    for (unsigned n = 1; n <= 2; ++n) {
        Move(line.tree, OutVideo(n) + Port);
        Move(line.tree, InVideo(n) + Port);
    }
    // The channel counts stay at 2 and 2, so the resets expected below can come from the switch
    // alone and not from new channels.
    auto v = Counts(2, 2);
    v.yondZubDetected = true;
    line.Convert(v);
    EXPECT_TRUE(Bool(line.tree, "hardware/yondzub/enabled"));
    for (unsigned n = 1; n <= 2; ++n) {
        EXPECT_FALSE(Moved(line.tree, OutVideo(n) + Port)) << n;
        EXPECT_FALSE(Moved(line.tree, InVideo(n) + Port)) << n;
    }
}

TEST(Convert, MultiviewerEnabledOnlyWithTheNewModuleAnd2110)
{
    struct Case
    {
        bool vp4z;
        const char* transport;
        bool enabled;
    };
    // The first row meets both conditions, and each of the others breaks one of them, so neither
    // condition can be dropped unnoticed.
    for (const Case& c : {Case{true, "2110-20", true}, Case{true, "2110-50", false}, Case{false, "2110-20", false}}) {
        Line line;
        line.store = MakeStore(SH::WZ_ZUB, false, c.vp4z);
        // Set before the conversion because the conversion reads the transport from the tree to
        // decide on the multiviewers.
        SetEnum(line.tree, "liveip/transport", c.transport);
        line.Convert(Counts(0, 0));
        EXPECT_EQ(Bool(line.tree, "multiviewers/enabled"), c.enabled) << c.transport;
    }
}

TEST(Convert, CountsBeyondTheStoreAreClamped)
{
    // Created before the conversion so that the message about the counts is caught.
    RecordedLog log;
    Line line;
    // Each count is one above its limit, 7 against 6 players and 13 against 12 recorders, and both
    // are reported in a single message.
    line.Convert(Counts(7, 13));
    EXPECT_EQ(List(line.tree, "channels/outs"), 6u);
    EXPECT_EQ(List(line.tree, "channels/ins"), 12u);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{
                              "Channel counts out of range (players 7, recorders 13): converted as 6 players and 12 "
                              "recorders"}));
}

TEST(Convert, MissingParameterEndsTheConversion)
{
    // A tree of another shape: the first read fails with the tree's text.
    ::Qrv::Configuration::Configuration empty;
    auto store = MakeStore();
    try {
        // Convert itself lets the exception through; UpdateIPConfiguration is the place that
        // catches it and logs it.
        Bridge::Convert(CommonData(), empty, *store);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        // Searching backwards from position 0 can match just at the start, so this tests the
        // prefix and leaves the rest of the text open.
        EXPECT_EQ(std::string(e.what()).rfind("Parameter is null (", 0), 0u) << e.what();
    }
}

TEST(Outputs, Layouts)
{
    struct Case
    {
        unsigned mode, uhd;
        const char* layout;
    };
    // In mode 4 the UHD values 0 and 1 give four streams and 2 gives a single one; mode 2 is
    // regular.
    for (const Case& c : {Case{4, 0, "quad"}, Case{4, 1, "quad"}, Case{4, 2, "regular"}, Case{2, 0, "regular"}}) {
        Line line;
        auto v = Counts(1, 0);
        v.resolution = c.mode;
        v.uhdFormat = c.uhd;
        line.Convert(v);
        EXPECT_EQ(Kind(line.tree, "channels/outs/1/video"), c.layout) << c.mode << " " << c.uhd;
        // The helper counts players and modules from 0 and the tree counts from 1, hence player 0
        // for output 1 and the added 1.
        const int m = Assignment::GetModuleOfPlayer(*line.store, 0) + 1;
        const std::string out = "channels/outs/1/";
        if (std::string(c.layout) == "quad")
            for (unsigned k = 1; k <= 4; ++k)
                EXPECT_EQ(Int(line.tree, out + "video/quad/streams/" + std::to_string(k) + "/module"), m);
        else
            EXPECT_EQ(Int(line.tree, out + "video/regular/streams/1/module"), m);
        // Monitoring, audio and ancillary streams must sit on the same module as the video,
        // whichever layout was chosen.
        EXPECT_EQ(Int(line.tree, out + "monitoring/regular/streams/1/module"), m);
        EXPECT_EQ(Int(line.tree, out + "audio/streams/4/module"), m);
        EXPECT_EQ(Int(line.tree, out + "ancillary/streams/1/module"), m);
    }
}

// A change of layout resets the ports of the whole output, including audio and monitoring streams
// whose own paths do not change.
TEST(Outputs, SwitchToQuadResetsPorts)
{
    Line line;
    line.Convert(Counts(1, 0));
    Move(line.tree, "channels/outs/1/audio/streams/2" + Port);
    Move(line.tree, "channels/outs/1/monitoring/regular/streams/1" + Port);
    auto v = Counts(1, 0);
    // The player count stays at 1, so the output is not new and the resets below come from the
    // change to quad.
    v.resolution = 4;
    line.Convert(v);
    EXPECT_EQ(Kind(line.tree, "channels/outs/1/video"), "quad");
    EXPECT_FALSE(Moved(line.tree, "channels/outs/1/audio/streams/2" + Port));
    EXPECT_FALSE(Moved(line.tree, "channels/outs/1/monitoring/regular/streams/1" + Port));
    // Once quad, a conversion with nothing changed keeps the ports.
    Move(line.tree, "channels/outs/1/audio/streams/2" + Port);
    // The same values again: no channel is new and the layout stays, so nothing may touch the port
    // moved just before.
    line.Convert(v);
    EXPECT_TRUE(Moved(line.tree, "channels/outs/1/audio/streams/2" + Port));
}

// A line converted again and again on a chassis that computes
// make-before-break defaults, the port labels kept while no tree changes:
// after every conversion each port's kept label is the label worked out
// again.
TEST(Convert, KeptPortLabelsAreTheLabelsWorkedOutAgain)
{
    struct Step
    {
        const char* what;
        unsigned players, recorders, mode, uhd, cameras, speed, secondCameras, secondSpeed;
        bool yond;
    };
    // The order matters, as each step converts the tree left by the one before. The steps grow the
    // line, turn the switch on and off, add and remove cameras, drop channels and finally change
    // the layout, so that labels kept from an earlier shape would show up.
    const Step steps[] = {
        {"a blank line filled", 2, 4, 2, 0, 0, 0, 0, 0, false},
        {"the switch found", 2, 4, 2, 0, 0, 0, 0, 0, true},
        {"slow motion at 1080p", 2, 4, 3, 0, 2, 1, 1, 2, true},
        {"fewer channels at 720p, no switch", 1, 3, 1, 0, 1, 0, 0, 0, false},
        {"UHD in quads", 1, 3, 4, 0, 1, 2, 0, 0, false},
    };
    const auto store = MakeStore();
    Cfg tree = Tree::Factory("configuration_updater", nullptr, {4}).Create();
    // The fresh tree must be clean already, otherwise a stale label could not be blamed on a step.
    ASSERT_EQ(StalePortKeys(tree), std::vector<std::string>{});
    for (const Step& step : steps) {
        auto v = Counts(step.players, step.recorders);
        v.resolution = step.mode;
        v.uhdFormat = step.uhd;
        v.nbSPYV = step.cameras;
        v.spyvSpeed = step.speed;
        v.nbSPYVSec = step.secondCameras;
        v.spyvSpeedSec = step.secondSpeed;
        v.yondZubDetected = step.yond;
        Bridge::Convert(CommonData(v), tree, *store);
        // Stops at the first bad step, since the later ones would start from a tree that is
        // already stale.
        ASSERT_EQ(StalePortKeys(tree), std::vector<std::string>{}) << step.what;
    }
}

TEST(Inputs, KindsAndStreamCounts)
{
    struct Case
    {
        unsigned mode, uhd;
        const char* kinds[4];
        unsigned streams[2];
    };
    // Speeds 0 and 2 have the factors 2 and 4, which are the stream counts of inputs 1 and 2 in a
    // regular layout. A quad layout has four streams for each of these, giving 8 and 16. Inputs 3
    // and 4 are no cameras and take the plain kinds.
    const Case cases[] = {
        {3, 0, {"regularspyv", "regularspyv", "regular", "regular"}, {2, 4}},
        {4, 0, {"quadspyv", "quadspyv", "quad", "quad"}, {8, 16}},
        {4, 2, {"regularspyv", "regularspyv", "regular", "regular"}, {2, 4}},
    };
    for (const Case& c : cases) {
        Line line;
        auto v = Counts(0, 4);
        v.resolution = c.mode;
        v.uhdFormat = c.uhd;
        // One camera in each group: input 1 takes the primary speed and input 2 the secondary one.
        v.nbSPYV = 1;
        v.nbSPYVSec = 1;
        v.spyvSpeed = 0;
        v.spyvSpeedSec = 2;
        line.Convert(v);
        for (unsigned n = 1; n <= 4; ++n)
            EXPECT_EQ(Kind(line.tree, "channels/ins/" + std::to_string(n) + "/video"), c.kinds[n - 1])
                << c.mode << " input " << n;
        // Both camera inputs have the same kind in every row, so the first entry serves for the
        // two paths.
        for (unsigned n = 1; n <= 2; ++n)
            EXPECT_EQ(List(line.tree, "channels/ins/" + std::to_string(n) + "/video/" + c.kinds[0] + "/streams"),
                      c.streams[n - 1]);
        if (c.mode == 4 && c.uhd == 0) {
            // Stream 6 of input 1: camera stream 1, quarter 1.
            const int m = Assignment::GetVideoCodecSPYVQuadRecorder(*line.store, 0, 1, 1).module + 1;
            // Camera stream and quarter count from 0 and tree streams from 1, with four quarters
            // to a camera stream: 1 * 4 + 1 + 1 = 6.
            EXPECT_EQ(Int(line.tree, "channels/ins/1/video/quadspyv/streams/6/module"), m);
        }
    }
}

// Checks which camera ports go back to their defaults when a legacy speed changes.
TEST(Inputs, SpeedChangesMarkTheirGroups)
{
    struct Case
    {
        unsigned speed1, speed2;
        bool primary, secondary;
    };
    // From legacy speeds 0 and 2.
    for (const Case& c : {Case{1, 2, true, true}, Case{0, 3, false, true}, Case{0, 2, false, false}}) {
        Line line;
        auto v = Counts(0, 3);
        v.resolution = 3;
        v.nbSPYV = 1;
        v.nbSPYVSec = 1;
        v.spyvSpeed = 0;
        v.spyvSpeedSec = 2;
        line.Convert(v);
        const std::string primary = "channels/ins/1/video/regularspyv/streams/1" + Port;
        const std::string secondary = "channels/ins/2/video/regularspyv/streams/1" + Port;
        const std::string plain = InVideo(3) + Port;
        // Moved after the first conversion, so a port found at its default later was reset by the
        // second one.
        for (const std::string& port : {primary, secondary, plain})
            Move(line.tree, port);
        v.spyvSpeed = c.speed1;
        v.spyvSpeedSec = c.speed2;
        line.Convert(v);
        // The flags in the table mean "was reset", the opposite of Moved, hence the negation.
        EXPECT_EQ(!Moved(line.tree, primary), c.primary) << c.speed1 << c.speed2;
        EXPECT_EQ(!Moved(line.tree, secondary), c.secondary) << c.speed1 << c.speed2;
        // Input 3 is a plain recorder, so its moved port must survive every speed change.
        EXPECT_TRUE(Moved(line.tree, plain));
        // The stream list follows the new factor as well: primary speed 1 gives three streams,
        // speed 0 gives two.
        EXPECT_EQ(List(line.tree, "channels/ins/1/video/regularspyv/streams"),
                  static_cast<unsigned>(Bridge::ConvertSPYVSpeedLegacyToInt(c.speed1)));
    }
}

}  // namespace ConversionTestsCases
}  // namespace
