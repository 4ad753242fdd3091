/*
 * Converts TimeCodeRegenOutput values to text and back through one constant table to which both
 * functions forward.
 */
#include <Qrv/Tavrolix/Data/Sequences/SequenceEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Sequences {

namespace {

// All and AllOutputs share the text "All", so the text can't carry the difference between them,
// and reading it back gives one result for both.
const StringAssociation<TimeCodeRegenOutput> converter(
    {
        {TimeCodeRegenOutput::None, "None"},
        {TimeCodeRegenOutput::HangVitc, "HangVitc"},
        {TimeCodeRegenOutput::HangLtc, "HangLtc"},
        {TimeCodeRegenOutput::All, "All"},
        {TimeCodeRegenOutput::AllOutputs, "All"},
    },
    TimeCodeRegenOutput::None);

} // namespace

const std::string& ToString(TimeCodeRegenOutput value)
{
    return converter.ToString(value);
}

TimeCodeRegenOutput ToTimeCodeRegenOutput(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::Sequences
