/*
 * Reads and writes the six-byte reboot image: two header bytes, then the one 32-bit word, through
 * ReadParams and WriteImage.
 */
#include "ZgnCmdReboot.h"

unsigned CZgnCmdReboot::FromByte(unsigned offset, const unsigned char* buffer, unsigned size)
{
    return ReadParams(offset, buffer, size, IMAGE_SIZE, [this](ImageReader& image) {
        m_Params.word = image.U32();
    });
}

unsigned CZgnCmdReboot::ToByte(unsigned offset, unsigned char* buffer, unsigned size) const
{
    return WriteImage(offset, buffer, size, IMAGE_SIZE, [this](ImageWriter& image) {
        image.Put<unsigned>(m_Params.word);
    });
}
