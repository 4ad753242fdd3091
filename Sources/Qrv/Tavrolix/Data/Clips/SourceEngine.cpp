/*
 * Translates SourceEngine values to text and text to values by way of one constant table used in
 * both directions; None appears among the four pairs and is also passed separately after them.
 */
#include <Qrv/Tavrolix/Data/Clips/ClipEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Clips {

namespace {

const StringAssociation<SourceEngine> converter(
    {
        {SourceEngine::None, "None"},
        {SourceEngine::EditRec, "EditRec"},
        {SourceEngine::Timeline, "Timeline"},
        {SourceEngine::Derush, "Derush"},
    },
    SourceEngine::None);

} // namespace

const std::string& ToString(SourceEngine value)
{
    return converter.ToString(value);
}

SourceEngine ToSourceEngine(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::Clips
