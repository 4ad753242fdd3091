/*
 * Converts SplitScreenMode values to their names and back through one shared table.
 */
#include <Qrv/Tavrolix/Data/Channels/ChannelEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Channels {

namespace {

// Each value and each name appears once, which keeps the conversion unambiguous in both
// directions.
const StringAssociation<SplitScreenMode> converter(
    {
        {SplitScreenMode::None, "None"},
        {SplitScreenMode::Horizontal, "Horizontal"},
        {SplitScreenMode::Vertical, "Vertical"},
        {SplitScreenMode::Mix, "Mix"},
    },
    SplitScreenMode::None);

} // namespace

const std::string& ToString(SplitScreenMode value)
{
    return converter.ToString(value);
}

SplitScreenMode ToSplitScreenMode(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::Channels
