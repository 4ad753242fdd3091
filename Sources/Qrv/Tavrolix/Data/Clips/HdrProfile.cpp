/*
 * Converts HdrProfile to and from text through one constant table, so a new profile needs one row
 * for both directions. Unknown is also passed to the table separately, after the rows.
 */
#include <Qrv/Tavrolix/Data/Clips/ClipEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Clips {

namespace {

const StringAssociation<HdrProfile> converter(
    {
        {HdrProfile::Unknown, "Unknown"},
        {HdrProfile::Sdr, "Sdr"},
        {HdrProfile::Pq, "Pq"},
        {HdrProfile::Hlg, "Hlg"},
        {HdrProfile::SLog3, "SLog3"},
        {HdrProfile::VLog, "VLog"},
    },
    HdrProfile::Unknown);

} // namespace

const std::string& ToString(HdrProfile value)
{
    return converter.ToString(value);
}

HdrProfile ToHdrProfile(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::Clips
