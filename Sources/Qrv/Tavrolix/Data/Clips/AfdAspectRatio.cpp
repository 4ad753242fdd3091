/*
 * Converts AfdAspectRatio values to their names and back through one shared table.
 */
#include <Qrv/Tavrolix/Data/Clips/ClipEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Clips {

namespace {

// Renaming a row affects text stored earlier, since ToAfdAspectRatio looks names up in this same
// table.
const StringAssociation<AfdAspectRatio> converter(
    {
        {AfdAspectRatio::Unknown, "Unknown"},
        {AfdAspectRatio::FullFrame, "FullFrame"},
        {AfdAspectRatio::PillarBox, "PillarBox"},
        {AfdAspectRatio::LetterBox, "LetterBox"},
    },
    AfdAspectRatio::Unknown);

} // namespace

const std::string& ToString(AfdAspectRatio value)
{
    return converter.ToString(value);
}

AfdAspectRatio ToAfdAspectRatio(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::Clips
