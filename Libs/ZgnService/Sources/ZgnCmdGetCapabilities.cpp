/*
 * Converts the capabilities record to and from 138 bytes: the header, two 32-bit words and a
 * 128-byte text that starts at byte 10.
 */
#include "ZgnCmdGetCapabilities.h"

unsigned CZgnCmdGetCapabilities::FromByte(unsigned offset, const unsigned char* buffer, unsigned size)
{
    return ReadParams(offset, buffer, size, IMAGE_SIZE, [this](ImageReader& image) {
        m_Params.capabilities = image.U32();
        m_Params.boardType = image.U32();
        // Takes the 128 characters as they come, with or without a NUL; CopyText bounds the later
        // read to the field and adds the terminator itself.
        image.Text(m_Params.hardwareDescription);
    });
}

unsigned CZgnCmdGetCapabilities::ToByte(unsigned offset, unsigned char* buffer, unsigned size) const
{
    return WriteImage(offset, buffer, size, IMAGE_SIZE, [this](ImageWriter& image) {
        image.Put<unsigned>(m_Params.capabilities);
        image.Put<unsigned>(m_Params.boardType);
        image.PutText(m_Params.hardwareDescription);
    });
}

unsigned CZgnCmdGetCapabilities::SetCapabilities(unsigned value) noexcept
{
    const unsigned previous = m_Params.capabilities;
    m_Params.capabilities = value;
    return previous;
}

unsigned CZgnCmdGetCapabilities::SetBoardType(unsigned value) noexcept
{
    const unsigned previous = m_Params.boardType;
    m_Params.boardType = value;
    return previous;
}
