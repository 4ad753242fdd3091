/*
 * Translates boundary types to text and back; both functions only forward to one constant table.
 */
#include <Qrv/Tavrolix/Data/Sequences/SequenceEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Sequences::Elements {

namespace {

// The texts are what ToBoundaryType looks up, so renaming one affects the reading of text written
// earlier.
const StringAssociation<BoundaryType> converter(
    {
        {BoundaryType::Absolute, "Absolute"},
        {BoundaryType::RelativeClipCorresponding, "RelativeClipCorresponding"},
        {BoundaryType::RelativeClipOpposite, "RelativeClipOpposite"},
        {BoundaryType::RelativeSelfOpposite, "RelativeSelfOpposite"},
    },
    BoundaryType::Absolute);

} // namespace

const std::string& ToString(BoundaryType value)
{
    return converter.ToString(value);
}

BoundaryType ToBoundaryType(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::Sequences::Elements
