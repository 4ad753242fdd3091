// Clip, essence and timecode records from untrusted bytes, in both byte orders.
#include <Qrv/Tavrolix/Data/Clips/Serializer.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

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
