#pragma once

// The channel configuration of ConfigurationFixture.hpp grown with lists of
// lists and a union, composed the way configuration factories compose.
//
// /cfg
//   channels/outs                    list 2 in [0;6] of outputs:
//     <l>/name                       string "out", at most 8 bytes
//     <l>/audio/streams              list 2 in [0;8] of streams:
//       <n>/enabled                  boolean true
//       <n>/channelcount             integer 2 in [1;16]
//       <n>/codec                    enumeration PCM, AAC
//     <l>/video                      union of "sdi" and "ip", default {"sdi"}:
//       sdi/port                     integer 1 in [1;4]
//       ip/address                   IPv4 string "10.0.0.1"
//       ip/port                      integer 5000 in [1024;65535]
//   liveip/transport                 enumeration udp, rtp, srt
//   multiviewers/enabled             boolean false
//   multiviewers/layout              integer 4 in [1;16]

#include <map>
#include <memory>
#include <string>

#include "ConfigurationFixture.hpp"
#include "Qrv/Configuration/Configuration.hpp"
#include "Qrv/Configuration/ListParameterNode.hpp"
#include "Qrv/Configuration/NodeBuilder.hpp"
#include "Qrv/Configuration/UnionParameterNode.hpp"

namespace Fixture {

inline void ComposeStream(NodeBuilder& stream)
{
    stream.CreateBooleanParameter("enabled", true);
    stream.CreateIntegerParameter("channelcount", 2, 1, 16);
    stream.CreateEnumerationParameter("codec", {"PCM", "AAC"}, "PCM");
}

inline std::map<std::string, NodeBuilder::ChildBuilder> VideoAlternatives()
{
    return {{"sdi", [](NodeBuilder& sdi) { sdi.CreateIntegerParameter("port", 1, 1, 4); }},
            {"ip", [](NodeBuilder& ip) {
                 ip.CreateIPv4StringParameter("address", "10.0.0.1");
                 ip.CreateIntegerParameter("port", 5000, 1024, 65535);
             }}};
}

inline void ComposeOutput(NodeBuilder& output, unsigned int streams = 2)
{
    output.CreateStringParameter("name", "out", 8);
    NodeBuilder audio(output.CreateNode("audio"));
    audio.CreateListParameter("streams", streams, 0, 8, &ComposeStream);
    output.CreateUnionParameter("video", {"sdi"}, VideoAlternatives());
}

inline void ComposeListTree(NodeBuilder& root, unsigned int outputs = 2, unsigned int streams = 2)
{
    NodeBuilder channels(root.CreateNode("channels"));
    channels.CreateListParameter("outs", outputs, 0, 6,
                                 [streams](NodeBuilder& output) { ComposeOutput(output, streams); });
    NodeBuilder liveip(root.CreateNode("liveip"));
    liveip.CreateEnumerationParameter("transport", {"udp", "rtp", "srt"}, "udp");
    NodeBuilder multiviewers(root.CreateNode("multiviewers"));
    multiviewers.CreateBooleanParameter("enabled", false);
    multiviewers.CreateIntegerParameter("layout", 4, 1, 16);
}

inline std::unique_ptr<Node> MakeListTree(unsigned int outputs = 2, unsigned int streams = 2)
{
    NodeBuilder builder;
    builder.CreateNode("cfg");
    ComposeListTree(builder, outputs, streams);
    return std::move(builder).GetTree();
}

// Every stream's channel count reset when the multiviewer layout changes,
// its default the layout.
inline void CountsFollowTheLayout(Node& tree)
{
    const char* count = "/channels/outs/{l}/audio/streams/{n}/channelcount";
    AddReset(tree, count, {{"/multiviewers/layout", "layout"}}, ResetDependency::Always);
    AddMetadata<IntegerValueMetadata>(tree, count, {{"/multiviewers/layout", "layout"}},
                                      [](const InvolvedParameters& involved) {
                                          const int layout =
                                              involved.GetDependorParameter("layout").AsInteger().GetValue();
                                          return IntegerValueMetadata{layout, 1, 16, 1};
                                      });
}

// Records what a configuration tells its observers.
struct Recorder : ConfigurationObserver {
    std::vector<std::string> removed;
    std::vector<std::string> added;
    void OnSubTreeRemoved(const URI& uri) override { removed.push_back(uri.ToString()); }
    void OnSubTreeAdded(const URI& uri) override { added.push_back(uri.ToString()); }
};

} // namespace Fixture
