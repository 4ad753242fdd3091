/*
 * Converts Metadata to and from text through one table read by both functions. The Intra rows tell
 * encoding bit lengths apart, while LongGop and LowRes have one row each; no extra value is passed
 * after the rows.
 */
#include <Qrv/Tavrolix/Data/Clips/Essences/EssenceEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Clips::Essences {

namespace {

const StringAssociation<Metadata> converter(
    {
        {Metadata::IntraEncodingBitLengthUnknown, "IntraEncodingBitLengthUnknown"},
        {Metadata::IntraEncodingBitLength8, "IntraEncodingBitLength8"},
        {Metadata::IntraEncodingBitLength10, "IntraEncodingBitLength10"},
        {Metadata::LongGopNone, "LongGopNone"},
        {Metadata::LowResNone, "LowResNone"},
    });

} // namespace

const std::string& ToString(Metadata value)
{
    return converter.ToString(value);
}

Metadata ToMetadata(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::Clips::Essences
