/*
 * Converts PlayingLoopMode values to their names and back through one shared table.
 */
#include <Qrv/Tavrolix/Data/Channels/ChannelEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Channels {

namespace {

// Unknown and None are separate rows, and it is Unknown that is passed as the extra value.
const StringAssociation<PlayingLoopMode> converter(
    {
        {PlayingLoopMode::Unknown, "Unknown"},
        {PlayingLoopMode::None, "None"},
        {PlayingLoopMode::Loop, "Loop"},
        {PlayingLoopMode::Bounce, "Bounce"},
    },
    PlayingLoopMode::Unknown);

} // namespace

const std::string& ToString(PlayingLoopMode value)
{
    return converter.ToString(value);
}

PlayingLoopMode ToPlayingLoopMode(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::Channels
