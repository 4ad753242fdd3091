// Reads arbitrary text as the JSON form of a configuration into a tree with
// lists of lists and unions, then writes the tree back and reads that again.
// Checks that a read never leaves a list with more elements than its maximum
// or out of step with its count, and that what was written reads back whole.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "Qrv/Configuration/Configuration.hpp"
#include "Qrv/Configuration/ConfigurationBuilder.hpp"
#include "Qrv/Configuration/ConfigurationFactory.hpp"
#include "Qrv/Configuration/Deserializer.hpp"
#include "Qrv/Configuration/ListParameterNode.hpp"
#include "Qrv/Configuration/Node.hpp"
#include "Qrv/Configuration/NodeBuilder.hpp"
#include "Qrv/Configuration/Serializer.hpp"

#include "QrvFuzz.h"

using namespace Qrv::Configuration;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

class Factory : public ConfigurationFactory {
public:
    Factory() : ConfigurationFactory("fuzz") {}
    void ComposeConfigurationTree(ConfigurationBuilder& builder) const override
    {
        builder.SetUserGroups({{"admin", {"fuzz"}}});
        NodeBuilder root(builder.CreateRoot("cfg"));
        root.CreateIntegerParameter("port", 80, 1, 65535);
        root.CreateBooleanParameter("enabled", false);
        root.CreateStringParameter("label", "x", 8);
        root.CreateEnumerationParameter("mode", {"a", "b"}, "a");
        root.CreateListParameter("outs", 1, 0, 4, [](NodeBuilder& output) {
            output.CreateListParameter("streams", 1, 0, 3, [](NodeBuilder& stream) {
                stream.CreateIntegerParameter("channels", 2, 1, 16);
            });
            output.CreateUnionParameter(
                "video", {"sdi"},
                {{"sdi", [](NodeBuilder& sdi) { sdi.CreateIntegerParameter("port", 1, 1, 4); }},
                 {"ip", [](NodeBuilder& ip) { ip.CreateStringParameter("addr", "0.0.0.0", 15); }}});
        });
    }
};

void CheckLists(const Node* node)
{
    if (auto* list = dynamic_cast<const ListParameterNode*>(node)) {
        Check(list->GetValue() <= list->GetStaticMetadata().maximum);
        Check(list->ChildCount() == list->GetValue());
    }
    for (const auto& child : node->GetChildren())
        CheckLists(child.second.get());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 16384)
        return 0;
    static const Factory factory;
    static const Configuration prototype = factory.CreateDataOnlyConfiguration();
    const std::string text(reinterpret_cast<const char*>(data), size);
    Configuration configuration = prototype.clone();
    try {
        Deserializer().Deserialize(text, configuration, true);
    } catch (const std::exception&) {
        // A top value that is not an object is refused by the JSON library.
    }
    CheckLists(configuration.GetRoot());
    const Serializer::Result written = Serializer().Serialize(configuration, Serializer::WithMetadata);
    Check(written.success);
    Configuration copy = prototype.clone();
    const Deserializer::Result read = Deserializer().Deserialize(written.text, copy, false);
    Check(read.success && read.unmatched.empty());
    Check(copy.Compare(configuration).Size() == 0);
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // The tree's own JSON form: as made, then with lists, a union and
    // values changed, with and without metadata.
    const Factory factory;
    Configuration configuration = factory.CreateDataOnlyConfiguration();
    seeds.Add("defaults", Serializer().Serialize(configuration, Serializer::ValuesOnly).text);
    (void)configuration.GetIntegerParameter(URI("/port"))->SetValue(8080);
    (void)configuration.GetStringParameter(URI("/label"))->SetValue("cam 2");
    (void)configuration.GetEnumerationParameter(URI("/mode"))->SetValue("b");
    (void)configuration.GetListParameter(URI("/outs"))->SetValue(2);
    (void)configuration.GetListParameter(URI("/outs/2/streams"))->SetValue(3);
    (void)configuration.GetUnionParameter(URI("/outs/1/video"))->SetValue(std::vector<std::string>{"ip"});
    seeds.Add("changed", Serializer().Serialize(configuration, Serializer::ValuesOnly).text);
    seeds.Add("with-metadata", Serializer().Serialize(configuration, Serializer::WithMetadata).text);
    seeds.Add("not-defaults", Serializer().Serialize(configuration, Serializer::SkipDefaults).text);
}
