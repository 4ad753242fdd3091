/*
 * Converts CodedFrameAspectRatio to and from text through one constant table, with names spelled
 * out as words such as "FourThirds", not as "4:3". Unknown is also passed to the table separately,
 * after the rows.
 */
#include <Qrv/Tavrolix/Data/Clips/ClipEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Clips {

namespace {

const StringAssociation<CodedFrameAspectRatio> converter(
    {
        {CodedFrameAspectRatio::Unknown, "Unknown"},
        {CodedFrameAspectRatio::FourThirds, "FourThirds"},
        {CodedFrameAspectRatio::SixteenNinths, "SixteenNinths"},
    },
    CodedFrameAspectRatio::Unknown);

} // namespace

const std::string& ToString(CodedFrameAspectRatio value)
{
    return converter.ToString(value);
}

CodedFrameAspectRatio ToCodedFrameAspectRatio(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::Clips
