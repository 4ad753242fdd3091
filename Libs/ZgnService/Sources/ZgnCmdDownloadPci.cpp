/*
 * Carries three 32-bit parameters behind the header, 2 + 3 * 4 = 14 bytes, through the base
 * class's image reader and writer. The setters change the record alone; the values reach a buffer
 * when ToByte is called.
 */
#include "ZgnCmdDownloadPci.h"

unsigned CZgnCmdDownloadPci::FromByte(unsigned offset, const unsigned char* buffer, unsigned size)
{
    return ReadParams(offset, buffer, size, IMAGE_SIZE, [this](ImageReader& image) {
        m_Params.offset = image.U32();
        m_Params.size = image.U32();
        m_Params.hbufAddress = image.U32();
    });
}

unsigned CZgnCmdDownloadPci::ToByte(unsigned offset, unsigned char* buffer, unsigned size) const
{
    // The explicit type fixes each value's width in the image, which has to match the U32 reads in
    // FromByte.
    return WriteImage(offset, buffer, size, IMAGE_SIZE, [this](ImageWriter& image) {
        image.Put<unsigned>(m_Params.offset);
        image.Put<unsigned>(m_Params.size);
        image.Put<unsigned>(m_Params.hbufAddress);
    });
}

unsigned CZgnCmdDownloadPci::SetOffset(unsigned value) noexcept
{
    const unsigned previous = m_Params.offset;
    m_Params.offset = value;
    return previous;
}

unsigned CZgnCmdDownloadPci::SetSize(unsigned value) noexcept
{
    const unsigned previous = m_Params.size;
    m_Params.size = value;
    return previous;
}

unsigned CZgnCmdDownloadPci::SetHbufAddress(unsigned value) noexcept
{
    const unsigned previous = m_Params.hbufAddress;
    m_Params.hbufAddress = value;
    return previous;
}
