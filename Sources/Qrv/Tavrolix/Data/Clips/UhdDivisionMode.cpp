/*
 * Converts UhdDivisionMode values to text and back through one constant table, so both directions
 * share the same spellings; None is also handed to the table by itself, after the pairs.
 */
#include <Qrv/Tavrolix/Data/Clips/ClipEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Clips {

namespace {

const StringAssociation<UhdDivisionMode> converter(
    {
        {UhdDivisionMode::None, "None"},
        {UhdDivisionMode::Square, "Square"},
        {UhdDivisionMode::SampleInterleave, "SampleInterleave"},
    },
    UhdDivisionMode::None);

} // namespace

const std::string& ToString(UhdDivisionMode value)
{
    return converter.ToString(value);
}

UhdDivisionMode ToUhdDivisionMode(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::Clips
