/*
 * Converts the essence Type to and from text through one table. The free function ToType only
 * forwards to the table's member of the same name.
 */
#include <Qrv/Tavrolix/Data/Clips/Essences/EssenceEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Clips::Essences {

namespace {

const StringAssociation<Type> converter(
    {
        {Type::Intra, "Intra"},
        {Type::LongGop, "LongGop"},
        {Type::LowRes, "LowRes"},
    });

} // namespace

const std::string& ToString(Type value)
{
    return converter.ToString(value);
}

Type ToType(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::Clips::Essences
