/*
 * Converts Rating values to and from text with a single constant table that serves both
 * directions; None is given to it once more, after the four pairs.
 */
#include <Qrv/Tavrolix/Data/Clips/ClipEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Clips {

namespace {

const StringAssociation<Rating> converter(
    {
        {Rating::None, "None"},
        {Rating::Poor, "Poor"},
        {Rating::Good, "Good"},
        {Rating::Best, "Best"},
    },
    Rating::None);

} // namespace

const std::string& ToString(Rating value)
{
    return converter.ToString(value);
}

Rating ToRating(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::Clips
