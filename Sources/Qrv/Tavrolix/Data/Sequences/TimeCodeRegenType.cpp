/*
 * Converts TimeCodeRegenType values to text and back through one constant table of two rows; both
 * functions just forward to it, and FullPlaylist is passed beside the rows.
 */
#include <Qrv/Tavrolix/Data/Sequences/SequenceEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Sequences {

namespace {

const StringAssociation<TimeCodeRegenType> converter(
    {
        {TimeCodeRegenType::FullPlaylist, "FullPlaylist"},
        {TimeCodeRegenType::ByElement, "ByElement"},
    },
    TimeCodeRegenType::FullPlaylist);

} // namespace

const std::string& ToString(TimeCodeRegenType value)
{
    return converter.ToString(value);
}

TimeCodeRegenType ToTimeCodeRegenType(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::Sequences
