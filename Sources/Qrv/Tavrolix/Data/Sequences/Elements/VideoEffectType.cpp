/*
 * Converts the video effects of sequence elements to text and back through one constant table that
 * both functions share. ToString hands the table a value and ToVideoEffectType hands it a text, so
 * a new effect needs its enumerator and one new row here. VideoEffectType::None is passed to the
 * table beside the rows.
 */
#include <Qrv/Tavrolix/Data/Sequences/SequenceEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Sequences::Elements {

namespace {

// Each effect is paired with a text spelled like its enumerator, and no text occurs twice, so a
// listed text stands for one effect. The table is set up during static initialisation, so static
// objects in other source files may run before it exists.
const StringAssociation<VideoEffectType> converter(
    {
        {VideoEffectType::None, "None"},
        {VideoEffectType::Cut, "Cut"},
        {VideoEffectType::Mix, "Mix"},
        {VideoEffectType::WipeLeftRight, "WipeLeftRight"},
        {VideoEffectType::WipeRightLeft, "WipeRightLeft"},
        {VideoEffectType::WipeUpDown, "WipeUpDown"},
        {VideoEffectType::WipeDownUp, "WipeDownUp"},
        {VideoEffectType::MixStill, "MixStill"},
        {VideoEffectType::WipeLeftRightStill, "WipeLeftRightStill"},
        {VideoEffectType::WipeRightLeftStill, "WipeRightLeftStill"},
        {VideoEffectType::WipeUpDownStill, "WipeUpDownStill"},
        {VideoEffectType::WipeDownUpStill, "WipeDownUpStill"},
        {VideoEffectType::FadeToBlack, "FadeToBlack"},
        {VideoEffectType::FadeFromBlack, "FadeFromBlack"},
        {VideoEffectType::FadeToFromBlack, "FadeToFromBlack"},
        {VideoEffectType::FadeToWhite, "FadeToWhite"},
        {VideoEffectType::FadeFromWhite, "FadeFromWhite"},
        {VideoEffectType::FadeToFromWhite, "FadeToFromWhite"},
        {VideoEffectType::FadeToColor, "FadeToColor"},
        {VideoEffectType::FadeFromColor, "FadeFromColor"},
        {VideoEffectType::FadeToFromColor, "FadeToFromColor"},
    },
    VideoEffectType::None);

} // namespace

const std::string& ToString(VideoEffectType value)
{
    return converter.ToString(value);
}

VideoEffectType ToVideoEffectType(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::Sequences::Elements
