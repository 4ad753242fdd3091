/*
 * Converts VideoFormat values to text and back through one constant table, so a new format needs
 * one added pair to serve both directions; Sd is also handed over by itself, after the pairs.
 */
#include <Qrv/Tavrolix/Data/Clips/ClipEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Clips {

namespace {

const StringAssociation<VideoFormat> converter(
    {
        {VideoFormat::Sd, "Sd"},
        {VideoFormat::Hd720p, "Hd720p"},
        {VideoFormat::Hd1080i, "Hd1080i"},
        {VideoFormat::Hd1080p, "Hd1080p"},
        {VideoFormat::Uhd4k, "Uhd4k"},
        {VideoFormat::Uhd8k, "Uhd8k"},
    },
    VideoFormat::Sd);

} // namespace

const std::string& ToString(VideoFormat value)
{
    return converter.ToString(value);
}

VideoFormat ToVideoFormat(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::Clips
