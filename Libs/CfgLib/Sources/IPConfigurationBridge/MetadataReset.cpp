// Names, redundancy settings and stream flags back to their defaults after
// a conversion, with the stream counts and multiviewer modules that are
// fixed.

#include <initializer_list>
#include <string>
#include <vector>

#include "IPConfigurationBridge/IPConfigurationBridge.h"
#include "IPConfigurationBridge/TreeAccess.h"

namespace Qrv::Tavrolix::Configuration {

using namespace TreeAccess;

namespace {

// Leaves below a stream or a channel, parsed once for every conversion.
using Leaves = std::vector<URI>;

// Turns path texts into relative URIs and keeps their order, which is the order ResetAll later
// works in.
Leaves Parsed(std::initializer_list<const char*> texts)
{
    Leaves leaves;
    leaves.reserve(texts.size());
    for (const char* text : texts)
        leaves.emplace_back(text);
    return leaves;
}

// The paths shared by audio and audio monitoring streams, for inputs as well as outputs. A leaf
// added here is therefore reset in all of them.
const Leaves& AudioLeaves()
{
    static const Leaves leaves = Parsed({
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
    });
    return leaves;
}

// The leaves are relative to the base: base "channels/ins/1/ancillary/streams/1" with leaf "name"
// resets "channels/ins/1/ancillary/streams/1/name".
void ResetAll(Tree& t, const URI& base, const Leaves& leaves)
{
    for (const URI& leaf : leaves)
        Reset(t, Join(base, leaf));
}

void ResetAudioLeaves(Tree& t, const URI& stream)
{
    ResetAll(t, stream, AudioLeaves());
}

// The streams of the kind named by the first element of the union at
// `channel`/`which`: each stream's leaves reset in order.
void ResetKindStreams(Tree& t, const URI& channel, const URI& which, const Leaves& leaves)
{
    const URI unionUri = Join(channel, which);
    // The path to the streams depends on the alternative now chosen. For "channels/ins/1/video"
    // holding "quadspyv" the streams lie under "channels/ins/1/video/quadspyv/streams"; with no
    // alternative there is nothing to reset.
    const std::string kind = Kind(t, unionUri);
    if (kind.empty())
        return;
    const URI streams = Join(unionUri, URI(kind)).Append(URI::NodeID("streams"));
    // The count comes from the tree, not from the line's data, so the stream lists must already
    // have their final size when this runs.
    const unsigned count = GetList(t, streams);
    for (unsigned s = 1; s <= count; ++s)
        ResetAll(t, Number(streams, s), leaves);
}

// Pins one multiviewer output stream to module 8 and resets its names. The redundancy's module is
// reset here, whereas the input loop further down writes it explicitly.
void FixMultiviewerOutStream(Tree& t, const URI& stream)
{
    static const Leaves names = Parsed({"name", "redundancies/1/name", "redundancies/1/module"});
    const URI module = Join(stream, URI("module"));
    // Written just when it differs, so a stream already on module 8 sees no write to this value.
    if (GetInt(t, module) != 8)
        SetInt(t, module, 8);
    ResetAll(t, stream, names);
    // A disabled stream must not keep an enabled redundancy. For an enabled stream the
    // redundancy's own flag is left alone.
    if (!GetBool(t, Join(stream, URI("enabled"))))
        SetBool(t, Join(stream, URI("redundancies/1/enabled")), false);
}

} // namespace

// Works through recorders, then players, then multiviewers. Recorder and player counts come from
// the data, multiviewer counts from the tree. It relies on the channels and their chosen video
// layouts being in place, so it belongs after the layout has been converted.
void IPConfigurationBridge::ResetDependencyMetadata(const CommonData& data, Tree& t)
{
    // These paths and the leaf lists below are static, so they are parsed on the first call and
    // shared by later ones; the loops merely join them.
    static const URI ins("channels/ins");
    static const URI outs("channels/outs");
    static const URI liveToTape("livetotape/outs");
    static const URI ancillary("ancillary/streams/1");
    static const URI video("video");
    static const URI monitoring("monitoring");
    static const URI audioStreams("audio/streams");
    static const URI audioMonitoringStreams("audiomonitoring/streams");
    static const URI channelCountLeaf("channelcount");
    static const URI nameLeaf("name");
    static const Leaves inAncillary =
        Parsed({"redundancies/1/physicalports", "redundancies/1/name", "redundancies/1/sourceaddressfilterenabled",
                "redundancies/1/sourceportfilterenabled", "redundancies/1/module", "redundancies/1/content",
                "redundancies/1/enabled", "name"});
    static const Leaves inVideo = Parsed({"mbbenabled", "redundancies/1/module", "redundancies/1/name"});
    static const Leaves inMonitoring = Parsed({"redundancies/1/module", "redundancies/1/name", "name"});
    static const Leaves audioMonitoringLeaves = Parsed({"channelgroups", "channelcount", "status", "audiotype"});
    static const Leaves outAncillary = Parsed({"redundancies/1/physicalports", "redundancies/1/name",
                                                "redundancies/1/module", "redundancies/1/content",
                                                "redundancies/1/enabled", "name"});
    static const Leaves outStreams = Parsed({"name", "redundancies/1/module", "redundancies/1/name"});
    static const Leaves names = Parsed({"name"});

    // Channels are numbered from 1 in the tree, so the loop runs up to and including the count;
    // with no recorders it does nothing.
    for (unsigned r = 1; r <= data.GetNbRecorder(); ++r) {
        const URI c = Number(ins, r);
        ResetAll(t, Join(c, ancillary), inAncillary);
        ResetKindStreams(t, c, video, inVideo);
        ResetKindStreams(t, c, monitoring, inMonitoring);
        const URI audio = Join(c, audioStreams);
        const URI audioMonitoring = Join(c, audioMonitoringStreams);
        // Both lists are brought to four entries before the loop below addresses streams 1 to 4.
        SetList(t, audio, 4);
        SetList(t, audioMonitoring, 4);
        for (unsigned j = 1; j <= 4; ++j) {
            ResetAudioLeaves(t, Number(audio, j));
            const URI monitoringStream = Number(audioMonitoring, j);
            ResetAudioLeaves(t, monitoringStream);
            // Monitoring streams take the common audio leaves first and then four more that
            // ordinary audio streams keep.
            ResetAll(t, monitoringStream, audioMonitoringLeaves);
        }
    }

    for (unsigned p = 1; p <= data.GetNbPlayer(); ++p) {
        const URI c = Number(outs, p);
        ResetAll(t, Join(c, ancillary), outAncillary);
        const URI audio = Join(c, audioStreams);
        // Unlike the inputs, the output audio list is not resized here, so its four streams must
        // already exist.
        for (unsigned j = 1; j <= 4; ++j) {
            const URI stream = Number(audio, j);
            ResetAudioLeaves(t, stream);
            const URI channelCount = Join(stream, channelCountLeaf);
            // A count of 1 goes back to the default; another value, say 2, is kept.
            if (GetInt(t, channelCount) == 1)
                Reset(t, channelCount);
        }
        ResetKindStreams(t, c, video, outStreams);
        ResetKindStreams(t, c, monitoring, outStreams);
        // Live-to-tape output p goes with player p, so it is handled in the same pass. Of its
        // video and audio streams just the names are reset.
        const URI l = Number(liveToTape, p);
        ResetKindStreams(t, l, video, names);
        for (unsigned j = 1; j <= 4; ++j)
            Reset(t, Join(Number(Join(l, audioStreams), j), nameLeaf));
    }

    const URI mvOuts("multiviewers/outs");
    const URI mvIns("multiviewers/ins");
    const unsigned outCount = GetList(t, mvOuts);
    const unsigned inCount = GetList(t, mvIns);
    for (unsigned o = 1; o <= outCount; ++o) {
        const URI v = Join(Number(mvOuts, o), URI("video"));
        const std::string kind = Kind(t, v);
        // The layout decides which streams exist: one for regular, four for quad. An output with
        // another layout, or with none, is skipped.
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
        // Both module values are written together, and just when the stream's module was not yet
        // 8. If it already is, the redundancy's module is left as found.
        if (GetInt(t, module) != 8) {
            SetInt(t, module, 8);
            SetInt(t, Join(s, URI("redundancies/1/module")), 8);
        }
        // The names are reset whether or not the module had to change.
        ResetAll(t, s, {"name", "redundancies/1/name"});
    }
}

} // namespace Qrv::Tavrolix::Configuration
