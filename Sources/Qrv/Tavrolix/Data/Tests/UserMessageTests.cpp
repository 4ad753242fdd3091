/*
 * Checks the texts of the user message answers, the 16-byte message identifier in its byte and
 * text forms, and the two ways of constructing a Message. Answers and identifiers are converted
 * there and back. Unknown input gives a fallback value in some conversions and an exception in
 * another.
 */
#include <Qrv/Tavrolix/Data/UserMessages/Message.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace UserMessageTestsCases {

namespace Um = Qrv::Tavrolix::Data::UserMessages;

TEST(UserMessageAnswers, RowsReadBackUnlistedTextsGiveNoAnswer)
{
    const std::vector<std::pair<Um::AnswerType, const char*>> rows = {
        {Um::AnswerType::Ok, "Ok"}, {Um::AnswerType::Cancel, "Cancel"},
        {Um::AnswerType::Ignore, "Ignore"}, {Um::AnswerType::Delete, "Delete"}};
    for (const auto& [value, text] : rows) {
        EXPECT_EQ(Um::ToString(value), text);
        EXPECT_EQ(Um::ToAnswer(text), value);
    }
    // The match is exact, so case and a trailing space count. The name NoAnswer is not in the
    // table either and gives NoAnswer only as the fallback.
    for (const std::string text : {"delete", "", "Ok ", "NoAnswer"})
        EXPECT_EQ(Um::ToAnswer(text), Um::AnswerType::NoAnswer) << text;
}

// Kept as the callers know it: the fallback has no text of its own.
TEST(UserMessageAnswers, TextOfNoAnswerOrAnUnlistedValueThrowsMapAt)
{
    for (int value : {4, 5, -1}) {
        try {
            Um::ToString(static_cast<Um::AnswerType>(value));
            ADD_FAILURE() << value << " did not throw";
        } catch (const std::out_of_range& e) {
            // This wording comes from the standard library's map, so it can differ with another
            // implementation of that library.
            EXPECT_STREQ(e.what(), "map::at") << value;
        }
    }
}

TEST(UserMessageGuid, PacksIndexAndSerialAsBcd)
{
    struct Case {
        int index;
        unsigned int serial;
        std::vector<unsigned char> bytes;
    };
    // Bytes 4 to 9 hold the index and bytes 10 to 15 the serial, two decimal digits per byte,
    // aligned right. 123 becomes 01 23, and the largest values need ten of the twelve digits. A
    // negative index clears the serial too.
    const std::vector<Case> cases = {
        {123, 456789, {0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x23, 0, 0, 0, 0x45, 0x67, 0x89}},
        {2147483647, 4294967295u, {0, 0, 0, 0, 0x00, 0x21, 0x47, 0x48, 0x36, 0x47, 0x00, 0x42, 0x94, 0x96, 0x72, 0x95}},
        {0, 0, std::vector<unsigned char>(16, 0)},
        {-5, 456789, std::vector<unsigned char>(16, 0)},
    };
    for (const Case& c : cases) {
        const Um::Guid id(c.index, c.serial);
        EXPECT_EQ(std::vector<unsigned char>(id.bytes, id.bytes + 16), c.bytes) << c.index;
        EXPECT_EQ(id.MessageIndex(), c.index < 0 ? 0 : c.index);
        EXPECT_EQ(id.MachineSerial(), c.index < 0 ? 0u : c.serial);
    }
    EXPECT_EQ(Um::Guid(), Um::Guid(0, 0));
}

TEST(UserMessageGuid, TextFormRoundTripsAndBadTextIsEmpty)
{
    const Um::Guid id(42, 1234);
    // The last group is the serial and the three groups before it are the index, so 42 is written
    // with its decimal digits, not as hexadecimal 2A.
    const std::string text = "00000000-0000-0000-0042-000000001234";
    EXPECT_EQ(Um::Guid::FromString(text), id);
    EXPECT_EQ(Um::Guid::FromString(text.c_str(), static_cast<unsigned int>(text.size())), id);
    EXPECT_EQ(Um::Guid::FromString("not an identifier"), Um::Guid());
    // The length is obeyed even though the text goes on: 20 characters are not a complete
    // identifier, so the result is empty.
    EXPECT_EQ(Um::Guid::FromString(text.c_str(), 20), Um::Guid());
}

TEST(UserMessage, MovingConstructorTakesOverAndCopyingOneKeepsTheSource)
{
    std::string key = "MSG_DISK_FULL";
    std::vector<std::string> text = {"Disk", "full"};
    std::vector<Um::AnswerType> answers = {Um::AnswerType::Ok, Um::AnswerType::Cancel};
    // The three flags stand for OSD, remote and VGA, in that order. The second message uses the
    // opposite values, so both states of each are passed.
    const Um::Message moved(std::move(key), std::move(text), true, false, true, std::move(answers));
    EXPECT_TRUE(key.empty());
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(moved.GetTextKey(), "MSG_DISK_FULL");
    EXPECT_EQ(moved.GetTextMessage(), (std::vector<std::string>{"Disk", "full"}));
    EXPECT_TRUE(moved.IsOnOSD());
    EXPECT_FALSE(moved.IsOnRemote());
    EXPECT_TRUE(moved.IsOnVGA());

    const std::string key2 = "K";
    const std::vector<std::string> text2 = {"t"};
    const Um::Message copied(key2, text2, false, true, false, {Um::AnswerType::Delete});
    EXPECT_EQ(key2, "K");
    EXPECT_EQ(copied.GetTextKey(), "K");
    // A copy of the list, so adding to it must leave the answers in the message as they were.
    std::vector<Um::AnswerType> answersCopy = copied.Answers();
    answersCopy.push_back(Um::AnswerType::Ignore);
    EXPECT_EQ(copied.Answers(), std::vector<Um::AnswerType>{Um::AnswerType::Delete});
}

}  // namespace UserMessageTestsCases
}  // namespace
