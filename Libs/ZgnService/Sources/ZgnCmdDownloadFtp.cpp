/*
 * Lays out the download command as a 135-byte image: 2 header bytes, a progress byte, a 32-bit
 * address and a 128-byte path.
 */
#include "ZgnCmdDownloadFtp.h"

unsigned CZgnCmdDownloadFtp::FromByte(unsigned offset, const unsigned char* buffer, unsigned size)
{
    return ReadParams(offset, buffer, size, IMAGE_SIZE, [this](ImageReader& image) {
        m_Params.progress = image.U8();
        m_Params.ipAddress = image.U32();
        image.Text(m_Params.path);
    });
}

unsigned CZgnCmdDownloadFtp::ToByte(unsigned offset, unsigned char* buffer, unsigned size) const
{
    return WriteImage(offset, buffer, size, IMAGE_SIZE, [this](ImageWriter& image) {
        image.Put<unsigned char>(m_Params.progress);
        image.Put<unsigned>(m_Params.ipAddress);
        // All 128 characters go out, whatever the length of the text, so that the byte count
        // matches IMAGE_SIZE and WriteImage does not return 0.
        image.PutText(m_Params.path);
    });
}

unsigned char CZgnCmdDownloadFtp::SetProgress(unsigned char value) noexcept
{
    const unsigned char previous = m_Params.progress;
    m_Params.progress = value;
    return previous;
}

unsigned CZgnCmdDownloadFtp::SetIpAddress(unsigned value) noexcept
{
    const unsigned previous = m_Params.ipAddress;
    m_Params.ipAddress = value;
    return previous;
}
