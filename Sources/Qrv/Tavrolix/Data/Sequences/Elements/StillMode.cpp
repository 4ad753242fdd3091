/*
 * Translates still modes to text and back, with both functions reading the same constant table.
 */
#include <Qrv/Tavrolix/Data/Sequences/SequenceEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Sequences::Elements {

namespace {

// Each text must stay unique, or reading it back could not tell two modes apart.
const StringAssociation<StillMode> converter(
    {
        {StillMode::None, "None"},
        {StillMode::StopOnLastFrameOfPrevious, "StopOnLastFrameOfPrevious"},
        {StillMode::StopOnFirstFrame, "StopOnFirstFrame"},
        {StillMode::StopWithTransitionTimer, "StopWithTransitionTimer"},
        {StillMode::PauseWithTransitionTimer, "PauseWithTransitionTimer"},
    },
    StillMode::None);

} // namespace

const std::string& ToString(StillMode value)
{
    return converter.ToString(value);
}

StillMode ToStillMode(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::Sequences::Elements
