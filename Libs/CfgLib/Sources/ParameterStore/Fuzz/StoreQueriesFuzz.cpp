// Random bytes as the value blob of a live-style store (as a damaged line
// file or shared configuration would present it), then every derived query,
// the parameter data, availability and validation of the whole, and the
// store applied onto a default one.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ParameterStore/Fuzz/StoreQueries.h"

#include "QrvFuzz.h"

using namespace Qrv::Tavrolix::Configuration;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Data::DataPointer blob = Data::CreateData();
    // The input repeated over the whole blob, so that short inputs still
    // reach the counts at high offsets.
    if (size > 0)
        for (std::size_t i = 0; i < Data::BlobSize; ++i)
            blob->blob[i] = data[i % size];
    CConfigControl store(std::move(blob), CConfigControl::ServerHardware(), Features());
    Testing::RunStoreQueries(store);
    static const CConfigControl defaults;
    Testing::RunWholeConfigurationQueries(store, defaults);
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // Whole blobs: the default store, and one with more channels.
    CConfigControl store;
    seeds.Add("default-store", store.Adapter().data->blob, Data::BlobSize);
    store.SetParamValue(CFG_PARAM_NB_PLAYER, 4u);
    store.SetParamValue(CFG_PARAM_NB_RECORDER, 6u);
    seeds.Add("more-channels", store.Adapter().data->blob, Data::BlobSize);
}
