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

using Pairs = Cfg::ConfigurationBuilder::Pairs;
using Naming = Cfg::ConfigurationBuilder::Function<Metadata>;

// A name and its reset, on the same involved parameters unless a reset list
// of its own is given.
void Named(Builder& builder, const char* name, Pairs involved, Naming naming)
{
    builder.AddStringValueMetadataDependency(name, Pairs(involved), std::move(naming));
    builder.AddResetDependency(name, Pairs(involved), Always);
}

void Named(Builder& builder, const char* name, Pairs involved, Naming naming, Pairs reset)
{
    builder.AddStringValueMetadataDependency(name, Pairs(involved), std::move(naming));
    builder.AddResetDependency(name, Pairs(reset), Always);
}

} // namespace

void StreamNamingDependencies(Builder& builder)
{
    const Pairs::value_type outs{"/channels/outs", "outs"};
    const Pairs::value_type ins{"/channels/ins", "ins"};
    const Pairs::value_type uhd{"/video/uhdformat", "uhdformat"};
    const Pairs::value_type redundancies{"/liveip/redundancies", "redundancies"};

    Named(builder, "/channels/outs/{i}/video/regular/streams/1/name", {outs, {"/channels/outs/{i}/video", "video"}},
          SingleStream{"OUT"});
    Named(builder, "/channels/outs/{i}/video/quad/streams/{j}/name",
          {uhd, outs, {"/channels/outs/{i}/video", "video"}}, Quadrant{"OUT"});
    Named(builder, "/channels/outs/{i}/monitoring/regular/streams/1/name",
          {outs, {"/channels/outs/{i}/monitoring", "monitoring"}}, SingleStream{"MON OUT"});
    Named(builder, "/channels/outs/{i}/monitoring/regular/streams/1/redundancies/1/name",
          {outs, {"/channels/outs/{i}/monitoring", "monitoring"}, redundancies}, SingleStream{"MON OUT"});
    Named(builder, "/channels/ins/{i}/video/regular/streams/1/name", {ins, {"/channels/ins/{i}/video", "video"}},
          SingleStream{"IN"});
    Named(builder, "/channels/ins/{i}/video/regularspyv/streams/{j}/name",
          {ins, {"/channels/ins/{i}/video", "video"}, {"/channels/ins/{i}/video/regularspyv/streams", "streams"}},
          NumberedStream{"IN", " PHASE-"});
    Named(builder, "/channels/ins/{i}/video/quad/streams/{j}/name", {uhd, ins, {"/channels/ins/{i}/video", "video"}},
          Quadrant{"IN"});
    // A change of the number of phase streams renames them.
    Named(builder, "/channels/ins/{i}/video/quadspyv/streams/{j}/name",
          {uhd, ins, {"/channels/ins/{i}/video", "video"}}, PhaseQuadrant(),
          {uhd, ins, {"/channels/ins/{i}/video", "video"}, {"/channels/ins/{i}/video/quadspyv/streams", "streams"}});
    Named(builder, "/channels/ins/{i}/monitoring/regular/streams/1/name",
          {ins, {"/channels/ins/{i}/monitoring", "monitoring"}}, SingleStream{"MON IN"});
    Named(builder, "/channels/ins/{i}/monitoring/regular/streams/1/redundancies/1/name",
          {ins, {"/channels/ins/{i}/monitoring", "monitoring"}, redundancies}, SingleStream{"MON IN"});
    Named(builder, "/channels/outs/{i}/audio/streams/{j}/name",
          {outs, {"/channels/outs/{i}/audio/streams", "streams"}}, NumberedStream{"OUT", " Audio-"});
    Named(builder, "/channels/ins/{i}/audio/streams/{j}/name", {ins, {"/channels/ins/{i}/audio/streams", "streams"}},
          NumberedStream{"IN", " Audio-"});
    Named(builder, "/channels/outs/{i}/audio/streams/{j}/redundancies/{k}/name",
          {outs, {"/channels/outs/{i}/audio/streams", "streams"}}, NumberedStream{"OUT", " Audio-"});
    Named(builder, "/channels/ins/{i}/audio/streams/{j}/redundancies/{k}/name",
          {ins, {"/channels/ins/{i}/audio/streams", "streams"}}, NumberedStream{"IN", " Audio-"});
    Named(builder, "/channels/ins/{i}/audiomonitoring/streams/{j}/name",
          {ins, {"/channels/ins/{i}/audiomonitoring/streams", "streams"}}, NumberedStream{"MON IN", " Audio-"});
    Named(builder, "/channels/ins/{i}/audiomonitoring/streams/{j}/redundancies/{k}/name",
          {ins, {"/channels/ins/{i}/audiomonitoring/streams", "streams"}}, NumberedStream{"MON IN", " Audio-"});
    Named(builder, "/channels/outs/{i}/ancillary/streams/{j}/name",
          {outs, {"/channels/outs/{i}/ancillary/streams", "streams"}}, NumberedStream{"OUT", " Anc-"});
    Named(builder, "/channels/outs/{i}/ancillary/streams/{j}/redundancies/{k}/name",
          {outs, {"/channels/outs/{i}/ancillary/streams", "streams"}}, NumberedStream{"OUT", " Anc-"});
    Named(builder, "/channels/ins/{i}/ancillary/streams/{j}/name",
          {ins, {"/channels/ins/{i}/ancillary/streams", "streams"}}, NumberedStream{"IN", " Anc-"});
    Named(builder, "/channels/ins/{i}/ancillary/streams/{j}/redundancies/{k}/name",
          {ins, {"/channels/ins/{i}/ancillary/streams", "streams"}}, NumberedStream{"IN", " Anc-"});
    Named(builder, "/multiviewers/ins/{i}/video/quad/streams/{j}/name",
          {uhd, {"/multiviewers/ins", "ins"}, {"/multiviewers/ins/{i}/video", "video"}}, Quadrant{"MV IN"});
    // One naming object serves the multiviewer input's stream and its copy;
    // the copy is not renamed by the redundancy switch.
    const SingleStream multiviewerIn{"MV IN"};
    Named(builder, "/multiviewers/ins/{i}/video/regular/streams/1/name",
          {{"/multiviewers/ins", "ins"}, {"/multiviewers/ins/{i}/video", "video"}}, multiviewerIn);
    Named(builder, "/multiviewers/ins/{i}/video/regular/streams/1/redundancies/1/name",
          {{"/multiviewers/ins", "ins"}, {"/multiviewers/ins/{i}/video", "video"}, redundancies}, multiviewerIn,
          {{"/multiviewers/ins", "ins"}, {"/multiviewers/ins/{i}/video", "video"}});
    Named(builder, "/multiviewers/outs/{i}/video/regular/streams/1/name",
          {{"/multiviewers/outs", "outs"}, {"/multiviewers/outs/{i}/video", "video"}}, SingleStream{"MV OUT"});
    Named(builder, "/channels/outs/{i}/video/regular/streams/1/redundancies/{k}/name",
          {outs, {"/channels/outs/{i}/video", "video"}}, SingleStream{"OUT"});
    Named(builder, "/channels/outs/{i}/video/quad/streams/{j}/redundancies/{k}/name",
          {uhd, outs, {"/channels/outs/{i}/video", "video"}}, Quadrant{"OUT"});
    Named(builder, "/channels/ins/{i}/video/regular/streams/1/redundancies/{k}/name",
          {ins, {"/channels/ins/{i}/video", "video"}}, SingleStream{"IN"});
    Named(builder, "/channels/ins/{i}/video/regularspyv/streams/{j}/redundancies/{k}/name",
          {ins, {"/channels/ins/{i}/video", "video"}, {"/channels/ins/{i}/video/regularspyv/streams", "streams"}},
          NumberedStream{"IN", " PHASE-"});
    Named(builder, "/channels/ins/{i}/video/quad/streams/{j}/redundancies/{k}/name",
          {uhd, ins, {"/channels/ins/{i}/video", "video"}}, Quadrant{"IN"});
    Named(builder, "/channels/ins/{i}/video/quadspyv/streams/{j}/redundancies/{k}/name",
          {uhd, ins, {"/channels/ins/{i}/video", "video"}}, PhaseQuadrant(),
          {uhd, ins, {"/channels/ins/{i}/video", "video"}, {"/channels/ins/{i}/video/quadspyv/streams", "streams"}});
    Named(builder, "/multiviewers/outs/{i}/video/regular/streams/1/redundancies/{k}/name",
          {{"/multiviewers/outs", "outs"}, {"/multiviewers/outs/{i}/video", "video"}}, SingleStream{"MV OUT"});
}

void LiveToTapeDependencies(Builder& builder)
{
    Named(builder, "/livetotape/outs/{i}/video/{j}/streams/{k}/name",
          {{"/livetotape/outs", "outs"},
           {"/livetotape/outs/{i}/video", "video"},
           {"/livetotape/outs/{i}/video/{j}/streams", "stream"},
           {"/livetotape/enabled", "enabled"}},
          LiveToTape{" Ext Input Video"});
    Named(builder, "/livetotape/outs/{i}/audio/streams/{j}/name",
          {{"/livetotape/outs", "outs"}, {"/livetotape/outs/{i}/audio/streams", "stream"}, {"/livetotape/enabled", "enabled"}},
          LiveToTape{" Ext Input AES67"});
}

} // namespace Qrv::Tavrolix::Configuration::Families
