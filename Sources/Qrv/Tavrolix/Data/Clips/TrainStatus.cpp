/*
 * Converts TrainStatus values to text and back through one constant table, so both directions
 * share the same spellings; NotATrain is also handed to the table by itself, after the pairs.
 */
#include <Qrv/Tavrolix/Data/Clips/ClipEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Clips {

namespace {

const StringAssociation<TrainStatus> converter(
    {
        {TrainStatus::NotATrain, "NotATrain"},
        {TrainStatus::InactiveTrain, "InactiveTrain"},
        {TrainStatus::ActiveTrain, "ActiveTrain"},
    },
    TrainStatus::NotATrain);

} // namespace

const std::string& ToString(TrainStatus value)
{
    return converter.ToString(value);
}

TrainStatus ToTrainStatus(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::Clips
