// Clip, essence and timecode records from untrusted bytes, in both byte orders.
#include <Qrv/Tavrolix/Data/Clips/Serializer.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "QrvFuzz.h"

using namespace Qrv::Tavrolix::Data::Clips;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto length = static_cast<unsigned int>(size);
    for (bool bigEndian : {false, true}) {
        Clip clip;
        if (Serializer::LoadFromUCodeBuffer(data, length, clip, bigEndian) == 315) {
            unsigned char out[315];
            try {
                Serializer::SaveToUCodeBuffer(clip, out, sizeof out, bigEndian);
            } catch (const std::out_of_range&) {
            }
        }
        Clip network;
        if (Serializer::LoadFromTevoBuffer(data, length, network, bigEndian) == 319) {
            unsigned char out[319];
            // A record read back must write without error: every timecode it
            // yields has a kind the writer knows.
            Serializer::SaveToTevoBuffer(network, out, sizeof out, bigEndian);
        }
        Clip::Essence essence(Qrv::Tavrolix::Data::Clips::Essences::Type::LowRes);
        Serializer::LoadEssenceFromBuffer(data, length, essence, bigEndian);
        Qrv::TimePoints::TimeCode tc;
        TimecodeType type;
        Serializer::LoadTimecodeFromBuffer(data, length, tc, type, bigEndian);
    }
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // A clip as the microcode and the network proxy store it, in both byte
    // orders, and an essence and a timecode record.
    Clip clip;
    std::memcpy(clip.umId, "AB12CD34", 9);
    clip.inBound = 1000;
    clip.outBound = 250000;
    clip.channelCount = 2;
    clip.is3D = true;
    for (bool bigEndian : {false, true}) {
        const std::string order = bigEndian ? "-be" : "-le";
        unsigned char ucode[Serializer::UCodeRecordSize] = {};
        Serializer::SaveToUCodeBuffer(clip, ucode, sizeof ucode, bigEndian);
        seeds.Add("ucode" + order, ucode, sizeof ucode);
        unsigned char tevo[Serializer::TevoRecordSize] = {};
        Serializer::SaveToTevoBuffer(clip, tevo, sizeof tevo, bigEndian);
        seeds.Add("tevo" + order, tevo, sizeof tevo);
        unsigned char essence[Serializer::EssenceRecordSize] = {};
        Serializer::SaveEssenceToBuffer(clip.essences[0], essence, sizeof essence, bigEndian);
        seeds.Add("essence" + order, essence, sizeof essence);
    }
}
