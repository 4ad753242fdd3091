/*
 * Turns PrimaryTimecode values into text and text into values through one constant table, so the
 * two directions cannot drift apart; NotSet is also passed to it separately after the pairs.
 */
#include <Qrv/Tavrolix/Data/Clips/ClipEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Clips {

namespace {

const StringAssociation<PrimaryTimecode> converter(
    {
        {PrimaryTimecode::NotSet, "NotSet"},
        {PrimaryTimecode::Tod, "Tod"},
        {PrimaryTimecode::User, "User"},
    },
    PrimaryTimecode::NotSet);

} // namespace

const std::string& ToString(PrimaryTimecode value)
{
    return converter.ToString(value);
}

PrimaryTimecode ToPrimaryTimecode(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::Clips
