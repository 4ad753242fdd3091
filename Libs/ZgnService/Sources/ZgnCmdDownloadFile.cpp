/*
 * Moves the six 32-bit parameters of the file block command between the record and its 26-byte
 * image: 2 header bytes plus 6 times 4. FromByte and ToByte supply only the field order; the base
 * class checks the range, handles the header and compares the byte count. The setters store any
 * value as given and return the one it replaces.
 */
#include "ZgnCmdDownloadFile.h"

unsigned CZgnCmdDownloadFile::FromByte(unsigned offset, const unsigned char* buffer, unsigned size)
{
    // The fields are overwritten before the command number is compared, so an image with another
    // number also costs the record its earlier values.
    return ReadParams(offset, buffer, size, IMAGE_SIZE, [this](ImageReader& image) {
        m_Params.offset = image.U32();
        m_Params.size = image.U32();
        m_Params.hbufAddress = image.U32();
        m_Params.totalSize = image.U32();
        m_Params.direction = image.U32();
        m_Params.fileType = image.U32();
    });
}

unsigned CZgnCmdDownloadFile::ToByte(unsigned offset, unsigned char* buffer, unsigned size) const
{
    // Same order as in FromByte; hbufAddress, for one, starts at image byte 2 + 4 + 4 = 10.
    return WriteImage(offset, buffer, size, IMAGE_SIZE, [this](ImageWriter& image) {
        image.Put<unsigned>(m_Params.offset);
        image.Put<unsigned>(m_Params.size);
        image.Put<unsigned>(m_Params.hbufAddress);
        image.Put<unsigned>(m_Params.totalSize);
        image.Put<unsigned>(m_Params.direction);
        image.Put<unsigned>(m_Params.fileType);
    });
}

unsigned CZgnCmdDownloadFile::SetOffset(unsigned value) noexcept
{
    const unsigned previous = m_Params.offset;
    m_Params.offset = value;
    return previous;
}

unsigned CZgnCmdDownloadFile::SetSize(unsigned value) noexcept
{
    const unsigned previous = m_Params.size;
    m_Params.size = value;
    return previous;
}

unsigned CZgnCmdDownloadFile::SetHbufAddress(unsigned value) noexcept
{
    const unsigned previous = m_Params.hbufAddress;
    m_Params.hbufAddress = value;
    return previous;
}

unsigned CZgnCmdDownloadFile::SetTotalSize(unsigned value) noexcept
{
    const unsigned previous = m_Params.totalSize;
    m_Params.totalSize = value;
    return previous;
}

unsigned CZgnCmdDownloadFile::SetDirection(unsigned value) noexcept
{
    const unsigned previous = m_Params.direction;
    m_Params.direction = value;
    return previous;
}

unsigned CZgnCmdDownloadFile::SetFileType(unsigned value) noexcept
{
    const unsigned previous = m_Params.fileType;
    m_Params.fileType = value;
    return previous;
}
