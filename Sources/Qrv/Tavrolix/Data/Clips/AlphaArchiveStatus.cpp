/*
 * Converts AlphaArchiveStatus to and from text through one constant table that both functions
 * read, so a new enumerator needs its row here. None is also handed to the table separately, after
 * the rows.
 */
#include <Qrv/Tavrolix/Data/Clips/ClipEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Clips {

namespace {

const StringAssociation<AlphaArchiveStatus> converter(
    {
        {AlphaArchiveStatus::None, "None"},
        {AlphaArchiveStatus::Important, "Important"},
        {AlphaArchiveStatus::ImportantAndStored, "ImportantAndStored"},
    },
    AlphaArchiveStatus::None);

} // namespace

const std::string& ToString(AlphaArchiveStatus value)
{
    return converter.ToString(value);
}

AlphaArchiveStatus ToAlphaArchiveStatus(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::Clips
