/*
 * Maps PreferentialCamera values to their text names and back through one constant table, so both
 * directions share the same pairs; None is also handed to the table as a separate last argument.
 */
#include <Qrv/Tavrolix/Data/Clips/ClipEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Clips {

namespace {

const StringAssociation<PreferentialCamera> converter(
    {
        {PreferentialCamera::None, "None"},
        {PreferentialCamera::Primary, "Primary"},
        {PreferentialCamera::Secondary, "Secondary"},
    },
    PreferentialCamera::None);

} // namespace

const std::string& ToString(PreferentialCamera value)
{
    return converter.ToString(value);
}

PreferentialCamera ToPreferentialCamera(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::Clips
