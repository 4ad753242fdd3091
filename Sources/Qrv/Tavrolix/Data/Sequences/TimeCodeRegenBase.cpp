/*
 * Converts TimeCodeRegenBase values to text and back through one constant table of two rows; both
 * functions just forward to it, and Irq is passed beside the rows.
 */
#include <Qrv/Tavrolix/Data/Sequences/SequenceEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Sequences {

namespace {

const StringAssociation<TimeCodeRegenBase> converter(
    {
        {TimeCodeRegenBase::Irq, "Irq"},
        {TimeCodeRegenBase::Field, "Field"},
    },
    TimeCodeRegenBase::Irq);

} // namespace

const std::string& ToString(TimeCodeRegenBase value)
{
    return converter.ToString(value);
}

TimeCodeRegenBase ToTimeCodeRegenBase(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::Sequences
