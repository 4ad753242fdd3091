/*
 * Converts VideoStandard values to text and back through one constant table that is built from its
 * two pairs alone, with no separate value after them.
 */
#include <Qrv/Tavrolix/Data/Clips/ClipEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Clips {

namespace {

const StringAssociation<VideoStandard> converter(
    {
        {VideoStandard::Pal, "Pal"},
        {VideoStandard::Ntsc, "Ntsc"},
    });

} // namespace

const std::string& ToString(VideoStandard value)
{
    return converter.ToString(value);
}

VideoStandard ToVideoStandard(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::Clips
