/*
 * Converts AutoName to and from text through one constant table, so both directions stay in step
 * when a row changes. Disabled is passed a second time, after the rows, as a value of its own.
 */
#include <Qrv/Tavrolix/Data/Clips/ClipEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Clips {

namespace {

const StringAssociation<AutoName> converter(
    {
        {AutoName::Disabled, "Disabled"},
        {AutoName::TcIn, "TcIn"},
        {AutoName::Camera, "Camera"},
        {AutoName::UmId, "UmId"},
        {AutoName::VarId, "VarId"},
    },
    AutoName::Disabled);

} // namespace

const std::string& ToString(AutoName value)
{
    return converter.ToString(value);
}

AutoName ToAutoName(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::Clips
