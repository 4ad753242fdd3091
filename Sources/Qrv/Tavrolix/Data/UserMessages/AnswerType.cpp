/*
 * Converts message answers to text and back through one constant table, so both directions agree.
 * NoAnswer has no text of its own there and is handed to the converter separately.
 */
#include <Qrv/Tavrolix/Data/UserMessages/Message.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::UserMessages {

namespace {

const StringAssociation<AnswerType> converter(
    {
        {AnswerType::Ok, "Ok"},
        {AnswerType::Cancel, "Cancel"},
        {AnswerType::Ignore, "Ignore"},
        {AnswerType::Delete, "Delete"},
    },
    AnswerType::NoAnswer);

} // namespace

const std::string& ToString(AnswerType value)
{
    return converter.ToString(value);
}

AnswerType ToAnswer(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::UserMessages
