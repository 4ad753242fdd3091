/*
 * Converts WideColorGamut values to text and back through one constant table; the value handed
 * over by itself after the pairs is Rec709, not the entry named Unknown that opens the list.
 */
#include <Qrv/Tavrolix/Data/Clips/ClipEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Clips {

namespace {

const StringAssociation<WideColorGamut> converter(
    {
        {WideColorGamut::Unknown, "Unknown"},
        {WideColorGamut::Rec601, "Rec601"},
        {WideColorGamut::Rec709, "Rec709"},
        {WideColorGamut::Rec2020, "Rec2020"},
    },
    WideColorGamut::Rec709);

} // namespace

const std::string& ToString(WideColorGamut value)
{
    return converter.ToString(value);
}

WideColorGamut ToWideColorGamut(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::Clips
