/*
 * Keeps a version as three single bytes behind the 2-byte header, 5 bytes in all. Both image
 * methods hand a field list to the base class, and each setter returns the number it replaces.
 */
#include "ZgnCmdGetVersion.h"

unsigned CZgnCmdGetVersion::FromByte(unsigned offset, const unsigned char* buffer, unsigned size)
{
    // Runs only after the base class has found room for all 5 bytes; a shorter buffer clears the
    // record without a call.
    return ReadParams(offset, buffer, size, IMAGE_SIZE, [this](ImageReader& image) {
        m_Params.major = image.U8();
        m_Params.minor = image.U8();
        m_Params.build = image.U8();
    });
}

unsigned CZgnCmdGetVersion::ToByte(unsigned offset, unsigned char* buffer, unsigned size) const
{
    return WriteImage(offset, buffer, size, IMAGE_SIZE, [this](ImageWriter& image) {
        image.Put<unsigned char>(m_Params.major);
        image.Put<unsigned char>(m_Params.minor);
        image.Put<unsigned char>(m_Params.build);
    });
}

unsigned char CZgnCmdGetVersion::SetMajor(unsigned char value) noexcept
{
    const unsigned char previous = m_Params.major;
    m_Params.major = value;
    return previous;
}

unsigned char CZgnCmdGetVersion::SetMinor(unsigned char value) noexcept
{
    const unsigned char previous = m_Params.minor;
    m_Params.minor = value;
    return previous;
}

unsigned char CZgnCmdGetVersion::SetBuild(unsigned char value) noexcept
{
    const unsigned char previous = m_Params.build;
    m_Params.build = value;
    return previous;
}
