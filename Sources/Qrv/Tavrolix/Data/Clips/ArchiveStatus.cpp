/*
 * Converts the clip-level ArchiveStatus to and from text through one table read by both functions.
 * It has a ToStore row that the Essences enumeration of the same name lacks, so the two are not
 * interchangeable.
 */
#include <Qrv/Tavrolix/Data/Clips/ClipEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Clips {

namespace {

const StringAssociation<ArchiveStatus> converter(
    {
        {ArchiveStatus::NoStore, "NoStore"},
        {ArchiveStatus::ToStore, "ToStore"},
        {ArchiveStatus::Stored, "Stored"},
    });

} // namespace

const std::string& ToString(ArchiveStatus value)
{
    return converter.ToString(value);
}

ArchiveStatus ToArchiveStatus(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::Clips
