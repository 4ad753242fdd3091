#include <string>

#include "IPConfiguration/Families.h"
#include "Qrv/Configuration/ConfigurationBuilder.hpp"
#include "Qrv/Configuration/InvolvedParameters.hpp"
#include "Qrv/Configuration/Parameter.hpp"

namespace Qrv::Tavrolix::Configuration::Families {

namespace Cfg = ::Qrv::Configuration;
using Metadata = Cfg::StringValueMetadata;

namespace {

constexpr unsigned kNameLength = 24;
constexpr auto Always = Cfg::ResetDependency::Always;

// 1, 2, 3, 4 become A, B, C, D.
std::string Letter(std::string text)
{
    if (!text.empty())
        text[0] = static_cast<char>(text[0] + 16);
    return text;
}

std::string UhdFormat(const Cfg::InvolvedParameters& involved)
{
    return involved.GetDependorParameter("uhdformat").AsEnumeration().GetValue();
}

// "OUT1 Video": the one stream of a regular or monitoring video.
struct SingleStream {
    const char* prefix;
    Metadata operator()(const Cfg::InvolvedParameters& involved) const
    {
        return Metadata(prefix + involved.GetInstantiatedTemplatedNode("i") + " Video", kNameLength);
    }
};

// "IN2 Audio-3": audio, ancillary and phase streams.
struct NumberedStream {
    const char* prefix;
    const char* kind;
    Metadata operator()(const Cfg::InvolvedParameters& involved) const
    {
        return Metadata(prefix + involved.GetInstantiatedTemplatedNode("i") + kind +
                            involved.GetInstantiatedTemplatedNode("j"),
                        kNameLength);
    }
};

// "OUT1 2SI-C": the quadrants of a quad video.
struct Quadrant {
    const char* prefix;
    Metadata operator()(const Cfg::InvolvedParameters& involved) const
    {
        return Metadata(prefix + involved.GetInstantiatedTemplatedNode("i") + " " + UhdFormat(involved) + "-" +
                            Letter(involved.GetInstantiatedTemplatedNode("j")),
                        kNameLength);
    }
};

// "IN2 PHASE-2 2SI-A": four quadrants per phase.
struct PhaseQuadrant {
    Metadata operator()(const Cfg::InvolvedParameters& involved) const
    {
        const int stream = std::stoi(involved.GetInstantiatedTemplatedNode("j"));
        const int phase = (stream - 1) / 4 + 1;
        const int quadrant = (stream - 1) % 4 + 1;
        return Metadata("IN" + involved.GetInstantiatedTemplatedNode("i") + " PHASE-" + std::to_string(phase) + " " +
                            UhdFormat(involved) + "-" + Letter(std::to_string(quadrant)),
                        kNameLength);
    }
};

// "OUT3 Ext Input Video": live-to-tape streams, named by output only.
struct LiveToTape {
    const char* suffix;
    Metadata operator()(const Cfg::InvolvedParameters& involved) const
    {
        return Metadata("OUT" + involved.GetInstantiatedTemplatedNode("i") + suffix, kNameLength);
    }
};

} // namespace

void StreamNamingDependencies(Builder& builder)
{
    const char* name = "/channels/outs/{i}/video/regular/streams/1/name";
    builder.AddStringValueMetadataDependency(
        name, {{"/channels/outs", "outs"}, {"/channels/outs/{i}/video", "video"}}, SingleStream{"OUT"});
    builder.AddResetDependency(name, {{"/channels/outs", "outs"}, {"/channels/outs/{i}/video", "video"}}, Always);

    name = "/channels/outs/{i}/video/quad/streams/{j}/name";
    builder.AddStringValueMetadataDependency(
        name,
        {{"/video/uhdformat", "uhdformat"}, {"/channels/outs", "outs"}, {"/channels/outs/{i}/video", "video"}},
        Quadrant{"OUT"});
    builder.AddResetDependency(
        name,
        {{"/video/uhdformat", "uhdformat"}, {"/channels/outs", "outs"}, {"/channels/outs/{i}/video", "video"}},
        Always);

    name = "/channels/outs/{i}/monitoring/regular/streams/1/name";
    builder.AddStringValueMetadataDependency(
        name, {{"/channels/outs", "outs"}, {"/channels/outs/{i}/monitoring", "monitoring"}}, SingleStream{"MON OUT"});
    builder.AddResetDependency(name, {{"/channels/outs", "outs"}, {"/channels/outs/{i}/monitoring", "monitoring"}},
                               Always);

    name = "/channels/outs/{i}/monitoring/regular/streams/1/redundancies/1/name";
    builder.AddStringValueMetadataDependency(name,
                                             {{"/channels/outs", "outs"},
                                              {"/channels/outs/{i}/monitoring", "monitoring"},
                                              {"/liveip/redundancies", "redundancies"}},
                                             SingleStream{"MON OUT"});
    builder.AddResetDependency(name,
                               {{"/channels/outs", "outs"},
                                {"/channels/outs/{i}/monitoring", "monitoring"},
                                {"/liveip/redundancies", "redundancies"}},
                               Always);

    name = "/channels/ins/{i}/video/regular/streams/1/name";
    builder.AddStringValueMetadataDependency(
        name, {{"/channels/ins", "ins"}, {"/channels/ins/{i}/video", "video"}}, SingleStream{"IN"});
    builder.AddResetDependency(name, {{"/channels/ins", "ins"}, {"/channels/ins/{i}/video", "video"}}, Always);

    name = "/channels/ins/{i}/video/regularspyv/streams/{j}/name";
    builder.AddStringValueMetadataDependency(name,
                                             {{"/channels/ins", "ins"},
                                              {"/channels/ins/{i}/video", "video"},
                                              {"/channels/ins/{i}/video/regularspyv/streams", "streams"}},
                                             NumberedStream{"IN", " PHASE-"});
    builder.AddResetDependency(name,
                               {{"/channels/ins", "ins"},
                                {"/channels/ins/{i}/video", "video"},
                                {"/channels/ins/{i}/video/regularspyv/streams", "streams"}},
                               Always);

    name = "/channels/ins/{i}/video/quad/streams/{j}/name";
    builder.AddStringValueMetadataDependency(
        name, {{"/video/uhdformat", "uhdformat"}, {"/channels/ins", "ins"}, {"/channels/ins/{i}/video", "video"}},
        Quadrant{"IN"});
    builder.AddResetDependency(
        name, {{"/video/uhdformat", "uhdformat"}, {"/channels/ins", "ins"}, {"/channels/ins/{i}/video", "video"}},
        Always);

    name = "/channels/ins/{i}/video/quadspyv/streams/{j}/name";
    builder.AddStringValueMetadataDependency(
        name, {{"/video/uhdformat", "uhdformat"}, {"/channels/ins", "ins"}, {"/channels/ins/{i}/video", "video"}},
        PhaseQuadrant());
    builder.AddResetDependency(name,
                               {{"/video/uhdformat", "uhdformat"},
                                {"/channels/ins", "ins"},
                                {"/channels/ins/{i}/video", "video"},
                                {"/channels/ins/{i}/video/quadspyv/streams", "streams"}},
                               Always);

    name = "/channels/ins/{i}/monitoring/regular/streams/1/name";
    builder.AddStringValueMetadataDependency(
        name, {{"/channels/ins", "ins"}, {"/channels/ins/{i}/monitoring", "monitoring"}}, SingleStream{"MON IN"});
    builder.AddResetDependency(name, {{"/channels/ins", "ins"}, {"/channels/ins/{i}/monitoring", "monitoring"}},
                               Always);

    name = "/channels/ins/{i}/monitoring/regular/streams/1/redundancies/1/name";
    builder.AddStringValueMetadataDependency(name,
                                             {{"/channels/ins", "ins"},
                                              {"/channels/ins/{i}/monitoring", "monitoring"},
                                              {"/liveip/redundancies", "redundancies"}},
                                             SingleStream{"MON IN"});
    builder.AddResetDependency(name,
                               {{"/channels/ins", "ins"},
                                {"/channels/ins/{i}/monitoring", "monitoring"},
                                {"/liveip/redundancies", "redundancies"}},
                               Always);

    name = "/channels/outs/{i}/audio/streams/{j}/name";
    builder.AddStringValueMetadataDependency(
        name, {{"/channels/outs", "outs"}, {"/channels/outs/{i}/audio/streams", "streams"}},
        NumberedStream{"OUT", " Audio-"});
    builder.AddResetDependency(name, {{"/channels/outs", "outs"}, {"/channels/outs/{i}/audio/streams", "streams"}},
                               Always);

    name = "/channels/ins/{i}/audio/streams/{j}/name";
    builder.AddStringValueMetadataDependency(
        name, {{"/channels/ins", "ins"}, {"/channels/ins/{i}/audio/streams", "streams"}},
        NumberedStream{"IN", " Audio-"});
    builder.AddResetDependency(name, {{"/channels/ins", "ins"}, {"/channels/ins/{i}/audio/streams", "streams"}},
                               Always);

    name = "/channels/outs/{i}/audio/streams/{j}/redundancies/{k}/name";
    builder.AddStringValueMetadataDependency(
        name, {{"/channels/outs", "outs"}, {"/channels/outs/{i}/audio/streams", "streams"}},
        NumberedStream{"OUT", " Audio-"});
    builder.AddResetDependency(name, {{"/channels/outs", "outs"}, {"/channels/outs/{i}/audio/streams", "streams"}},
                               Always);

    name = "/channels/ins/{i}/audio/streams/{j}/redundancies/{k}/name";
    builder.AddStringValueMetadataDependency(
        name, {{"/channels/ins", "ins"}, {"/channels/ins/{i}/audio/streams", "streams"}},
        NumberedStream{"IN", " Audio-"});
    builder.AddResetDependency(name, {{"/channels/ins", "ins"}, {"/channels/ins/{i}/audio/streams", "streams"}},
                               Always);

    name = "/channels/ins/{i}/audiomonitoring/streams/{j}/name";
    builder.AddStringValueMetadataDependency(
        name, {{"/channels/ins", "ins"}, {"/channels/ins/{i}/audiomonitoring/streams", "streams"}},
        NumberedStream{"MON IN", " Audio-"});
    builder.AddResetDependency(
        name, {{"/channels/ins", "ins"}, {"/channels/ins/{i}/audiomonitoring/streams", "streams"}}, Always);

    name = "/channels/ins/{i}/audiomonitoring/streams/{j}/redundancies/{k}/name";
    builder.AddStringValueMetadataDependency(
        name, {{"/channels/ins", "ins"}, {"/channels/ins/{i}/audiomonitoring/streams", "streams"}},
        NumberedStream{"MON IN", " Audio-"});
    builder.AddResetDependency(
        name, {{"/channels/ins", "ins"}, {"/channels/ins/{i}/audiomonitoring/streams", "streams"}}, Always);

    name = "/channels/outs/{i}/ancillary/streams/{j}/name";
    builder.AddStringValueMetadataDependency(
        name, {{"/channels/outs", "outs"}, {"/channels/outs/{i}/ancillary/streams", "streams"}},
        NumberedStream{"OUT", " Anc-"});
    builder.AddResetDependency(
        name, {{"/channels/outs", "outs"}, {"/channels/outs/{i}/ancillary/streams", "streams"}}, Always);

    name = "/channels/outs/{i}/ancillary/streams/{j}/redundancies/{k}/name";
    builder.AddStringValueMetadataDependency(
        name, {{"/channels/outs", "outs"}, {"/channels/outs/{i}/ancillary/streams", "streams"}},
        NumberedStream{"OUT", " Anc-"});
    builder.AddResetDependency(
        name, {{"/channels/outs", "outs"}, {"/channels/outs/{i}/ancillary/streams", "streams"}}, Always);

    name = "/channels/ins/{i}/ancillary/streams/{j}/name";
    builder.AddStringValueMetadataDependency(
        name, {{"/channels/ins", "ins"}, {"/channels/ins/{i}/ancillary/streams", "streams"}},
        NumberedStream{"IN", " Anc-"});
    builder.AddResetDependency(name, {{"/channels/ins", "ins"}, {"/channels/ins/{i}/ancillary/streams", "streams"}},
                               Always);

    name = "/channels/ins/{i}/ancillary/streams/{j}/redundancies/{k}/name";
    builder.AddStringValueMetadataDependency(
        name, {{"/channels/ins", "ins"}, {"/channels/ins/{i}/ancillary/streams", "streams"}},
        NumberedStream{"IN", " Anc-"});
    builder.AddResetDependency(name, {{"/channels/ins", "ins"}, {"/channels/ins/{i}/ancillary/streams", "streams"}},
                               Always);

    name = "/multiviewers/ins/{i}/video/quad/streams/{j}/name";
    builder.AddStringValueMetadataDependency(name,
                                             {{"/video/uhdformat", "uhdformat"},
                                              {"/multiviewers/ins", "ins"},
                                              {"/multiviewers/ins/{i}/video", "video"}},
                                             Quadrant{"MV IN"});
    builder.AddResetDependency(name,
                               {{"/video/uhdformat", "uhdformat"},
                                {"/multiviewers/ins", "ins"},
                                {"/multiviewers/ins/{i}/video", "video"}},
                               Always);

    // One naming object serves the multiviewer input's stream and its copy.
    const SingleStream multiviewerIn{"MV IN"};
    name = "/multiviewers/ins/{i}/video/regular/streams/1/name";
    builder.AddStringValueMetadataDependency(
        name, {{"/multiviewers/ins", "ins"}, {"/multiviewers/ins/{i}/video", "video"}}, multiviewerIn);
    builder.AddResetDependency(name, {{"/multiviewers/ins", "ins"}, {"/multiviewers/ins/{i}/video", "video"}},
                               Always);

    name = "/multiviewers/ins/{i}/video/regular/streams/1/redundancies/1/name";
    builder.AddStringValueMetadataDependency(name,
                                             {{"/multiviewers/ins", "ins"},
                                              {"/multiviewers/ins/{i}/video", "video"},
                                              {"/liveip/redundancies", "redundancies"}},
                                             multiviewerIn);
    builder.AddResetDependency(name, {{"/multiviewers/ins", "ins"}, {"/multiviewers/ins/{i}/video", "video"}},
                               Always);

    name = "/multiviewers/outs/{i}/video/regular/streams/1/name";
    builder.AddStringValueMetadataDependency(
        name, {{"/multiviewers/outs", "outs"}, {"/multiviewers/outs/{i}/video", "video"}}, SingleStream{"MV OUT"});
    builder.AddResetDependency(name, {{"/multiviewers/outs", "outs"}, {"/multiviewers/outs/{i}/video", "video"}},
                               Always);

    name = "/channels/outs/{i}/video/regular/streams/1/redundancies/{k}/name";
    builder.AddStringValueMetadataDependency(
        name, {{"/channels/outs", "outs"}, {"/channels/outs/{i}/video", "video"}}, SingleStream{"OUT"});
    builder.AddResetDependency(name, {{"/channels/outs", "outs"}, {"/channels/outs/{i}/video", "video"}}, Always);

    name = "/channels/outs/{i}/video/quad/streams/{j}/redundancies/{k}/name";
    builder.AddStringValueMetadataDependency(
        name,
        {{"/video/uhdformat", "uhdformat"}, {"/channels/outs", "outs"}, {"/channels/outs/{i}/video", "video"}},
        Quadrant{"OUT"});
    builder.AddResetDependency(
        name,
        {{"/video/uhdformat", "uhdformat"}, {"/channels/outs", "outs"}, {"/channels/outs/{i}/video", "video"}},
        Always);

    name = "/channels/ins/{i}/video/regular/streams/1/redundancies/{k}/name";
    builder.AddStringValueMetadataDependency(
        name, {{"/channels/ins", "ins"}, {"/channels/ins/{i}/video", "video"}}, SingleStream{"IN"});
    builder.AddResetDependency(name, {{"/channels/ins", "ins"}, {"/channels/ins/{i}/video", "video"}}, Always);

    name = "/channels/ins/{i}/video/regularspyv/streams/{j}/redundancies/{k}/name";
    builder.AddStringValueMetadataDependency(name,
                                             {{"/channels/ins", "ins"},
                                              {"/channels/ins/{i}/video", "video"},
                                              {"/channels/ins/{i}/video/regularspyv/streams", "streams"}},
                                             NumberedStream{"IN", " PHASE-"});
    builder.AddResetDependency(name,
                               {{"/channels/ins", "ins"},
                                {"/channels/ins/{i}/video", "video"},
                                {"/channels/ins/{i}/video/regularspyv/streams", "streams"}},
                               Always);

    name = "/channels/ins/{i}/video/quad/streams/{j}/redundancies/{k}/name";
    builder.AddStringValueMetadataDependency(
        name, {{"/video/uhdformat", "uhdformat"}, {"/channels/ins", "ins"}, {"/channels/ins/{i}/video", "video"}},
        Quadrant{"IN"});
    builder.AddResetDependency(
        name, {{"/video/uhdformat", "uhdformat"}, {"/channels/ins", "ins"}, {"/channels/ins/{i}/video", "video"}},
        Always);

    name = "/channels/ins/{i}/video/quadspyv/streams/{j}/redundancies/{k}/name";
    builder.AddStringValueMetadataDependency(
        name, {{"/video/uhdformat", "uhdformat"}, {"/channels/ins", "ins"}, {"/channels/ins/{i}/video", "video"}},
        PhaseQuadrant());
    builder.AddResetDependency(name,
                               {{"/video/uhdformat", "uhdformat"},
                                {"/channels/ins", "ins"},
                                {"/channels/ins/{i}/video", "video"},
                                {"/channels/ins/{i}/video/quadspyv/streams", "streams"}},
                               Always);

    name = "/multiviewers/outs/{i}/video/regular/streams/1/redundancies/{k}/name";
    builder.AddStringValueMetadataDependency(
        name, {{"/multiviewers/outs", "outs"}, {"/multiviewers/outs/{i}/video", "video"}}, SingleStream{"MV OUT"});
    builder.AddResetDependency(name, {{"/multiviewers/outs", "outs"}, {"/multiviewers/outs/{i}/video", "video"}},
                               Always);
}

void LiveToTapeDependencies(Builder& builder)
{
    const char* name = "/livetotape/outs/{i}/video/{j}/streams/{k}/name";
    builder.AddStringValueMetadataDependency(name,
                                             {{"/livetotape/outs", "outs"},
                                              {"/livetotape/outs/{i}/video", "video"},
                                              {"/livetotape/outs/{i}/video/{j}/streams", "stream"},
                                              {"/livetotape/enabled", "enabled"}},
                                             LiveToTape{" Ext Input Video"});
    builder.AddResetDependency(name,
                               {{"/livetotape/outs", "outs"},
                                {"/livetotape/outs/{i}/video", "video"},
                                {"/livetotape/outs/{i}/video/{j}/streams", "stream"},
                                {"/livetotape/enabled", "enabled"}},
                               Always);

    name = "/livetotape/outs/{i}/audio/streams/{j}/name";
    builder.AddStringValueMetadataDependency(name,
                                             {{"/livetotape/outs", "outs"},
                                              {"/livetotape/outs/{i}/audio/streams", "stream"},
                                              {"/livetotape/enabled", "enabled"}},
                                             LiveToTape{" Ext Input AES67"});
    builder.AddResetDependency(name,
                               {{"/livetotape/outs", "outs"},
                                {"/livetotape/outs/{i}/audio/streams", "stream"},
                                {"/livetotape/enabled", "enabled"}},
                               Always);
}

} // namespace Qrv::Tavrolix::Configuration::Families
