/*
 * Composes the tree of parameters for video, audio and ancillary streams over IP, with their
 * defaults, bounds, display texts and permissions. ComposeConfigurationTree creates the fixed
 * nodes and the top lists; the lists take callbacks that build one element, and these descend
 * through stream lists and stream sets to small leaf functions that the sets share. A redundancy
 * flag travels down with them and decides whether a stream gets a nested list holding its copy.
 * The element builders are static and keep no state: what they produce goes into the NodeBuilder
 * they are given. Dependencies and validation rules are handed on to separate functions.
 */
#include "IPConfiguration/ConfigurationFactory.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "IPConfiguration/Helpers.h"
#include "Qrv/Configuration/ConfigurationBuilder.hpp"
#include "Qrv/Configuration/NodeBuilder.hpp"
#include "Qrv/Configuration/PermissionDefinition.hpp"

namespace Qrv::Tavrolix::Configuration {

namespace Cfg = ::Qrv::Configuration;
using NodeBuilder = Cfg::NodeBuilder;

namespace {

// An enumeration of the tree whose values carry no display text: each value
// is given the empty text explicitly (with no texts at all the library would
// display each value as itself).
void CreateUnlabelledEnumeration(NodeBuilder& b, const char* name, std::vector<std::string> values,
                                 std::string defaultValue, NodeBuilder::PermissionPtr permission = nullptr)
{
    std::map<std::string, std::string> texts;
    // Indexing the map inserts the value with an empty string, which is the explicit empty text
    // wanted here. For the values 50 and 59.94 the map ends with two keys, both with an empty
    // text; a value listed twice would still give one key.
    for (const std::string& value : values)
        texts[value];
    // The loop must have finished before this call, because values is moved from here and can no
    // longer be read to fill the texts.
    b.CreateEnumerationParameter(name, std::move(values), std::move(defaultValue), std::move(texts),
                                 std::move(permission));
}

// Leaves of the stream sets: one kind, default and bounds each, the same in
// every set that has them.
void Name(NodeBuilder& b, const char* value)
{
    // The caller picks the initial name, such as IN or OUT AES67, while the bound of 24 is the
    // same in each set.
    b.CreateStringParameter("name", value, 24);
}
void Enabled(NodeBuilder& b, bool value)
{
    b.CreateBooleanParameter("enabled", value);
}
void Status(NodeBuilder& b)
{
    b.CreateBooleanParameter("status", false);
}
void DestinationAddress(NodeBuilder& b)
{
    b.CreateIPv4StringParameter("destinationaddress", "239.1.1.1");
}
void SourceAddress(NodeBuilder& b)
{
    // 15 is the length of the longest dotted IPv4 address, as in 255.255.255.255. The format comes
    // from Helpers, whereas destinationaddress relies on the library's own IPv4 string kind.
    b.CreateFormatedStringParameter("sourceaddress", "192.168.0.1", 15, Helpers::IPv4OrEmptyValidationFormat);
}
void DestinationPort(NodeBuilder& b)
{
    b.CreateIntegerParameter("destinationport", 8100, 0, 65535);
}
void SourcePort(NodeBuilder& b)
{
    b.CreateIntegerParameter("sourceport", 8100, 0, 65535);
}
void PhysicalPorts(NodeBuilder& b)
{
    // The first of each pair is the value and the second is its display text, so code that reads
    // the parameter must compare with 2 and not with SFP-D.
    b.CreateEnumerationParameter("physicalports", {"1", "2"}, "1", {{"1", "SFP-C"}, {"2", "SFP-D"}});
}
void SourceFilters(NodeBuilder& b)
{
    b.CreateBooleanParameter("sourceaddressfilterenabled", false);
    b.CreateBooleanParameter("sourceportfilterenabled", false);
}
// channelgroups, channelcount, startaudiotrack, endaudiotrack.
void AudioLayout(NodeBuilder& b, int minimumChannels)
{
    b.CreateStringParameter("channelgroups", "Unknown", 50);
    // Only the lower bound differs between sets: received audio passes 1 and sent audio passes 2.
    // The default of 8 has to stay between that bound and 16.
    b.CreateIntegerParameter("channelcount", 8, minimumChannels, 16);
    b.CreateIntegerParameter("startaudiotrack", 1, 1, 16);
    // The defaults agree with each other: tracks 1 to 8, both included, are eight tracks, which is
    // the default channelcount. Changing one of the three defaults calls for a look at the other
    // two.
    b.CreateIntegerParameter("endaudiotrack", 8, 1, 16);
}
void PtpOffset(NodeBuilder& b)
{
    b.CreateIntegerParameter("ptpoffset", 0, -100000, 100000);
}
void Content(NodeBuilder& b)
{
    b.CreateEnumerationParameter("content", {"334M", "timecode", "both"}, "both",
                                 {{"334M", "334M"}, {"timecode", "Timecode"}, {"both", "Both"}});
}
void Module(NodeBuilder& b)
{
    b.CreateIntegerParameter("module", 1, 1, 8);
}
void AudioType(NodeBuilder& b)
{
    b.CreateEnumerationParameter("audiotype", {"30", "31"}, "30", {{"30", "ST 2110-30"}, {"31", "ST 2110-31"}});
}
void Visibility(NodeBuilder& b)
{
    b.CreateBooleanParameter("visibility", true);
}

// name, enabled, addresses, ports, physicalports and filters, module: the
// received streams.
void ReceivedStream(NodeBuilder& b, bool enabled)
{
    // Ten leaves in all, since SourceFilters creates two. A leaf added here reaches the input
    // video streams, their redundant copies and the live-to-tape streams at once.
    Name(b, "IN");
    Enabled(b, enabled);
    DestinationAddress(b);
    SourceAddress(b);
    DestinationPort(b);
    SourcePort(b);
    PhysicalPorts(b);
    SourceFilters(b);
    Module(b);
}

// The three ones are count, minimum and maximum, so the list holds exactly one copy. The copy is
// built by a function without a redundancy flag, one that makes leaves only; passing a builder
// that itself calls Redundancies would nest copies inside copies.
void Redundancies(NodeBuilder& b, void (*copy)(NodeBuilder&))
{
    b.CreateListParameter("redundancies", 1, 1, 1, copy);
}

// A "streams" list whose elements are built by `element` with the flag.
void StreamList(NodeBuilder& b, unsigned count, unsigned minimum, unsigned maximum,
                void (*element)(NodeBuilder&, bool), bool redundancy)
{
    // The function pointer and the flag are captured by value, so the callback does not depend on
    // this function's arguments once it has returned. The capture also adapts the two-argument
    // element builder to the one-argument callback that the list takes.
    b.CreateListParameter("streams", count, minimum, maximum,
                          [element, redundancy](NodeBuilder& item) { element(item, redundancy); });
}

} // namespace

// Passes on the name alone, leaving the external validation and the features as the class declares
// them. ComposeConfigurationTree reads neither, so the tree has the same shape with either
// constructor.
ConfigurationFactory::ConfigurationFactory(const std::string& name) : Cfg::ConfigurationFactory(name) {}

// Shares ownership of the external validation, which is moved into the member, and keeps its own
// copy of the features, so the caller's features object need not outlive the factory.
ConfigurationFactory::ConfigurationFactory(const std::string& name,
                                           std::shared_ptr<ExternalValidation> externalValidation,
                                           const LiveIPFeatures& features)
    : Cfg::ConfigurationFactory(name), externalValidation_(std::move(externalValidation)), features_(features)
{
}

ConfigurationFactory::~ConfigurationFactory() = default;

// Only forwards the builder, which keeps the dependencies between parameters apart from the shape
// of the tree.
void ConfigurationFactory::ComposeParameterDependencies(Builder& builder) const
{
    CreateDependencies(builder);
}

void ConfigurationFactory::ComposeParameterValidationRules(Builder& builder) const
{
    CreateValidationRules(builder);
}

// Builds the whole tree from the root down. The names given here form the parameter paths, for
// example /liveip/ptp/domain or /channels/ins, so renaming a node or leaf breaks the code that
// looks it up by path.
void ConfigurationFactory::ComposeConfigurationTree(Builder& builder) const
{
    builder.SetUserGroups({
        {"legacy_conversion", {"tvqsetup_converter", "configuration_updater"}},
        {"admin",
         {"tvqsetup_launcher", "tvqsetup_importer", "legacy_shared_configuration", "admin_tests",
          "command_line_option", "tavrolix"}},
        {"watchers", {"watcher"}},
        {"uis", {"console_ui", "tests", "cfgweb", "nmos", "vga_validation"}},
        {"hardware", {"tvqboot"}},
    });
    // Names two of the groups declared just above, so a renamed group must be changed in both
    // places. The same pointer is shared by the parameters that are given setup; those created
    // without it, such as the ones under liveip, receive no permission here.
    const PermissionPtr setup = builder.CreatePermission(Cfg::PermissionDefinition::Allow, {"legacy_conversion", "admin"});
    NodeBuilder root(builder.CreateRoot("production"));

    NodeBuilder header(root.CreateNode("configHeader"));
    header.CreateStringParameter("version", "0.0.0", 12);

    NodeBuilder video(root.CreateNode("video"));
    CreateUnlabelledEnumeration(video, "monocountperchannel", {"4", "8", "16"}, "4", setup);
    CreateUnlabelledEnumeration(video, "rate", {"50", "59.94"}, "50", setup);
    CreateUnlabelledEnumeration(video, "resolution", {"sd", "720p", "1080i", "1080p", "UHD-4K"}, "720p", setup);
    video.CreateStringParameter("hostname", "hostname", 256, setup);
    CreateUnlabelledEnumeration(video, "uhdformat", {"2SI", "SDQS"}, "2SI", setup);
    // Count, minimum and maximum are all 2, so this list keeps two elements, each with its own
    // count and speed.
    video.CreateListParameter(
        "spyv", 2, 2, 2,
        [setup](NodeBuilder& item) {
            item.CreateIntegerParameter("count", 0, 0, 8, setup);
            item.CreateIntegerParameter("speed", 2, 2, 16, setup);
        },
        setup);

    NodeBuilder channels(root.CreateNode("channels"));
    // The numbers are the initial count, the minimum and the maximum: one output at first,
    // possibly none, at most six. The callback copies setup, so it still holds the permission
    // after this function has returned. The final true asks for redundant copies of the video
    // streams.
    channels.CreateListParameter(
        "outs", 1, 0, 6, [setup](NodeBuilder& item) { CreateOutsConfiguration(item, setup, true); }, setup);
    channels.CreateListParameter(
        "ins", 1, 0, 12, [setup](NodeBuilder& item) { CreateInsConfiguration(item, setup, true); }, setup);

    NodeBuilder multiviewers(root.CreateNode("multiviewers"));
    // Unlike the channel lists, the multiviewer lists start at their maximum, four outputs and two
    // inputs, and can only be shortened.
    multiviewers.CreateListParameter(
        "outs", 4, 0, 4, [setup](NodeBuilder& item) { CreateOutsMultiviewerConfiguration(item, setup); }, setup);
    multiviewers.CreateListParameter(
        "ins", 2, 0, 2, [setup](NodeBuilder& item) { CreateInsMultiviewerConfiguration(item, setup); }, setup);
    multiviewers.CreateBooleanParameter("enabled", false);
    CreateUnlabelledEnumeration(multiviewers, "resolution", {"720p", "1080i", "1080p"}, "720p", setup);

    NodeBuilder livetotape(root.CreateNode("livetotape"));
    // The final false leaves the live-to-tape streams without a redundancies list, so paths valid
    // under a channel input do not all exist here.
    livetotape.CreateListParameter(
        "outs", 1, 0, 6, [setup](NodeBuilder& item) { CreateLiveToTapeConfiguration(item, setup, false); }, setup);
    livetotape.CreateBooleanParameter("enabled", false);

    NodeBuilder hardware(root.CreateNode("hardware"));
    NodeBuilder yondzub(hardware.CreateNode("yondzub"));
    yondzub.CreateBooleanParameter("enabled", false, setup);
    yondzub.CreateIntegerParameter("qsfpPrimaryModule", 29, 25, 30);
    yondzub.CreateIntegerParameter("qsfpSecondaryModule", 30, 25, 30);

    NodeBuilder liveip(root.CreateNode("liveip"));
    liveip.CreateEnumerationParameter(
        "format", {"Quad-HD", "SingleStream", "Unknown"}, "Unknown",
        {{"Quad-HD", "UHD-4K in Quad-HD"}, {"SingleStream", "UHD-4K in Single stream"}, {"Unknown", "Unknown"}});
    // The value and its display text differ: the default is stored as 2110-20 and shown as ST
    // 2110.
    liveip.CreateEnumerationParameter("transport", {"2022-6", "2110-50", "2110-20"}, "2110-20",
                                      {{"2022-6", "ST 2022-6"}, {"2110-50", "ST 2022-8"}, {"2110-20", "ST 2110"}});
    liveip.CreateBooleanParameter("lldp", false);
    // A plain boolean that does not steer the composition: the redundancies lists inside the
    // streams are created whatever its value.
    liveip.CreateBooleanParameter("redundancies", false);
    // The range 96 to 127 is the one RTP sets aside for dynamic payload types. The four defaults
    // under liveip, 96, 100, 99 and 97, are distinct, so that the kinds of stream can be told
    // apart; a new default should keep to that.
    NodeBuilder(liveip.CreateNode("2110-20")).CreateIntegerParameter("rtppayloadid", 96, 96, 127);
    NodeBuilder(liveip.CreateNode("2110-40")).CreateIntegerParameter("rtppayloadid", 100, 96, 127);
    NodeBuilder(liveip.CreateNode("2110-31")).CreateIntegerParameter("rtppayloadid", 99, 96, 127);
    NodeBuilder protocol(liveip.CreateNode("protocol"));
    protocol.CreateBooleanParameter("enabledNMOS", true);
    protocol.CreateBooleanParameter("enabledEmber", true);
    NodeBuilder aes67(liveip.CreateNode("aes67"));
    aes67.CreateIntegerParameter("rtppayloadid", 97, 96, 127);
    // The values are strings although they look like numbers, so a reader has to convert them
    // before calculating.
    CreateUnlabelledEnumeration(aes67, "packettime", {"1000", "125"}, "1000");
    NodeBuilder igmp(liveip.CreateNode("igmp"));
    igmp.CreateBooleanParameter("enabled", true);
    igmp.CreateBooleanParameter("cleanstop", true);
    igmp.CreateIntegerParameter("cleanstoptimeout", 3, 0, 300);
    NodeBuilder mbb(liveip.CreateNode("mbb"));
    mbb.CreateIntegerParameter("timeout", 3, 0, 300);
    mbb.CreateBooleanParameter("forceDisabled", false);
    NodeBuilder ptp(liveip.CreateNode("ptp"));
    ptp.CreateBooleanParameter("enabled", true);
    ptp.CreateIntegerParameter("mastermodule", 0, 0, 3);
    CreateUnlabelledEnumeration(
        ptp, "profile", {"IEEE_1588_2008", "AES67_2015", "SMPTE_2059", "INTEROP_DEFAULT_AES_SMPTE", "INTEROP_AES_SMPTE"},
        "INTEROP_AES_SMPTE");
    ptp.CreateIntegerParameter("domain", 0, 0, 255);
}

// Sub-trees of the list elements.

void ConfigurationFactory::CreateInsConfiguration(NodeBuilder& builder, PermissionPtr permission, bool redundancy)
{
    // The union starts as regular, and the chosen kind decides the length of its streams list: 1
    // for regular, 4 for quad, 2 to 16 for regularspyv and 8 to 24 for quadspyv. The permission
    // goes to the unions only; the audio and ancillary nodes are given none here.
    builder.CreateUnionParameter(
        "video", {"regular"},
        {{"regular", [redundancy](NodeBuilder& b) { CreateInRegularVideoStream(b, redundancy); }},
         {"quad", [redundancy](NodeBuilder& b) { CreateInQuadVideoStream(b, redundancy); }},
         {"regularspyv", [redundancy](NodeBuilder& b) { CreateInRegularSPYVVideoStream(b, redundancy); }},
         {"quadspyv", [redundancy](NodeBuilder& b) { CreateInQuadSPYVVideoStream(b, redundancy); }}},
        permission);
    NodeBuilder audio(builder.CreateNode("audio"));
    StreamList(audio, 4, 4, 4, &CreateInAudioRedundanciesStream, redundancy);
    // The monitoring stream of an input is built by the output stream function, so it has the
    // leaves of a sent stream, including ptpoffset. Its redundancy is fixed at true, whatever flag
    // was passed in.
    builder.CreateUnionParameter(
        "monitoring", {"regular"}, {{"regular", [](NodeBuilder& b) { CreateOutMonitoringStream(b, true); }}},
        permission);
    NodeBuilder ancillary(builder.CreateNode("ancillary"));
    // Also fixed at true. With the flag false, an input would still have copies for its monitoring
    // stream and its two ancillary streams, but none for video, audio and audiomonitoring.
    StreamList(ancillary, 2, 2, 2, &CreateInAncillaryRedundanciesStream, true);
    NodeBuilder audiomonitoring(builder.CreateNode("audiomonitoring"));
    // With the regular video kind an input ends with 1 + 4 + 1 + 2 + 4 = 12 streams, and with the
    // flag true each has one copy, which makes 24 stream sets.
    StreamList(audiomonitoring, 4, 4, 4, &CreateInAudioMonitoringRedundanciesStream, redundancy);
}

void ConfigurationFactory::CreateOutsConfiguration(NodeBuilder& builder, PermissionPtr permission, bool redundancy)
{
    // Here the flag reaches the video streams only; audio, monitoring and ancillary streams have a
    // copy in either case.
    builder.CreateUnionParameter(
        "video", {"regular"},
        {{"regular", [redundancy](NodeBuilder& b) { CreateOutRegularVideoStream(b, redundancy); }},
         {"quad", [redundancy](NodeBuilder& b) { CreateOutQuadVideoStream(b, redundancy); }}},
        permission);
    NodeBuilder audio(builder.CreateNode("audio"));
    // The element builder takes no flag, so it is passed directly as the callback instead of going
    // through StreamList.
    audio.CreateListParameter("streams", 4, 4, 4, &CreateOutAudioReplicationStream);
    builder.CreateUnionParameter(
        "monitoring", {"regular"}, {{"regular", [](NodeBuilder& b) { CreateOutMonitoringStream(b, true); }}},
        permission);
    NodeBuilder ancillary(builder.CreateNode("ancillary"));
    StreamList(ancillary, 2, 2, 2, &CreateOutAncillaryReplicationStream, true);
}

void ConfigurationFactory::CreateInsMultiviewerConfiguration(NodeBuilder& builder, PermissionPtr permission)
{
    // Multiviewer inputs carry video alone, always with redundant copies: the quad kind gives 4
    // streams and 4 copies. The kinds for spyv are not offered.
    builder.CreateUnionParameter("video", {"regular"},
                                 {{"regular", [](NodeBuilder& b) { CreateInRegularVideoStream(b, true); }},
                                  {"quad", [](NodeBuilder& b) { CreateInQuadVideoStream(b, true); }}},
                                 permission);
}

void ConfigurationFactory::CreateOutsMultiviewerConfiguration(NodeBuilder& builder, PermissionPtr permission)
{
    builder.CreateUnionParameter("video", {"regular"},
                                 {{"regular", [](NodeBuilder& b) { CreateOutRegularVideoStream(b, true); }},
                                  {"quad", [](NodeBuilder& b) { CreateOutQuadVideoStream(b, true); }}},
                                 permission);
}

void ConfigurationFactory::CreateLiveToTapeConfiguration(NodeBuilder& builder, PermissionPtr permission,
                                                         bool redundancy)
{
    builder.CreateUnionParameter(
        "video", {"regular"},
        {{"regular", [redundancy](NodeBuilder& b) { CreateLiveToTapeRegularVideoStream(b, redundancy); }}},
        permission);
    NodeBuilder audio(builder.CreateNode("audio"));
    // Uses the same audio builder as the channel inputs, so a change to that set shows up here
    // too. With the flag false an element has 1 video and 4 audio streams and no copies.
    StreamList(audio, 4, 4, 4, &CreateInAudioRedundanciesStream, redundancy);
}

// Video stream lists.

void ConfigurationFactory::CreateInRegularVideoStream(NodeBuilder& builder, bool redundancy)
{
    StreamList(builder, 1, 1, 1, &CreateInVideoReplicationStream, redundancy);
}
void ConfigurationFactory::CreateInQuadVideoStream(NodeBuilder& builder, bool redundancy)
{
    StreamList(builder, 4, 4, 4, &CreateInVideoReplicationStream, redundancy);
}
void ConfigurationFactory::CreateInRegularSPYVVideoStream(NodeBuilder& builder, bool redundancy)
{
    // This list and the quad one below are the video lists whose length can change; the others
    // have equal minimum and maximum. The initial count equals the minimum, so a new list can grow
    // but not shrink.
    StreamList(builder, 2, 2, 16, &CreateInVideoReplicationStream, redundancy);
}
void ConfigurationFactory::CreateInQuadSPYVVideoStream(NodeBuilder& builder, bool redundancy)
{
    StreamList(builder, 8, 8, 24, &CreateInVideoReplicationStream, redundancy);
}
void ConfigurationFactory::CreateOutRegularVideoStream(NodeBuilder& builder, bool redundancy)
{
    StreamList(builder, 1, 1, 1, &CreateOutVideoReplicationStream, redundancy);
}
void ConfigurationFactory::CreateOutQuadVideoStream(NodeBuilder& builder, bool redundancy)
{
    StreamList(builder, 4, 4, 4, &CreateOutVideoReplicationStream, redundancy);
}
void ConfigurationFactory::CreateOutMonitoringStream(NodeBuilder& builder, bool redundancy)
{
    StreamList(builder, 1, 1, 1, &CreateOutMonitoringReplicationStream, redundancy);
}
void ConfigurationFactory::CreateLiveToTapeRegularVideoStream(NodeBuilder& builder, bool redundancy)
{
    StreamList(builder, 1, 1, 1, &CreateLiveToTapeVideoReplicationStream, redundancy);
}

// Stream parameter sets.

void ConfigurationFactory::CreateInVideoStream(NodeBuilder& builder)
{
    ReceivedStream(builder, true);
    // Added to the main stream only. The redundant copy is built by CreateInStream, which lacks
    // this leaf, so mbbenabled must not be looked up under redundancies.
    builder.CreateBooleanParameter("mbbenabled", false);
}
void ConfigurationFactory::CreateInStream(NodeBuilder& builder)
{
    ReceivedStream(builder, true);
}
void ConfigurationFactory::CreateLiveToTapeStream(NodeBuilder& builder)
{
    // The same leaves as CreateInStream, but disabled by default, where input video starts
    // enabled.
    ReceivedStream(builder, false);
}
void ConfigurationFactory::CreateInAudioStream(NodeBuilder& builder)
{
    Name(builder, "IN AES67");
    Enabled(builder, false);
    DestinationAddress(builder);
    SourceAddress(builder);
    DestinationPort(builder);
    SourcePort(builder);
    PhysicalPorts(builder);
    SourceFilters(builder);
    AudioLayout(builder, 1);
    Module(builder);
    AudioType(builder);
    Visibility(builder);
}
void ConfigurationFactory::CreateInAudioMonitoringStream(NodeBuilder& builder)
{
    // Differs from the input audio set by having a status leaf and by lacking sourceaddress and
    // the two source filters, so code shared between the two sets cannot count on those.
    Name(builder, "MON IN AES67");
    Enabled(builder, false);
    Status(builder);
    DestinationAddress(builder);
    DestinationPort(builder);
    SourcePort(builder);
    PhysicalPorts(builder);
    AudioLayout(builder, 1);
    Module(builder);
    AudioType(builder);
    Visibility(builder);
}
void ConfigurationFactory::CreateInAncillaryStream(NodeBuilder& builder)
{
    // Has the leaves of ReceivedStream plus content, but creates the filters and content before
    // physicalports. Calling ReceivedStream instead would change that order, and starting with its
    // flag at true would enable the stream.
    Name(builder, "IN");
    Enabled(builder, false);
    DestinationAddress(builder);
    SourceAddress(builder);
    DestinationPort(builder);
    SourcePort(builder);
    SourceFilters(builder);
    Content(builder);
    PhysicalPorts(builder);
    Module(builder);
}
void ConfigurationFactory::CreateOutVideoStream(NodeBuilder& builder)
{
    // A sent stream has no sourceaddress and no source filters, and has a ptpoffset instead.
    Name(builder, "OUT");
    Enabled(builder, false);
    DestinationAddress(builder);
    DestinationPort(builder);
    SourcePort(builder);
    PhysicalPorts(builder);
    PtpOffset(builder);
    Module(builder);
}
void ConfigurationFactory::CreateOutMonitoringRedundancieStream(NodeBuilder& builder)
{
    // Monitoring streams and their copies follow the output video set, so any leaf added there
    // appears in them as well.
    CreateOutVideoStream(builder);
}
void ConfigurationFactory::CreateOutAudioStream(NodeBuilder& builder)
{
    Name(builder, "OUT AES67");
    Enabled(builder, false);
    DestinationAddress(builder);
    DestinationPort(builder);
    SourcePort(builder);
    PhysicalPorts(builder);
    // Sent audio needs at least two channels, where received audio accepts one.
    AudioLayout(builder, 2);
    PtpOffset(builder);
    builder.CreateStringParameter("senderlabel", "PGM-Audio", 24);
    Module(builder);
    AudioType(builder);
    Visibility(builder);
}
void ConfigurationFactory::CreateOutAncillaryStream(NodeBuilder& builder)
{
    // Named as an input stream until the naming dependencies name it.
    Name(builder, "IN");
    // Unlike the sent video and audio sets, this one has no ptpoffset.
    Enabled(builder, false);
    DestinationAddress(builder);
    DestinationPort(builder);
    SourcePort(builder);
    Content(builder);
    PhysicalPorts(builder);
    Module(builder);
}

// Streams with their redundant copy.

void ConfigurationFactory::CreateInVideoReplicationStream(NodeBuilder& builder, bool redundancy)
{
    // The main stream's leaves sit directly in the list element and the copy one level below,
    // under redundancies. With the flag false that list is not created at all, rather than left
    // empty.
    CreateInVideoStream(builder);
    if (redundancy)
        Redundancies(builder, &CreateInStream);
}
void ConfigurationFactory::CreateInAudioRedundanciesStream(NodeBuilder& builder, bool redundancy)
{
    CreateInAudioStream(builder);
    if (redundancy)
        Redundancies(builder, &CreateInAudioStream);
}
void ConfigurationFactory::CreateInAudioMonitoringRedundanciesStream(NodeBuilder& builder, bool redundancy)
{
    CreateInAudioMonitoringStream(builder);
    if (redundancy)
        Redundancies(builder, &CreateInAudioMonitoringStream);
}
void ConfigurationFactory::CreateInAncillaryRedundanciesStream(NodeBuilder& builder, bool redundancy)
{
    CreateInAncillaryStream(builder);
    if (redundancy)
        Redundancies(builder, &CreateInAncillaryStream);
}
void ConfigurationFactory::CreateOutVideoReplicationStream(NodeBuilder& builder, bool redundancy)
{
    CreateOutVideoStream(builder);
    if (redundancy)
        Redundancies(builder, &CreateOutVideoStream);
}
void ConfigurationFactory::CreateOutMonitoringReplicationStream(NodeBuilder& builder, bool redundancy)
{
    CreateOutMonitoringRedundancieStream(builder);
    if (redundancy)
        Redundancies(builder, &CreateOutMonitoringRedundancieStream);
}
void ConfigurationFactory::CreateLiveToTapeVideoReplicationStream(NodeBuilder& builder, bool redundancy)
{
    CreateLiveToTapeStream(builder);
    if (redundancy)
        Redundancies(builder, &CreateLiveToTapeStream);
}
void ConfigurationFactory::CreateOutAudioReplicationStream(NodeBuilder& builder)
{
    // The copy is unconditional and uses the same set as the main stream, so both have identical
    // leaves and defaults.
    CreateOutAudioStream(builder);
    Redundancies(builder, &CreateOutAudioStream);
}
void ConfigurationFactory::CreateOutAncillaryReplicationStream(NodeBuilder& builder, bool)
{
    // The unnamed flag is ignored and a copy is always made; the parameter is there because
    // StreamList takes element builders with that signature.
    CreateOutAncillaryStream(builder);
    Redundancies(builder, &CreateOutAncillaryStream);
}

} // namespace Qrv::Tavrolix::Configuration
