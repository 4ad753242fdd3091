/*
 * Converts VideoEffectType values to their names and back through one constant table shared by
 * both functions.
 */
#include <Qrv/Tavrolix/Data/Channels/ChannelEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Channels {

namespace {

// None, Cut and Mix are spelled as in the audio effect table; the four wipes exist only here, so
// the two enumerations need separate tables.
const StringAssociation<VideoEffectType> converter(
    {
        {VideoEffectType::None, "None"},
        {VideoEffectType::Cut, "Cut"},
        {VideoEffectType::Mix, "Mix"},
        {VideoEffectType::WipeLeftRight, "WipeLeftRight"},
        {VideoEffectType::WipeRightLeft, "WipeRightLeft"},
        {VideoEffectType::WipeUpDown, "WipeUpDown"},
        {VideoEffectType::WipeDownUp, "WipeDownUp"},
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

} // namespace Qrv::Tavrolix::Data::Channels
