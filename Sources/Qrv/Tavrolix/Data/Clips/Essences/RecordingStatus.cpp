/*
 * Converts RecordingStatus to and from text through one constant table, so each name is written
 * once for both directions. NotPresent is also passed after the rows; it is the status that
 * Clip::Essence::Clear sets.
 */
#include <Qrv/Tavrolix/Data/Clips/Essences/EssenceEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Clips::Essences {

namespace {

const StringAssociation<RecordingStatus> converter(
    {
        {RecordingStatus::NotPresent, "NotPresent"},
        {RecordingStatus::Reserved, "Reserved"},
        {RecordingStatus::InCreation, "InCreation"},
        {RecordingStatus::RecordInProgress, "RecordInProgress"},
        {RecordingStatus::OnDisk, "OnDisk"},
    },
    RecordingStatus::NotPresent);

} // namespace

const std::string& ToString(RecordingStatus value)
{
    return converter.ToString(value);
}

RecordingStatus ToRecordingStatus(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::Clips::Essences
