/*
 * Translates effect positions to text and back through a single table shared by both functions.
 */
#include <Qrv/Tavrolix/Data/Sequences/SequenceEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Sequences::Elements {

namespace {

// A new position needs one pair here, which serves both directions.
const StringAssociation<EffectPosition> converter(
    {
        {EffectPosition::None, "None"},
        {EffectPosition::Before, "Before"},
        {EffectPosition::After, "After"},
        {EffectPosition::Center, "Center"},
    },
    EffectPosition::None);

} // namespace

const std::string& ToString(EffectPosition value)
{
    return converter.ToString(value);
}

EffectPosition ToEffectPosition(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::Sequences::Elements
