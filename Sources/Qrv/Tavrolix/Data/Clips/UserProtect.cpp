/*
 * Converts UserProtect values to text and back through one constant table, so a new value needs
 * one added pair to work in both directions.
 */
#include <Qrv/Tavrolix/Data/Clips/ClipEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Clips {

namespace {

// The table is built from the pairs alone, with no separate value after them; None and All are
// ordinary entries here.
const StringAssociation<UserProtect> converter(
    {
        {UserProtect::None, "None"},
        {UserProtect::Wxn, "Wxn"},
        {UserProtect::Olvq, "Olvq"},
        {UserProtect::Vdcp, "Vdcp"},
        {UserProtect::Odetics, "Odetics"},
        {UserProtect::Pyv, "Pyv"},
        {UserProtect::Dabrim, "Dabrim"},
        {UserProtect::Gbe, "Gbe"},
        {UserProtect::SonyDd35, "SonyDd35"},
        {UserProtect::Morb, "Morb"},
        {UserProtect::PyvUI, "PyvUI"},
        {UserProtect::All, "All"},
    });

} // namespace

const std::string& ToString(UserProtect value)
{
    return converter.ToString(value);
}

UserProtect ToUserProtect(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::Clips
