/*
 * Converts the media type and teaming mode to and from a ten-byte image: two header bytes, then
 * two 32-bit words. FromByte and ToByte must keep the same order, as nothing in the image names
 * the fields. Each setter stores its value unchecked and returns the one it replaced.
 */
#include "ZgnCmdSetMediaType.h"

unsigned CZgnCmdSetMediaType::FromByte(unsigned offset, const unsigned char* buffer, unsigned size)
{
    return ReadParams(offset, buffer, size, IMAGE_SIZE, [this](ImageReader& image) {
        m_Params.mediaType = image.U32();
        m_Params.teamingMode = image.U32();
    });
}

unsigned CZgnCmdSetMediaType::ToByte(unsigned offset, unsigned char* buffer, unsigned size) const
{
    return WriteImage(offset, buffer, size, IMAGE_SIZE, [this](ImageWriter& image) {
        image.Put<unsigned>(m_Params.mediaType);
        image.Put<unsigned>(m_Params.teamingMode);
    });
}

unsigned CZgnCmdSetMediaType::SetMediaType(unsigned value) noexcept
{
    const unsigned previous = m_Params.mediaType;
    m_Params.mediaType = value;
    return previous;
}

unsigned CZgnCmdSetMediaType::SetTeamingMode(unsigned value) noexcept
{
    const unsigned previous = m_Params.teamingMode;
    m_Params.teamingMode = value;
    return previous;
}
