/*
 * Converts PlayingImageMode values to their names and back through one shared table.
 */
#include <Qrv/Tavrolix/Data/Channels/ChannelEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Channels {

namespace {

// This table has no None or Unknown row; Field is the value passed separately.
const StringAssociation<PlayingImageMode> converter(
    {
        {PlayingImageMode::Field, "Field"},
        {PlayingImageMode::Movie, "Movie"},
    },
    PlayingImageMode::Field);

} // namespace

const std::string& ToString(PlayingImageMode value)
{
    return converter.ToString(value);
}

PlayingImageMode ToPlayingImageMode(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::Channels
