/*
 * Converts TimeCodeRegenSource values to text and back through one constant table to which both
 * functions forward.
 */
#include <Qrv/Tavrolix/Data/Sequences/SequenceEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Sequences {

namespace {

// A changed text here alters both what is written and what is accepted, so text stored earlier
// would no longer match its row.
const StringAssociation<TimeCodeRegenSource> converter(
    {
        {TimeCodeRegenSource::PlaylistRefTimecode, "PlaylistRefTimecode"},
        {TimeCodeRegenSource::ElementTodTimecode, "ElementTodTimecode"},
        {TimeCodeRegenSource::ElementUserTimecode, "ElementUserTimecode"},
        {TimeCodeRegenSource::UserBitsAndTimecodeOfFirstAudioTrack, "UserBitsAndTimecodeOfFirstAudioTrack"},
    },
    TimeCodeRegenSource::PlaylistRefTimecode);

} // namespace

const std::string& ToString(TimeCodeRegenSource value)
{
    return converter.ToString(value);
}

TimeCodeRegenSource ToTimeCodeRegenSource(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::Sequences
