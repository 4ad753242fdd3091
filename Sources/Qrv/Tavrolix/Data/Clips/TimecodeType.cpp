/*
 * Gives TimecodeType values their text names and finds values from text, both through the same
 * constant table; AtcVitc is also passed to it separately, after the three pairs.
 */
#include <Qrv/Tavrolix/Data/Clips/ClipEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Clips {

namespace {

const StringAssociation<TimecodeType> converter(
    {
        {TimecodeType::AnalogLtc, "AnalogLtc"},
        {TimecodeType::AtcLtc, "AtcLtc"},
        {TimecodeType::AtcVitc, "AtcVitc"},
    },
    TimecodeType::AtcVitc);

} // namespace

const std::string& ToString(TimecodeType value)
{
    return converter.ToString(value);
}

TimecodeType ToTimecodeType(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::Clips
