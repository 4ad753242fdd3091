// Drives a configuration with lists of lists and unions through the changes
// that a stored document or a peer can cause (forced counts and selections,
// texts for IPv4 parameters, value copies) mixed with user changes, while
// proxies and navigation handles into the tree are held. Checks that lists
// and unions keep their children in step with their values, that forced
// counts never pass the static maximum, and that a handle either reaches a
// live node or reports "Parameter is null".

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Qrv/Configuration/BooleanParameterNode.hpp"
#include "Qrv/Configuration/Configuration.hpp"
#include "Qrv/Configuration/EnumerationParameterNode.hpp"
#include "Qrv/Configuration/IntegerParameterNode.hpp"
#include "Qrv/Configuration/ListParameterNode.hpp"
#include "Qrv/Configuration/NodeBuilder.hpp"
#include "Qrv/Configuration/StringParameterNode.hpp"
#include "Qrv/Configuration/TreeComponent.hpp"
#include "Qrv/Configuration/UnionParameterNode.hpp"

#include "QrvFuzz.h"

using namespace Qrv::Configuration;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void ComposeStream(NodeBuilder& stream)
{
    stream.CreateBooleanParameter("enabled", true);
    stream.CreateIntegerParameter("channelcount", 2, 1, 16);
}

std::unique_ptr<Node> MakeTree()
{
    NodeBuilder root;
    root.CreateNode("cfg");
    root.CreateListParameter("outs", 2, 0, 6, [](NodeBuilder& output) {
        output.CreateIPv4StringParameter("address", "10.0.0.1");
        output.CreateListParameter("streams", 1, 0, 4, &ComposeStream);
        output.CreateUnionParameter(
            "video", {"sdi"},
            {{"sdi", [](NodeBuilder& sdi) { sdi.CreateIntegerParameter("port", 1, 1, 4); }},
             {"ip", [](NodeBuilder& ip) { ip.CreateListParameter("flows", 1, 0, 3, &ComposeStream); }}});
    });
    return std::move(root).GetTree();
}

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool More() const { return position_ < size_; }
    uint8_t Byte() { return More() ? data_[position_++] : 0; }
    int64_t Count()
    {
        // Mostly small counts, sometimes huge or negative ones.
        const uint8_t kind = Byte();
        if (kind < 200)
            return kind % 9;
        int64_t value = 0;
        for (int i = 0; i < 8; ++i)
            value = (value << 8) | Byte();
        return value;
    }
    std::string Text()
    {
        const size_t length = Byte() % 24;
        std::string text;
        for (size_t i = 0; i < length && More(); ++i)
            text.push_back(static_cast<char>(Byte()));
        return text;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

std::string Item(Reader& reader)
{
    return "/outs/" + std::to_string(1 + reader.Byte() % 7);
}

void CheckInvariants(const Node& node)
{
    if (const auto* list = dynamic_cast<const ListParameterNode*>(&node)) {
        Check(list->GetValue() == list->ChildCount());
        Check(list->GetValue() <= list->GetStaticMetadata().maximum);
    }
    if (const auto* selection = dynamic_cast<const UnionParameterNode*>(&node)) {
        Check(selection->GetValue().size() == selection->ChildCount());
        for (const std::string& name : selection->GetValue())
            Check(selection->GetChild(SubURI(URI(name))) != nullptr);
    }
    for (const auto& child : node.GetChildren())
        CheckInvariants(*child.second);
}

template <class Use>
void Touch(Use use)
{
    try {
        use();
    } catch (const std::runtime_error& error) {
        Check(std::string(error.what()).rfind("Parameter is null (", 0) == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader reader(data, size);
    Configuration configuration(MakeTree());
    Configuration other = configuration.clone();
    std::vector<ParameterProxy<IntegerParameter>> ports;
    std::vector<ParameterProxy<StringParameter>> addresses;
    std::vector<std::unique_ptr<TreeComponent>> components;

    // At most 64 operations an input: after each one the whole tree and every
    // handle held are checked, so a longer run costs its square.
    for (unsigned step = 0; reader.More() && step < 64; ++step) {
        const uint8_t operation = reader.Byte() % 10;
        Node* root = configuration.GetRoot();
        switch (operation) {
        case 0:
            if (auto* list = dynamic_cast<ListParameterNode*>(root->GetChild(SubURI(URI("/outs")))))
                list->ForceValue(reader.Count(), reader.Byte() & 1);
            break;
        case 1:
            if (auto* list = dynamic_cast<ListParameterNode*>(root->GetChild(SubURI(URI(Item(reader) + "/streams")))))
                list->ForceValue(reader.Count(), false);
            break;
        case 2:
            if (auto* selection = dynamic_cast<UnionParameterNode*>(root->GetChild(SubURI(URI(Item(reader) + "/video"))))) {
                std::vector<std::string> names;
                for (uint8_t n = reader.Byte() % 4; n > 0; --n) {
                    const uint8_t pick = reader.Byte() % 3;
                    names.push_back(pick == 0 ? "sdi" : pick == 1 ? "ip" : reader.Text());
                }
                if (reader.Byte() & 1)
                    selection->ForceValue(names, false);
                else
                    selection->SetValue(names);
            }
            break;
        case 3: {
            const std::string text = reader.Text();
            (void)NodeBuilder::IsIPv4Address(text);
            Touch([&] {
                if (!addresses.empty())
                    addresses.back()->SetValue(text);
            });
            break;
        }
        case 4:
            configuration.GetListParameter(URI("/outs"))->SetValue(static_cast<unsigned int>(reader.Count()));
            break;
        case 5:
            ports.push_back(configuration.GetIntegerParameter(URI(Item(reader) + "/video/sdi/port")));
            addresses.push_back(configuration.GetStringParameter(URI(Item(reader) + "/address")));
            if (auto component = configuration.GetNavigationTree(URI(Item(reader))))
                components.push_back(std::move(component));
            break;
        case 6:
            if (reader.Byte() & 1)
                configuration = other;
            else
                other = configuration;
            break;
        case 7:
            (void)configuration.Compare(other);
            (void)configuration.Validate();
            break;
        case 8:
            configuration.Reset();
            break;
        default:
            other = configuration.clone();
            break;
        }
        CheckInvariants(*configuration.GetRoot());
        for (auto& port : ports)
            Touch([&] { (void)port->GetValue(); });
        for (auto& component : components)
            Touch([&] { (void)component->GetChildNames(); });
    }
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // Operation sequences (see the switch above): one of each, counts far
    // out of range, and union selections of every kind.
    seeds.Add("each-operation", {0, 4, 1,                                    // force /outs to 4
                                 5, 0, 1, 0,                                 // hold handles on items 1 and 2
                                 3, 8, '1', '0', '.', '0', '.', '0', '.', '9', // an address text
                                 2, 0, 2, 1, 0, 0,                           // item 1: "ip", "sdi", set
                                 1, 1, 3,                                    // item 2: 3 streams, forced
                                 7, 6, 1, 8, 9, 4, 2, 5, 1, 1, 1, 0, 1, 1});
    seeds.Add("huge-counts", {0, 200, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0,
                              4, 250, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                              1, 0, 201, 0x80, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 8, 5, 0, 0, 0});
    seeds.Add("unions", {0, 3, 0, 5, 2, 2, 2, 2, 3, 2, 5, 'v', 'i', 'd', 'e', 'o', 1, 2, 1, 1, 0, 1, 0,
                         2, 2, 2, 0, 0, 0, 6, 0, 2, 1, 0, 7, 9, 6, 1});
}
