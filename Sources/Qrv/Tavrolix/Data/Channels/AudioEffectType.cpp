/*
 * Converts AudioEffectType values to their names and back through one constant table, so both
 * directions use the same spellings.
 */
#include <Qrv/Tavrolix/Data/Channels/ChannelEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Channels {

namespace {

// A new enumerator needs its own row here to take part in both conversions.
const StringAssociation<AudioEffectType> converter(
    {
        {AudioEffectType::None, "None"},
        {AudioEffectType::Cut, "Cut"},
        {AudioEffectType::Mix, "Mix"},
    },
    AudioEffectType::None);

} // namespace

const std::string& ToString(AudioEffectType value)
{
    return converter.ToString(value);
}

AudioEffectType ToAudioEffectType(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::Channels
