// Names, redundancy settings and stream flags back to their defaults after
// a conversion, with the stream counts and multiviewer modules that are
// fixed.

#include "IPConfigurationBridge/IPConfigurationBridge.h"
#include "IPConfigurationBridge/TreeAccess.h"

namespace Qrv::Tavrolix::Configuration {

using namespace TreeAccess;

namespace {

constexpr const char* AudioLeaves[] = {
    "redundancies/1/endaudiotrack",
    "redundancies/1/startaudiotrack",
    "redundancies/1/channelgroups",
    "redundancies/1/channelcount",
    "redundancies/1/name",
    "redundancies/1/sourceaddressfilterenabled",
    "redundancies/1/sourceportfilterenabled",
    "redundancies/1/enabled",
    "name",
    "startaudiotrack",
    "endaudiotrack",
};

void ResetAll(Tree& t, const URI& base, std::initializer_list<const char*> leaves)
{
    for (const char* leaf : leaves)
        Reset(t, Join(base, URI(leaf)));
}

void ResetAudioLeaves(Tree& t, const URI& stream)
{
    for (const char* leaf : AudioLeaves)
        Reset(t, Join(stream, URI(leaf)));
}

// The streams of the kind named by the first element of the union at
// `channel`/`which`: each stream's leaves reset in order.
void ResetKindStreams(Tree& t, const URI& channel, const char* which, std::initializer_list<const char*> leaves)
{
    const URI unionUri = Join(channel, URI(which));
    const std::string kind = Kind(t, unionUri);
    if (kind.empty())
        return;
    const URI streams = Join(unionUri, URI(kind)).Append(URI::NodeID("streams"));
    const unsigned count = GetList(t, streams);
    for (unsigned s = 1; s <= count; ++s)
        ResetAll(t, Number(streams, s), leaves);
}

void FixMultiviewerOutStream(Tree& t, const URI& stream)
{
    const URI module = Join(stream, URI("module"));
    if (GetInt(t, module) != 8)
        SetInt(t, module, 8);
    ResetAll(t, stream, {"name", "redundancies/1/name", "redundancies/1/module"});
    if (!GetBool(t, Join(stream, URI("enabled"))))
        SetBool(t, Join(stream, URI("redundancies/1/enabled")), false);
}

} // namespace

void IPConfigurationBridge::ResetDependencyMetadata(const CommonData& data, Tree& t)
{
    const URI ins("channels/ins");
    const URI outs("channels/outs");
    const URI liveToTape("livetotape/outs");

    for (unsigned r = 1; r <= data.GetNbRecorder(); ++r) {
        const URI c = Number(ins, r);
        ResetAll(t, Join(c, URI("ancillary/streams/1")),
                 {"redundancies/1/physicalports", "redundancies/1/name", "redundancies/1/sourceaddressfilterenabled",
                  "redundancies/1/sourceportfilterenabled", "redundancies/1/module", "redundancies/1/content",
                  "redundancies/1/enabled", "name"});
        ResetKindStreams(t, c, "video", {"mbbenabled", "redundancies/1/module", "redundancies/1/name"});
        ResetKindStreams(t, c, "monitoring", {"redundancies/1/module", "redundancies/1/name", "name"});
        const URI audio = Join(c, URI("audio/streams"));
        const URI audioMonitoring = Join(c, URI("audiomonitoring/streams"));
        SetList(t, audio, 4);
        SetList(t, audioMonitoring, 4);
        for (unsigned j = 1; j <= 4; ++j) {
            ResetAudioLeaves(t, Number(audio, j));
            const URI monitoring = Number(audioMonitoring, j);
            ResetAudioLeaves(t, monitoring);
            ResetAll(t, monitoring, {"channelgroups", "channelcount", "status", "audiotype"});
        }
    }

    for (unsigned p = 1; p <= data.GetNbPlayer(); ++p) {
        const URI c = Number(outs, p);
        ResetAll(t, Join(c, URI("ancillary/streams/1")),
                 {"redundancies/1/physicalports", "redundancies/1/name", "redundancies/1/module",
                  "redundancies/1/content", "redundancies/1/enabled", "name"});
        const URI audio = Join(c, URI("audio/streams"));
        for (unsigned j = 1; j <= 4; ++j) {
            const URI stream = Number(audio, j);
            ResetAudioLeaves(t, stream);
            const URI channelCount = Join(stream, URI("channelcount"));
            if (GetInt(t, channelCount) == 1)
                Reset(t, channelCount);
        }
        ResetKindStreams(t, c, "video", {"name", "redundancies/1/module", "redundancies/1/name"});
        ResetKindStreams(t, c, "monitoring", {"name", "redundancies/1/module", "redundancies/1/name"});
        const URI l = Number(liveToTape, p);
        ResetKindStreams(t, l, "video", {"name"});
        for (unsigned j = 1; j <= 4; ++j)
            Reset(t, Join(Number(Join(l, URI("audio/streams")), j), URI("name")));
    }

    const URI mvOuts("multiviewers/outs");
    const URI mvIns("multiviewers/ins");
    const unsigned outCount = GetList(t, mvOuts);
    const unsigned inCount = GetList(t, mvIns);
    for (unsigned o = 1; o <= outCount; ++o) {
        const URI v = Join(Number(mvOuts, o), URI("video"));
        const std::string kind = Kind(t, v);
        if (kind == "regular") {
            FixMultiviewerOutStream(t, Join(v, URI("regular/streams/1")));
        } else if (kind == "quad") {
            for (unsigned q = 1; q <= 4; ++q)
                FixMultiviewerOutStream(t, Number(Join(v, URI("quad/streams")), q));
        }
    }
    for (unsigned i = 1; i <= inCount; ++i) {
        const URI s = Join(Number(mvIns, i), URI("video/regular/streams/1"));
        const URI module = Join(s, URI("module"));
        if (GetInt(t, module) != 8) {
            SetInt(t, module, 8);
            SetInt(t, Join(s, URI("redundancies/1/module")), 8);
        }
        ResetAll(t, s, {"name", "redundancies/1/name"});
    }
}

} // namespace Qrv::Tavrolix::Configuration
