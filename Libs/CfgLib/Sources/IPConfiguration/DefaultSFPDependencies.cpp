/*
 * Registers how stream port parameters get their choices, labels and defaults, and which changes
 * reset some of them. Three function objects compute the metadata: one from a module and a channel
 * or stream number, one by flipping the port of a primary stream, one by taking another port's
 * metadata unchanged. Small helpers bind them to parameter paths under short aliases, and the
 * function objects look up their inputs by those aliases, so both sides must agree. The results
 * build on each other: module ports feed the audio and ancillary ports, redundant ports take the
 * opposite of their primary, and live-to-tape ports copy those of the output channels.
 */
#include <string>

#include "IPConfiguration/Families.h"
#include "Qrv/Configuration/ConfigurationBuilder.hpp"
#include "Qrv/Configuration/InvolvedParameters.hpp"
#include "Qrv/Configuration/Parameter.hpp"

namespace Qrv::Tavrolix::Configuration::Families {

namespace Cfg = ::Qrv::Configuration;
using Metadata = Cfg::EnumerationValueMetadata;

namespace {

// The two ports of the stream's module, labelled with the module (and,
// behind the aggregation switch, the switch's QSFP modules); the default
// spreads streams over both ports by number, or puts all on port C ("1")
// when redundancy is on.
struct ModulePort {
    // Both pointers are kept without copying the text, so they must outlive the function object;
    // the callers below pass string literals. The index is the name of a path placeholder, "i" or
    // "j", not a number.
    const char* index;
    // The default port for odd numbers when redundancy is off; even numbers get the other one.
    // Video rows pass "1" and monitoring rows "2", so that the two start on opposite ports.
    const char* oddPort;

    // The names asked for here are the aliases set in ModulePortDependency; renaming one means
    // changing both places.
    Metadata operator()(const Cfg::InvolvedParameters& involved) const
    {
        // The placeholder must resolve to text that starts with a number, since std::stoi throws
        // otherwise.
        const int number = std::stoi(involved.GetInstantiatedTemplatedNode(index));
        const std::string module = std::to_string(involved.GetDependorParameter("module").AsInteger().GetValue());
        const bool yond = involved.GetDependorParameter("yond").AsBoolean().GetValue();
        const bool redundancies = involved.GetDependorParameter("redundancies").AsBoolean().GetValue();
        // The two QSFP numbers go only into the labels; they never affect the values or the
        // default.
        const std::string primary =
            std::to_string(involved.GetDependorParameter("qsfpPrimaryModule").AsInteger().GetValue());
        const std::string secondary =
            std::to_string(involved.GetDependorParameter("qsfpSecondaryModule").AsInteger().GetValue());
        // The std::string wrapper makes this a comparison of text; two plain char pointers would
        // be compared by address. Anything other than "1" as the odd port makes "1" the even port.
        const std::string evenPort = std::string(oddPort) == "1" ? "2" : "1";
        // With redundancy the number is ignored and primaries start on "1", which leaves "2" as
        // the default for their copies. Without it, odd port "1" gives 3 -> "1" and 4 -> "2",
        // while odd port "2" gives 3 -> "2" and 4 -> "1".
        std::string defaultPort = redundancies ? "1" : (number % 2 != 0 ? oddPort : evenPort);
        // For module 3 the labels are "3-C" and "3-D"; behind the switch, with QSFP modules 1 and
        // 2, they become "1 (3-C)" and "2 (3-D)".
        std::string c = yond ? primary + " (" + module + "-C)" : module + "-C";
        std::string d = yond ? secondary + " (" + module + "-D)" : module + "-D";
        // The values stay "1" and "2" whatever the labels say, so a change of module or switch
        // alters the shown text and not the meaning of a chosen value. RedundantPort relies on
        // these two values.
        return Metadata({"1", "2"}, std::move(defaultPort), {{"1", std::move(c)}, {"2", std::move(d)}});
    }
};

// The labels of the primary's port, defaulting to the other port.
struct RedundantPort {
    Metadata operator()(const Cfg::InvolvedParameters& involved) const
    {
        const Cfg::EnumerationParameter& primary = involved.GetDependorParameter("enum").AsEnumeration();
        // The metadata is held in a local because the reference on the next line points into it
        // and is used until the end of the function.
        const auto metadata = primary.GetMetadata();
        const Metadata& values = metadata.GetValueMetadata();
        // This is the primary's current value, not its default, so the copy's default also moves
        // away from a port that was picked by hand.
        const std::string& current = primary.GetValue();
        // Only "1" and "2" have an opposite; any other value of the primary leaves the default
        // empty.
        std::string defaultPort = current == "1" ? "2" : current == "2" ? "1" : "";
        std::vector<std::string> offered = values.GetValues();
        std::map<std::string, std::string> texts;
        // The labels have to be collected before the values are moved into the result below.
        for (const std::string& value : offered)
            texts[value] = values.DisplayText(value);
        return Metadata(std::move(offered), std::move(defaultPort), std::move(texts));
    }
};

// The metadata of the port the stream follows: values, labels and default.
struct CopiedPort {
    Metadata operator()(const Cfg::InvolvedParameters& involved) const
    {
        // Only metadata is read here, not the chosen value: if the video port defaults to "1" and
        // is set to "2", the default handed on is still "1". Returning by value copies the
        // metadata before the temporaries of this chain end.
        return involved.GetDependorParameter("videoPort").AsEnumeration().GetMetadata().GetValueMetadata();
    }
};

constexpr auto Always = Cfg::ResetDependency::Always;

void ModulePortDependency(Builder& builder, const char* dependent, const char* module, const char* index,
                          const char* oddPort)
{
    // The second string of each pair is the alias that ModulePort reads. The module may belong to
    // another stream than the dependent port, as the monitoring rows do with the video stream's
    // module.
    builder.AddEnumerationValueMetadataDependency(dependent,
                                                  {{module, "module"},
                                                   {"hardware/yondzub/enabled", "yond"},
                                                   {"/liveip/redundancies", "redundancies"},
                                                   {"hardware/yondzub/qsfpPrimaryModule", "qsfpPrimaryModule"},
                                                   {"hardware/yondzub/qsfpSecondaryModule", "qsfpSecondaryModule"}},
                                                  ModulePort{index, oddPort});
}

void CopiedPortDependency(Builder& builder, const char* dependent, const char* videoPort)
{
    builder.AddEnumerationValueMetadataDependency(dependent, {{videoPort, "videoPort"}}, CopiedPort());
}

void RedundantPortMetadata(Builder& builder, const char* dependent, const char* primary)
{
    // "enum" is the alias RedundantPort asks for.
    builder.AddEnumerationValueMetadataDependency(dependent, {{primary, "enum"}}, RedundantPort());
}

// channels: "ins" or "outs", the channel list whose change resets the copy.
void RedundantPortReset(Builder& builder, const char* dependent, const char* primary, const char* channels)
{
    const std::string list = std::string("/channels/") + channels;
    // The metadata determines the copy's default; this lists the changes that put the copy back to
    // it. It watches more than the metadata does: besides the primary, also the redundancy switch,
    // the channel list and the aggregation switch settings, which change defaults or labels
    // further up.
    builder.AddResetDependency(dependent,
                               {{primary, "enum"},
                                {"/liveip/redundancies", "redundancies"},
                                {list, channels},
                                {"hardware/yondzub/enabled", "yond"},
                                {"hardware/yondzub/qsfpPrimaryModule", "qsfpPrimaryModule"},
                                {"hardware/yondzub/qsfpSecondaryModule", "qsfpSecondaryModule"}},
                               Always);
}

// The pair most redundant ports need: the default taken from the primary, and the reset that
// returns the copy to it.
void RedundantPortDependency(Builder& builder, const char* dependent, const char* primary, const char* channels)
{
    RedundantPortMetadata(builder, dependent, primary);
    RedundantPortReset(builder, dependent, primary, channels);
}

} // namespace

// An example through the layers, for regular input channel 2 on module 1 with redundancy off and
// no aggregation switch: the video port offers "1-C" and "1-D" and defaults to "2", the channel's
// audio ports take over the same metadata, and a redundant port whose primary stands at "2"
// defaults to "1".
void DefaultSFPDependencies(Builder& builder)
{
    // Ports chosen by module and stream number.
    ModulePortDependency(builder, "/channels/ins/{i}/video/regular/streams/1/physicalports",
                         "/channels/ins/{i}/video/regular/streams/1/module", "i", "1");
    // These alternatives have several streams, so the stream number {j} alternates the ports
    // within one channel. The regular row above has a single stream and alternates by channel
    // number {i} instead.
    ModulePortDependency(builder, "/channels/ins/{i}/video/regularspyv/streams/{j}/physicalports",
                         "/channels/ins/{i}/video/regularspyv/streams/{j}/module", "j", "1");
    ModulePortDependency(builder, "/channels/ins/{i}/video/quad/streams/{j}/physicalports",
                         "/channels/ins/{i}/video/quad/streams/{j}/module", "j", "1");
    ModulePortDependency(builder, "/channels/ins/{i}/video/quadspyv/streams/{j}/physicalports",
                         "/channels/ins/{i}/video/quadspyv/streams/{j}/module", "j", "1");
    ModulePortDependency(builder, "/channels/outs/{i}/video/regular/streams/1/physicalports",
                         "/channels/outs/{i}/video/regular/streams/1/module", "i", "1");
    ModulePortDependency(builder, "/channels/outs/{i}/video/quad/streams/{j}/physicalports",
                         "/channels/outs/{i}/video/quad/streams/{j}/module", "j", "1");
    // Monitoring takes the module of the video stream but passes "2" as odd port: for channel 1
    // without redundancy, video defaults to "1" and monitoring to "2". With redundancy both
    // default to "1".
    ModulePortDependency(builder, "/channels/outs/{i}/monitoring/regular/streams/1/physicalports",
                         "/channels/outs/{i}/video/regular/streams/1/module", "i", "2");
    // The same monitoring port is registered once per video alternative, because the module sits
    // at a different path in each. Here the number comes from the video stream {j}, not from the
    // channel.
    ModulePortDependency(builder, "/channels/outs/{i}/monitoring/regular/streams/1/physicalports",
                         "/channels/outs/{i}/video/quad/streams/{j}/module", "j", "2");
    ModulePortDependency(builder, "/channels/ins/{i}/monitoring/regular/streams/1/physicalports",
                         "/channels/ins/{i}/video/regular/streams/1/module", "i", "2");
    ModulePortDependency(builder, "/channels/ins/{i}/monitoring/regular/streams/1/physicalports",
                         "/channels/ins/{i}/video/regularspyv/streams/{j}/module", "j", "2");
    ModulePortDependency(builder, "/channels/ins/{i}/monitoring/regular/streams/1/physicalports",
                         "/channels/ins/{i}/video/quad/streams/{j}/module", "j", "2");
    ModulePortDependency(builder, "/channels/ins/{i}/monitoring/regular/streams/1/physicalports",
                         "/channels/ins/{i}/video/quadspyv/streams/{j}/module", "j", "2");
    // The number is the channel's {i} although the path also has {j}, so the audio monitoring
    // streams of one channel that share a module get the same default.
    ModulePortDependency(builder, "/channels/ins/{i}/audiomonitoring/streams/{j}/physicalports",
                         "/channels/ins/{i}/audio/streams/{j}/module", "i", "2");
    ModulePortDependency(builder, "/multiviewers/ins/{i}/video/regular/streams/1/physicalports",
                         "/multiviewers/ins/{i}/video/regular/streams/1/module", "i", "1");
    // Multiviewers have only stream 1 here, even for quad, so the port alternates by multiviewer
    // number, unlike the quad channels above.
    ModulePortDependency(builder, "/multiviewers/ins/{i}/video/quad/streams/1/physicalports",
                         "/multiviewers/ins/{i}/video/quad/streams/1/module", "i", "1");
    ModulePortDependency(builder, "/multiviewers/outs/{i}/video/regular/streams/1/physicalports",
                         "/multiviewers/outs/{i}/video/regular/streams/1/module", "i", "1");
    ModulePortDependency(builder, "/multiviewers/outs/{i}/video/quad/streams/1/physicalports",
                         "/multiviewers/outs/{i}/video/quad/streams/1/module", "i", "1");

    // Audio and ancillary streams follow the port of their channel's first
    // video stream.
    CopiedPortDependency(builder, "/channels/ins/{i}/audio/streams/{j}/physicalports",
                         "/channels/ins/{i}/video/regular/streams/1/physicalports");
    CopiedPortDependency(builder, "/channels/ins/{i}/audio/streams/{j}/physicalports",
                         "/channels/ins/{i}/video/regularspyv/streams/1/physicalports");
    // The source is stream 1 whatever the audio stream {j} is: in a quad channel without
    // redundancy, video stream 2 defaults to "2", but audio stream 2 gets the "1" of video stream
    // 1.
    CopiedPortDependency(builder, "/channels/ins/{i}/audio/streams/{j}/physicalports",
                         "/channels/ins/{i}/video/quad/streams/1/physicalports");
    CopiedPortDependency(builder, "/channels/ins/{i}/audio/streams/{j}/physicalports",
                         "/channels/ins/{i}/video/quadspyv/streams/1/physicalports");
    // Outputs need two rows where inputs need four, as only regular and quad are registered for
    // them.
    CopiedPortDependency(builder, "/channels/outs/{i}/audio/streams/{j}/physicalports",
                         "/channels/outs/{i}/video/regular/streams/1/physicalports");
    CopiedPortDependency(builder, "/channels/outs/{i}/audio/streams/{j}/physicalports",
                         "/channels/outs/{i}/video/quad/streams/1/physicalports");
    CopiedPortDependency(builder, "/channels/ins/{i}/ancillary/streams/{j}/physicalports",
                         "/channels/ins/{i}/video/regular/streams/1/physicalports");
    CopiedPortDependency(builder, "/channels/ins/{i}/ancillary/streams/{j}/physicalports",
                         "/channels/ins/{i}/video/regularspyv/streams/1/physicalports");
    CopiedPortDependency(builder, "/channels/ins/{i}/ancillary/streams/{j}/physicalports",
                         "/channels/ins/{i}/video/quad/streams/1/physicalports");
    CopiedPortDependency(builder, "/channels/ins/{i}/ancillary/streams/{j}/physicalports",
                         "/channels/ins/{i}/video/quadspyv/streams/1/physicalports");
    CopiedPortDependency(builder, "/channels/outs/{i}/ancillary/streams/{j}/physicalports",
                         "/channels/outs/{i}/video/regular/streams/1/physicalports");
    CopiedPortDependency(builder, "/channels/outs/{i}/ancillary/streams/{j}/physicalports",
                         "/channels/outs/{i}/video/quad/streams/1/physicalports");

    // Redundant copies: the other port of the primary's module. The first
    // two rows interleave their metadata and resets.
    RedundantPortMetadata(builder, "/channels/outs/{i}/ancillary/streams/{j}/redundancies/{k}/physicalports",
                          "/channels/outs/{i}/ancillary/streams/{j}/physicalports");
    // Together these four calls give each ancillary copy one metadata dependency and one reset,
    // the same as RedundantPortDependency would, only in another order of registration.
    RedundantPortReset(builder, "/channels/ins/{i}/ancillary/streams/{j}/redundancies/{k}/physicalports",
                       "/channels/ins/{i}/ancillary/streams/{j}/physicalports", "ins");
    RedundantPortMetadata(builder, "/channels/ins/{i}/ancillary/streams/{j}/redundancies/{k}/physicalports",
                          "/channels/ins/{i}/ancillary/streams/{j}/physicalports");
    RedundantPortReset(builder, "/channels/outs/{i}/ancillary/streams/{j}/redundancies/{k}/physicalports",
                       "/channels/outs/{i}/ancillary/streams/{j}/physicalports", "outs");
    // {k} does not appear in the primary's path, so the copies of stream {j} all take the port
    // opposite to that same stream.
    RedundantPortDependency(builder, "/channels/ins/{i}/video/regular/streams/{j}/redundancies/{k}/physicalports",
                            "/channels/ins/{i}/video/regular/streams/{j}/physicalports", "ins");
    RedundantPortDependency(builder,
                            "/channels/ins/{i}/video/regularspyv/streams/{j}/redundancies/{k}/physicalports",
                            "/channels/ins/{i}/video/regularspyv/streams/{j}/physicalports", "ins");
    RedundantPortDependency(builder, "/channels/ins/{i}/video/quad/streams/{j}/redundancies/{k}/physicalports",
                            "/channels/ins/{i}/video/quad/streams/{j}/physicalports", "ins");
    RedundantPortDependency(builder, "/channels/ins/{i}/video/quadspyv/streams/{j}/redundancies/{k}/physicalports",
                            "/channels/ins/{i}/video/quadspyv/streams/{j}/physicalports", "ins");
    // A regular output has one stream with one copy: redundancy 1 pairs
    // with stream 1.
    RedundantPortDependency(builder, "/channels/outs/{i}/video/regular/streams/1/redundancies/{j}/physicalports",
                            "/channels/outs/{i}/video/regular/streams/{j}/physicalports", "outs");
    RedundantPortDependency(builder, "/channels/outs/{i}/video/quad/streams/{j}/redundancies/{k}/physicalports",
                            "/channels/outs/{i}/video/quad/streams/{j}/physicalports", "outs");
    RedundantPortDependency(builder, "/channels/outs/{i}/audio/streams/{j}/redundancies/{k}/physicalports",
                            "/channels/outs/{i}/audio/streams/{j}/physicalports", "outs");
    RedundantPortDependency(builder, "/channels/ins/{i}/audio/streams/{j}/redundancies/{k}/physicalports",
                            "/channels/ins/{i}/audio/streams/{j}/physicalports", "ins");
    RedundantPortDependency(builder,
                            "/channels/ins/{i}/audiomonitoring/streams/{j}/redundancies/{k}/physicalports",
                            "/channels/ins/{i}/audio/streams/{j}/physicalports", "ins");
    RedundantPortDependency(builder, "/channels/outs/{i}/monitoring/regular/streams/1/redundancies/1/physicalports",
                            "/channels/outs/{i}/monitoring/regular/streams/1/physicalports", "outs");
    RedundantPortDependency(builder, "/channels/ins/{i}/monitoring/regular/streams/1/redundancies/1/physicalports",
                            "/channels/ins/{i}/monitoring/regular/streams/1/physicalports", "ins");
    RedundantPortDependency(builder,
                            "/multiviewers/outs/{i}/video/regular/streams/1/redundancies/1/physicalports",
                            "/multiviewers/outs/{i}/video/regular/streams/1/physicalports", "outs");
    RedundantPortDependency(builder, "/multiviewers/outs/{i}/video/quad/streams/1/redundancies/1/physicalports",
                            "/multiviewers/outs/{i}/video/quad/streams/1/physicalports", "outs");
    RedundantPortDependency(builder, "/multiviewers/ins/{i}/video/regular/streams/1/redundancies/1/physicalports",
                            "/multiviewers/ins/{i}/video/regular/streams/1/physicalports", "ins");
    RedundantPortDependency(builder, "/multiviewers/ins/{i}/video/quad/streams/1/redundancies/1/physicalports",
                            "/multiviewers/ins/{i}/video/quad/streams/1/physicalports", "ins");

    // Live-to-tape output i follows output channel i, stream by stream.
    CopiedPortDependency(builder, "/livetotape/outs/{i}/video/regular/streams/{j}/physicalports",
                         "/channels/outs/{i}/video/regular/streams/{j}/physicalports");
    // The live-to-tape path is regular in both rows, while its source may be a regular or a quad
    // output. Stream {j} pairs with stream {j}, so streams keep their own ports instead of sharing
    // that of stream 1.
    CopiedPortDependency(builder, "/livetotape/outs/{i}/video/regular/streams/{j}/physicalports",
                         "/channels/outs/{i}/video/quad/streams/{j}/physicalports");
    // Unlike the resets of redundant ports, this one does not list the source port; it names only
    // live-to-tape nodes.
    builder.AddResetDependency("/livetotape/outs/{i}/video/regular/streams/{j}/physicalports",
                               {{"/livetotape/outs", "outs"},
                                {"/livetotape/outs/{i}/video", "video"},
                                {"/livetotape/enabled", "enabled"}},
                               Always);
    // The source is itself a copy of the output channel's first video port, so labels and default
    // arrive here through two steps.
    CopiedPortDependency(builder, "/livetotape/outs/{i}/audio/streams/{j}/physicalports",
                         "/channels/outs/{i}/audio/streams/{j}/physicalports");
    builder.AddResetDependency("/livetotape/outs/{i}/audio/streams/{j}/physicalports",
                               {{"/livetotape/outs", "outs"}, {"/livetotape/enabled", "enabled"}}, Always);
}

} // namespace Qrv::Tavrolix::Configuration::Families
