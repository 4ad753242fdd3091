#pragma once
// Co-processor command 11: sets the co-processor's date and time. The structure holds minutes before
// hours; the image carries hours first.
#include "ZgnBaseCmd.h"
#include "ZgnCmdParams.h"

class CZgnCmdSetDateTime : public CZgnParamCommand<ZGN_SET_DATE_TIME>
{
public:
    enum : unsigned
    {
        COMMAND = 11,
        IMAGE_SIZE = 26
    };

    CZgnCmdSetDateTime() : CZgnParamCommand(COMMAND) {}

    using CZgnBaseCommand::FromByte;
    using CZgnBaseCommand::ToByte;
    // The whole image or 0; a read of a short image or of another command clears the record.
    unsigned FromByte(unsigned offset, const unsigned char* buffer, unsigned size) override;
    unsigned ToByte(unsigned offset, unsigned char* buffer, unsigned size) const override;

    unsigned GetHours() const noexcept { return m_Params.hours; }
    unsigned SetHours(unsigned value) noexcept;
    unsigned GetMinutes() const noexcept { return m_Params.minutes; }
    unsigned SetMinutes(unsigned value) noexcept;
    unsigned GetSeconds() const noexcept { return m_Params.seconds; }
    unsigned SetSeconds(unsigned value) noexcept;
    unsigned GetDay() const noexcept { return m_Params.day; }
    unsigned SetDay(unsigned value) noexcept;
    unsigned GetMonth() const noexcept { return m_Params.month; }
    unsigned SetMonth(unsigned value) noexcept;
    unsigned GetYear() const noexcept { return m_Params.year; }
    unsigned SetYear(unsigned value) noexcept;
};
