#pragma once
// A message put before the operators: its text, where it appears and the
// answers offered; its 16-byte identifier and the answers' texts.
#include <cstdint>
#include <string>
#include <vector>

namespace Qrv::Tavrolix::Data::UserMessages {

// NoAnswer is the fallback of the texts and has no text of its own:
// ToString(NoAnswer) throws std::out_of_range "map::at".
enum class AnswerType : std::int32_t { Ok = 0, Cancel = 1, Ignore = 2, Delete = 3, NoAnswer = 4 };
const std::string& ToString(AnswerType value);
AnswerType ToAnswer(const std::string& text);

class Message {
public:
    Message(std::string&& textKey, std::vector<std::string>&& textMessage, bool onOSD, bool onRemote, bool onVGA,
            std::vector<AnswerType>&& answers);
    Message(const std::string& textKey, const std::vector<std::string>& textMessage, bool onOSD, bool onRemote,
            bool onVGA, std::vector<AnswerType>&& answers);

    const std::string& GetTextKey() const noexcept { return textKey; }
    const std::vector<std::string>& GetTextMessage() const noexcept { return textMessage; }
    bool IsOnOSD() const noexcept { return onOSD; }
    bool IsOnRemote() const noexcept { return onRemote; }
    bool IsOnVGA() const noexcept { return onVGA; }
    std::vector<AnswerType> Answers() const { return answers; }

    std::string textKey;
    std::vector<std::string> textMessage;
    bool onOSD;
    bool onRemote;
    bool onVGA;
    std::vector<AnswerType> answers;
};

// Message index as 12 BCD digits in bytes 4-9, machine serial as 12 BCD digits
// in bytes 10-15.
class Guid {
public:
    Guid() noexcept = default;
    // All zero for a negative index.
    Guid(int messageIndex, unsigned int machineSerial) noexcept;

    int MessageIndex() const noexcept;
    unsigned int MachineSerial() const noexcept;
    static Guid FromString(const char* text, unsigned int length);
    static Guid FromString(const std::string& text);

    friend bool operator==(const Guid& a, const Guid& b) noexcept;
    friend bool operator!=(const Guid& a, const Guid& b) noexcept { return !(a == b); }

    unsigned char bytes[16] = {};
};
static_assert(sizeof(Guid) == 16);

} // namespace Qrv::Tavrolix::Data::UserMessages
