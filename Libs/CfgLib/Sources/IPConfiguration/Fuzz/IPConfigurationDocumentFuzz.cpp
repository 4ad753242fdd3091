// A stored IP configuration document, mutated, read into the tree as a
// watcher or merger reads it; then the whole tree is validated and every
// list reset. Reading may refuse the document; nothing may crash, and no
// list may end up outside its bounds.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <json/json.h>

#include "IPConfiguration/ConfigurationFactory.h"
#include "Qrv/Configuration/Configuration.hpp"
#include "Qrv/Configuration/Deserializer.hpp"
#include "Qrv/Configuration/IntegerValueMetadata.hpp"
#include "Qrv/Configuration/ListValueMetadata.hpp"
#include "Qrv/Configuration/Serializer.hpp"

#include "QrvFuzz.h"

namespace C = ::Qrv::Configuration;

namespace {

// One configuration for the run, put back to its defaults after each input
// (a fresh build per input would cost most of the time).
C::Configuration& Tree()
{
    static C::Configuration tree =
        ::Qrv::Tavrolix::Configuration::ConfigurationFactory("tavrolix", nullptr, {3}).Create();
    return tree;
}

struct BackToDefaults {
    C::Configuration& configuration;
    ~BackToDefaults() { configuration.Reset(); }
};

// The lists of the tree as it stands, as the configuration's getters name
// them: below the root (ParamaterURIs() names the root node too).
std::vector<C::URI> Lists(const C::Configuration& configuration)
{
    std::vector<C::URI> lists;
    for (const C::URI& named : configuration.ParamaterURIs()) {
        const C::URI uri = named.WithoutPrefix(1);
        if (configuration.GetParameterType(uri) == C::Configuration::List)
            lists.push_back(uri);
    }
    return lists;
}

void CheckLists(C::Configuration& configuration)
{
    for (const C::URI& uri : Lists(configuration)) {
        auto list = configuration.GetListParameter(uri);
        const C::ListValueMetadata bounds = list->GetMetadata().GetValueMetadata();
        if (list->GetValue() > bounds.maximum)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string document(reinterpret_cast<const char*>(data), size);
    // Text that is no JSON object is refused before the tree is touched;
    // skipping it here keeps the run on documents.
    Json::Value root;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    try {
        // The JSON reader throws, rather than refuses, past its nesting limit.
        if (!reader->parse(document.data(), document.data() + document.size(), &root, &errors) || !root.isObject())
            return 0;
    } catch (const Json::Exception&) {
        return 0;
    }
    C::Configuration& configuration = Tree();
    const BackToDefaults restore{configuration};
    try {
        if (!C::Deserializer().Deserialize(document, configuration, true).success)
            return 0;
    } catch (const std::exception&) {
        // A refused document is reported to the reader; the tree is dropped.
        return 0;
    }
    CheckLists(configuration);
    C::ValidationResults results = configuration.Validate();
    (void)results;
    for (const C::URI& uri : Lists(configuration))
        if (configuration.Exists(uri))
            configuration.Reset(uri);
    CheckLists(configuration);
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // The document the service stores, as the server's own tree writes it:
    // whole at its defaults, and only what differs after lists grew and
    // numbers changed.
    C::Configuration& configuration = Tree();
    const BackToDefaults restore{configuration};
    seeds.Add("defaults", C::Serializer().Serialize(configuration, C::Serializer::ValuesOnly).text);
    unsigned grown = 0;
    for (const C::URI& uri : Lists(configuration)) {
        auto list = configuration.GetListParameter(uri);
        const unsigned maximum = list->GetMetadata().GetValueMetadata().maximum;
        if (grown < 6 && maximum > list->GetValue() && list->SetValue(std::min(maximum, list->GetValue() + 2)).IsValid())
            ++grown;
    }
    unsigned changed = 0;
    for (const C::URI& named : configuration.ParamaterURIs()) {
        const C::URI uri = named.WithoutPrefix(1);
        if (changed == 24 || configuration.GetParameterType(uri) != C::Configuration::Integer)
            continue;
        auto number = configuration.GetIntegerParameter(uri);
        const C::IntegerValueMetadata bounds = number->GetMetadata().GetValueMetadata();
        const int step = bounds.step > 0 ? bounds.step : 1;
        if (number->GetValue() <= bounds.maximum - step && number->SetValue(number->GetValue() + step).IsValid())
            ++changed;
    }
    seeds.Add("changed", C::Serializer().Serialize(configuration, C::Serializer::SkipDefaults).text);
    seeds.Add("changed-metadata",
              C::Serializer().Serialize(configuration, C::Serializer::WithMetadata | C::Serializer::SkipDefaults).text);
}
