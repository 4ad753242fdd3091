// The conversion of a line from a damaged store into the default tree, and
// from a default store into a damaged document. Only the tree's own
// std::runtime_error (a parameter the document lacks) may leave Convert;
// anything else, or a crash, is a fault.
//
// Built twice, one program for each tree: BridgeConvertFuzz converts into
// the server's layout without its dependencies and rules, and
// BridgeConvertServerTreeFuzz (QRV_BRIDGE_FUZZ_SERVER_TREE) into the
// server's own tree with them. Every list count and union alternative the
// conversion sets rebuilds the dependencies of the whole tree, and a copy of
// the server's tree copies them all: with the sanitizers and the coverage
// counters that upkeep is about 95% of an input's time there (seconds for a
// store that asks for the largest tree, where the conversion itself takes a
// few milliseconds). In one program the slow kind's inputs crowd out the
// other's in the corpus within minutes; apart, each keeps its campaign.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "Dependencies/Features.h"
#include "IPConfiguration/ConfigurationFactory.h"
#include "IPConfigurationBridge/IPConfigurationBridge.h"
#include "ParameterStore/ConfigControl.h"
#include "Qrv/Configuration/Configuration.hpp"
#include "Qrv/Configuration/Deserializer.hpp"
#include "Qrv/Configuration/Serializer.hpp"

#include "QrvFuzz.h"

namespace C = ::Qrv::Configuration;
using Bridge = ::Qrv::Tavrolix::Configuration::IPConfigurationBridge;
using ::Qrv::Tavrolix::Configuration::CommonData;
namespace Data = ::Qrv::Tavrolix::Configuration::Data;

#ifndef QRV_BRIDGE_FUZZ_SERVER_TREE
#define QRV_BRIDGE_FUZZ_SERVER_TREE 0
#endif

namespace {

constexpr bool ServerTree = QRV_BRIDGE_FUZZ_SERVER_TREE != 0;

const ::Qrv::Tavrolix::Configuration::ConfigurationFactory& Factory()
{
    static const ::Qrv::Tavrolix::Configuration::ConfigurationFactory factory("configuration_updater", nullptr, {5});
    return factory;
}

// A fresh tree of this program's kind.
C::Configuration Fresh()
{
    if constexpr (ServerTree) {
        static const C::Configuration server = Factory().Create();
        return server.clone();
    } else {
        static const C::Configuration layout = Factory().CreateDataOnlyConfiguration();
        return layout.clone();
    }
}

void Convert(const CConfigControl& store, C::Configuration& tree)
{
    try {
        Bridge::Convert(CommonData(store), tree, store);
    } catch (const std::runtime_error& e) {
        if (std::strncmp(e.what(), "Parameter is null (", 19) != 0)
            throw;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    C::Configuration tree = Fresh();
    if (data[0] & 1) {
        // A store blob of the input's bytes (repeated), small values mostly.
        Data::DataPointer blob = Data::CreateData();
        for (std::size_t i = 0; i < Data::BlobSize; ++i)
            blob->blob[i] = size > 1 ? data[1 + i % (size - 1)] : 0;
        const CConfigControl store(std::move(blob), ::Qrv::Tavrolix::Hardware::ServerHardware(),
                                   ::Qrv::Tavrolix::Configuration::Features());
        Convert(store, tree);
    } else {
        const std::string document(reinterpret_cast<const char*>(data + 1), size - 1);
        try {
            if (!C::Deserializer().Deserialize(document, tree, true).success)
                return 0;
        } catch (const std::exception&) {
            return 0;
        }
        static const CConfigControl store;
        Convert(store, tree);
    }
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // The default store's blob, and the updater's own document (whole, and
    // only what differs from the defaults after a conversion into the
    // server's tree).
    static const CConfigControl store;
    std::vector<std::uint8_t> blob{1};
    QrvFuzz::Put(blob, store.Adapter().data->blob, Data::BlobSize);
    seeds.Add("default-store", blob);
    C::Configuration tree = Factory().Create();
    seeds.Add("default-document", std::string(1, '\0') + C::Serializer().Serialize(tree, C::Serializer::ValuesOnly).text);
    Convert(store, tree);
    seeds.Add("converted-document", std::string(1, '\0') + C::Serializer().Serialize(tree, C::Serializer::SkipDefaults).text);
}
