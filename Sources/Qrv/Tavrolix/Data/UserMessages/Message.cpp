/*
 * Builds user messages and the 16-byte identifiers that go with them. An identifier holds a
 * machine serial at its start and a message index from byte 4, both written and read through the
 * Bcd helpers. Text parsing and comparison go through the shared TypedGuid templates.
 */
#include <Qrv/Tavrolix/Data/Guid.h>
#include <Qrv/Tavrolix/Data/UserMessages/Message.h>

#include "../Bcd.h"
#include "../TypedGuid.h"

#include <cstring>

namespace Qrv::Tavrolix::Data::UserMessages {

Message::Message(std::string&& textKey_, std::vector<std::string>&& textMessage_, bool onOSD_, bool onRemote_,
                 bool onVGA_, std::vector<AnswerType>&& answers_)
    : textKey(std::move(textKey_)), textMessage(std::move(textMessage_)), onOSD(onOSD_), onRemote(onRemote_),
      onVGA(onVGA_), answers(std::move(answers_))
{
    // A moved-from string or vector has no promised content: leave the
    // caller's ones empty.
    textKey_.clear();
    textMessage_.clear();
    answers_.clear();
}

Message::Message(const std::string& textKey_, const std::vector<std::string>& textMessage_, bool onOSD_,
                 bool onRemote_, bool onVGA_, std::vector<AnswerType>&& answers_)
    : textKey(textKey_), textMessage(textMessage_), onOSD(onOSD_), onRemote(onRemote_), onVGA(onVGA_),
      answers(std::move(answers_))
{
    // Only the answers are taken over here; the key and texts are copied, so the caller keeps
    // those.
    answers_.clear();
}

Guid::Guid(int messageIndex, unsigned int machineSerial) noexcept
{
    // A negative index ends the constructor before either field is written, so the serial is
    // dropped too.
    if (messageIndex < 0)
        return;
    Bcd::WriteDigits(bytes + 4, 6, static_cast<unsigned long long>(messageIndex));
    Bcd::WriteSerial(bytes, machineSerial);
}

int Guid::MessageIndex() const noexcept
{
    // Offset and count must match those in the constructor.
    return static_cast<int>(static_cast<std::uint32_t>(Bcd::ReadDigits(bytes + 4, 6)));
}

unsigned int Guid::MachineSerial() const noexcept
{
    return Bcd::ReadSerial(bytes);
}

Guid Guid::FromString(const char* text, unsigned int length)
{
    return TypedGuid::FromString<Guid>(text, length);
}

Guid Guid::FromString(const std::string& text)
{
    return TypedGuid::FromString<Guid>(text);
}

bool operator==(const Guid& a, const Guid& b) noexcept
{
    return TypedGuid::SameBytes(a, b);
}

} // namespace Qrv::Tavrolix::Data::UserMessages
