// A stored IP configuration document, mutated, read into the tree as a
// watcher or merger reads it; then the whole tree is validated and every
// list reset. Reading may refuse the document; nothing may crash, and no
// list may end up outside its bounds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "IPConfiguration/ConfigurationFactory.h"
#include "Qrv/Configuration/Configuration.hpp"
#include "Qrv/Configuration/Deserializer.hpp"
#include "Qrv/Configuration/ListValueMetadata.hpp"

namespace C = ::Qrv::Configuration;

namespace {

const C::Configuration& Prototype()
{
    static const C::Configuration prototype =
        ::Qrv::Tavrolix::Configuration::ConfigurationFactory("tavrolix", nullptr, {3}).Create();
    return prototype;
}

void CheckLists(C::Configuration& configuration)
{
    for (const C::URI& uri : configuration.ParamaterURIs()) {
        if (configuration.GetParameterType(uri) != C::Configuration::List)
            continue;
        auto list = configuration.GetListParameter(uri);
        const C::ListValueMetadata bounds = list->GetMetadata().GetValueMetadata();
        if (list->GetValue() > bounds.maximum)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    C::Configuration configuration = Prototype().clone();
    const std::string document(reinterpret_cast<const char*>(data), size);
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
    std::vector<C::URI> lists;
    for (const C::URI& uri : configuration.ParamaterURIs())
        if (configuration.GetParameterType(uri) == C::Configuration::List)
            lists.push_back(uri);
    for (const C::URI& uri : lists)
        if (configuration.Exists(uri))
            configuration.Reset(uri);
    CheckLists(configuration);
    return 0;
}
