/*
 * Reads and writes the two-byte header, command byte then status byte, that heads each command
 * image, and holds the text-field helpers for the command classes. The two-argument FromByte and
 * ToByte go through the virtual forms with offset 0, so a derived command handles its whole image
 * there. ReadImage and WriteImage call the three-argument forms here by qualified name for the
 * header, then add the parameters behind it.
 */
#include "ZgnBaseCmd.h"

#include <Assertion.h>

namespace {
// The hook reports misuse under this file text and these lines.
constexpr const char* kAssertFile = "Libs/ZgnService/Sources/ZgnBaseCmd";
constexpr int kLineFromByteNullBuffer = 255;
constexpr int kLineToByteNullBuffer = 310;
} // namespace

unsigned CZgnBaseCommand::SetCommand(unsigned command) noexcept
{
    const unsigned previous = m_Command;
    // The test looks at bit 7 alone: 0x109 passes and is stored as 0x09, while 0x89 leaves the
    // byte unchanged.
    if ((command & DONE_FLAG) == 0)
        m_Command = static_cast<unsigned char>(command);
    return previous;
}

void CZgnBaseCommand::SetDoneFlag(bool done) noexcept
{
    m_Command = static_cast<unsigned char>(done ? (m_Command | DONE_FLAG) : (m_Command & ~DONE_FLAG));
}

unsigned CZgnBaseCommand::SetStatus(unsigned status) noexcept
{
    const unsigned previous = m_Status;
    m_Status = static_cast<unsigned char>(status);
    return previous;
}

unsigned CZgnBaseCommand::FromByte(const unsigned char* buffer, unsigned size)
{
    return FromByte(0, buffer, size);
}

unsigned CZgnBaseCommand::FromByte(unsigned offset, const unsigned char* buffer, unsigned size)
{
    if (buffer == nullptr) {
        AssertionFailed(kAssertFile, kLineFromByteNullBuffer);
        return 0;
    }
    unsigned read = m_Serializer.FromByte(&m_Command, offset, buffer, size);
    read += m_Serializer.FromByte(&m_Status, offset + read, buffer, size);
    return read;
}

unsigned CZgnBaseCommand::ToByte(unsigned char* buffer, unsigned size) const
{
    return ToByte(0, buffer, size);
}

unsigned CZgnBaseCommand::ToByte(unsigned offset, unsigned char* buffer, unsigned size) const
{
    if (buffer == nullptr) {
        AssertionFailed(kAssertFile, kLineToByteNullBuffer);
        return 0;
    }
    // Summed in 64 bits, as an offset of 0xFFFFFFFF plus 2 would wrap to 1 in 32 bits and pass the
    // test.
    if (static_cast<std::uint64_t>(offset) + HEADER_SIZE > size)
        return 0;
    unsigned written = m_Serializer.ToByte(m_Command, offset, buffer, size);
    written += m_Serializer.ToByte(m_Status, offset + written, buffer, size);
    return written;
}

void CZgnBaseCommand::Clear()
{
    m_Command = 0;
    m_Status = 0;
}

unsigned CZgnBaseCommand::StoreText(char* field, const char* text, unsigned length) noexcept
{
    if (text == nullptr)
        return 0;
    // strnlen stops at `length`, so the text needs no NUL when that many characters are readable.
    const std::size_t taken = strnlen(text, length);
    if (taken > TEXT_FIELD_SIZE - 1)
        return 0;
    std::memcpy(field, text, taken);
    field[taken] = '\0';
    return 1;
}

unsigned CZgnBaseCommand::CopyText(const char* field, char* text, unsigned size) noexcept
{
    const std::size_t length = strnlen(field, TEXT_FIELD_SIZE);
    if (text == nullptr || size < length + 1)
        return 0;
    std::memcpy(text, field, length);
    text[length] = '\0';
    return 1;
}
