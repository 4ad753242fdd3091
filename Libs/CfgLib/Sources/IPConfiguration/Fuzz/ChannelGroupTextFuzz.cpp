// The channel-group and mono-count texts: any text gives one of the known
// counts, and only the exact names give a count other than 0.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "IPConfiguration/AudioConfigurationHelpers.h"

#include "QrvFuzz.h"

namespace Audio = ::Qrv::Tavrolix::Configuration::AudioConfigurationHelpers;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int group = Audio::MonoCountFromChannelGroup(text);
    const bool named = text == "M" || text == "DM" || text == "ST" || text == "LtRt" || text == "5.1" || text == "7.1";
    if (group != 0 && !named)
        std::abort();
    if (group != 0 && group != 1 && group != 2 && group != 6 && group != 8)
        std::abort();
    const int mono = Audio::MonoCountPerChannelFromString(text);
    if (mono != 0 && std::to_string(mono) != text)
        std::abort();
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    seeds.AddTexts("group", {"M", "DM", "ST", "LtRt", "5.1", "7.1", "16", "2", "08"});
}
