/*
 * Keeps a version as four 32-bit numbers behind the 2-byte header. Reading and writing walk the
 * same field order, and on reading the base class turns a wrong size or command number into 0 and
 * a cleared record.
 */
#include "ZgnCmdGetVersion2.h"

unsigned CZgnCmdGetVersion2::FromByte(unsigned offset, const unsigned char* buffer, unsigned size)
{
    return ReadParams(offset, buffer, size, IMAGE_SIZE, [this](ImageReader& image) {
        m_Params.major = image.U32();
        m_Params.minor = image.U32();
        m_Params.build = image.U32();
        m_Params.revision = image.U32();
    });
}

unsigned CZgnCmdGetVersion2::ToByte(unsigned offset, unsigned char* buffer, unsigned size) const
{
    // The bytes put here and the header have to add up to IMAGE_SIZE, as WriteImage returns 0 on
    // any other count: 2 + 4 * 4 = 18.
    return WriteImage(offset, buffer, size, IMAGE_SIZE, [this](ImageWriter& image) {
        image.Put<unsigned>(m_Params.major);
        image.Put<unsigned>(m_Params.minor);
        image.Put<unsigned>(m_Params.build);
        image.Put<unsigned>(m_Params.revision);
    });
}

unsigned CZgnCmdGetVersion2::SetMajor(unsigned value) noexcept
{
    const unsigned previous = m_Params.major;
    m_Params.major = value;
    return previous;
}

unsigned CZgnCmdGetVersion2::SetMinor(unsigned value) noexcept
{
    const unsigned previous = m_Params.minor;
    m_Params.minor = value;
    return previous;
}

unsigned CZgnCmdGetVersion2::SetBuild(unsigned value) noexcept
{
    const unsigned previous = m_Params.build;
    m_Params.build = value;
    return previous;
}

unsigned CZgnCmdGetVersion2::SetRevision(unsigned value) noexcept
{
    const unsigned previous = m_Params.revision;
    m_Params.revision = value;
    return previous;
}
