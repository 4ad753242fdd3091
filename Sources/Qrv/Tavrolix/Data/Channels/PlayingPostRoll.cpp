/*
 * Converts PlayingPostRollMode values to their names and back through one shared table.
 */
#include <Qrv/Tavrolix/Data/Channels/ChannelEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Channels {

namespace {

// Changing a spelling here changes both the text given out and the text looked up.
const StringAssociation<PlayingPostRollMode> converter(
    {
        {PlayingPostRollMode::None, "None"},
        {PlayingPostRollMode::OnLast, "OnLast"},
        {PlayingPostRollMode::OnStillModeAndLast, "OnStillModeAndLast"},
    },
    PlayingPostRollMode::None);

} // namespace

const std::string& ToString(PlayingPostRollMode value)
{
    return converter.ToString(value);
}

PlayingPostRollMode ToPlayingPostRollMode(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::Channels
