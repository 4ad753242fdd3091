/*
 * Converts the essence-level ArchiveStatus to and from text through one table. It knows NoStore
 * and Stored only, and NoStore is also passed separately after the rows.
 */
#include <Qrv/Tavrolix/Data/Clips/Essences/EssenceEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Clips::Essences {

namespace {

const StringAssociation<ArchiveStatus> converter(
    {
        {ArchiveStatus::NoStore, "NoStore"},
        {ArchiveStatus::Stored, "Stored"},
    },
    ArchiveStatus::NoStore);

} // namespace

const std::string& ToString(ArchiveStatus value)
{
    return converter.ToString(value);
}

ArchiveStatus ToArchiveStatus(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::Clips::Essences
