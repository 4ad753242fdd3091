/*
 * Numbers audio tracks consecutively across the streams of a channel. Start and end tracks are
 * both derived from the channel counts of the streams: two small functors compute the numbers, and
 * one function registers them on the builder together with reset rules for the track parameters.
 * The tag "channelcount" links the registrations to the functors, so it has to be spelled the same
 * in both places. The same functors serve primary streams, redundancy copies and monitoring
 * streams, because the registered path alone decides whose counts are summed.
 */
#include <string>

#include "IPConfiguration/Families.h"
#include "Qrv/Configuration/ConfigurationBuilder.hpp"
#include "Qrv/Configuration/InvolvedParameters.hpp"
#include "Qrv/Configuration/Parameter.hpp"

namespace Qrv::Tavrolix::Configuration::Families {

namespace Cfg = ::Qrv::Configuration;

namespace {

// The tracks of stream {j}: after the channel counts of the streams before
// it (start) or up to and including its own (end). Shorter lists stop the
// sum early.
int SumOfChannelCounts(const Cfg::InvolvedParameters& involved, int streams)
{
    // The list position stands for the stream number here, so the sum is right only if the counts
    // arrive in stream order. With counts 2, 6, 2 and streams = 2 it returns 8.
    int sum = 0;
    int index = 0;
    const auto end = involved.GetAggregatedDependorParameterCEnd("channelcount");
    for (auto it = involved.GetAggregatedDependorParameterCBegin("channelcount"); it != end && index < streams;
         ++it, ++index)
        sum += it->AsInteger().GetValue();
    return sum;
}

// Stream numbers start at 1, so the first stream sums nothing and starts at track 1. With counts
// 2, 6, 2, stream 2 starts at 1 + 2 = 3 and stream 3 at 1 + 8 = 9.
struct StartTrack {
    Cfg::IntegerValueMetadata operator()(const Cfg::InvolvedParameters& involved) const
    {
        // The node name is the text that stands for {j} in the path; std::stoi throws if it does
        // not begin with a number.
        const int stream = std::stoi(involved.GetInstantiatedTemplatedNode("j"));
        const int start = 1 + SumOfChannelCounts(involved, stream - 1);
        // The first three fields receive the same number, so the metadata carries a single track
        // value and not a span.
        return Cfg::IntegerValueMetadata{start, start, start, 1};
    }
};

// Sums up to and including the stream itself: with counts 2, 6, 2, stream 2 ends at 8, one before
// the start of stream 3. A stream with count 0 ends one below its own start.
struct EndTrack {
    Cfg::IntegerValueMetadata operator()(const Cfg::InvolvedParameters& involved) const
    {
        const int stream = std::stoi(involved.GetInstantiatedTemplatedNode("j"));
        const int end = SumOfChannelCounts(involved, stream);
        return Cfg::IntegerValueMetadata{end, end, end, 1};
    }
};

// Shared by all the reset rules below, so changing it here would change the reset mode of start
// and end tracks alike.
constexpr auto Always = Cfg::ResetDependency::Always;

} // namespace

void AudioTrackDependencies(Builder& builder)
{
    // {j} is the one stream being numbered, while [k] gathers the counts of the channel's streams;
    // putting {j} in the second path would leave the functor without the earlier streams' counts.
    builder.AddIntegerValueMetadataDependency("/channels/{l}/{i}/audio/streams/{j}/endaudiotrack",
                                              {{"/channels/{l}/{i}/audio/streams/[k]/channelcount", "channelcount"}},
                                              EndTrack());
    // Besides the counts that feed the sum, the reset names the streams node and the channel list.
    // The functor does not read those two tags; they matter only as triggers.
    builder.AddResetDependency("/channels/{l}/{i}/audio/streams/{j}/endaudiotrack",
                               {{"/channels/{l}/{i}/audio/streams/[k]/channelcount", "channelcount"},
                                {"/channels/{l}/{i}/audio/streams", "audio"},
                                {"/channels/{l}", "outs"}},
                               Always);
    // {m} stays fixed while [k] varies, so a redundancy copy is numbered from the counts of the
    // same copy in each stream, not from the primary counts.
    builder.AddIntegerValueMetadataDependency(
        "/channels/{l}/{i}/audio/streams/{j}/redundancies/{m}/endaudiotrack",
        {{"/channels/{l}/{i}/audio/streams/[k]/redundancies/{m}/channelcount", "channelcount"}}, EndTrack());
    // The primary channel counts are listed here as an additional trigger, although the metadata
    // rule above sums only the copies' own counts.
    builder.AddResetDependency("/channels/{l}/{i}/audio/streams/{j}/redundancies/{m}/endaudiotrack",
                               {{"/channels/{l}/{i}/audio/streams/[k]/redundancies/{m}/channelcount", "channelcount"},
                                {"/channels/{l}/{i}/audio/streams/[k]/channelcount", "primary"},
                                {"/channels/{l}/{i}/audio/streams", "audio"},
                                {"/channels/{l}", "outs"}},
                               Always);
    // Monitoring streams have no counts of their own in these rules: their tracks follow the
    // counts of the input's audio streams.
    builder.AddIntegerValueMetadataDependency("/channels/ins/{i}/audiomonitoring/streams/{j}/endaudiotrack",
                                              {{"/channels/ins/{i}/audio/streams/[k]/channelcount", "channelcount"}},
                                              EndTrack());
    builder.AddResetDependency("/channels/ins/{i}/audiomonitoring/streams/{j}/endaudiotrack",
                               {{"/channels/ins/{i}/audio/streams/[k]/channelcount", "channelcount"},
                                {"/channels/ins/{i}/audio/streams", "audio"},
                                {"/channels/ins", "outs"}},
                               Always);
    builder.AddIntegerValueMetadataDependency(
        "/channels/{l}/{i}/audiomonitoring/streams/{j}/redundancies/{m}/endaudiotrack",
        {{"/channels/{l}/{i}/audio/streams/[k]/redundancies/{m}/channelcount", "channelcount"}}, EndTrack());
    builder.AddResetDependency("/channels/ins/{i}/audiomonitoring/streams/{j}/redundancies/{m}/endaudiotrack",
                               {{"/channels/ins/{i}/audio/streams/[k]/redundancies/{m}/channelcount", "channelcount"},
                                {"/channels/ins/{i}/audio/streams/[k]/channelcount", "primary"},
                                {"/channels/ins/{i}/audio/streams", "audio"},
                                {"/channels/ins", "outs"}},
                               Always);

    // The start rules use the same count paths as the end rules. Both have to see the same counts,
    // or the end of one stream and the start of the next would no longer be adjacent.
    builder.AddIntegerValueMetadataDependency("/channels/{l}/{i}/audio/streams/{j}/startaudiotrack",
                                              {{"/channels/{l}/{i}/audio/streams/[k]/channelcount", "channelcount"}},
                                              StartTrack());
    builder.AddResetDependency("/channels/{l}/{i}/audio/streams/{j}/startaudiotrack",
                               {{"/channels/{l}/{i}/audio/streams/[k]/channelcount", "channelcount"},
                                {"/channels/{l}/{i}/audio/streams", "audio"},
                                {"/channels/{l}", "outs"}},
                               Always);
    // As with the end track, only counts of the same {m} are summed, so each copy has its own
    // numbering beginning at 1.
    builder.AddIntegerValueMetadataDependency(
        "/channels/{l}/{i}/audio/streams/{j}/redundancies/{m}/startaudiotrack",
        {{"/channels/{l}/{i}/audio/streams/[k]/redundancies/{m}/channelcount", "channelcount"}}, StartTrack());
    builder.AddResetDependency("/channels/{l}/{i}/audio/streams/{j}/redundancies/{m}/startaudiotrack",
                               {{"/channels/{l}/{i}/audio/streams/[k]/redundancies/{m}/channelcount", "channelcount"},
                                {"/channels/{l}/{i}/audio/streams/[k]/channelcount", "primary"},
                                {"/channels/{l}/{i}/audio/streams", "audio"},
                                {"/channels/{l}", "outs"}},
                               Always);
    // For input monitoring the start comes from the audio streams too, so monitoring stream {j}
    // begins on the same track as audio stream {j}.
    builder.AddIntegerValueMetadataDependency("/channels/ins/{i}/audiomonitoring/streams/{j}/startaudiotrack",
                                              {{"/channels/ins/{i}/audio/streams/[k]/channelcount", "channelcount"}},
                                              StartTrack());
    builder.AddResetDependency("/channels/ins/{i}/audiomonitoring/streams/{j}/startaudiotrack",
                               {{"/channels/ins/{i}/audio/streams/[k]/channelcount", "channelcount"},
                                {"/channels/ins/{i}/audio/streams", "audio"},
                                {"/channels/ins", "outs"}},
                               Always);
    // Copies of the monitoring streams are numbered from the copies of the audio streams with the
    // same {m}.
    builder.AddIntegerValueMetadataDependency(
        "/channels/ins/{i}/audiomonitoring/streams/{j}/redundancies/{m}/startaudiotrack",
        {{"/channels/ins/{i}/audio/streams/[k]/redundancies/{m}/channelcount", "channelcount"}}, StartTrack());
    builder.AddResetDependency("/channels/ins/{i}/audiomonitoring/streams/{j}/redundancies/{m}/startaudiotrack",
                               {{"/channels/ins/{i}/audio/streams/[k]/redundancies/{m}/channelcount", "channelcount"},
                                {"/channels/ins/{i}/audio/streams/[k]/channelcount", "primary"},
                                {"/channels/ins/{i}/audio/streams", "audio"},
                                {"/channels/ins", "outs"}},
                               Always);
}

} // namespace Qrv::Tavrolix::Configuration::Families
