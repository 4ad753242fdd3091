/*
 * Converts AudioCompressionType to and from text through one table read by both functions. Each
 * name starts with the essence type it goes with, and no extra value is passed after the rows.
 */
#include <Qrv/Tavrolix/Data/Clips/Essences/EssenceEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Clips::Essences {

namespace {

const StringAssociation<AudioCompressionType> converter(
    {
        {AudioCompressionType::IntraNone, "IntraNone"},
        {AudioCompressionType::LongGopNone, "LongGopNone"},
        {AudioCompressionType::LowResMpeg1Layer2, "LowResMpeg1Layer2"},
    });

} // namespace

const std::string& ToString(AudioCompressionType value)
{
    return converter.ToString(value);
}

AudioCompressionType ToAudioCompressionType(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::Clips::Essences
