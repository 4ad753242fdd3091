/*
 * Translates audio effect types to text and back through one constant table, so both directions
 * use the same pairs.
 */
#include <Qrv/Tavrolix/Data/Sequences/SequenceEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Sequences::Elements {

namespace {

// Built during static initialisation, so static initialisers in other source files must not rely
// on these conversions. A new effect needs its pair here.
const StringAssociation<AudioEffectType> converter(
    {
        {AudioEffectType::None, "None"},
        {AudioEffectType::Cut, "Cut"},
        {AudioEffectType::HardCut, "HardCut"},
        {AudioEffectType::Mix, "Mix"},
        {AudioEffectType::MicroMix, "MicroMix"},
        {AudioEffectType::MixAfterOutBound, "MixAfterOutBound"},
        {AudioEffectType::FadeToMute, "FadeToMute"},
        {AudioEffectType::FadeFromMute, "FadeFromMute"},
        {AudioEffectType::FadeToFromMute, "FadeToFromMute"},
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

} // namespace Qrv::Tavrolix::Data::Sequences::Elements
