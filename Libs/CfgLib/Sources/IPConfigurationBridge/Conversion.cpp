// The conversion of one configuration line: line-wide settings, the marks
// of new channels, the output and input channels, then the metadata reset
// and the layout upgrades.

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <string>

#include "IPConfiguration/Logger.h"
#include "IPConfigurationBridge/IPConfigurationBridge.h"
#include "IPConfigurationBridge/TreeAccess.h"
#include "ParameterStore/ChannelsAssignmentHelpers.h"
#include "ParameterStore/ConfigControl.h"

namespace Qrv::Tavrolix::Configuration {

using namespace TreeAccess;
using Assignment = Helpers::ChannelsAssignment;
namespace Layout = Channels::Assignment;

namespace {

// Tree addresses of every conversion, parsed once.
struct Addresses
{
    const URI outs{"channels/outs"};
    const URI ins{"channels/ins"};
    const URI liveToTapeOuts{"livetotape/outs"};
    const URI audioStreams{"audio/streams"};
    const URI ancillaryStreams{"ancillary/streams"};
    const URI monocountperchannel{"video/monocountperchannel"};
    const URI rate{"video/rate"};
    const URI spyvSpeed{"video/spyv/1/speed"};
    const URI spyvCount{"video/spyv/1/count"};
    const URI spyvSecSpeed{"video/spyv/2/speed"};
    const URI spyvSecCount{"video/spyv/2/count"};
    const URI resolution{"video/resolution"};
    const URI uhdformat{"video/uhdformat"};
    const URI format{"liveip/format"};
    const URI resolutionMV{"multiviewers/resolution"};
    const URI hardwareYondZub{"hardware/yondzub/enabled"};
    const URI qsfpPrimaryModule{"hardware/yondzub/qsfpPrimaryModule"};
    const URI qsfpSecondaryModule{"hardware/yondzub/qsfpSecondaryModule"};
    const URI version{"configHeader/version"};
    const URI multiviewersEnabled{"/multiviewers/enabled"};
    const URI transport{"/liveip/transport"};
    const URI liveToTapeEnabled{"/livetotape/enabled"};
    // From here to ancillaryModule the addresses are relative to one channel: they are joined to
    // that channel's node, as audioStreams is.
    const URI quadStreams{"video/quad/streams"};
    const URI regularStream{"video/regular/streams/1"};
    const URI quadSpyvStreams{"video/quadspyv/streams"};
    const URI regularSpyvStreams{"video/regularspyv/streams"};
    const URI monitoringStream{"monitoring/regular/streams/1"};
    const URI ancillaryModule{"ancillary/streams/1/module"};
    // Single path elements, appended to an address that is already built.
    const URI::NodeID video{"video"};
    const URI::NodeID monitoring{"monitoring"};
    const URI::NodeID module{"module"};
    const URI::NodeID physicalports{"physicalports"};
};

// Built on the first call and constant afterwards; initialisation of a local static is
// thread-safe, so conversions can share it.
const Addresses& Uri()
{
    static const Addresses addresses;
    return addresses;
}

// What one conversion carries from step to step.
struct Conversion
{
    // These are references, so the snapshot, tree and store must outlive the conversion.
    const CommonData& data;
    Tree& tree;
    // Must stay declared before channels, whose initialiser calls it: members are initialised in
    // declaration order.
    const CConfigControl& control;
    // The store's channel layout, taken once: the store does not change
    // while a line is converted.
    const Channels::ChannelsConfiguration channels = control.CreateChannelsConfiguration();
    bool upscaling = false;
    // Indexed by channel from 0. The sizes are fixed, which is why Convert bounds the counts
    // before it fills the marks.
    std::array<bool, IPConfigurationBridge::MaxPlayers> newOutput{};
    std::array<bool, IPConfigurationBridge::MaxRecorders> newInput{};
    int speed1 = 2;
    int speed2 = 2;
    // The speeds the tree held before this conversion; InputStep compares them with the new ones
    // to find inputs whose streams must be laid out again.
    int previousSpeed1 = 0;
    int previousSpeed2 = 0;
};

URI Stream(const URI& base, unsigned k)
{
    return Number(base, k);
}

// Sets one output's video layout, then the modules of its streams, and last resets the ports if
// the output is new. i counts from 0 while the tree's channels count from 1. Convert must have
// sized the outputs list and filled the marks first.
void OutputStep(Conversion& c, unsigned i)
{
    const Addresses& u = Uri();
    Tree& t = c.tree;
    const URI node = Number(u.outs, i + 1);
    const unsigned mode = c.data.GetResolution();
    // UHD format 2 carries the picture in a single stream, so it keeps the regular layout even in
    // mode 4. Mode 3 with upscaling and format 0 gives quad.
    const bool quad = (c.upscaling || mode == 4) && c.data.GetUHDFormat() != 2;
    const std::string layout = quad ? "quad" : "regular";

    const URI video = node.Append(u.video);
    // The layout is chosen before any stream below it is addressed. Changing it also marks an
    // existing output as new, so that its ports are reset further down.
    if (Kind(t, video) != layout) {
        SetUnion(t, video, layout);
        c.newOutput[i] = true;
    }
    SetUnion(t, node.Append(u.monitoring), "regular");

    // The layout's module number is raised by one for the tree: 0 is written as 1.
    const int m = Layout::GetModuleOfPlayer(c.channels, i) + 1;
    const URI audio = Join(node, u.audioStreams);
    const URI monitoringStream = Join(node, u.monitoringStream);
    if (quad) {
        const URI quadStreams = Join(node, u.quadStreams);
        for (unsigned k = 1; k <= 4; ++k) {
            SetInt(t, Stream(quadStreams, k).Append(u.module), m);
            SetInt(t, Stream(audio, k).Append(u.module), m);
        }
        SetInt(t, monitoringStream.Append(u.module), m);
        SetInt(t, Join(node, u.ancillaryModule), m);
        // Ports are reset for new outputs alone; an output that was there before with the same
        // layout keeps the ports it has.
        if (c.newOutput[i]) {
            for (unsigned k = 1; k <= 4; ++k) {
                Reset(t, Stream(quadStreams, k).Append(u.physicalports));
                Reset(t, Stream(audio, k).Append(u.physicalports));
            }
            Reset(t, monitoringStream.Append(u.physicalports));
        }
        // The rest addresses the regular stream, which does not belong to the quad layout.
        return;
    }
    const URI regularStream = Join(node, u.regularStream);
    SetInt(t, regularStream.Append(u.module), m);
    SetInt(t, monitoringStream.Append(u.module), m);
    for (unsigned k = 1; k <= 4; ++k)
        SetInt(t, Stream(audio, k).Append(u.module), m);
    SetInt(t, Join(node, u.ancillaryModule), m);
    if (c.newOutput[i]) {
        Reset(t, regularStream.Append(u.physicalports));
        Reset(t, monitoringStream.Append(u.physicalports));
        for (unsigned k = 1; k <= 4; ++k)
            Reset(t, Stream(audio, k).Append(u.physicalports));
    }
}

// Sets one input's video kind and stream count, assigns modules from the store's channel layout,
// and resets the ports if the input is new or was laid out again. It relies on the marks and on
// both the old and new speeds that Convert has stored in c.
void InputStep(Conversion& c, unsigned i)
{
    const Addresses& u = Uri();
    Tree& t = c.tree;
    const URI node = Number(u.ins, i + 1);
    const unsigned cameras1 = c.data.GetNbSPYV();
    const unsigned cameras2 = c.data.GetNbSPYVSec();
    // Inputs are dealt out in order: first the primary cameras, then the secondary ones, then
    // ordinary recorders. With counts 2 and 1, inputs 0 and 1 are primary, 2 is secondary and 3
    // onwards are ordinary.
    const bool primary = i < cameras1;
    const bool secondary = !primary && i < cameras1 + cameras2;
    const bool spyv = primary || secondary;
    // Upscaling is left out here, unlike in OutputStep: it concerns players, not recorders.
    const bool uhd = c.data.GetResolution() == 4 && c.data.GetUHDFormat() != 2;
    // An ordinary recorder gets the second speed here, but its stream count below does not use it.
    const unsigned speed = static_cast<unsigned>(primary ? c.speed1 : c.speed2);

    SetUnion(t, node.Append(u.monitoring), "regular");

    // Video kind and its streams.
    const char* kind = uhd ? (spyv ? "quadspyv" : "quad") : (spyv ? "regularspyv" : "regular");
    // One stream per speed step, times four for UHD: speed 3 gives 12 streams in UHD and 3
    // otherwise. Ordinary inputs have 4 or 1.
    const unsigned streams = spyv ? (uhd ? 4 * speed : speed) : (uhd ? 4 : 1);
    const URI video = node.Append(u.video);
    // The kind alone is not enough: going from speed 2 to 3 keeps "regularspyv" but needs 3
    // streams instead of 2. A secondary input also counts as changed when the first speed moves.
    bool changed = Kind(t, video) != kind;
    if (primary)
        changed = changed || c.previousSpeed1 != c.speed1;
    else if (secondary)
        changed = changed || c.previousSpeed1 != c.speed1 || c.previousSpeed2 != c.speed2;
    // Stays empty for an ordinary non-UHD input, whose one stream is addressed through
    // videoStream.
    URI streamBase;
    if (uhd)
        streamBase = Join(node, spyv ? u.quadSpyvStreams : u.quadStreams);
    else if (spyv)
        streamBase = Join(node, u.regularSpyvStreams);
    if (changed) {
        // The kind comes first, because the list sized next lies inside the chosen alternative.
        SetUnion(t, video, kind);
        if (spyv)
            SetList(t, streamBase, streams);
        c.newInput[i] = true;
    }

    // Codec modules.
    const auto videoModule = [&](unsigned k) -> int {
        Channels::PhysicalInput in;
        // Streams count from 1 and run through the four parts of one step before the next step: k
        // = 6 gives part 5 % 4 = 1 and step 5 / 4 = 1.
        if (uhd && spyv)
            in = Layout::GetVideoCodecSPYVQuadRecorder(c.channels, i, static_cast<std::uint8_t>((k - 1) % 4),
                                                       static_cast<int>((k - 1) / 4));
        else if (uhd)
            in = Layout::GetVideoCodecQuadRecorder(c.channels, i, static_cast<std::uint8_t>(k - 1));
        else if (spyv)
            in = Layout::GetVideoCodecSPYVRecorder(c.channels, i, k - 1);
        else
            in = Layout::GetVideoCodecRecorder(c.channels, i);
        // Raised by one for the tree, as for outputs.
        return Assignment::ConvertPhysicalInputToInput(in).module + 1;
    };
    const URI videoStream = Join(node, u.regularStream);
    const auto streamUri = [&](unsigned k) { return uhd || spyv ? Stream(streamBase, k) : videoStream; };
    for (unsigned k = 1; k <= streams; ++k)
        SetInt(t, streamUri(k).Append(u.module), videoModule(k));
    // Monitoring, audio and ancillary data have no layout lookup of their own; they follow the
    // module of the first video stream.
    const int m0 = videoModule(1);
    const URI monitoringStream = Join(node, u.monitoringStream);
    const URI audio = Join(node, u.audioStreams);
    SetInt(t, monitoringStream.Append(u.module), m0);
    for (unsigned k = 1; k <= 4; ++k)
        SetInt(t, Stream(audio, k).Append(u.module), m0);
    SetInt(t, Join(node, u.ancillaryModule), m0);

    // An input that was there before and did not change keeps its ports; just its modules were
    // refreshed.
    if (!c.newInput[i])
        return;
    // Video and audio need separate loops here, since the video stream count follows the speed
    // while audio has four streams.
    if (spyv) {
        for (unsigned k = 1; k <= streams; ++k)
            Reset(t, streamUri(k).Append(u.physicalports));
        Reset(t, monitoringStream.Append(u.physicalports));
        for (unsigned k = 1; k <= 4; ++k)
            Reset(t, Stream(audio, k).Append(u.physicalports));
    } else if (uhd) {
        // Both video and audio have four streams in this case, so one loop serves them.
        for (unsigned k = 1; k <= 4; ++k) {
            Reset(t, streamUri(k).Append(u.physicalports));
            Reset(t, Stream(audio, k).Append(u.physicalports));
        }
        Reset(t, monitoringStream.Append(u.physicalports));
    } else {
        Reset(t, videoStream.Append(u.physicalports));
        Reset(t, monitoringStream.Append(u.physicalports));
        for (unsigned k = 1; k <= 4; ++k)
            Reset(t, Stream(audio, k).Append(u.physicalports));
    }
}

// The snapshot with its counts brought into the store's ranges (a count
// beyond them would address channels the tree cannot have).
CommonData Bounded(const CommonData& data)
{
    // Counts equal to the limits still pass, and the snapshot is then returned unchanged.
    if (data.GetNbPlayer() <= IPConfigurationBridge::MaxPlayers
        && data.GetNbRecorder() <= IPConfigurationBridge::MaxRecorders)
        return data;
    const std::string text = "Channel counts out of range (players " + std::to_string(data.GetNbPlayer())
                             + ", recorders " + std::to_string(data.GetNbRecorder()) + "): converted as "
                             + std::to_string(std::min(data.GetNbPlayer(), IPConfigurationBridge::MaxPlayers))
                             + " players and "
                             + std::to_string(std::min(data.GetNbRecorder(), IPConfigurationBridge::MaxRecorders))
                             + " recorders";
    Log().Critical(text.c_str());
    // The values are given by position, so their order must match the declaration of Values. The 0
    // is the player resolution, which CommonData offers no getter for and the conversion therefore
    // cannot read.
    CommonData::Values v{data.GetNbRecorder(),       data.GetNbPlayer(),      data.GetNbMono(),
                         data.GetNbSPYV(),           data.GetNbSPYVSec(),     data.GetSPYVSpeed(),
                         data.GetSPYVSpeedSec(),     data.GetResolution(),    data.GetVideoStandard(),
                         data.GetUHDFormat(),        0,                       data.GetResolutionMV(),
                         data.AsYondZubDetected(),   data.GetQSFPPrimaryModule(), data.GetQSFPSecondaryModule()};
    v.nbPlayer = std::min(v.nbPlayer, IPConfigurationBridge::MaxPlayers);
    v.nbRecorder = std::min(v.nbRecorder, IPConfigurationBridge::MaxRecorders);
    return CommonData(v);
}

} // namespace

// Rewrites the tree in place from the snapshot and the store. The order of the steps matters: old
// counts, speeds and version are read before they are overwritten, the lists are sized before
// their channels are addressed, and the marks and speeds are ready before the channel steps use
// them.
void IPConfigurationBridge::Convert(const CommonData& snapshot, Tree& configuration, const CConfigControl& control)
{
    const Addresses& u = Uri();
    // Kept as a local because the conversion below holds a reference to it, and bounded first
    // because the counts index fixed arrays.
    const CommonData data = Bounded(snapshot);
    Conversion c{data, configuration, control};
    Tree& t = configuration;

    // 1-4: what the later steps compare against.
    c.upscaling = control.IsUpscalingPlayerUHD4KOn1080PConfig();
    int major = 0, minor = 0, patch = 0;
    // Read before anything is stamped; the upgrades at the end are chosen by this version.
    ConvertStringVersion(t.GetStringParameter(u.version)->GetValue(), major, minor, patch);
    const unsigned players = data.GetNbPlayer();
    const unsigned recorders = data.GetNbRecorder();
    // Must precede the SetList calls below, after which the old lengths are gone.
    const unsigned previousOutputs = GetList(t, u.outs);
    const unsigned previousInputs = GetList(t, u.ins);

    // 5: rows 1 to 5.
    SetIntIfDifferent(t, u.qsfpPrimaryModule, static_cast<int>(data.GetQSFPPrimaryModule()));
    SetIntIfDifferent(t, u.qsfpSecondaryModule, static_cast<int>(data.GetQSFPSecondaryModule()));
    SetList(t, u.outs, players);
    SetList(t, u.liveToTapeOuts, players);
    SetList(t, u.ins, recorders);

    // 6-7: the aggregation switch, and which channels are new.
    bool switchChanged = false;
    {
        auto yondZub = t.GetBooleanParameter(u.hardwareYondZub);
        if (yondZub->GetValue() != data.AsYondZubDetected()) {
            (void)yondZub->SetValue(data.AsYondZubDetected());
            // A switch that appears or disappears makes every channel count as new, so all their
            // ports are reset.
            switchChanged = true;
        }
    }
    // Channels beyond the old length are new: growing from 4 to 6 players marks indexes 4 and 5.
    for (unsigned i = 0; i < players; ++i)
        c.newOutput[i] = i >= previousOutputs || switchChanged;
    for (unsigned i = 0; i < recorders; ++i)
        c.newInput[i] = i >= previousInputs || switchChanged;

    // 8: rows 6 to 15.
    const unsigned mono = data.GetNbMono();
    // Values other than 3 and 4, including an unread 0, give "4".
    SetEnum(t, u.monocountperchannel, mono == 3 ? "8" : mono == 4 ? "16" : "4");
    SetEnum(t, u.rate, data.GetVideoStandard() == 1 ? "59.94" : "50");
    c.speed1 = ConvertSPYVSpeedLegacyToInt(data.GetSPYVSpeed());
    c.speed2 = ConvertSPYVSpeedLegacyToInt(data.GetSPYVSpeedSec());
    {
        auto speed = t.GetIntegerParameter(u.spyvSpeed);
        // Taken before the new speed replaces it; InputStep needs both.
        c.previousSpeed1 = speed->GetValue();
        (void)speed->SetValue(c.speed1);
    }
    SetInt(t, u.spyvCount, static_cast<int>(data.GetNbSPYV()));
    {
        auto speed = t.GetIntegerParameter(u.spyvSecSpeed);
        c.previousSpeed2 = speed->GetValue();
        (void)speed->SetValue(c.speed2);
    }
    SetInt(t, u.spyvSecCount, static_cast<int>(data.GetNbSPYVSec()));
    const unsigned mode = data.GetResolution();
    // Modes other than 2, 3 and 4 fall back to "720p".
    SetEnumIfDifferent(t, u.resolution, mode == 2 ? "1080i" : mode == 3 ? "1080p" : mode == 4 ? "UHD-4K" : "720p");
    // The same condition as in OutputStep, without the format test: format 2 still counts as UHD
    // here and becomes "SingleStream", while the outputs stay regular.
    const bool uhdPlayers = c.upscaling || mode == 4;
    SetEnumIfDifferent(t, u.format,
                       uhdPlayers ? (data.GetUHDFormat() == 2 ? "SingleStream" : "Quad-HD") : "Unknown");
    // A value outside 1 to 3 leaves the tree's multiviewer resolution as it was.
    switch (data.GetResolutionMV()) {
    case 1: SetEnum(t, u.resolutionMV, "720p"); break;
    case 2: SetEnum(t, u.resolutionMV, "1080i"); break;
    case 3: SetEnum(t, u.resolutionMV, "1080p"); break;
    default: break;
    }
    SetEnum(t, u.uhdformat, data.GetUHDFormat() == 1 ? "SDQS" : "2SI");

    // 9-10: the channels.
    for (unsigned i = 0; i < players; ++i)
        OutputStep(c, i);
    for (unsigned i = 0; i < recorders; ++i)
        InputStep(c, i);

    // 11: rows 16 and 17.
    {
        auto transport = t.GetEnumerationParameter(u.transport);
        // Both conditions must hold; a tree with another transport gets its multiviewers disabled
        // even if the store reports 3.
        const bool enabled = control.GetMultiviewer() == 3 && transport->GetValue() == "2110-20";
        SetBool(t, u.multiviewersEnabled, enabled);
    }
    SetBool(t, u.liveToTapeEnabled, control.HasLiveToTape());

    // 12-13.
    ResetDependencyMetadata(data, t);
    const auto stamp = [&](const char* version) { (void)t.GetStringParameter(u.version)->SetValue(version); };
    // The tests use the version read at the start, not the stamps, so an old tree passes through
    // the steps in sequence: 0.0.0 runs all three, 0.0.1 the last two. A version without digits
    // reads as 0.0.0 and also runs all three.
    if (major <= 0 && minor <= 0 && patch <= 0) {
        Upgrade_0_0_0(data, t);
        stamp("0.0.1");
    }
    if (major <= 0 && minor <= 0 && patch <= 1) {
        Upgrade_0_0_1(data, t);
        stamp("0.0.2");
    }
    // Has no version test, so it runs on every conversion, also on a tree already at 0.0.3, and
    // has to bear being repeated.
    Upgrade_0_0_2(data, t);
    stamp("0.0.3");
}

// Cuts the text at its dots and fills the three numbers in turn. "1.2" gives 1, 2 and 0, since a
// missing field is empty and reads as 0; anything after a third dot is ignored. The string is a
// copy because the loop consumes it.
void IPConfigurationBridge::ConvertStringVersion(std::string version, int& major, int& minor, int& patch)
{
    int* const parts[] = {&major, &minor, &patch};
    for (int* part : parts) {
        const std::size_t dot = version.find('.');
        const std::string field = version.substr(0, dot);
        version = dot == std::string::npos ? std::string() : version.substr(dot + 1);
        // Leading blanks and a sign, then digits up to the first other
        // character; no digit gives 0, a value beyond int is held at its end.
        std::size_t p = 0;
        // The cast is needed: std::isspace is undefined for negative char values.
        while (p < field.size() && std::isspace(static_cast<unsigned char>(field[p])))
            ++p;
        bool negative = false;
        if (p < field.size() && (field[p] == '+' || field[p] == '-'))
            negative = field[p++] == '-';
        long long value = 0;
        // Holding the value at INT_MAX + 1 after each digit keeps long digit strings from
        // overflowing, yet still lets a minus sign reach INT_MIN. The clamp below brings a
        // positive one back to INT_MAX.
        for (; p < field.size() && field[p] >= '0' && field[p] <= '9'; ++p)
            value = std::min<long long>(value * 10 + (field[p] - '0'), static_cast<long long>(INT_MAX) + 1);
        value = negative ? -value : value;
        *part = static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
    }
}

// The legacy value is an index into the factors: 0 gives 2, 3 gives 6 and 6 gives 16. Anything
// above 6 gives 2, the same as index 0.
int IPConfigurationBridge::ConvertSPYVSpeedLegacyToInt(unsigned int legacySpeed)
{
    static constexpr int factors[] = {2, 3, 4, 6, 8, 10, 16};
    return legacySpeed <= 6 ? factors[legacySpeed] : 2;
}

} // namespace Qrv::Tavrolix::Configuration
