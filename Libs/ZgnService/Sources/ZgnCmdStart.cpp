/*
 * Converts the start mode and the words after it to and from the command's image. Its size is 2
 * header bytes + 4 for the mode + 20 * 4 for the words = 86, so a change to ZGN_START_WORDS also
 * needs a new IMAGE_SIZE.
 */
#include "ZgnCmdStart.h"

unsigned CZgnCmdStart::FromByte(unsigned offset, const unsigned char* buffer, unsigned size)
{
    return ReadParams(offset, buffer, size, IMAGE_SIZE, [this](ImageReader& image) {
        m_Params.startMode = image.U32();
        for (unsigned i = 0; i < ZGN_START_WORDS; ++i)
            m_Params.words[i] = image.U32();
    });
}

unsigned CZgnCmdStart::ToByte(unsigned offset, unsigned char* buffer, unsigned size) const
{
    return WriteImage(offset, buffer, size, IMAGE_SIZE, [this](ImageWriter& image) {
        image.Put<unsigned>(m_Params.startMode);
        for (unsigned i = 0; i < ZGN_START_WORDS; ++i)
            image.Put<unsigned>(m_Params.words[i]);
    });
}

unsigned CZgnCmdStart::SetStartMode(unsigned value) noexcept
{
    const unsigned previous = m_Params.startMode;
    m_Params.startMode = value;
    return previous;
}
