/*
 * Converts the date and time between m_Params and a 26-byte image of two header bytes and six
 * 32-bit words. FromByte and ToByte must list the fields in the same order, since position alone
 * tells them apart. The setters store what they are given without a range check and return the
 * value they replace.
 */
#include "ZgnCmdSetDateTime.h"

unsigned CZgnCmdSetDateTime::FromByte(unsigned offset, const unsigned char* buffer, unsigned size)
{
    return ReadParams(offset, buffer, size, IMAGE_SIZE, [this](ImageReader& image) {
        m_Params.hours = image.U32();
        m_Params.minutes = image.U32();
        m_Params.seconds = image.U32();
        m_Params.day = image.U32();
        m_Params.month = image.U32();
        m_Params.year = image.U32();
    });
}

unsigned CZgnCmdSetDateTime::ToByte(unsigned offset, unsigned char* buffer, unsigned size) const
{
    return WriteImage(offset, buffer, size, IMAGE_SIZE, [this](ImageWriter& image) {
        // Written field by field, as a copy of the whole structure would swap hours and minutes:
        // 12:34 goes out as 12 in bytes 2 to 5 and 34 in bytes 6 to 9.
        image.Put<unsigned>(m_Params.hours);
        image.Put<unsigned>(m_Params.minutes);
        image.Put<unsigned>(m_Params.seconds);
        image.Put<unsigned>(m_Params.day);
        image.Put<unsigned>(m_Params.month);
        image.Put<unsigned>(m_Params.year);
    });
}

unsigned CZgnCmdSetDateTime::SetHours(unsigned value) noexcept
{
    const unsigned previous = m_Params.hours;
    m_Params.hours = value;
    return previous;
}

unsigned CZgnCmdSetDateTime::SetMinutes(unsigned value) noexcept
{
    const unsigned previous = m_Params.minutes;
    m_Params.minutes = value;
    return previous;
}

unsigned CZgnCmdSetDateTime::SetSeconds(unsigned value) noexcept
{
    const unsigned previous = m_Params.seconds;
    m_Params.seconds = value;
    return previous;
}

unsigned CZgnCmdSetDateTime::SetDay(unsigned value) noexcept
{
    const unsigned previous = m_Params.day;
    m_Params.day = value;
    return previous;
}

unsigned CZgnCmdSetDateTime::SetMonth(unsigned value) noexcept
{
    const unsigned previous = m_Params.month;
    m_Params.month = value;
    return previous;
}

unsigned CZgnCmdSetDateTime::SetYear(unsigned value) noexcept
{
    const unsigned previous = m_Params.year;
    m_Params.year = value;
    return previous;
}
