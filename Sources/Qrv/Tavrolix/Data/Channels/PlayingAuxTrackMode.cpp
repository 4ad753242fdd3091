/*
 * Converts PlayingAuxTrackMode values to their names and back through one constant table shared by
 * both functions.
 */
#include <Qrv/Tavrolix/Data/Channels/ChannelEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Channels {

namespace {

// The unnamed namespace keeps this converter apart from those of the same name in the neighbouring
// sources.
const StringAssociation<PlayingAuxTrackMode> converter(
    {
        {PlayingAuxTrackMode::None, "None"},
        {PlayingAuxTrackMode::OnPgm, "OnPgm"},
        {PlayingAuxTrackMode::OnPreview, "OnPreview"},
        {PlayingAuxTrackMode::OnPreview781516, "OnPreview781516"},
    },
    PlayingAuxTrackMode::None);

} // namespace

const std::string& ToString(PlayingAuxTrackMode value)
{
    return converter.ToString(value);
}

PlayingAuxTrackMode ToPlayingAuxTrackMode(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::Channels
