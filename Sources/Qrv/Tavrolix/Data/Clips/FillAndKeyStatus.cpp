/*
 * Converts FillAndKeyStatus to and from text through one constant table read by both functions.
 * None is also passed separately after the rows, and a new clip starts with it.
 */
#include <Qrv/Tavrolix/Data/Clips/ClipEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Clips {

namespace {

const StringAssociation<FillAndKeyStatus> converter(
    {
        {FillAndKeyStatus::None, "None"},
        {FillAndKeyStatus::Fill, "Fill"},
        {FillAndKeyStatus::Key, "Key"},
    },
    FillAndKeyStatus::None);

} // namespace

const std::string& ToString(FillAndKeyStatus value)
{
    return converter.ToString(value);
}

FillAndKeyStatus ToFillAndKeyStatus(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::Clips
